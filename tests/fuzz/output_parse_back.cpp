/*
 * Checks an output by parsing it again: the format's name picks a reader, which compares what it
 * parses with the findings that were written. A reader stops at the first thing that does not hold
 * by throwing, and parse_back_problem turns that exception into the text it returns. Exceptions of
 * the JSON library, for a syntax error, a missing key or a wrong type, take the same way out. The
 * GitHub reader also runs the text format over the same findings and takes its lines as the
 * expected result.
 */
#include "output_parse_back.h"

#include "check/checks.h"
#include "scan/text_decoding.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tavrel::testing {

namespace {

struct Problem : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The text in what is built before the call even when the condition holds, so whatever it is built
// from must be valid in both cases.
void require(bool condition, const std::string &what)
{
    if (!condition)
        throw Problem(what);
}

// The lines are views into text, so its buffer must outlive them. "a\nb\n" gives "a" and "b", and
// "\n" gives one empty line; the result is never empty, so back() on it is valid.
std::vector<std::string_view> lines_of(std::string_view text)
{
    require(text.ends_with('\n'), "the output does not end with a line break");
    // Without this the final break would give one more, empty line and the line counts of the
    // callers would be off by one.
    text.remove_suffix(1);
    std::vector<std::string_view> lines;
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1))
        lines.push_back(text.substr(0, end));
    lines.push_back(text);
    return lines;
}

bool is_control(char c)
{
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would count
    // as below 0x20 without the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// One visible line per finding and the summary, no control character.
void check_text(const FindingsToWrite &findings, std::string_view output)
{
    require(is_valid_utf8(output), "text is no UTF-8");
    const auto lines = lines_of(output);
    // With no findings one line is still due, the summary. A line break left in a name or message
    // shows up here as a line too many.
    require(lines.size() == findings.results.findings.size() + 1, "text: not one line per finding and a summary");
    for (const std::string_view line : lines)
        require(std::none_of(line.begin(), line.end(), is_control), "text: a control character");
}

void check_json(const FindingsToWrite &findings, std::string_view output)
{
    const auto json = nlohmann::json::parse(output);
    // at() throws for a missing key, which becomes a reported problem; operator[] on a const JSON
    // object has no defined result then.
    const auto &entries = json.at("findings");
    // Comes before the loop because entry i is compared with finding i: the counts must agree for
    // the index to be valid in both, and the order must be the findings' own.
    require(entries.size() == findings.results.findings.size(), "json: not one entry per finding");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Finding &finding = findings.results.findings[i];
        require(entries[i].at("check") == info(finding.check).name, "json: another check");
        require(entries[i].contains("suggestion") == finding.suggestion.has_value(),
                "json: a suggestion where the finding has none, or none where it has one");
        if (finding.suggestion) {
            const auto &suggestion = entries[i].at("suggestion");
            // The name is turned back into the enumerator, so a reason's written name must also be
            // one that the lookup knows.
            require(suggestion_reason_named(suggestion.at("reason").get<std::string>()) == finding.suggestion->reason,
                    "json: another reason of the suggestion");
            // JSON text is UTF-8, so a name with other bytes cannot come back unchanged; only its
            // reason is compared then.
            if (is_valid_utf8(finding.suggestion->text))
                require(suggestion.at("name") == finding.suggestion->text, "json: another suggestion");
        }
    }
}

void check_sarif(const FindingsToWrite &findings, std::string_view output)
{
    const auto sarif = nlohmann::json::parse(output);
    const auto &results = sarif.at("runs").at(0).at("results");
    // With a baseline the number of results is left open, while the checks of each result below
    // still apply.
    if (!findings.baseline)
        require(results.size() == findings.results.findings.size(), "sarif: not one result per finding");
    std::set<std::string> fingerprints;
    for (const auto &result : results) {
        require(result.at("locations").at(0).at("physicalLocation").at("artifactLocation").at("uriBaseId")
                    == "PROJECTROOT",
                "sarif: a location without the project's base");
        // "tavrel/v1" is one key with a slash in it, not a path of two. insert gives false in
        // second for a fingerprint already seen.
        require(fingerprints.insert(result.at("partialFingerprints").at("tavrel/v1").get<std::string>()).second,
                "sarif: two results with one fingerprint");
        require(result.contains("baselineState") == (findings.baseline != nullptr),
                "sarif: a baselineState without a baseline, or none with one");
        if (result.contains("properties"))
            require(result.at("properties").at("suggestion").at("name").is_string(),
                    "sarif: a suggestion without its name");
    }
}

// Characters that XML 1.0 allows, in valid UTF-8.
bool is_xml_text(std::string_view text)
{
    // Must come first: it also rules out encoded surrogates, which the loop does not look for.
    if (!is_valid_utf8(text))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return false;
        // These are U+FFFE and U+FFFF in UTF-8. Near the end substr gives fewer than three bytes,
        // which match neither.
        if (text.substr(i, 3) == "\xEF\xBF\xBE" || text.substr(i, 3) == "\xEF\xBF\xBF")
            return false;
    }
    return true;
}

void check_junit(const FindingsToWrite &findings, std::string_view output)
{
    // Checked on the raw bytes before parsing, since pugixml is lenient about characters that XML
    // forbids.
    require(is_xml_text(output), "junit: characters XML cannot hold");
    pugi::xml_document document;
    require(bool(document.load_buffer(output.data(), output.size())), "junit: not well-formed");
    // Test cases count files and failures count errors: two checked files with three errors and a
    // warning between them must give two test cases and three failures.
    require(document.select_nodes("//testcase").size() == findings.results.checked_files.size(),
            "junit: not one test case per checked file");
    require(document.select_nodes("//failure").size() == findings.results.counts[std::size_t(Severity::error)],
            "junit: not one failure per error");
}

// Every field that GitLab's Code Quality documentation requires, with its
// type, for each finding in order; fingerprints that tell findings apart.
void check_gitlab(const FindingsToWrite &findings, std::string_view output)
{
    const auto report = nlohmann::json::parse(output);
    require(report.is_array(), "gitlab: not an array");
    require(report.size() == findings.results.findings.size(), "gitlab: not one issue per finding");
    std::set<std::string> fingerprints;
    const std::map<Severity, std::string> severities = {
        {Severity::error, "major"}, {Severity::warning, "minor"}, {Severity::note, "info"}};
    for (std::size_t i = 0; i < report.size(); ++i) {
        const auto &issue = report[i];
        const Finding &finding = findings.results.findings[i];
        for (const char *field : {"description", "check_name", "fingerprint", "severity"})
            require(issue.at(field).is_string(), std::string("gitlab: ") + field + " is no string");
        require(issue.at("location").at("path").is_string(), "gitlab: location.path is no string");
        // The parser stores a non-negative integer as unsigned, so a negative, fractional or
        // quoted line number fails here.
        require(issue.at("location").at("lines").at("begin").is_number_unsigned(),
                "gitlab: location.lines.begin is no line number");
        const std::string description = issue.at("description");
        // The parser has already undone the JSON escapes, so a line break written as an escape is
        // found too.
        require(std::none_of(description.begin(), description.end(), is_control), "gitlab: a control character");
        require(issue.at("check_name") == info(finding.check).name, "gitlab: another check");
        require(issue.at("severity") == severities.at(finding.severity), "gitlab: another severity");
        require(issue.at("location").at("lines").at("begin") == finding.position.line, "gitlab: another line");
        if (is_valid_utf8(finding.file))
            require(issue.at("location").at("path") == finding.file, "gitlab: another path");
        // The conversion to a string cannot throw here, as the loop over the fields has checked
        // the type.
        require(fingerprints.insert(issue.at("fingerprint")).second, "gitlab: two issues with one fingerprint");
    }
}

// A workflow command's value as the text format writes it: the line breaks
// that the command keeps become visible.
std::string as_in_text(std::string_view value)
{
    std::string text;
    // A break becomes two visible characters, a backslash and a letter. A backslash already in the
    // value stays as it is, so the result cannot be turned back and serves for comparison only.
    for (const char c : value)
        text += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return text;
}

// Each line read back as GitHub's runner reads a workflow command must give
// the text format's line for the same finding: the errors first, then the
// warnings, then the notes, each in the text format's order.
void check_github(const FindingsToWrite &findings, std::string_view output)
{
    require(is_valid_utf8(output), "github is no UTF-8");
    std::ostringstream text_output;
    output_format_named("text")->write(findings, text_output);
    // Needs a name of its own because text_lines points into it.
    const std::string text = text_output.str();
    const auto text_lines = lines_of(text);
    // order[i] is the index of the finding, and of its text line, that line i of the output must
    // show. Severities warning, error, note, error give 1, 3, 0, 2.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < findings.results.findings.size(); ++i)
        order.push_back(i);
    // The greatest Severity value comes first, so this depends on the order of the enumerators.
    // The sort must be stable to keep the text format's order within one severity.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return findings.results.findings[a].severity > findings.results.findings[b].severity;
    });

    const auto lines = lines_of(output);
    require(lines.size() == order.size() + 1, "github: not one line per finding and a summary");
    require(lines.back() == text_lines.back(), "github: another summary");
    // Maps the command to the severity's word in the text format; only the notes differ between
    // the two.
    const std::map<std::string_view, std::string_view> severities = {
        {"error", "error"}, {"warning", "warning"}, {"notice", "note"}};
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::string_view line = lines[i];
        require(std::none_of(line.begin(), line.end(), is_control), "github: a control character");
        require(line.starts_with("::"), "github: no workflow command");
        line.remove_prefix(2);
        const std::size_t space = line.find(' ');
        // The first "::" ends the properties, because a colon inside a property value is written
        // as %3A.
        const std::size_t end_of_properties = line.find("::");
        require(space != std::string_view::npos && end_of_properties != std::string_view::npos && space < end_of_properties,
                "github: no command and properties");
        const auto severity = severities.find(line.substr(0, space));
        require(severity != severities.end(), "github: an unknown command");
        std::map<std::string, std::string> properties;
        std::string_view list = line.substr(space + 1, end_of_properties - space - 1);
        // After the last property comma is npos, and npos + 1 would wrap to 0 and remove nothing,
        // so the whole list is removed instead.
        for (std::size_t comma; !list.empty(); list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1)) {
            comma = list.find(',');
            const std::string_view property = list.substr(0, comma);
            const std::size_t equals = property.find('=');
            require(equals != std::string_view::npos, "github: a property without a value");
            // Values are unescaped only after the split at commas and at the first equals sign, so
            // a %2C stays inside its value and further equals signs belong to it.
            require(properties.emplace(property.substr(0, equals), unescaped_command_text(property.substr(equals + 1), true))
                        .second,
                    "github: a property twice");
        }
        // Four distinct names that include these four leave no room for another.
        require(properties.size() == 4 && properties.count("file") && properties.count("line") && properties.count("col")
                    && properties.count("title"),
                "github: not the properties file, line, col and title");
        const std::string message = unescaped_command_text(line.substr(end_of_properties + 2), false);
        const std::string head = as_in_text(properties["file"]) + ":" + properties["line"] + ":" + properties["col"]
            + ": " + std::string(severity->second) + ": ";
        const std::string title = " [" + properties["title"] + "]";
        // The text line ends with the suggestion after the check's name, the
        // annotation's message with it: one of the places where the message
        // could end gives the text line.
        std::vector<std::size_t> message_ends = {message.size()};
        // The message itself may contain this phrase, so each occurrence is a candidate. For "no
        // topic b" followed by the phrase, the ends tried are the full size and then 10, which
        // puts the title right after "no topic b".
        if (findings.results.findings[order[i]].suggestion)
            for (std::size_t at = message.find(" (did you mean \""); at != std::string::npos;
                 at = message.find(" (did you mean \"", at + 1))
                message_ends.push_back(at);
        std::string as_text;
        for (const std::size_t end : message_ends) {
            as_text = head + as_in_text(message.substr(0, end)) + title + as_in_text(message.substr(end));
            if (as_text == text_lines[order[i]])
                break;
        }
        // When no candidate fits, as_text holds the last one tried, and the problem shows that
        // one.
        require(as_text == text_lines[order[i]], "github: \"" + as_text + "\" is not the text format's \""
                                                     + std::string(text_lines[order[i]]) + "\"");
    }
}

const std::map<std::string_view, void (*)(const FindingsToWrite &, std::string_view)> readers = {
    {"text", check_text},   {"json", check_json},     {"sarif", check_sarif},
    {"junit", check_junit}, {"gitlab", check_gitlab}, {"github", check_github},
};

} // namespace

// One pass from left to right, so a decoded percent sign is not read again: "%250A" gives the
// three characters "%0A", not a line break. Without property, "%3A" and "%2C" stay as they are.
// Codes in lower case and a percent sign that begins no known code are copied unchanged.
std::string unescaped_command_text(std::string_view text, bool property)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view code = text.substr(i, 3);
        if (code == "%25")
            result += '%';
        else if (code == "%0D")
            result += '\r';
        else if (code == "%0A")
            result += '\n';
        else if (property && code == "%3A")
            result += ':';
        else if (property && code == "%2C")
            result += ',';
        else {
            result += text[i];
            continue;
        }
        // Skips two characters of the code; the loop's own step skips the third.
        i += 2;
    }
    return result;
}

std::optional<std::string> parse_back_problem(const OutputFormatInfo &format, const FindingsToWrite &findings,
                                              std::string_view output)
{
    const auto reader = readers.find(format.name);
    if (reader == readers.end())
        return "no reader for the format " + std::string(format.name);
    try {
        // Catching std::exception covers Problem and the JSON library's exceptions alike, so
        // malformed output is returned as a problem and does not end the caller.
        reader->second(findings, output);
    } catch (const std::exception &problem) {
        return std::string(format.name) + ": " + problem.what();
    }
    return std::nullopt;
}

} // namespace tavrel::testing
