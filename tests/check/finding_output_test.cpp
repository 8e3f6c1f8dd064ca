/*
 * Feeds findings with broken bytes, control characters and odd Unicode through the text, JUnit and
 * SARIF writers and checks that the output stays readable and well-formed. hostile_results builds
 * one fixed set of results that three of the tests share, and written turns results into a string
 * through write_findings. The tests take that string apart with plain searches, an XML parser and
 * a JSON parser. Their expected counts and indices follow from the four findings and three files
 * set up in hostile_results, so a finding added there changes several tests.
 */
#include "check/checks.h"
#include "check/finding_output.h"
#include "scan/text_decoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace tavrel {
namespace {

// Findings whose names, targets and messages hold what breaks lines, drives
// terminals or is no UTF-8.
CheckResults hostile_results()
{
    CheckResults results;
    // A message is put together in a local string below, so it is handed to this store, which
    // belongs to the results and outlives the call.
    TextStore &texts = results.texts.emplace_back();
    const auto add = [&](Check check, Severity severity, std::string_view file, std::string_view target) {
        const std::string message = "link to \"" + std::string(target) + "\" matches no topic";
        Finding finding{check, severity, 0, {3, 7}, "topic", file, target, std::nullopt, texts.keep(message)};
        // The one finding with a second place; it gives the SARIF test its fifth location.
        if (check == Check::duplicate_topic)
            finding.related = "Topics/other\xFE.xml";
        results.findings.push_back(std::move(finding));
        ++results.counts[std::size_t(severity)];
    };
    add(Check::broken_link, Severity::error, "Topics/bad\xFF.xml", "\x1B[31mred\x1B[0m");
    add(Check::broken_link, Severity::error, "Topics/bad\xFF.xml", "line\r\nbreak\tand\x7F");
    // The literal is split because a hex escape takes in as many hex digits as follow: unsplit,
    // the 2 would join \x9B. The bytes C2 9B are the control character U+009B, and E2 80 A8 is the
    // line separator U+2028.
    add(Check::duplicate_topic, Severity::error, "Topics/new\nline.xml", "C1 \xC2\x9B" "2J and \xE2\x80\xA8");
    add(Check::unlinked_topic, Severity::note, "Topics/plain.xml", "\xEF\xBF\xBF noncharacter");
    results.topic_count = 3;
    // The first file has two of the four findings, so the JUnit test expects three cases, not
    // four.
    results.checked_files = {"Topics/bad\xFF.xml", "Topics/new\nline.xml", "Topics/plain.xml"};
    return results;
}

std::string written(OutputFormat format, const CheckResults &results)
{
    std::ostringstream out;
    write_findings(format, results, CheckSettings(), "/projects/Help", out);
    return out.str();
}

TEST(FindingOutput, TextHasOneVisibleLinePerFinding)
{
    const CheckResults results = hostile_results();
    const std::string text = written(OutputFormat::text, results);
    // Four findings and the closing summary line make five line ends; a line break let through
    // from a name or target would add to them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t(results.findings.size() + 1)) << text;
    EXPECT_TRUE(is_valid_utf8(text));
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // fail the comparison with 0x20.
    for (const char c : text)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) << int(c);
    for (const std::string_view escaped : {"Topics/bad\\xFF.xml:3:7: error: link to \"\\x1B[31mred\\x1B[0m\"",
                                           "line\\r\\nbreak\\tand\\x7F", "Topics/new\\nline.xml",
                                           "C1 \\u009B2J and \\u2028", "\\uFFFF noncharacter"})
        EXPECT_NE(text.find(escaped), std::string::npos) << escaped << "\n" << text;
}

TEST(FindingOutput, TextEscapesAByteWhereverItStandsInALongName)
{
    // Plain text is passed on eight bytes at a time: a byte to escape (or to
    // keep) must be seen in every place of such a block and behind it.
    const std::pair<std::string_view, std::string_view> bytes[] = {
        {"\x01", "\\x01"}, {"\x1F", "\\x1F"}, {"\x7F", "\\x7F"}, {"\xFF", "\\xFF"},
        {"\xC2\x85", "\\u0085"}, {"\xC3\xA9", "\xC3\xA9"}, {" ", " "}, {"~", "~"}};
    // The byte stands at index 7 to 24 of the name, behind the seven characters of "Topics/", so
    // it meets each of the eight places in a block at least twice.
    for (std::size_t before = 0; before < 18; ++before) {
        // The pairs stand on both sides of the limits: 0x1F is escaped and the blank 0x20 is kept,
        // "~" (0x7E) is kept and 0x7F is escaped. A "byte" may be a two-byte character, which is
        // escaped or kept as a whole.
        for (const auto &[byte, shown] : bytes) {
            const std::string name = "Topics/" + std::string(before, 'a') + std::string(byte) + "bcdefghijklmnop.xml";
            CheckResults results;
            results.findings.push_back({Check::broken_link, Severity::error, 0, {1, 1}, "topic", name, std::nullopt,
                                        std::nullopt, "message"});
            const std::string expected =
                "Topics/" + std::string(before, 'a') + std::string(shown) + "bcdefghijklmnop.xml:1:1: error: message";
            EXPECT_TRUE(written(OutputFormat::text, results).starts_with(expected)) << before << " " << shown;
        }
    }
}

TEST(FindingOutput, JUnitIsWellFormedWithVisibleEscapes)
{
    const std::string junit = written(OutputFormat::junit, hostile_results());
    EXPECT_TRUE(is_valid_utf8(junit));
    pugi::xml_document document;
    // The checks below read the parsed document, so a parse failure ends the test here and prints
    // the output.
    ASSERT_TRUE(document.load_buffer(junit.data(), junit.size())) << junit;
    const pugi::xpath_node_set cases = document.select_nodes("//testcase");
    ASSERT_EQ(cases.size(), 3u);
    // The name attribute shows the broken byte as U+FFFD, while the failure text checked further
    // down spells it out as \xFF.
    EXPECT_STREQ(cases[0].node().attribute("name").value(), "Topics/bad\xEF\xBF\xBD.xml");
    EXPECT_STREQ(cases[1].node().attribute("name").value(), "Topics/new\\nline.xml");
    const pugi::xml_node failure = cases[0].node().child("failure");
    EXPECT_STREQ(failure.attribute("message").value(), "link to \"\\x1B[31mred\\x1B[0m\" matches no topic");
    EXPECT_NE(std::string(failure.text().get()).find("Topics/bad\\xFF.xml:3:7"), std::string::npos);
    // The third file has nothing but a note, and its line is expected in system-out, not in a
    // failure.
    EXPECT_STREQ(cases[2].node().child("system-out").text().get(),
                 "Topics/plain.xml:3:7: note: link to \"\\uFFFF noncharacter\" matches no topic [unlinked-topic]\n");
}

TEST(FindingOutput, SarifNamesItsBaseColumnsAndRuleTexts)
{
    // Parsing throws on bad JSON or bad UTF-8, and at() on a missing key, so either fails the test
    // without a check of its own.
    const nlohmann::json sarif = nlohmann::json::parse(written(OutputFormat::sarif, hostile_results()));
    const auto &run = sarif.at("runs").at(0);
    EXPECT_EQ(run.at("columnKind"), "unicodeCodePoints");
    const std::string root = run.at("originalUriBaseIds").at("PROJECTROOT").at("uri");
    // Comparing the two ends leaves room for a drive letter between them.
    EXPECT_TRUE(root.starts_with("file:///") && root.ends_with("projects/Help/")) << root;
    const auto &driver = run.at("tool").at("driver");
    EXPECT_TRUE(driver.at("informationUri").get<std::string>().starts_with("https://"));
    // The rules cover the whole table of checks, not just the three that have findings here.
    ASSERT_EQ(driver.at("rules").size(), check_count);
    for (const auto &rule : driver.at("rules")) {
        EXPECT_FALSE(rule.at("fullDescription").at("text").get<std::string>().empty()) << rule;
        EXPECT_FALSE(rule.at("help").at("text").get<std::string>().empty()) << rule;
    }
    std::size_t locations = 0;
    // value() gives an empty array where a result lacks the key, so a result without related
    // places adds nothing: four findings and one related file make five.
    for (const auto &result : run.at("results"))
        for (const char *kind : {"locations", "relatedLocations"})
            for (const auto &location : result.value(kind, nlohmann::json::array())) {
                EXPECT_EQ(location.at("physicalLocation").at("artifactLocation").at("uriBaseId"), "PROJECTROOT");
                ++locations;
            }
    EXPECT_EQ(locations, 5u);
    EXPECT_EQ(run.at("results").at(0).at("locations").at(0).at("physicalLocation").at("artifactLocation").at("uri"),
              "Topics/bad%FF.xml");
}

} // namespace
} // namespace tavrel
