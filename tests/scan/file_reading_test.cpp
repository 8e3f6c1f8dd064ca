#include "fixture_project.h"
#include "scan/file_reading.h"
#include "scan/project_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h> // POSIX only: mkfifo for the FIFO case
#endif

namespace tavrel {
namespace {

// A folder read by name gives what reading each file by its whole path
// gives: the text, or the same refusal, with nothing there told apart from
// something that could not be reached.
TEST(ReadingFolder, ReadsAsTheWholePathDoes)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", "<title>A</title>");
    project.write_file("Topics/empty.xml", "");
    project.make_folder("Topics/folder.xml");
    std::vector<std::string> names = {"a.xml", "empty.xml", "folder.xml", "missing.xml"};
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((project.root() / "Topics" / "fifo.xml").c_str(), 0600), 0);
    names.push_back("fifo.xml");
#endif
    std::error_code error;
    std::filesystem::create_symlink(project.root() / "nowhere", project.root() / "Topics" / "dangling.xml", error);
    if (!error)
        names.push_back("dangling.xml");

    const std::string folder = utf8_from_path(project.root() / "Topics") + path_separator;
    for (const std::string &reading_folder : {folder, folder + "not-there" + path_separator}) {
        const ReadingFolder files(reading_folder);
        for (const std::string &name : names) {
            std::string buffer, expected_buffer;
            const FileReadResult read = files.read_whole_file(name, buffer);
            const FileReadResult expected = read_whole_file(reading_folder + name, expected_buffer);
            EXPECT_EQ(read.ok, expected.ok) << reading_folder << name;
            EXPECT_EQ(read.error, expected.error) << reading_folder << name;
            EXPECT_EQ(read.missing, expected.missing) << reading_folder << name;
            EXPECT_EQ(buffer.substr(0, read.size), expected_buffer.substr(0, expected.size)) << reading_folder << name;
        }
    }
    std::string buffer;
    const FileReadResult read = ReadingFolder(folder).read_whole_file("a.xml", buffer);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(buffer.substr(0, read.size), "<title>A</title>");
    EXPECT_TRUE(ReadingFolder(folder).read_whole_file("missing.xml", buffer).missing);
    EXPECT_EQ(ReadingFolder(folder).read_whole_file("folder.xml", buffer).error, "not a regular file");
}

} // namespace
} // namespace tavrel
