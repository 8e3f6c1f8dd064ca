/*
 * Exercises the command line's --check mode from the outside. A test writes topics, and where
 * needed a table of contents or ignore files, into a FixtureProject folder, passes arguments to
 * run_command and judges the CommandResult by its exit code, out and err. findings_of turns JSON
 * output into short strings, so that a whole list, order included, is compared at once. The text,
 * SARIF and JUnit outputs are examined in their own form, and one test holds the findings against
 * the page that a run without --check prints. The help test alone needs no project.
 */
#include "check/check_run.h"
#include "cli/report_command.h"
#include "links/topic_lookup.h"
#include "fixture_project.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavrel {
namespace {

using testing::CommandResult;
using testing::Files;
using testing::findings_of;
using testing::Strings;
using testing::write_files;
constexpr auto run = testing::run_command;

// Each entry's caption is its href upper-cased, as the fixtures' titles are.
std::string table_of_contents(const Strings &hrefs)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map>\n";
    for (const std::string &href : hrefs) {
        std::string caption = href;
        // The cast matters for bytes above 127: where char is signed they would be negative, and
        // toupper is undefined for negative values other than EOF.
        for (char &c : caption)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // The href goes in as it is, so a caller must pass it already escaped for XML: "Q&amp;A"
        // is the entry that a finding names as Q&A.
        xml += "  <topicref type=\"topic\" href=\"" + href + "\"><caption>" + caption + "</caption></topicref>\n";
    }
    return xml + "</map>\n";
}

// A topic with count links, all of them to b. A link limit tested with it therefore counts links,
// not distinct targets.
std::string with_links(int count)
{
    // Parentheses, not braces, pick the constructor that takes a size and a value: 501 gives 501
    // copies of "b". A negative count would turn into a huge size.
    return testing::topic_xml("Many", Strings(std::size_t(count), "b"));
}

// Each case runs with --only its own check, so that other findings caused by the same files stay
// out of the result: the external link case also links to gone, which broken-link would report.
// Cases that expect an empty list catch a check that reports too much.
TEST(CheckCommand, EachCheckFoundAndNotFound)
{
    // These two topics link to each other, so on their own they give neither a broken link nor an
    // unlinked topic. Cases use them as neutral filling, also under file names other than a and b
    // where only the name matters.
    const std::string a_to_b = testing::topic_xml("A", {"b"});
    const std::string b_to_a = testing::topic_xml("B", {"a"});
    // An expected string is the check and the file, then "-> target" for a link or entry, or "=
    // file" for the topic it collides with. That is the first one with the ID: both AB and aB
    // point back to ab, not to one another. The names beyond ASCII are UTF-8 bytes, and some
    // literals are split after an escape because a following hex digit would be read as part of
    // it: "\x9F" "e.xml" must not become one escape. The limit is tested on both sides, 501 links
    // reported and 500 not.
    const struct { std::string name, check; Files files; Strings expected; } cases[] = {
        {"broken link", "broken-link", {{"Topics/a.xml", testing::topic_xml("A", {"gone", "b", "Gone&amp;Lost"})}, {"Topics/b.xml", b_to_a}},
         {"broken-link Topics/a.xml -> gone", "broken-link Topics/a.xml -> Gone&Lost"}},
        {"links that name topics", "broken-link", {{"Topics/a.xml", a_to_b}, {"Topics/Snippets/b.xml", b_to_a}}, {}},
        {"case-differing target is broken", "broken-link", {{"Topics/a.xml", testing::topic_xml("A", {"B"})}, {"Topics/b.xml", b_to_a}},
         {"broken-link Topics/a.xml -> B"}},
        {"anchor link", "anchor-link", {{"Topics/a.xml", testing::topic_xml("A", {"", "a"})}}, {"anchor-link Topics/a.xml -> "}},
        {"no anchor link", "anchor-link", {{"Topics/a.xml", a_to_b}, {"Topics/b.xml", b_to_a}}, {}},
        {"external link", "external-link",
         {{"Topics/a.xml", testing::topic_xml("A", {"other.chm::/x.htm", "Old.HLP", "gone"})}},
         {"external-link Topics/a.xml -> other.chm::/x.htm", "external-link Topics/a.xml -> Old.HLP"}},
        {"no external link", "external-link", {{"Topics/a.xml", testing::topic_xml("A", {"gone"})}}, {}},
        {"duplicate topic", "duplicate-topic",
         {{"Topics/a.xml", a_to_b}, {"Topics/Snippets/a.xml", a_to_b}, {"Topics/Dummy/b.xml", b_to_a}},
         {"duplicate-topic Topics/Snippets/a.xml = Topics/a.xml"}},
        {"no duplicate topic", "duplicate-topic", {{"Topics/a.xml", a_to_b}, {"Topics/Snippets/A.xml", b_to_a}}, {}},
        {"IDs differing in case", "duplicate-topic-case",
         {{"Topics/a.xml", a_to_b}, {"Topics/Dummy/A.xml", a_to_b}, {"Topics/b.xml", b_to_a}},
         {"duplicate-topic-case Topics/Dummy/A.xml = Topics/a.xml"}},
        {"no IDs differing in case", "duplicate-topic-case", {{"Topics/a.xml", a_to_b}, {"Topics/b.xml", b_to_a}}, {}},
        {"three IDs differing in case, and two more", "duplicate-topic-case",
         {{"Topics/ab.xml", a_to_b},
          {"Topics/c.xml", a_to_b},
          {"Topics/Snippets/AB.xml", a_to_b},
          {"Topics/Snippets/C.xml", a_to_b},
          {"Topics/Dummy/aB.xml", a_to_b}},
         {"duplicate-topic-case Topics/Snippets/AB.xml = Topics/ab.xml",
          "duplicate-topic-case Topics/Snippets/C.xml = Topics/c.xml",
          "duplicate-topic-case Topics/Dummy/aB.xml = Topics/ab.xml"}},
        {"IDs differing in case beyond ASCII", "duplicate-topic-case",
         {{"Topics/Stra\xC3\x9F" "e.xml", a_to_b},                                     // Straße
          {"Topics/\xC8\x98" "ablon.xml", a_to_b},                                     // Șablon
          {"Topics/\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1.xml", a_to_b},                 // Άλφα
          {"Topics/\xD4\xB1\xD5\xBA\xD6\x80\xD5\xA1\xD5\xB6\xD6\x84.xml", a_to_b}, // Ապրանք
          {"Topics/\xC4\xB0ndex.xml", a_to_b},                                         // İndex
          {"Topics/Snippets/STRA\xE1\xBA\x9E" "E.xml", a_to_b},
          {"Topics/Snippets/\xC8\x99" "ablon.xml", a_to_b},
          {"Topics/Snippets/\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1.xml", a_to_b},
          {"Topics/Snippets/\xD5\xA1\xD5\xBA\xD6\x80\xD5\xA1\xD5\xB6\xD6\x84.xml", a_to_b},
          {"Topics/Snippets/index.xml", a_to_b}}, // a dotted capital I is no I
         {"duplicate-topic-case Topics/Snippets/STRA\xE1\xBA\x9E" "E.xml = Topics/Stra\xC3\x9F" "e.xml",
          "duplicate-topic-case Topics/Snippets/\xC8\x99" "ablon.xml = Topics/\xC8\x98" "ablon.xml",
          "duplicate-topic-case Topics/Snippets/\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1.xml = Topics/\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1.xml",
          "duplicate-topic-case Topics/Snippets/\xD5\xA1\xD5\xBA\xD6\x80\xD5\xA1\xD5\xB6\xD6\x84.xml = Topics/\xD4\xB1\xD5\xBA\xD6\x80\xD5\xA1\xD5\xB6\xD6\x84.xml"}},
        {"table of contents names a missing topic", "toc-missing-topic",
         {{"Topics/a.xml", a_to_b}, {"Maps/table_of_contents.xml", table_of_contents({"a", "gone", "Q&amp;A"})}},
         {"toc-missing-topic Maps/table_of_contents.xml -> gone", "toc-missing-topic Maps/table_of_contents.xml -> Q&A"}},
        {"table of contents: web links and headings are no topic entries", "toc-missing-topic",
         {{"Topics/a.xml", a_to_b},
          {"Maps/table_of_contents.xml", "<map><topicref type=\"weblink\" href=\"http://x\"/><topicref type=\"topic\">"
                                         "<topicref href=\"a\"/></topicref></map>"}},
         {}},
        {"unreadable table of contents", "toc-unreadable",
         {{"Topics/a.xml", a_to_b}, {"Maps/table_of_contents.xml", "<map><topicref href=\"a\"></map>"}},
         {"toc-unreadable Maps/table_of_contents.xml"}},
        {"orphans: in Topics itself, not in the table of contents, not linked", "orphan-topic",
         {{"Topics/a.xml", testing::topic_xml("A", {"a"})},
          {"Topics/b.xml", testing::topic_xml("B", {"c"})},
          {"Topics/c.xml", testing::topic_xml("C", {})},
          {"Topics/Snippets/s.xml", testing::topic_xml("S", {})},
          {"Maps/table_of_contents.xml", table_of_contents({"b"})}},
         {"orphan-topic Topics/a.xml"}},
        {"orphans without a table of contents", "orphan-topic",
         {{"Topics/a.xml", a_to_b}, {"Topics/b.xml", testing::topic_xml("B", {})}, {"Topics/Invisible/i.xml", a_to_b}},
         {"orphan-topic Topics/a.xml"}},
        {"unlinked topics: self links do not count", "unlinked-topic",
         {{"Topics/a.xml", testing::topic_xml("A", {"a", "b"})}, {"Topics/Snippets/b.xml", testing::topic_xml("B", {"b"})}},
         {"unlinked-topic Topics/a.xml"}},
        {"no unlinked topic", "unlinked-topic", {{"Topics/a.xml", a_to_b}, {"Topics/b.xml", b_to_a}}, {}},
        {"empty titles", "empty-title",
         {{"Topics/a.xml", testing::topic_xml("", {})}, {"Topics/b.xml", testing::topic_xml(" \r\n ", {})},
          {"Topics/c.xml", "no title tag"}, {"Topics/d.xml", testing::topic_xml("D", {})}},
         {"empty-title Topics/a.xml", "empty-title Topics/b.xml", "empty-title Topics/c.xml"}},
        {"more than 500 links", "link-limit", {{"Topics/a.xml", with_links(501)}, {"Topics/b.xml", with_links(500)}},
         {"link-limit Topics/a.xml"}},
    };
    // In the first orphan case only a remains: its one link comes from itself, while b is in the
    // table of contents, c is linked from b, and s lies in Snippets, outside the scope of the
    // check.
    for (const auto &c : cases) {
        // A new project for each case keeps the files of one case from adding topics or links to
        // the next.
        testing::FixtureProject project;
        write_files(project, c.files);
        const CommandResult result = run({"--check", "--only", c.check, "--format", "json", project.folder_text()});
        // Problems in the project are findings and belong in out. Even the table of contents that
        // is not well-formed must leave err empty.
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(findings_of(result.out), c.expected) << c.name;
    }
}

// Two outputs must agree here: the link findings have to be the page's unmatched links, one for
// one and in the same order, a repeated target included.
TEST(CheckCommand, LinkFindingsAreTheReportsUnmatchedList)
{
    testing::FixtureProject project;
    // Of the links in the three topics, nine match nothing. Topic a has four: gone twice, the
    // empty one and x.chm::/y.htm. Topic b has three: Q&A, A, which differs from a in case, and
    // help.HLP. Topic c has two: the empty one and gone, since its link to c finds itself.
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone", "", "b", "x.chm::/y.htm", "gone", "a"}));
    project.write_file("Topics/Snippets/b.xml", testing::topic_xml("B", {"Q&amp;A", "A", "help.HLP"}));
    project.write_file("Topics/Dummy/c.xml", testing::topic_xml("C", {"", "c", "gone"}));

    // The page's unmatched list: "link to: &nbsp;<i>TARGET</i> &nbsp;in<br><b>ROW</b>  <a href="ID">".
    const std::string page = run({project.folder_text()}).out;
    Strings unmatched;
    const std::string entry_start = "link to: &nbsp;<i>";
    // Searching again from at + 1 finds the next entry; starting at the same place would find this
    // one forever.
    for (std::size_t at = page.find(entry_start); at != std::string::npos; at = page.find(entry_start, at + 1)) {
        const std::size_t target = at + entry_start.size();
        // The search starts behind this entry's target, so it meets the link of the same entry.
        // The 9 is the length of the searched text and moves href to the first character of the
        // ID.
        const std::size_t href = page.find("<a href=\"", target) + 9;
        // The page holds the target as written in the file; findings name it decoded.
        std::string target_text = decode_character_references(page.substr(target, page.find("</i>", target) - target));
        // The page shows an empty target as "(blank)", but a finding holds an empty string, so the
        // two are brought to one form.
        if (target_text == "(blank)")
            target_text.clear();
        unmatched.push_back(page.substr(href, page.find('"', href) - href) + " -> " + target_text);
    }

    // --all is needed because a default run does not report anchor-link: the text output test
    // below gets only empty-link for a link without a target.
    const nlohmann::json json =
        nlohmann::json::parse(run({"--check", "--all", "--format", "json", project.folder_text()}).out);
    Strings link_findings;
    for (const auto &finding : json.at("findings")) {
        const std::string check = finding.at("check");
        // These three checks together make up the unmatched list. Another finding about the same
        // link, such as empty-link, would count it twice.
        if (check == "broken-link" || check == "anchor-link" || check == "external-link")
            link_findings.push_back(finding.at("topic").get<std::string>() + " -> " + finding.at("target").get<std::string>());
    }
    // The fixed count keeps the comparison from passing on two empty lists, as it would if the
    // page's wording changed and entry_start were no longer found while the findings were lost
    // too.
    EXPECT_EQ(unmatched.size(), 9u);
    EXPECT_EQ(link_findings, unmatched);
}

// Compares the whole text, so that positions, severities, wording, order and the closing summary
// are all fixed. Findings follow the topics, Topics before Snippets, and the table of contents
// comes last.
TEST(CheckCommand, TextOutputLikeACompilerInReportOrder)
{
    testing::FixtureProject project;
    project.write_file("Topics/b.xml", testing::topic_xml("B", {"a", "gone"}));
    project.write_file("Topics/Snippets/a.xml", testing::topic_xml("", {"b", ""}));
    project.write_file("Maps/table_of_contents.xml", table_of_contents({"b", "nowhere"}));
    const CommandResult result = run({"--check", project.folder_text()});
    // The broken link and the entry "nowhere" are errors, which is enough for exit code 5; the two
    // warnings alone would not be. The summary counts the two topics and leaves out the table of
    // contents file.
    EXPECT_EQ(result.exit_code, 5);
    // topic_xml's first two links have their opening quotes in columns 78 and 180 of line 5.
    EXPECT_EQ(result.out,
              "Topics/b.xml:5:180: error: link to \"gone\" matches no topic [broken-link]\n"
              "Topics/Snippets/a.xml:3:3: warning: topic \"a\" has no title [empty-title]\n"
              "Topics/Snippets/a.xml:5:113: warning: topic link that leads nowhere: no target and no anchor "
              "[empty-link]\n"
              "Maps/table_of_contents.xml:4:3: error: table of contents entry \"nowhere\" names no topic "
              "[toc-missing-topic]\n"
              "2 errors, 2 warnings, 0 notes in 2 topics\n");
}

// Reads the JSON, SARIF and JUnit outputs of one unchanged project with real parsers and compares
// them with each other. The file names contain a space to show how each format carries it, and the
// two files called "a b" give a duplicate topic.
TEST(CheckCommand, EveryFormatParsesBack)
{
    testing::FixtureProject project;
    project.write_file("Topics/a b.xml", testing::topic_xml("A", {"gone", "a b"}));
    project.write_file("Topics/Snippets/c.xml", testing::topic_xml("", {}));
    project.write_file("Topics/Dummy/a b.xml", testing::topic_xml("A2", {"a b"}));
    // Here run still means the file-level function. The local variable run further down does not
    // change that, so output can be called after it too.
    const auto output = [&](const std::string &format) {
        const CommandResult result = run({"--check", "--format", format, project.folder_text()});
        EXPECT_EQ(result.exit_code, 5) << format;
        return result.out;
    };

    const nlohmann::json json = nlohmann::json::parse(output("json"));
    EXPECT_EQ(json.at("tool"), "tavrel");
    EXPECT_TRUE(json.at("version").is_string());
    EXPECT_EQ(json.at("project"), project.folder_text());
    EXPECT_EQ(json.at("topics"), 3);
    // The note: c has no text (empty-topic); unlinked-topic is off by default.
    EXPECT_EQ(json.at("summary"), nlohmann::json::parse(R"({"errors":2,"warnings":2,"notes":1})"));
    const auto &findings = json.at("findings");
    // Picks the finding by its check, not by its index, so this part does not depend on the order
    // of the findings.
    const auto broken = *std::find_if(findings.begin(), findings.end(),
                                      [](const auto &finding) { return finding.at("check") == "broken-link"; });
    // Comparing the complete object makes an added, missing or renamed key fail as well as a wrong
    // value. Column 78 is that of the topic's first link.
    EXPECT_EQ(broken, nlohmann::json::parse(R"({"check":"broken-link","severity":"error","topic":"a b",
        "file":"Topics/a b.xml","line":5,"column":78,"target":"gone","message":"link to \"gone\" matches no topic"})"));

    const nlohmann::json sarif = nlohmann::json::parse(output("sarif"));
    EXPECT_EQ(sarif.at("version"), "2.1.0");
    ASSERT_EQ(sarif.at("runs").size(), 1u);
    const auto &run = sarif.at("runs").at(0);
    EXPECT_EQ(run.at("tool").at("driver").at("name"), "tavrel");
    Strings rule_ids;
    for (const auto &rule : run.at("tool").at("driver").at("rules"))
        rule_ids.push_back(rule.at("id"));
    EXPECT_NE(std::find(rule_ids.begin(), rule_ids.end(), "orphan-topic"), rule_ids.end());
    // The project has not changed since the JSON run, so SARIF must carry the same number of
    // results, with no finding dropped for want of a rule or a position.
    ASSERT_EQ(run.at("results").size(), json.at("findings").size());
    for (const auto &result : run.at("results")) {
        // A result refers to its rule by ID, so the ID must be among the rules the driver
        // declares.
        EXPECT_NE(std::find(rule_ids.begin(), rule_ids.end(), result.at("ruleId")), rule_ids.end());
        EXPECT_TRUE(result.at("level") == "error" || result.at("level") == "warning" || result.at("level") == "note");
        EXPECT_FALSE(result.at("message").at("text").get<std::string>().empty());
        const auto &location = result.at("locations").at(0).at("physicalLocation");
        // SARIF counts lines and columns from 1. A finding without an exact place still has to
        // give a valid start.
        EXPECT_GE(location.at("region").at("startLine").get<int>(), 1);
        EXPECT_GE(location.at("region").at("startColumn").get<int>(), 1);
        // An artifact location is a URI, in which a raw space is not allowed: "a b.xml" has to
        // appear as "a%20b.xml", as the second result shows.
        EXPECT_EQ(location.at("artifactLocation").at("uri").get<std::string>().find(' '), std::string::npos);
    }
    EXPECT_EQ(run.at("results").at(1).at("locations").at(0).at("physicalLocation").at("artifactLocation").at("uri"),
              "Topics/a%20b.xml");

    pugi::xml_document junit;
    // Kept in a variable so that the pointer and the size come from the same string, and so that a
    // failed parse can print it.
    const std::string junit_text = output("junit");
    ASSERT_TRUE(junit.load_buffer(junit_text.data(), junit_text.size())) << junit_text;
    const pugi::xpath_node_set suites = junit.select_nodes("//testsuite");
    // Must be an ASSERT, since suites[0] is used next and needs an element to be there.
    ASSERT_EQ(suites.size(), 1u);
    // There is one testcase for each topic file, three in all, whether or not it has findings.
    // Only the two errors become failures in this run; the warnings and the note do not.
    EXPECT_EQ(suites[0].node().select_nodes("testcase").size(), 3u);
    EXPECT_EQ(junit.select_nodes("//testcase/failure").size(), 2u); // the broken link and the duplicate
    EXPECT_EQ(suites[0].node().attribute("failures").as_int(), 2);
    EXPECT_EQ(junit.select_nodes("//testcase[@name='Topics/Dummy/a b.xml']/failure[@type='duplicate-topic']").size(), 1u);
}

// Ties each exit code to its cause: 0 for nothing at or above the --fail-on level, 5 for findings
// that reach it, 1 for arguments that cannot be used, 2 for a project without topics, 3 for a
// topic that cannot be read and 4 for output that cannot be written.
TEST(CheckCommand, ExitCodes)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"b"}));
    // The empty title gives this project a warning but no error, so its exit code depends on
    // --fail-on and on the severity set for empty-title.
    project.write_file("Topics/b.xml", testing::topic_xml("", {"a"}));
    testing::FixtureProject broken;
    broken.write_file("Topics/a.xml", testing::topic_xml("A", {"gone"}));
    testing::FixtureProject empty;
    testing::FixtureProject unreadable;
    unreadable.write_file("Topics/a.xml", testing::topic_xml("A", {}));
    // A folder with the name of a topic file is there but cannot be read as a file, which does not
    // depend on file permissions.
    unreadable.make_folder("Topics/b.xml");
    const std::string folder = project.folder_text();

    // The same findings can end either way. The broken link gives 5 by default, but 0 once it is
    // lowered to a warning or turned off, or with --fail-on never; the empty title gives 0 until
    // it is raised to an error or the level is lowered to warning.
    const struct { Strings arguments; int exit_code; } cases[] = {
        {{"--check", folder}, 0}, // a warning only
        {{"--check", "--fail-on", "warning", folder}, 5},
        {{"--check", "--fail-on=note", "--only", "anchor-link", folder}, 0},
        {{"--check", broken.folder_text()}, 5},
        {{"--check", "--fail-on", "never", broken.folder_text()}, 0},
        {{"--check", "--severity", "broken-link=warning", broken.folder_text()}, 0},
        {{"--check", "--severity", "broken-link=off", broken.folder_text()}, 0},
        {{"--check", "--severity", "empty-title=error", folder}, 5},
        {{"--check", "--only", "broken-link,unlinked-topic", "--fail-on", "note", broken.folder_text()}, 5},
        {{"--check", empty.folder_text()}, 2},
        {{"--check", unreadable.folder_text()}, 3},
        {{"--check"}, 1},
        {{"--check", folder, folder}, 1},
        {{"--check", "--format", "xml", folder}, 1},
        {{"--check", "--only", "no-such-check", folder}, 1},
        {{"--check", "--severity", "broken-link", folder}, 1},
        {{"--check", "--severity", "broken-link=fatal", folder}, 1},
        {{"--check", "--fail-on", "sometimes", folder}, 1},
        {{"--check", "--frobnicate", folder}, 1},
        {{"--check", folder, "--output"}, 1},
        {{"--check", "--ignore-file", folder + "/no-such-file", folder}, 1},
        {{"--check", "--output", folder, folder}, 4}, // a folder cannot be written as a file
    };
    for (const auto &c : cases) {
        const CommandResult result = run(c.arguments);
        // The cases have no names, so the joined arguments tell which one failed.
        std::string arguments;
        for (const std::string &argument : c.arguments)
            arguments += argument + " ";
        EXPECT_EQ(result.exit_code, c.exit_code) << arguments << "\n" << result.err;
        // Codes 0 and 5 both mean that the check ran to its end, so err must be empty. With any
        // other code it must say something.
        EXPECT_EQ(result.err.empty(), c.exit_code == 0 || c.exit_code == 5) << arguments << "\n" << result.err;
    }
}

TEST(CheckCommand, WritesToAnOutputFile)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"gone"}));
    // The same file that --output names below, written as a path for reading it back.
    const std::filesystem::path file = project.root() / "findings.json";
    const CommandResult result =
        run({"--check", "--format", "json", "--output", testing::native(project.folder_text() + "/findings.json"),
             project.folder_text()});
    EXPECT_EQ(result.exit_code, 5);
    // With --output nothing may appear in out, while the exit code still reports the findings.
    EXPECT_EQ(result.out, "");
    std::ifstream written(file);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The second, default-made iterator marks the end of the stream.
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    // unlinked-topic is off by default: orphan-topic tells what matters.
    EXPECT_EQ(findings_of(text), (Strings{"orphan-topic Topics/a.xml", "broken-link Topics/a.xml -> gone"}));
}

// Starts from three broken links in two topics and shows which of them each way of ignoring
// leaves.
TEST(CheckCommand, IgnoreGlobsAndFiles)
{
    // Returns the project by unique_ptr, so the caller owns it; it has to stay alive until the
    // command has run on its folder.
    const auto project_with = [](const Files &extra) {
        auto project = std::make_unique<testing::FixtureProject>();
        project->write_file("Topics/a.xml", testing::topic_xml("A", {"gone_1", "gone_2", "b"}));
        project->write_file("Topics/b.xml", testing::topic_xml("B", {"missing", "a"}));
        write_files(*project, extra);
        return project;
    };
    const Strings all = {"broken-link Topics/a.xml -> gone_1", "broken-link Topics/a.xml -> gone_2",
                         "broken-link Topics/b.xml -> missing"};
    // "gone_?" removes both targets in a, and the glob "a" removes the same two by their topic, so
    // each leaves all[2]. The file cases also cover a comment line, leading blanks and a CRLF line
    // end. With --ignore-file, gone_* from .tavrelignore no longer applies, so both gone links
    // come back and only missing is ignored.
    const struct { std::string name; Files extra; Strings arguments; Strings expected; } cases[] = {
        {"nothing ignored", {}, {}, all},
        {"a target glob", {}, {"--ignore", "gone_?"}, {all[2]}},
        {"a topic glob", {}, {"--ignore", "a"}, {all[2]}},
        {"globs add up", {}, {"--ignore", "gone_1", "--ignore=mis*"}, {all[1]}},
        {"the project's .tavrelignore", {{".tavrelignore", "# drafts\n  gone_*\n"}}, {}, {all[2]}},
        {"an ignore file given replaces .tavrelignore",
         {{".tavrelignore", "gone_*\n"}, {"other.ignore", "missing\r\n"}},
         {"--ignore-file", "@/other.ignore"},
         {all[0], all[1]}},
    };
    for (const auto &c : cases) {
        const auto project = project_with(c.extra);
        Strings arguments = {"--check", "--only", "broken-link", "--format", "json", project->folder_text()};
        // "@/" stands for the project folder, which is not known when the table is written: from
        // "@/other.ignore" the part "/other.ignore" is appended to the folder. rfind from position
        // 0 tests only for a prefix.
        for (const std::string &argument : c.arguments)
            arguments.push_back(argument.rfind("@/", 0) == 0 ? testing::native(project->folder_text() + argument.substr(1))
                                                             : argument);
        EXPECT_EQ(findings_of(run(arguments).out), c.expected) << c.name;
    }
}

// --help must succeed with --check and no folder too, although --check alone is a usage error.
// Looking for fragments leaves the rest of the help text free to change.
TEST(CheckCommand, HelpNamesTheChecksAndExitCodes)
{
    for (const Strings &arguments : {Strings{"--help"}, Strings{"--check", "--help"}}) {
        const CommandResult help = run(arguments);
        EXPECT_EQ(help.exit_code, 0);
        for (const std::string expected : {"--check", "--format text|json|", "--fail-on", "--ignore-file",
                                           "orphan-topic", "5 findings at or above --fail-on"})
            EXPECT_NE(help.out.find(expected), std::string::npos) << expected;
    }
}

} // namespace
} // namespace tavrel
