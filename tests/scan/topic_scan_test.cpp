#include "fixture_project.h"
#include "scan/file_reading.h"
#include "scan/project_paths.h"
#include "scan/topic_inventory.h"
#include "scan/topic_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <set>
#include <cstring>
#include <stop_token>

#ifndef _WIN32
#include <sys/stat.h> // POSIX only: mkfifo and chmod for the unlistable cases
#endif

namespace tavrel {
namespace {

using testing::native;

TEST(TopicScan, FindsXmlEntriesOfTheFiveFoldersInOrderWithoutRecursing)
{
    testing::FixtureProject project;
    // The files are written out of order to show that the result is sorted. Topics/Other and
    // Topics/Snippets/Deeper are not among the five folders, so their files must stay out, as must
    // the .txt file.
    for (std::string_view file : {"Topics/b.xml", "Topics/A.XML", "Topics/.hidden.xml", "Topics/notes.txt",
                                  "Topics/Dummy/Intro.xml", "Topics/Snippets/s.xml",
                                  "Topics/Invisible/Multitopics/m.xml", "Topics/Invisible/i.xml",
                                  "Topics/Other/o.xml", "Topics/Snippets/Deeper/d.xml", "Topics/Intro.xml",
                                  "Topics/\xC3\x84rger.xml"})
        project.write_file(file, "x");
    // The scan goes by name alone, so a folder that ends in .xml is listed like a file.
    project.make_folder("Topics/Old.xml");

    TopicInventory inventory;
    // A scan has to start from an empty inventory, so this entry must be gone afterwards.
    inventory.add_topic_file("left over", "from before");
    EXPECT_FALSE(scan_project(inventory, make_project_paths(project.folder_text())).has_value());

    // The dot sorts before the letters and the non-ASCII letter after them. Intro.xml comes twice,
    // once from Topics and once from Dummy, and the prefixes below tell the two apart.
    const std::vector<std::string> names = {".hidden.xml", "A.XML", "b.xml", "Intro.xml", "Old.xml",
                                            "\xC3\x84rger.xml", "s.xml", "i.xml", "m.xml", "Intro.xml"};
    const std::vector<std::string> prefixes = {"", "", "", "", "", "", native("Snippets/"), native("Invisible/"),
                                               native("Invisible/Multitopics/"), native("Dummy/")};
    EXPECT_EQ(inventory.topic_list, names);
    EXPECT_EQ(inventory.folder_list, prefixes);
    EXPECT_EQ(inventory.title_list, std::vector<std::string>(names.size()));
    EXPECT_EQ(testing::as_vectors(inventory.link_lists), std::vector<std::vector<std::string>>(names.size()));
    EXPECT_EQ(inventory.links_found, 0);
    EXPECT_TRUE(inventory.lists_consistent());
}

TEST(TopicScan, MissingProjectGivesAnEmptyInventory)
{
    TopicInventory inventory;
    EXPECT_FALSE(scan_project(inventory, make_project_paths(native("/no/such/folder/anywhere"))).has_value());
    EXPECT_EQ(inventory.size(), 0u);
    EXPECT_TRUE(inventory.lists_consistent());
}

// A folder text that names no project folder finds nothing and is no
// failure. An empty text would otherwise scan the Topics folder at the root
// of the file system (on Windows, of the current drive).
TEST(TopicScan, FolderTextsThatNameNoProjectFindNothing)
{
    testing::FixtureProject project;
    // The file is there so that the third folder text names something that exists but is not a
    // folder. The topic folders below it then cannot exist.
    project.write_file("proj.hmxp", "<project/>");
    for (const std::string &folder_text : {std::string(), std::string(" \t\r\n"),
                                           project.folder_text() + native("/proj.hmxp")}) {
        TopicInventory inventory;
        inventory.add_topic_file("left over", "from before");
        EXPECT_FALSE(scan_project(inventory, make_project_paths(folder_text)).has_value()) << folder_text;
        EXPECT_EQ(inventory.size(), 0u) << folder_text;
    }
}

// Something other than a folder in a topic folder's place cannot be listed,
// which ends the scan, whoever runs it. Missing folders beside it stay silent.
TEST(TopicScan, TopicFolderThatCannotBeListedEndsTheScan)
{
    struct Case { std::string_view name, failed_folder; std::vector<std::string_view> files; };
    const Case cases[] = {
        {"Topics is a file", "Topics", {"Topics"}},
        {"Snippets is a file", "Topics/Snippets", {"Topics/a.xml", "Topics/Snippets", "Topics/Dummy/d.xml"}},
        {"Multitopics is a file", "Topics/Invisible/Multitopics",
         {"Topics/Invisible/i.xml", "Topics/Invisible/Multitopics"}},
    };
    for (const Case &c : cases) {
        testing::FixtureProject project;
        for (std::string_view file : c.files)
            project.write_file(file, "x");
        TopicInventory inventory;
        const auto failure = scan_project(inventory, make_project_paths(project.folder_text()));
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->path, project.folder_text() + native("/") + native(c.failed_folder)) << c.name;
        EXPECT_EQ(failure->reason, "not a folder") << c.name;
    }
}

// Only a topic folder that is not there is passed over: a link to nothing
// is there, and so is a file in place of a folder on the way.
TEST(TopicScan, LinkToNothingOrFileOnTheWayIsNoMissingFolder)
{
    for (const std::string_view linked : {"Topics/Snippets", "Topics/Invisible"}) {
        testing::FixtureProject project;
        project.write_file("Topics/a.xml", "x");
        std::error_code error;
        std::filesystem::create_directory_symlink(project.root() / "nowhere", project.root() / linked, error);
        if (error)
            GTEST_SKIP() << "this system cannot make a symbolic link here: " << error.message();
        TopicInventory inventory;
        const auto failure = scan_project(inventory, make_project_paths(project.folder_text()));
        ASSERT_TRUE(failure.has_value()) << linked;
        EXPECT_EQ(failure->path, project.folder_text() + native("/") + native(linked));
        EXPECT_EQ(failure->reason, "a link to something that is not there");
    }
    // A link loop is there too.
    {
        testing::FixtureProject project;
        project.write_file("Topics/a.xml", "x");
        std::error_code error;
        std::filesystem::create_directory_symlink("Dummy", project.root() / "Topics" / "Dummy", error);
        ASSERT_FALSE(error);
        TopicInventory inventory;
        const auto failure = scan_project(inventory, make_project_paths(project.folder_text()));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->path, project.folder_text() + native("/Topics/Dummy"));
    }
#ifndef _WIN32 // Windows reports a file on the way as a path that is not there
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", "x");
    project.write_file("Topics/F", "a file where a folder belongs");
    ProjectPaths paths = make_project_paths(project.folder_text());
    paths.declared_topic_folders = {{paths.topics_root + "Gone/", "Gone/"}, {paths.topics_root + "F/Sub/", "F/Sub/"}};
    TopicInventory inventory;
    const auto failure = scan_project(inventory, paths);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, project.folder_text() + "/Topics/F/Sub");
    EXPECT_EQ(failure->reason, "a file stands in place of a folder on the way");
#endif
}

#ifndef _WIN32
TEST(TopicScan, FifoInPlaceOfATopicFolderEndsTheScanWithoutBlocking)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", "x");
    ASSERT_EQ(::mkfifo((project.root() / "Topics" / "Dummy").c_str(), 0600), 0);
    TopicInventory inventory;
    const auto failure = scan_project(inventory, make_project_paths(project.folder_text()));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, project.folder_text() + "/Topics/Dummy");
    EXPECT_EQ(failure->reason, "not a folder");
}

TEST(TopicScan, FolderWithoutReadPermissionEndsTheScanWithTheSystemsReason)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", "x");
    project.write_file("Topics/Invisible/i.xml", "x");
    const auto locked = project.root() / "Topics" / "Invisible";
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // The destructor gives the permissions back on each way out, including the early returns of
    // ASSERT and GTEST_SKIP. It is declared after project and so runs before project is destroyed,
    // by which time the folder can be opened again.
    struct Unlock
    {
        std::filesystem::path folder;
        ~Unlock() { ::chmod(folder.c_str(), 0700); }
    } unlock{locked};
    std::error_code locked_out;
    // The mode bits do not bind a privileged user, so the test tries the listing itself. With the
    // error code the constructor reports a refusal instead of throwing.
    std::filesystem::directory_iterator probe(locked, locked_out);
    if (!locked_out)
        GTEST_SKIP() << "this user may list a folder without read permission (root does)";

    TopicInventory inventory;
    const auto failure = scan_project(inventory, make_project_paths(project.folder_text()));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, project.folder_text() + "/Topics/Invisible");
    // The reason is the system's own text for the error, so the expected value is asked from
    // strerror and not spelled out.
    EXPECT_EQ(failure->reason, std::strerror(EACCES));
}
#endif

// A stop asked for while a folder is listed ends the listing at the next
// entry, however many follow.
TEST(TopicScan, AStopEndsAListingAtTheNextEntry)
{
    testing::FixtureProject project;
    for (int i = 0; i < 100; ++i)
        project.write_file("Topics/t" + std::to_string(i) + ".xml", "x");
    std::stop_source stop;
    int entries = 0;
    const FolderListing listing = list_folder(
        native(project.folder_text() + "/Topics"),
        [&](std::string_view) {
            ++entries;
            stop.request_stop();
        },
        stop.get_token());
    EXPECT_EQ(listing.outcome, ListingOutcome::stopped);
    EXPECT_EQ(entries, 1);
}

TEST(TopicScan, XmlExtensionIgnoresCase)
{
    // The name may consist of the extension alone.
    for (std::string_view name : {"a.xml", "a.XML", "a.XmL", ".xml"})
        EXPECT_TRUE(has_xml_extension(name)) << name;
    // The dot is part of the extension, and it has to stand at the very end of the name.
    for (std::string_view name : {"a.xmlx", "a.xm", "axml", "a.xml.bak", "xml"})
        EXPECT_FALSE(has_xml_extension(name)) << name;
}

TEST(TopicScan, NtfsNameOrder)
{
    // Letters compare upper-cased, so "_" (0x5F) sorts after every letter;
    // names equal but for case sort by their raw bytes.
    const std::vector<std::string> sorted = {"aB.xml", "ABC.xml", "abc.xml", "abcd.xml", "A_b.xml", "b.xml",
                                             "\xC3\x84rger.xml"};
    // Testing neighbours in both directions shows the order to be strict, as sorting needs.
    // ABC.xml comes before abc.xml because they differ in case alone and A is 0x41 while a is
    // 0x61. The name abcd.xml comes before A_b.xml because B is 0x42 and the underscore 0x5F.
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(ntfs_name_less(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
        EXPECT_FALSE(ntfs_name_less(sorted[i + 1], sorted[i])) << sorted[i + 1] << " < " << sorted[i];
    }
}

// Names that share beginnings of every length, differ in letter case only,
// begin with another whole name, or run across the eight-byte words the scan
// compares come out of a folder in the order of ntfs_name_less.
TEST(TopicScan, ListsAFolderInNtfsNameOrder)
{
    const std::string_view pieces[] = {"a", "A", "b", "_", "ab", "Ab", "ABCDEFG", "abcdefgh", "\xC3\xA4", "1", "."};
    std::mt19937 random(34);
    // Names that begin with another whole name, as only a second ".xml" makes them.
    std::set<std::string> unique = {"a.xml", "A.xml.xml", "a.XML.xml.xml", "abcdefgh.xml", "ABCDEFGH.xml.xml"};
    // Names apart in letter case only are one file on Windows.
    const auto upper = [](std::string name) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
        return name;
    };
    std::set<std::string> upper_names;
    for (const std::string &name : unique)
        upper_names.insert(upper(name));
    while (unique.size() < 300) {
        std::string name;
        for (std::size_t count = 1 + random() % 6; count > 0; --count)
            name += pieces[random() % std::size(pieces)];
        name += random() % 2 ? ".xml" : ".XML";
        if (upper_names.insert(upper(name)).second)
            unique.insert(name);
    }
    testing::FixtureProject project;
    for (const std::string &name : unique)
        project.write_file("Topics/" + name, "x");
    TopicInventory inventory;
    ASSERT_FALSE(scan_project(inventory, make_project_paths(project.folder_text())).has_value());

    std::vector<std::string> expected(unique.begin(), unique.end());
    std::sort(expected.begin(), expected.end(), ntfs_name_less);
    EXPECT_EQ(inventory.file_list, expected);
}

} // namespace
} // namespace tavrel
