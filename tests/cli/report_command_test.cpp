#include "cli/report_command.h"
#include "fixture_project.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavrel {
namespace {

struct CommandResult
{
    int exit_code;
    std::string out, err;
};

CommandResult run(const std::vector<std::string> &arguments)
{
    std::ostringstream out, err;
    const int code = run_report_command(arguments, out, err);
    return {code, out.str(), err.str()};
}

TEST(ReportCommand, Usage)
{
    const CommandResult help = run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("usage: tavrel-report FOLDER"), std::string::npos);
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
    project.make_folder("Topics/b&c.xml");
    const CommandResult result = run({project.folder_text()});
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.out, "");
    const std::string expected_start = "Sorry, failed to read file.\n" + project.folder_text()
        + testing::native("/Topics/b&c.xml") + "\n";
    EXPECT_EQ(result.err.substr(0, expected_start.size()), expected_start);
}

TEST(ReportCommand, SaysWhyThePageCouldNotBeWritten)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {}));
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(run_report_command(std::vector<std::string>{project.folder_text()}, out, err), 4);
    EXPECT_EQ(err.str().rfind("Sorry, failed to write the report to standard output", 0), 0u) << err.str();
}

TEST(ReportCommand, WritesThePageAndNothingElse)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"b"}));
    project.write_file("Topics/Dummy/b.xml", testing::topic_xml("B", {"a", "gone"}));
    const CommandResult plain = run({project.folder_text()});
    const CommandResult padded = run({"  " + project.folder_text() + testing::native("/") + " \n"});
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out.rfind("<P><b>" + project.folder_text() + testing::native("/ ... ...</b>"), 0), 0u);
    EXPECT_NE(plain.out.find(">gone</SPAN>"), std::string::npos);
    EXPECT_EQ(plain.out.substr(plain.out.size() - 12), "</TABLE></P>");
    EXPECT_EQ(padded.out, plain.out);
}

} // namespace
} // namespace tavrel
