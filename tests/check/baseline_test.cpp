/*
 * Runs the whole command against small projects written on the spot and judges it by exit code,
 * error text, report and baseline file. The usual path is to write topics, record their findings
 * with --write-baseline, change the topics, and run again with --baseline to see what counts as
 * known, new or gone. Exit code 0 means nothing new, 5 means findings the baseline does not cover,
 * and 1 means the baseline could not be read. Findings are matched by check, file and subject plus
 * a count, not by line. The later tests feed in baselines written by hand, to pin down what is
 * refused and how odd text is shown.
 */
#include "check/baseline.h"
#include "check_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace tavrel {
namespace {

using testing::Strings;

// Gives the bytes of a file for exact comparison. A file that cannot be opened gives an empty
// string, so a missing baseline shows up as a failed comparison in the caller.
std::string read_text(const std::filesystem::path &path)
{
    // Binary mode keeps Windows from turning "\r\n" into "\n", which would hide a difference in
    // line ends.
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(Baseline, FailsOnlyOnNewFindingsAndNamesTheGoneOnes)
{
    testing::FixtureProject project;
    // The extra options land after the folder, so these runs also rely on options being accepted
    // behind it.
    const auto check = [&](Strings extra) {
        Strings arguments = {"--check", "--only", "broken-link,empty-title", project.folder_text()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return testing::run_command(arguments);
    };
    const std::string baseline = testing::native(project.folder_text() + "/baseline.json");
    // Four findings in three records: "gone" twice in a.xml, which becomes one record with count
    // 2, then "lost" and the empty title in b.xml.
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone", "b", "gone"}));
    project.write_file("Topics/b.xml", testing::topic_xml("", {"lost"}));

    // Recording succeeds with exit code 0 although the project has findings.
    const auto recorded = check({"--write-baseline", baseline});
    EXPECT_EQ(recorded.exit_code, 0) << recorded.err;
    // Compared byte for byte, so layout and record order are fixed too. A count of one is left
    // out, and an empty title has an empty subject.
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
    // Against the recorded counts, two of the three "gone" links and the empty title are known,
    // which makes 3. The third "gone" and "new" are over, and "lost" has no finding left, which
    // makes 1 gone.
    project.write_file("Topics/b.xml", testing::topic_xml("", {"a"}));
    // This run also covers the form with "=", where the others pass the path as its own argument.
    result = check({"--baseline=" + baseline, "--format", "json"});
    EXPECT_EQ(result.exit_code, 5);
    // The first two "gone" links in the topic use up the count of 2, so the one reported as new is
    // the last, behind "new".
    EXPECT_EQ(testing::findings_of(result.out),
              (Strings{"broken-link Topics/a.xml -> new", "broken-link Topics/a.xml -> gone"}));
    EXPECT_EQ(result.err, "tavrel-report: baseline " + baseline
                              + ": 3 known findings left out, 1 gone (--write-baseline records the findings anew)\n"
                                "  gone: Topics/b.xml: broken-link \"lost\"\n");

    // Writing it again is stable, and shrinks the file.
    EXPECT_EQ(check({"--baseline", baseline, "--write-baseline", baseline}).exit_code, 0);
    // The run just made had two new findings, yet exits with 0 because it also writes. Its file
    // must equal the one written below without --baseline: comparing must not filter what gets
    // recorded.
    const std::string rewritten = read_text(project.root() / "baseline.json");
    EXPECT_EQ(check({"--write-baseline", baseline}).exit_code, 0);
    EXPECT_EQ(read_text(project.root() / "baseline.json"), rewritten);
    EXPECT_EQ(rewritten.find("lost"), std::string::npos);
    EXPECT_EQ(check({"--baseline", baseline}).exit_code, 0);
}

// SARIF and GitLab name each finding as a run without the baseline would:
// the known findings are the first of their identity, the gone ones follow.
TEST(Baseline, SarifGivesEachResultsStateAndFingerprintsCountTheKnownFirst)
{
    testing::FixtureProject project;
    const std::string baseline = testing::native(project.folder_text() + "/baseline.json");
    const auto check = [&](std::string format, Strings extra = {}) {
        Strings arguments = {"--check", "--only", "broken-link", "--format", format, project.folder_text()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto result = testing::run_command(arguments);
        // Both codes come with a full report. EXPECT is needed here, as ASSERT returns nothing and
        // cannot stand in a lambda that returns a value.
        EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 5) << result.err;
        return nlohmann::json::parse(result.out);
    };
    // "message state fingerprint" per result.
    const auto sarif_results = [&](Strings extra = {}) {
        Strings results;
        // The document needs a name: looping straight over a part of the returned temporary would
        // leave the loop with a dangling reference.
        const nlohmann::json sarif = check("sarif", extra);
        for (const auto &result : sarif.at("runs").at(0).at("results"))
            results.push_back(result.at("message").at("text").get<std::string>() + " "
                              + result.value("baselineState", "-") + " "
                              + result.at("partialFingerprints").at("tavrel/v1").get<std::string>());
        return results;
    };
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone", "gone", "lost"}));
    const Strings recorded = sarif_results();
    // Stops here on a wrong number, before the indexing below could run past the end.
    ASSERT_EQ(recorded.size(), 3u);
    // The message itself has spaces, so the fingerprint is what follows the last one.
    const auto fingerprint = [](const std::string &result) { return result.substr(result.rfind(' ') + 1); };
    ASSERT_EQ(testing::run_command({"--check", "--only", "broken-link", "--write-baseline", baseline, project.folder_text()})
                  .exit_code,
              0);

    // Lines move, a third "gone" and a "new" come, "lost" goes.
    project.write_file("Topics/a.xml", "\n\n" + testing::topic_xml("A", {"new", "gone", "gone", "gone"}));
    const Strings now = sarif_results();
    ASSERT_EQ(now.size(), 4u);
    // The first "gone" keeps its fingerprint although its line and its place among the results
    // changed; only its rank among equal findings counts.
    EXPECT_EQ(fingerprint(now[1]), fingerprint(recorded[0]));
    EXPECT_EQ(fingerprint(now[2]), fingerprint(recorded[1]));
    const std::string new_message = "link to \"new\" matches no topic", gone_message = "link to \"gone\" matches no topic";
    // New results come first, then the unchanged, then the absent. The third "gone" must carry the
    // fingerprint of now[3]: numbering only the new findings would give it that of the first
    // "gone", and two results would share one.
    EXPECT_EQ(sarif_results({"--baseline", baseline}),
              (Strings{new_message + " new " + fingerprint(now[0]), gone_message + " new " + fingerprint(now[3]),
                       gone_message + " unchanged " + fingerprint(recorded[0]),
                       gone_message + " unchanged " + fingerprint(recorded[1]),
                       "No longer found: broken-link \"lost\" absent " + fingerprint(recorded[2])}));
    // Index 4 is the absent result, after two new and two unchanged ones.
    const auto absent = check("sarif", {"--baseline", baseline}).at("runs").at(0).at("results").at(4);
    EXPECT_EQ(absent.at("kind"), "pass");
    EXPECT_EQ(absent.at("level"), "none");

    // GitLab leaves the known findings out, as the text format does.
    Strings gitlab;
    const nlohmann::json report = check("gitlab", {"--baseline", baseline});
    for (const auto &issue : report)
        gitlab.push_back(issue.at("fingerprint"));
    EXPECT_EQ(gitlab, (Strings{fingerprint(now[0]), fingerprint(now[3])}));
}

TEST(Baseline, UnreadableOrForeignFilesAreWrongUsage)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone"}));
    project.write_file("findings.json", R"({"tool":"tavrel","findings":[]})");
    project.write_file("bad.json", R"({"baseline":1,"findings":[{"file":"Topics/a.xml"}]})");
    project.write_file("empty.json", R"({"baseline":1,"findings":[]})");
    // The first file is never written, the second is JSON without a "baseline" key, and the third
    // has a finding without its check.
    for (const std::string name : {"no-such.json", "findings.json", "bad.json"}) {
        const auto result = testing::run_command(
            {"--check", "--baseline", testing::native(project.folder_text() + "/" + name), project.folder_text()});
        EXPECT_EQ(result.exit_code, 1) << name;
        EXPECT_NE(result.err.find("cannot read the baseline"), std::string::npos) << name;
    }
    const auto empty = testing::run_command(
        {"--check", "--baseline", testing::native(project.folder_text() + "/empty.json"), project.folder_text()});
    // An empty list is a valid baseline: the broken link is simply new, and there is no summary
    // line, with nothing known and nothing gone.
    EXPECT_EQ(empty.exit_code, 5);
    EXPECT_EQ(empty.err, "");
}

TEST(Baseline, HostileFilesAreWrongUsageWithAShortReason)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone"}));
    // The brackets are balanced, so the JSON is well formed and must be refused for its types.
    // Code that recurses once per level could run out of stack at this depth.
    const std::string deep(100000, '[');
    const std::string deep_end(100000, ']');
    const struct
    {
        const char *name;
        std::string json;
        // A part of the expected error text, not all of it.
        const char *reason;
    } cases[] = {
        {"nested arrays", "{\"baseline\":1,\"findings\":[" + deep + deep_end + "]}", "finding 1 of the baseline (an array)"},
        {"nested check", "{\"baseline\":1,\"findings\":[{\"check\":\"c\",\"file\":\"f\"},{\"check\":" + deep + deep_end
                             + ",\"file\":\"f\"}]}",
         "finding 2 of the baseline (an object)"},
        {"version as text", R"({"baseline":"1","findings":[]})", "\"baseline\" is a string"},
        {"version null", R"({"baseline":null,"findings":[]})", "\"baseline\" is null"},
        {"version true", R"({"baseline":true,"findings":[]})", "\"baseline\" is a boolean"},
        {"version 1.9", R"({"baseline":1.9,"findings":[]})", "\"baseline\" is a number other than 1"},
        {"version 1.0", R"({"baseline":1.0,"findings":[]})", "\"baseline\" is a number other than 1"},
        {"version 2", R"({"baseline":2,"findings":[]})", "\"baseline\" is a number other than 1"},
        {"count 0", R"({"baseline":1,"findings":[{"check":"c","file":"f","count":0}]})", "lacks its check"},
        {"count -1", R"({"baseline":1,"findings":[{"check":"c","file":"f","count":-1}]})", "lacks its check"},
        {"count 1.5", R"({"baseline":1,"findings":[{"check":"c","file":"f","count":1.5}]})", "lacks its check"},
        {"count as text", R"({"baseline":1,"findings":[{"check":"c","file":"f","count":"2"}]})", "lacks its check"},
        {"subject null", R"({"baseline":1,"findings":[{"check":"c","file":"f","subject":null}]})", "lacks its check"},
    };
    for (const auto &c : cases) {
        project.write_file("hostile.json", c.json);
        const auto result = testing::run_command(
            {"--check", "--baseline", testing::native(project.folder_text() + "/hostile.json"), project.folder_text()});
        EXPECT_EQ(result.exit_code, 1) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find("cannot read the baseline"), std::string::npos) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.name << ": " << result.err;
        // The message names the kind of a wrong value instead of quoting it; a quoted nested case
        // would be some 200000 characters long.
        EXPECT_LT(result.err.size(), 400u) << c.name;
    }
    // The largest count there is still reads, and counts as many.
    project.write_file("many.json", R"({"baseline":1,"findings":[)"
                                    R"({"check":"broken-link","file":"Topics/a.xml","subject":"gone","count":18446744073709551615},)"
                                    R"({"check":"broken-link","file":"Topics/a.xml","subject":"gone","count":2}]})");
    // Both records name the same finding, and the first count is 2^64 - 1, so their sum no longer
    // fits in 64 bits. The topic's single broken link must still be covered.
    const auto many = testing::run_command(
        {"--check", "--baseline", testing::native(project.folder_text() + "/many.json"), project.folder_text()});
    EXPECT_EQ(many.exit_code, 0) << many.err;
}

TEST(Baseline, GoneFindingsAreListedWithVisibleEscapes)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {}));
    project.write_file("base.json", "{\"baseline\":1,\"findings\":[{\"check\":\"broken-link\",\"file\":\"Topics/\\u001b[2Ja.xml\","
                                    "\"subject\":\"\\u001b]0;PWNED\\u0007\\u202e\"}]}");
    const auto result = testing::run_command(
        {"--check", "--baseline", testing::native(project.folder_text() + "/base.json"), project.folder_text()});
    // A gone finding alone does not fail the run.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("  gone: Topics/\\x1B[2Ja.xml: broken-link \"\\x1B]0;PWNED\\x07\\u202E\"\n"), std::string::npos)
        << result.err;
    // No raw escape character may reach the terminal, where it would start a control sequence.
    EXPECT_EQ(result.err.find('\x1B'), std::string::npos);
}

#ifndef _WIN32 // Windows file names are Unicode: every one has a UTF-8 form
TEST(Baseline, FindingsOfAFileNamedInNoUtf8MatchTheirRecord)
{
    testing::FixtureProject project;
    // The bytes FF and FE never occur in UTF-8, so neither the file name nor the link target can
    // go into JSON as they are.
    project.write_file("Topics/bad\xFF\xFE.xml", testing::topic_xml("", {"gone\xFF"}));
    const std::string baseline = testing::native(project.folder_text() + "/baseline.json");
    const Strings check = {"--check", "--only", "broken-link,empty-title", project.folder_text()};
    Strings record = check;
    record.insert(record.end(), {"--write-baseline", baseline});
    ASSERT_EQ(testing::run_command(record).exit_code, 0);
    // Each bad byte becomes one U+FFFD, which is EF BF BD in UTF-8, hence two of them in the name.
    EXPECT_NE(read_text(project.root() / "baseline.json").find("\"file\":\"Topics/bad\xEF\xBF\xBD\xEF\xBF\xBD.xml\""),
              std::string::npos);
    Strings compare = check;
    compare.insert(compare.end(), {"--baseline", baseline});
    const auto result = testing::run_command(compare);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    // Both findings match only if the comparison replaces bad bytes just as the recording did;
    // otherwise they would be new and their records gone.
    EXPECT_EQ(result.err, "tavrel-report: baseline " + baseline + ": 2 known findings left out, 0 gone\n");
}
#endif

} // namespace
} // namespace tavrel
