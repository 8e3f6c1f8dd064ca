/*
 * Tests the report command from its arguments to the page on standard output. Most tests build a
 * FixtureProject, pass its folder to run and compare the exit code and both output streams. The
 * codes expected are 0 for a written page, 1 for wrong usage, 2 for no topic files, 3 for a failed
 * read and 4 for a failed write. When input is missing or cannot be read, the tests want an
 * explanation on the error stream and, where they look at it, an empty standard output.
 */
#include "check/check_run.h"
#include "cli/report_command.h"
#include "fixture_project.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavrel {
namespace {

using testing::CommandResult;
constexpr auto run = testing::run_command;

TEST(ReportCommand, Usage)
{
    const CommandResult help = run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("usage: tavrel-report FOLDER"), std::string::npos);
    // No folder and two folders are both wrong usage. The usage text then goes to the error
    // stream, while --help puts it on standard output.
    for (const auto &arguments : {std::vector<std::string>{}, std::vector<std::string>{"a", "b"}}) {
        const CommandResult wrong = run(arguments);
        EXPECT_EQ(wrong.exit_code, 1);
        EXPECT_NE(wrong.err.find("usage: tavrel-report FOLDER"), std::string::npos);
        EXPECT_EQ(wrong.out, "");
    }
}

TEST(ReportCommand, NoTopicFiles)
{
    testing::FixtureProject project;
    const CommandResult result = run({project.folder_text()});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Sorry, no XML topic files found. Please check the entered folder path.\n\n"
                          "The path required is to your outer HM7 project folder (containing the .hmxp "
                          "project file).\n");
}

TEST(ReportCommand, UnreadableTopicFile)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {}));
    // A folder with a topic file's name gets into the list of topics but cannot be read as a file.
    // The & also shows that the message gives the path as it is, without HTML escaping.
    project.make_folder("Topics/b&c.xml");
    const CommandResult result = run({project.folder_text()});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.out, "");
    const std::string expected_start = "Sorry, failed to read file.\n" + project.folder_text()
        + testing::native("/Topics/b&c.xml") + "\n";
    // Only the start is compared, because the reason that follows comes from the system and can
    // differ between platforms.
    EXPECT_EQ(result.err.substr(0, expected_start.size()), expected_start);
}

TEST(ReportCommand, SaysWhyThePageCouldNotBeWritten)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {}));
    std::ostringstream out, err;
    // Calls the command directly, since the stream must be broken before anything is written. With
    // badbit set, each write to it fails.
    out.setstate(std::ios::badbit);
    EXPECT_EQ(run_report_command(std::vector<std::string>{project.folder_text()}, out, err), 4);
    // rfind with position 0 can match only at the start, so this is a starts-with test.
    EXPECT_EQ(err.str().rfind("Sorry, failed to write the report to standard output", 0), 0u) << err.str();
}

TEST(ReportCommand, EmptyFolderTextFindsNoTopicFiles)
{
    // Text that is empty or only blanks must not be taken as the current folder.
    for (const std::string folder_text : {"", " \t "}) {
        const CommandResult result = run({folder_text});
        EXPECT_EQ(result.exit_code, 2) << '"' << folder_text << '"';
        EXPECT_EQ(result.err.rfind("Sorry, no XML topic files found.", 0), 0u) << '"' << folder_text << '"';
    }
}

TEST(ReportCommand, TopicFolderThatCannotBeListed)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {}));
    // The readable a.xml does not save the run: a topic subfolder that exists but is no folder
    // ends it with 3 and no page.
    project.write_file("Topics/Snippets", "a file where the folder belongs");
    const CommandResult result = run({project.folder_text()});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Sorry, failed to read folder.\n" + project.folder_text()
                              + testing::native("/Topics/Snippets") + "\n(not a folder)\n");
}

TEST(ReportCommand, WritesThePageAndNothingElse)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"b"}));
    project.write_file("Topics/Dummy/b.xml", testing::topic_xml("B", {"a", "gone"}));
    const CommandResult plain = run({project.folder_text()});
    // Blanks, a line end and a trailing separator around the folder must give the same page as the
    // plain text.
    const CommandResult padded = run({"  " + project.folder_text() + testing::native("/") + " \n"});
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out.rfind("<P><b>" + project.folder_text() + testing::native("/") + " ... ...</b>", 0), 0u);
    EXPECT_NE(plain.out.find(">gone</SPAN>"), std::string::npos);
    // 12 is the length of "</TABLE></P>", so the page must end there without a line end.
    EXPECT_EQ(plain.out.substr(plain.out.size() - 12), "</TABLE></P>");
    EXPECT_EQ(padded.out, plain.out);
}

// Windows takes paths of 260 characters and more only in their \\?\ form:
// a project whose deepest topic folder lies beyond that gives the same
// report as one with a short path.
TEST(ReportCommand, LongProjectPathGivesTheSameReport)
{
    testing::FixtureProject project;
    std::string deep_folder = "deep";
    // Each round adds a separator and 49 characters, so deep_folder has 4 + 6 * 50 = 304
    // characters, before the temporary folder and the topic path are added.
    for (int i = 0; i < 6; ++i)
        deep_folder += testing::native("/a-folder-name-of-fifty-characters-for-a-long-path");
    // Both projects get the same files and links, so their reports may differ only where the
    // project path appears.
    for (const std::string &base : {std::string("short"), deep_folder}) {
        project.write_file(base + "/Topics/a.xml", testing::topic_xml("A", {"m", "s"}));
        project.write_file(base + "/Topics/Snippets/s.xml", testing::topic_xml("S", {"d"}));
        project.write_file(base + "/Topics/Invisible/i.xml", testing::topic_xml("I", {"m"}));
        project.write_file(base + "/Topics/Invisible/Multitopics/m.xml", testing::topic_xml("Deep M", {"a", "i"}));
        project.write_file(base + "/Topics/Dummy/d.xml", testing::topic_xml("D", {}));
    }
    const std::string short_path = project.folder_text() + testing::native("/short");
    const std::string long_path = project.folder_text() + testing::native("/") + deep_folder;
    // Guards the test itself: with a shorter path it would pass without trying the long form.
    ASSERT_GT((long_path + testing::native("/Topics/Invisible/Multitopics/m.xml")).size(), 300u);

    const CommandResult short_result = run({short_path});
    const CommandResult long_result = run({long_path});
    ASSERT_EQ(short_result.exit_code, 0) << short_result.err;
    ASSERT_EQ(long_result.exit_code, 0) << long_result.err;
    // This title comes from the deepest topic folder. The comparison at the end carries the check
    // over to the long project.
    EXPECT_NE(short_result.out.find("Deep M"), std::string::npos);
    std::string long_report = long_result.out;
    // Moves past each replacement, so the inserted text is not searched again.
    for (std::size_t at = 0; (at = long_report.find(long_path, at)) != std::string::npos; at += short_path.size())
        long_report.replace(at, long_path.size(), short_path);
    EXPECT_EQ(long_report, short_result.out);
}

} // namespace
} // namespace tavrel
