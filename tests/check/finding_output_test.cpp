/*
 * Checks how findings are written out, with results made by hand instead of by a check run. Two
 * builders fill a CheckResults with texts that easily break an output, written() sends such
 * results through a format found by name, and the tests compare the string or parse it again with
 * pugixml or nlohmann::json. Expected lines, counts and indexes rest on the order and number of
 * findings in the builders, so a finding added there changes several tests. The tests for byte
 * positions and fingerprints make small results of their own, and the last one holds the help and
 * the README against the table of formats.
 */
#include "check/check_run.h"
#include "check/checks.h"
#include "check/finding_output.h"
#include "fuzz/output_parse_back.h"
#include "scan/text_decoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace tavrel {
namespace {

// Findings whose names, targets and messages hold what breaks lines, drives
// terminals or is no UTF-8.
CheckResults hostile_results()
{
    // Four findings in three files: two errors in one file, an error with a related file, and a
    // note. The five lines of text, three JUnit cases and five SARIF locations expected below come
    // from this.
    CheckResults results;
    // The message is put together in a string that ends with each call of add, but the finding is
    // read much later, so it takes the text kept by this store inside the results. The other texts
    // are literals, which last for the whole run.
    TextStore &texts = results.texts.emplace_back();
    const auto add = [&](Check check, Severity severity, std::string_view file, std::string_view target) {
        const std::string message = "link to \"" + std::string(target) + "\" matches no topic";
        Finding finding{check, severity, 0, {3, 7}, "topic", file, target, std::nullopt, texts.keep(message)};
        if (check == Check::duplicate_topic)
            finding.related = "Topics/other\xFE.xml";
        results.findings.push_back(std::move(finding));
        ++results.counts[std::size_t(severity)];
    };
    add(Check::broken_link, Severity::error, "Topics/bad\xFF.xml", "\x1B[31mred\x1B[0m");
    add(Check::broken_link, Severity::error, "Topics/bad\xFF.xml", "line\r\nbreak\tand\x7F");
    results.findings.back().suggestion = Suggestion{"sug\x1B[0m\nline\xFF", SuggestionReason::spelling};
    // The literal is split after \x9B because a hex escape takes in all hex digits that follow it,
    // and so would swallow the 2.
    add(Check::duplicate_topic, Severity::error, "Topics/new\nline.xml", "C1 \xC2\x9B" "2J and \xE2\x80\xA8");
    // U+FFFF is well-formed UTF-8, but XML 1.0 does not allow it, not even as a character
    // reference. Checking the encoding alone would not catch it.
    add(Check::unlinked_topic, Severity::note, "Topics/plain.xml", "\xEF\xBF\xBF noncharacter");
    results.topic_count = 3;
    results.checked_files = {"Topics/bad\xFF.xml", "Topics/new\nline.xml", "Topics/plain.xml"};
    return results;
}

// Findings of every severity, out of severity order, whose files and
// messages hold what workflow commands escape.
CheckResults command_breaking_results()
{
    // No text store is needed here, as each text given to add is a literal.
    CheckResults results;
    const auto add = [&](Check check, Severity severity, std::string_view file, std::string_view message) {
        results.findings.push_back({check, severity, 0, {3, 7}, "topic", file, std::nullopt, std::nullopt, message});
        ++results.counts[std::size_t(severity)];
        results.checked_files.push_back(file);
    };
    // The order note, error, warning, error is on purpose: a format that sorts by severity must
    // move the note from first to last and still keep x.xml before y.xml.
    add(Check::unlinked_topic, Severity::note, "Topics/a:b,c%d.xml", "100% sure\r\nsecond line");
    add(Check::broken_link, Severity::error, "Topics/x.xml", "link to \"a::b,c\" matches no topic \x1B[2J");
    results.findings.back().suggestion = Suggestion{"50% a:b\r\n (did you mean \"x\"?)", SuggestionReason::title};
    add(Check::empty_title, Severity::warning, "Topics/new\nline.xml", "tab\there");
    // This message looks like a command itself. It has to stay behind the "::" that ends the
    // properties of its own command, where it is plain text.
    add(Check::broken_link, Severity::error, "Topics/y.xml", "::warning file=z::fake");
    // Set apart from the four files pushed above: the GitHub summary is expected to say "3
    // topics".
    results.topic_count = 3;
    return results;
}

// Writes the results with default settings and a fixed project folder, and returns the whole
// output. The format must be a name in the table, since the lookup's result is used without a
// check.
std::string written(std::string_view format, const CheckResults &results)
{
    std::ostringstream out;
    const CheckSettings settings;
    output_format_named(format)->write({results, settings, "/projects/Help"}, out);
    return out.str();
}

TEST(FindingOutput, TextHasOneVisibleLinePerFinding)
{
    const CheckResults results = hostile_results();
    const std::string text = written("text", results);
    // Four findings give five line ends, one being for a line that belongs to no finding. The line
    // breaks inside targets, file names and the suggestion must not add to them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t(results.findings.size() + 1)) << text;
    EXPECT_TRUE(is_valid_utf8(text));
    // The cast matters where char is signed: a byte of a multi-byte character such as 0xC3 would
    // be negative there and fail the comparison with 0x20.
    for (const char c : text)
        EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) << int(c);
    for (const std::string_view escaped :
         {"Topics/bad\\xFF.xml:3:7: error: link to \"\\x1B[31mred\\x1B[0m\"", "line\\r\\nbreak\\tand\\x7F",
          "Topics/new\\nline.xml", "C1 \\u009B2J and \\u2028", "\\uFFFF noncharacter",
          "[broken-link] (did you mean \"sug\\x1B[0m\\nline\\xFF\"?)\n"})
        EXPECT_NE(text.find(escaped), std::string::npos) << escaped << "\n" << text;
}

TEST(FindingOutput, TextEscapesAByteWhereverItStandsInALongName)
{
    // Plain text is passed on eight bytes at a time: a byte to escape (or to
    // keep) must be seen in every place of such a block and behind it.
    const std::pair<std::string_view, std::string_view> bytes[] = {
        {"\x01", "\\x01"}, {"\x1F", "\\x1F"}, {"\x7F", "\\x7F"}, {"\xFF", "\\xFF"},
        {"\xC2\x85", "\\u0085"}, {"\xC3\xA9", "\xC3\xA9"}, {" ", " "}, {"~", "~"}};
    // "Topics/" is 7 bytes long, so the byte under test stands at offsets 7 to 24. These 18 places
    // in a row cover each of the eight positions in a block at least twice.
    for (std::size_t before = 0; before < 18; ++before) {
        for (const auto &[byte, shown] : bytes) {
            // Declared before the results, so that the name outlives the finding that refers to
            // it.
            const std::string name = "Topics/" + std::string(before, 'a') + std::string(byte) + "bcdefghijklmnop.xml";
            CheckResults results;
            results.findings.push_back({Check::broken_link, Severity::error, 0, {1, 1}, "topic", name, std::nullopt,
                                        std::nullopt, "message"});
            const std::string expected =
                "Topics/" + std::string(before, 'a') + std::string(shown) + "bcdefghijklmnop.xml:1:1: error: message";
            // Only the start is compared, because these results have no counts filled in and the
            // rest of the output is of no interest here.
            EXPECT_TRUE(written("text", results).starts_with(expected)) << before << " " << shown;
        }
    }
}

TEST(FindingOutput, JUnitIsWellFormedWithVisibleEscapes)
{
    const std::string junit = written("junit", hostile_results());
    EXPECT_TRUE(is_valid_utf8(junit));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_buffer(junit.data(), junit.size())) << junit;
    const pugi::xpath_node_set cases = document.select_nodes("//testcase");
    // One case for a file, not for a finding: the two errors in the first file share a case. The
    // check is fatal because the indexes below need all three.
    ASSERT_EQ(cases.size(), 3u);
    // In the name the bad byte becomes U+FFFD, while the text of the failure, checked below, shows
    // the same byte as \xFF. A line break is written as \n in the name as well.
    EXPECT_STREQ(cases[0].node().attribute("name").value(), "Topics/bad\xEF\xBF\xBD.xml");
    EXPECT_STREQ(cases[1].node().attribute("name").value(), "Topics/new\\nline.xml");
    // child() gives the first failure, which belongs to the finding with the red escape sequence,
    // the first one added for this file.
    const pugi::xml_node failure = cases[0].node().child("failure");
    EXPECT_STREQ(failure.attribute("message").value(), "link to \"\\x1B[31mred\\x1B[0m\" matches no topic");
    EXPECT_NE(std::string(failure.text().get()).find("Topics/bad\\xFF.xml:3:7"), std::string::npos);
    // The third file has only a note, which is no failure, so its line is found in system-out
    // instead.
    EXPECT_STREQ(cases[2].node().child("system-out").text().get(),
                 "Topics/plain.xml:3:7: note: link to \"\\uFFFF noncharacter\" matches no topic [unlinked-topic]\n");
}

TEST(FindingOutput, SarifNamesItsBaseColumnsAndRuleTexts)
{
    const nlohmann::json sarif = nlohmann::json::parse(written("sarif", hostile_results()));
    const auto &run = sarif.at("runs").at(0);
    EXPECT_EQ(run.at("columnKind"), "unicodeCodePoints");
    // Start and end are checked apart, which leaves room for a drive letter between them. The
    // slash at the end is needed because a relative URI is resolved against the part of its base
    // up to the last slash; without it "Help" would be dropped.
    const std::string root = run.at("originalUriBaseIds").at("PROJECTROOT").at("uri");
    EXPECT_TRUE(root.starts_with("file:///") && root.ends_with("projects/Help/")) << root;
    const auto &driver = run.at("tool").at("driver");
    EXPECT_TRUE(driver.at("informationUri").get<std::string>().starts_with("https://"));
    // Without a web checker, the checks that ask the network are not listed.
    const auto rules_listed = std::size_t(std::count_if(all_checks().begin(), all_checks().end(),
                                                        [](const CheckInfo &check) { return !check.asks_network; }));
    ASSERT_EQ(driver.at("rules").size(), rules_listed);
    for (const auto &rule : driver.at("rules")) {
        EXPECT_FALSE(rule.at("fullDescription").at("text").get<std::string>().empty()) << rule;
        EXPECT_FALSE(rule.at("help").at("text").get<std::string>().empty()) << rule;
    }
    std::size_t locations = 0;
    for (const auto &result : run.at("results"))
        for (const char *kind : {"locations", "relatedLocations"})
            for (const auto &location : result.value(kind, nlohmann::json::array())) {
                EXPECT_EQ(location.at("physicalLocation").at("artifactLocation").at("uriBaseId"), "PROJECTROOT");
                ++locations;
            }
    // One location for each of the four findings, and one related location for the duplicate
    // topic.
    EXPECT_EQ(locations, 5u);
    // A URI cannot hold the raw byte, so it is percent-encoded and the consumer can get the exact
    // file name back.
    EXPECT_EQ(run.at("results").at(0).at("locations").at(0).at("physicalLocation").at("artifactLocation").at("uri"),
              "Topics/bad%FF.xml");
}

TEST(FindingOutput, EveryFormatReadsBackAsItsConsumerReadsIt)
{
    const CheckSettings settings;
    // The empty results at the end make each format also write an output without findings.
    for (const CheckResults &results : {hostile_results(), command_breaking_results(), CheckResults()}) {
        const FindingsToWrite findings{results, settings, "/projects/Help"};
        // Going through the table means that a format added to it is tested here at once, and
        // parse_back_problem must be able to read it.
        for (const OutputFormatInfo &format : all_output_formats()) {
            std::ostringstream out;
            format.write(findings, out);
            EXPECT_EQ(testing::parse_back_problem(format, findings, out.str()), std::nullopt) << out.str();
        }
    }
}

TEST(FindingOutput, GitHubCommandsEscapeAsTheToolkitDoesAndPutErrorsFirst)
{
    const std::string commands = written("github", command_breaking_results());
    // Properties and messages escape differently: a file name has "%", ":", "," and line breaks
    // encoded, while a message keeps ":" and ",". So "a:b,c%d" becomes "a%3Ab%2Cc%25d", but
    // "a::b,c" stays. Control characters with no such encoding, like ESC and tab, are shown as
    // visible escapes.
    EXPECT_EQ(commands,
              "::error file=Topics/x.xml,line=3,col=7,title=broken-link::link to \"a::b,c\" matches no topic \\x1B[2J"
              " (did you mean \"50%25 a:b%0D%0A (did you mean \"x\"?)\"?)\n"
              "::error file=Topics/y.xml,line=3,col=7,title=broken-link::::warning file=z::fake\n"
              "::warning file=Topics/new%0Aline.xml,line=3,col=7,title=empty-title::tab\\there\n"
              "::notice file=Topics/a%3Ab%2Cc%25d.xml,line=3,col=7,title=unlinked-topic::100%25 sure%0D%0Asecond line\n"
              "2 errors, 1 warning, 1 note in 3 topics\n");
    // With true the text is read as a property and %3A turns into ":"; with false it is read as a
    // message, where %3A stays as written.
    EXPECT_EQ(testing::unescaped_command_text("Topics/a%3Ab%2Cc%25d.xml", true), "Topics/a:b,c%d.xml");
    EXPECT_EQ(testing::unescaped_command_text("100%25 sure%0D%0Asecond line%3A", false), "100% sure\r\nsecond line%3A");
}

// The fingerprints of SARIF and GitLab name a finding by its check, file and
// target, and by its place among the findings that share them.
TEST(FindingOutput, FingerprintsTellEqualFindingsApartAndIgnoreLines)
{
    const auto fingerprints = [](std::uint32_t first_line, std::string_view format) {
        CheckResults results;
        for (const auto &[line, target] : {std::pair{first_line, "gone"}, {first_line + 4, "gone"}, {first_line + 9, "lost"}})
            results.findings.push_back({Check::broken_link, Severity::error, 0, {line, 2}, "a", "Topics/a.xml",
                                        std::string_view(target), std::nullopt, "message"});
        std::vector<std::string> found;
        const nlohmann::json output = nlohmann::json::parse(written(format, results));
        if (format == "gitlab")
            for (const auto &issue : output)
                found.push_back(issue.at("fingerprint"));
        else
            for (const auto &result : output.at("runs").at(0).at("results"))
                found.push_back(result.at("partialFingerprints").at("tavrel/v1"));
        return found;
    };
    const std::vector<std::string> sarif = fingerprints(1, "sarif");
    ASSERT_EQ(sarif.size(), 3u);
    EXPECT_NE(sarif[0], sarif[1]);
    EXPECT_NE(sarif[0], sarif[2]);
    // The part before the colon is the same for findings that share check, file and target, so
    // what tells the first two apart comes after it.
    EXPECT_EQ(sarif[0].substr(0, sarif[0].find(':')), sarif[1].substr(0, sarif[1].find(':')));
    EXPECT_EQ(fingerprints(20, "sarif"), sarif);
    EXPECT_EQ(fingerprints(1, "gitlab"), sarif);
}

TEST(FindingOutput, TheHelpAndTheReadmeListEveryFormatFromTheTable)
{
    const std::string help = testing::run_command({"--help"}).out;
    // If the file cannot be opened the text is empty, and the searches below fail rather than pass
    // unseen.
    std::ifstream readme_file(TAVREL_SOURCE_DIR "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(readme_file)), std::istreambuf_iterator<char>());
    std::string names, readme_names;
    std::vector<std::string> listed;
    for (const OutputFormatInfo &format : all_output_formats()) {
        names += (names.empty() ? "" : "|") + std::string(format.name);
        // In a Markdown table a bare "|" would end the cell, so the README has to write it with a
        // backslash.
        readme_names += (readme_names.empty() ? "" : "\\|") + std::string(format.name);
        listed.emplace_back(format.name);
        // " +" allows for the padding that lines up the descriptions. Name and description go into
        // the pattern as they are, so they are read as regular expressions.
        EXPECT_TRUE(std::regex_search(help, std::regex("\n  " + std::string(format.name) + " +"
                                                       + std::string(format.description) + "\n")))
            << format.name;
        EXPECT_NE(readme.find("\n- `" + std::string(format.name) + "`: " + std::string(format.description) + "."),
                  std::string::npos)
            << format.name;
    }
    EXPECT_NE(help.find("--format " + names + "\n"), std::string::npos) << help;
    EXPECT_NE(readme.find("| `--format " + readme_names + "` |"), std::string::npos);

    // The README's list names the formats in the table's order, and no other.
    const std::size_t section = readme.find("\n### Output formats\n");
    ASSERT_NE(section, std::string::npos);
    // The section ends before the next second-level heading. If none follows, find gives npos, and
    // npos - section is still a count large enough for substr to run to the end.
    const std::string formats_section = readme.substr(section, readme.find("\n## ", section + 1) - section);
    std::vector<std::string> readme_list;
    // Only names of lowercase letters are found; a format with a digit or hyphen in its name needs
    // a wider pattern here.
    const std::regex item("\n- `([a-z]+)`: ");
    for (auto at = std::sregex_iterator(formats_section.begin(), formats_section.end(), item);
         at != std::sregex_iterator(); ++at)
        readme_list.push_back((*at)[1].str());
    EXPECT_EQ(readme_list, listed);
}

} // namespace
} // namespace tavrel
