/*
 * Pins what a baseline does to the check command: recorded findings are left out of later runs,
 * matched by check, file, subject and count instead of position, and a finding beyond the
 * recording still fails the run. The first test is one story told on one project, so its steps
 * cannot change places: each run depends on the topics and the baseline.json left by the step
 * before. The second test covers files that cannot serve as a baseline.
 */
#include "check/baseline.h"
#include "check_run.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel {
namespace {

using testing::Strings;

std::string read_text(const std::filesystem::path &path)
{
    // Binary mode keeps the line ends as they are on disk, so the byte comparison would also
    // notice a "\r\n".
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(Baseline, FailsOnlyOnNewFindingsAndNamesTheGoneOnes)
{
    testing::FixtureProject project;
    // Only two checks run, so that other findings, such as orphans, cannot disturb the exact
    // counts below.
    const auto check = [&](Strings extra) {
        Strings arguments = {"--check", "--only", "broken-link,empty-title", project.folder_text()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return testing::run_command(arguments);
    };
    const std::string baseline = testing::native(project.folder_text() + "/baseline.json");
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone", "b", "gone"}));
    project.write_file("Topics/b.xml", testing::topic_xml("", {"lost"}));

    // Recording exits with 0 although broken links are errors. The two links to "gone" share one
    // entry with a count of 2.
    const auto recorded = check({"--write-baseline", baseline});
    EXPECT_EQ(recorded.exit_code, 0) << recorded.err;
    EXPECT_EQ(read_text(project.root() / "baseline.json"),
              "{\n  \"tool\": \"tavrel\",\n  \"baseline\": 1,\n  \"findings\": [\n"
              "    {\"check\":\"broken-link\",\"file\":\"Topics/a.xml\",\"subject\":\"gone\",\"count\":2},\n"
              "    {\"check\":\"broken-link\",\"file\":\"Topics/b.xml\",\"subject\":\"lost\"},\n"
              "    {\"check\":\"empty-title\",\"file\":\"Topics/b.xml\",\"subject\":\"\"}\n  ]\n}\n");

    // The same findings, moved to other lines: nothing new.
    project.write_file("Topics/a.xml", "\n\n" + testing::topic_xml("A", {"b", "gone", "gone"}));
    auto result = check({"--baseline", baseline});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "0 errors, 0 warnings, 0 notes in 2 topics\n");
    EXPECT_EQ(result.err, "tavrel-report: baseline " + baseline + ": 4 known findings left out, 0 gone\n");

    // A third "gone" and a new target are new; "lost" is gone.
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone", "gone", "new", "gone"}));
    project.write_file("Topics/b.xml", testing::topic_xml("", {"a"}));
    // The recording covers two "gone", which the first two links use up, so the last one is
    // reported, after "new". Those two and the empty title make the 3 left out.
    result = check({"--baseline=" + baseline, "--format", "json"});
    EXPECT_EQ(result.exit_code, 5);
    EXPECT_EQ(testing::findings_of(result.out),
              (Strings{"broken-link Topics/a.xml -> new", "broken-link Topics/a.xml -> gone"}));
    EXPECT_EQ(result.err, "tavrel-report: baseline " + baseline
                              + ": 3 known findings left out, 1 gone (--write-baseline records the findings anew)\n"
                                "  gone: Topics/b.xml: broken-link \"lost\"\n");

    // Writing it again is stable, and shrinks the file.
    EXPECT_EQ(check({"--baseline", baseline, "--write-baseline", baseline}).exit_code, 0);
    // Reading and writing in one run must record all current findings, not just the new ones: the
    // plain --write-baseline below has to give the same bytes.
    const std::string rewritten = read_text(project.root() / "baseline.json");
    EXPECT_EQ(check({"--write-baseline", baseline}).exit_code, 0);
    EXPECT_EQ(read_text(project.root() / "baseline.json"), rewritten);
    EXPECT_EQ(rewritten.find("lost"), std::string::npos);
    EXPECT_EQ(check({"--baseline", baseline}).exit_code, 0);
}

TEST(Baseline, UnreadableOrForeignFilesAreWrongUsage)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone"}));
    project.write_file("findings.json", R"({"tool":"tavrel","findings":[]})");
    project.write_file("bad.json", R"({"baseline":1,"findings":[{"file":"Topics/a.xml"}]})");
    project.write_file("empty.json", R"({"baseline":1,"findings":[]})");
    // The first file does not exist, the second has no "baseline" member, and the third has a
    // finding without its check.
    for (const std::string name : {"no-such.json", "findings.json", "bad.json"}) {
        const auto result = testing::run_command(
            {"--check", "--baseline", testing::native(project.folder_text() + "/" + name), project.folder_text()});
        EXPECT_EQ(result.exit_code, 1) << name;
        EXPECT_NE(result.err.find("cannot read the baseline"), std::string::npos) << name;
    }
    const auto empty = testing::run_command(
        {"--check", "--baseline", testing::native(project.folder_text() + "/empty.json"), project.folder_text()});
    EXPECT_EQ(empty.exit_code, 5);
    EXPECT_EQ(empty.err, "");
}

} // namespace
} // namespace tavrel
