/*
 * Writes the findings of a run to a stream in one of six formats. A caller picks an entry of
 * output_format_table by name or from the full list and calls its writer; text and JSON also have
 * a writer for updates between runs. The text and JUnit writers share the compiler-style line, the
 * JSON-based ones share small object builders, and SARIF and GitLab take their fingerprints from
 * Occurrences, which numbers equal findings in the order it is asked. The writers keep no state
 * between calls.
 */
#include "check/finding_output.h"

#include "check/baseline.h"
#include "check/checks.h"
#include "check/help_uri.h"
#include "check/visible_escapes.h"
#include "scan/file_reading.h"
#include "scan/utf8_text.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#ifndef TAVREL_VERSION
#error "TAVREL_VERSION must be defined by the build"
#endif
#ifndef TAVREL_INFORMATION_URI
#error "TAVREL_INFORMATION_URI must be defined by the build"
#endif

namespace tavrel {

namespace {

using ordered_json = nlohmann::ordered_json;

// Just a count of one goes without the "s": "0 errors", "1 error", "2 errors".
std::string plural(std::size_t count, std::string_view noun)
{
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// The counts are indexed by the value of Severity, so its three enumerators must stay within 0 to
// 2. Counts of 1, 0 and 2 in 40 topics give "1 error, 0 warnings, 2 notes in 40 topics".
std::string summary_line(const std::array<std::size_t, 3> &counts, std::size_t topic_count)
{
    return plural(counts[std::size_t(Severity::error)], "error") + ", "
        + plural(counts[std::size_t(Severity::warning)], "warning") + ", "
        + plural(counts[std::size_t(Severity::note)], "note") + " in " + plural(topic_count, "topic");
}

std::string summary_line(const CheckResults &results)
{
    return summary_line(results.counts, results.topic_count);
}

// The line after an update: what changed, then the summary.
std::string update_summary_line(const FindingsUpdate &update)
{
    return "update: " + plural(update.files_changed, "topic file") + " changed, "
        + plural(update.added.size(), "finding") + " appeared, " + std::to_string(update.removed.size()) + " went; "
        + summary_line(update.counts, update.topic_count);
}

void append_number(std::string &text, std::uint32_t number)
{
    // Ten digits hold the largest 32-bit number, 4294967295, so the conversion cannot run out of
    // room. to_chars writes no terminating zero; the length comes from the pointer it returns.
    char digits[10];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, std::size_t(end - digits));
}

// The likely fix, as the lines for people end: ' (did you mean "X"?)'.
constexpr std::string_view suggestion_opening = " (did you mean \"";
// The two halves stand apart from the suggested text because write_github puts the same halves
// around text that it escapes in its own way.
constexpr std::string_view suggestion_closing = "\"?)";

// Adds nothing when there is no suggestion, so callers need not test for one first.
void append_suggestion(std::string &line, const Finding &finding)
{
    if (!finding.suggestion)
        return;
    line += suggestion_opening;
    append_visible(line, finding.suggestion->text);
    line += suggestion_closing;
}

std::string message_with_suggestion(const Finding &finding)
{
    std::string message = visible(finding.message);
    append_suggestion(message, finding);
    return message;
}

// Shared by the JSON and SARIF writers, so a suggestion has the same two fields in both.
ordered_json suggestion_json(const Suggestion &suggestion)
{
    return {{"name", suggestion.text}, {"reason", suggestion_reason_name(suggestion.reason)}};
}

// Appends the line a compiler would print, always one line.
void append_finding_line(std::string &line, const Finding &finding)
{
    // A full line reads: a.xml:12:5: error: MESSAGE [CHECK] (did you mean "X"?). The file, message
    // and suggestion come from the project's content and go through append_visible; the severity
    // and check names are appended as they are.
    append_visible(line, finding.file);
    line += ':';
    append_number(line, finding.position.line);
    line += ':';
    append_number(line, finding.position.column);
    line += ": ";
    line.append(severity_name(finding.severity));
    line += ": ";
    append_visible(line, finding.message);
    line += " [";
    line.append(info(finding.check).name);
    line += ']';
    append_suggestion(line, finding);
}

std::string finding_line(const Finding &finding)
{
    std::string line;
    append_finding_line(line, finding);
    return line;
}

void write_text(const FindingsToWrite &findings, std::ostream &out)
{
    const CheckResults &results = findings.results;
    // Written in pieces of 64 KiB: one stream call per piece, not per line,
    // and one buffer that stays in the cache instead of megabytes of fresh memory.
    constexpr std::size_t piece_size = std::size_t{64} * 1024;
    std::string text;
    // A piece is sent once it reaches 64 KiB, so the text is below that before a line is added.
    // Twice the size leaves room for a line of up to 64 KiB without growing the buffer.
    text.reserve(2 * piece_size);
    for (const Finding &finding : results.findings) {
        append_finding_line(text, finding);
        text += '\n';
        if (text.size() >= piece_size) {
            out << text;
            text.clear();
        }
    }
    // Sends what is left of the last piece. The summary is written even when there are no
    // findings.
    out << text << summary_line(results) << '\n';
}

void write_text_update(const FindingsUpdate &update, std::ostream &out)
{
    std::string text;
    // The braced list needs one type for both pairs, so added and removed must have the same type.
    // The pairs copy the lists of pointers, not the findings, which must stay alive until this
    // returns.
    for (const auto &[sign, findings] : {std::pair{"+ ", update.added}, std::pair{"- ", update.removed}})
        for (const Finding *finding : findings) {
            text += sign;
            append_finding_line(text, *finding);
            text += '\n';
        }
    out << text << update_summary_line(update) << '\n';
}

// File names may hold bytes that are no UTF-8; the JSON writer replaces them.
void dump(const ordered_json &document, std::ostream &out)
{
    // Indented by two spaces, with characters beyond ASCII left as UTF-8. Without the replace
    // handler, dump would throw on a string that is not valid UTF-8 and the report would be lost.
    out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// ordered_json keeps keys in the order they are first assigned, so the order of these lines is the
// order in the output. Topic, target, related and suggestion are left out when the finding has
// none, not written as null; a reader must allow for missing keys.
ordered_json json_finding(const Finding &finding)
{
    ordered_json entry;
    entry["check"] = info(finding.check).name;
    entry["severity"] = severity_name(finding.severity);
    if (!finding.topic.empty())
        entry["topic"] = finding.topic;
    entry["file"] = finding.file;
    entry["line"] = finding.position.line;
    entry["column"] = finding.position.column;
    if (finding.target)
        entry["target"] = *finding.target;
    if (finding.related)
        entry["related"] = *finding.related;
    entry["message"] = finding.message;
    if (finding.suggestion)
        entry["suggestion"] = suggestion_json(*finding.suggestion);
    return entry;
}

// Used for full reports and for updates, so the three counts have the same names in both.
ordered_json json_summary(const std::array<std::size_t, 3> &counts)
{
    return {{"errors", counts[std::size_t(Severity::error)]},
            {"warnings", counts[std::size_t(Severity::warning)]},
            {"notes", counts[std::size_t(Severity::note)]}};
}

void write_json(const FindingsToWrite &to_write, std::ostream &out)
{
    const CheckResults &results = to_write.results;
    ordered_json findings = ordered_json::array();
    for (const Finding &finding : results.findings)
        findings.push_back(json_finding(finding));
    ordered_json document;
    document["tool"] = "tavrel";
    document["version"] = tavrel_version();
    document["project"] = to_write.project;
    document["topics"] = results.topic_count;
    // The list is moved, not copied, and must not be used after this line.
    document["findings"] = std::move(findings);
    document["summary"] = json_summary(results.counts);
    dump(document, out);
}

// One object on one line, so that a reader can take the updates line by line.
void write_json_update(const FindingsUpdate &update, std::ostream &out)
{
    ordered_json document;
    for (const auto &[name, findings] : {std::pair{"added", update.added}, std::pair{"removed", update.removed}}) {
        // ordered_json keeps its members in a vector, so adding a key can move the others. The
        // reference is good until the next key is added, and is used just within its own round.
        ordered_json &list = document[name] = ordered_json::array();
        for (const Finding *finding : findings)
            list.push_back(json_finding(*finding));
    }
    ordered_json summary = json_summary(update.counts);
    // An update carries the topic count in its summary, while write_json puts it at the top level
    // of the document.
    summary["topics"] = update.topic_count;
    summary["files_changed"] = update.files_changed;
    document["summary"] = std::move(summary);
    // An indent of -1 puts everything on one line. Line breaks inside strings are escaped in JSON,
    // so the newline written here is the one that ends the object.
    out << document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// A relative URI reference for a project path: every byte outside the
// unreserved characters and "/" percent-encoded.
std::string relative_uri(std::string_view path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri;
    for (const char c : path) {
        // char may be signed; without the cast a byte from 0x80 up could give a negative index
        // into hex below.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += c;
        } else {
            // The high four bits give the first digit and the low four the second: a space, 0x20,
            // becomes "%20", and the two bytes C3 A9 become "%C3%A9".
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0xF];
        }
    }
    return uri;
}

// Result locations are relative to this base, the project folder.
constexpr std::string_view project_root_id = "PROJECTROOT";

// The base id must be the key that write_sarif enters under originalUriBaseIds, or a viewer could
// not resolve the relative URI. Both take it from project_root_id.
ordered_json artifact_location(std::string_view file)
{
    return {{"uri", relative_uri(file)}, {"uriBaseId", project_root_id}};
}

// The JSON library reads a braced list of pairs that start with a string as an object, so the
// depth of the braces is the shape of the output. Line and column count from 1, as SARIF wants
// them.
ordered_json sarif_location(std::string_view file, TextPosition position)
{
    return {{"physicalLocation",
             {{"artifactLocation", artifact_location(file)},
              {"region", {{"startLine", position.line}, {"startColumn", position.column}}}}}};
}

// The project folder as an absolute file URI ending with "/".
std::string project_folder_uri(std::string_view project)
{
    std::error_code error;
    // This overload reports failure through error instead of throwing; the path is then used as it
    // was given.
    std::filesystem::path folder = std::filesystem::absolute(path_from_utf8(project), error);
    if (error)
        folder = path_from_utf8(project);
    // Resolves "." and ".." by text alone, without looking at the disk, and gives "/" as separator
    // on every platform. The result is UTF-8 in char8_t, copied byte by byte into a plain string
    // below.
    const std::u8string generic = folder.lexically_normal().generic_u8string();
    std::string path(generic.begin(), generic.end());
    if (!path.ends_with('/'))
        path += '/';
    if (!path.starts_with('/'))
        path = "/" + path; // a drive letter: file:///C:/...
    return "file://" + relative_uri(path);
}

// Which of the findings with the same identity each one is, counted in
// report order as the baseline counts them: the known findings come first.
class Occurrences
{
public:
    Occurrences() = default;
    // Counting on after the findings that the baseline knew.
    explicit Occurrences(const FindingsToWrite &findings)
    {
        // If the baseline knew two findings of an identity, the next one here is number 2, after 0
        // and 1, and so does not take the fingerprint of a known one.
        if (findings.baseline)
            for (const Finding &finding : findings.baseline->known_findings)
                ++counts[identity_of(finding)];
    }

    // Each call uses up a number: the first finding of an identity gets 0, the next 1. Call it
    // once per result and in report order, or the fingerprints of equal findings change between
    // runs.
    std::string next_fingerprint(const FindingIdentity &identity) { return fingerprint_of(identity, counts[identity]++); }
    std::string next_fingerprint(const Finding &finding) { return next_fingerprint(identity_of(finding)); }

private:
    std::map<FindingIdentity, std::size_t> counts;
};

// The key of partialFingerprints; a new version would say how it changed.
constexpr std::string_view fingerprint_key = "tavrel/v1";

// The caller makes the fingerprint, since it depends on the equal findings before this one. The
// state is empty in a run without a baseline, and baselineState is then left out.
ordered_json sarif_result(const Finding &finding, std::string fingerprint, std::optional<std::string_view> state)
{
    // ruleIndex is the enumerator's value, so the rules in write_sarif must stand in the order of
    // the enumerators. SARIF knows just "none", "note", "warning" and "error" as level, so
    // severity_name must keep to these.
    ordered_json result = {{"ruleId", info(finding.check).name},
                           {"ruleIndex", std::size_t(finding.check)},
                           {"level", severity_name(finding.severity)},
                           {"message", {{"text", finding.message}}},
                           {"locations", ordered_json::array({sarif_location(finding.file, finding.position)})}};
    // Only the file of the related place is known, so this location has no region.
    if (finding.related)
        result["relatedLocations"] = ordered_json::array(
            {{{"id", 0}, {"physicalLocation", {{"artifactLocation", artifact_location(*finding.related)}}}}});
    result["partialFingerprints"] = {{fingerprint_key, std::move(fingerprint)}};
    if (state)
        result["baselineState"] = *state;
    if (finding.suggestion)
        result["properties"] = {{"suggestion", suggestion_json(*finding.suggestion)}};
    return result;
}

// A finding the baseline records that the run no longer found: it passes
// now. The baseline keeps no line, so it stands at the file's start.
ordered_json absent_result(const FindingIdentity &identity, std::string fingerprint)
{
    const auto &[check, file, subject] = identity;
    ordered_json result = {{"ruleId", check}};
    // A baseline may name a check that is not known here. The result then keeps its ruleId and
    // goes without an index.
    if (const auto known = check_named(check))
        result["ruleIndex"] = std::size_t(*known);
    // SARIF allows no level but "none" for a result whose kind is not "fail", so these two lines
    // belong together.
    result["kind"] = "pass";
    result["level"] = "none";
    // The subject is added in quotes when there is one, as in: No longer found: CHECK "SUBJECT".
    result["message"] = {{"text", "No longer found: " + check + (subject.empty() ? "" : " \"" + subject + "\"")}};
    result["locations"] = ordered_json::array({sarif_location(file, {1, 1})});
    result["partialFingerprints"] = {{fingerprint_key, std::move(fingerprint)}};
    result["baselineState"] = "absent";
    return result;
}

// The results: without a baseline every finding; with one the new findings,
// then the unchanged ones, then those that are gone.
ordered_json sarif_results(const FindingsToWrite &findings)
{
    ordered_json results = ordered_json::array();
    // Already counts the known findings, so what it numbers below comes after them. Without a
    // baseline it starts at zero.
    Occurrences occurrences(findings);
    if (!findings.baseline) {
        for (const Finding &finding : findings.results.findings)
            results.push_back(sarif_result(finding, occurrences.next_fingerprint(finding), std::nullopt));
        return results;
    }
    // The known findings are each identity's first occurrences.
    Occurrences known_occurrences;
    // With a baseline this list holds the new findings alone; the known ones are in known_findings
    // and get their own counter, which starts at zero.
    for (const Finding &finding : findings.results.findings)
        results.push_back(sarif_result(finding, occurrences.next_fingerprint(finding), "new"));
    for (const Finding &finding : findings.baseline->known_findings)
        results.push_back(sarif_result(finding, known_occurrences.next_fingerprint(finding), "unchanged"));
    // Uses the counter that has passed the known and new findings, so no fingerprint is given
    // twice for an identity. If the baseline had three equal findings and the run found one, that
    // one has number 0 and the two that are gone get 1 and 2.
    for (const auto &[identity, count] : findings.baseline->gone)
        for (std::size_t i = 0; i < count; ++i)
            results.push_back(absent_result(identity, occurrences.next_fingerprint(identity)));
    return results;
}

void write_sarif(const FindingsToWrite &findings, std::ostream &out)
{
    const CheckSettings &settings = findings.settings;
    ordered_json rules = ordered_json::array();
    for (const CheckInfo &check : all_checks()) {
        // Last in the table: leaving them out moves no other rule's index.
        if (check.asks_network && !settings.web_checker())
            continue;
        // A check that is switched off is still listed, with enabled false and its own severity as
        // level, so the indexes of the rules after it stay right.
        rules.push_back({{"id", check.name},
                         {"shortDescription", {{"text", check.description}}},
                         {"fullDescription", {{"text", check.description}}},
                         {"help", {{"text", check.help}}},
                         {"helpUri", TAVREL_HELP_URI}, // the README's table of the checks
                         {"defaultConfiguration",
                          {{"enabled", settings.level(check.check).has_value()},
                           {"level", severity_name(settings.level(check.check).value_or(check.severity))}}}});
    }
    ordered_json driver = {{"name", "tavrel"},
                           {"version", tavrel_version()},
                           {"informationUri", TAVREL_INFORMATION_URI},
                           {"rules", std::move(rules)}};
    // The rules were moved into driver and driver is moved in here, so neither may be used further
    // down.
    ordered_json run = {
        {"tool", {{"driver", std::move(driver)}}},
        {"originalUriBaseIds",
         {{project_root_id,
           {{"uri", project_folder_uri(findings.project)}, {"description", {{"text", "The project folder."}}}}}}},
        {"columnKind", "unicodeCodePoints"}, // columns count characters
        {"results", sarif_results(findings)}};
    ordered_json document = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                             {"version", "2.1.0"},
                             {"runs", ordered_json::array({std::move(run)})}};
    dump(document, out);
}

void write_junit(const FindingsToWrite &findings, std::ostream &out)
{
    const CheckResults &results = findings.results;
    // The keys are views into the findings' own file names and the values point at the findings,
    // so both hold as long as results does. Findings of a file keep their report order.
    std::map<std::string_view, std::vector<const Finding *>> findings_of_file;
    for (const Finding &finding : results.findings)
        findings_of_file[finding.file].push_back(&finding);

    pugi::xml_document document;
    // Added by hand so that the encoding is named. pugixml's save writes a declaration of its own
    // just when the document has none.
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node suites = document.append_child("testsuites");
    pugi::xml_node suite = suites.append_child("testsuite");
    suite.append_attribute("name") = "tavrel";
    // Test cases with a failure, as test reports count them.
    std::size_t failed_cases = 0;
    // The checked files lead, not the findings, so a file without findings still shows up as a
    // test case that passed.
    for (const std::string_view file : results.checked_files) {
        pugi::xml_node test_case = suite.append_child("testcase");
        test_case.append_attribute("classname") = "tavrel";
        // pugixml copies the string it is given, so a pointer into a temporary is enough here and
        // in the assignments below.
        test_case.append_attribute("name") = visible(file, BadBytes::replaced).c_str();
        const auto found = findings_of_file.find(file);
        if (found == findings_of_file.end())
            continue;
        std::string other_findings;
        bool failed = false;
        for (const Finding *finding : found->second) {
            // Each error becomes a failure element of its own. Warnings and notes do not fail the
            // case; their lines are gathered into one system-out element.
            if (finding->severity == Severity::error) {
                failed = true;
                pugi::xml_node failure = test_case.append_child("failure");
                failure.append_attribute("type") = std::string(info(finding->check).name).c_str();
                failure.append_attribute("message") = visible(finding->message).c_str();
                failure.text() = finding_line(*finding).c_str();
            } else {
                other_findings += finding_line(*finding) + '\n';
            }
        }
        if (!other_findings.empty())
            test_case.append_child("system-out").text() = other_findings.c_str();
        // Counts files, not errors: a file with three errors adds 1, so failures cannot exceed
        // tests.
        failed_cases += failed ? 1 : 0;
    }
    // An xml_node is a handle, so the copies in this list still change the nodes of the document.
    // The totals are set here because they are known only after the loop.
    for (pugi::xml_node node : {suites, suite}) {
        node.append_attribute("tests") = std::to_string(results.checked_files.size()).c_str();
        node.append_attribute("failures") = std::to_string(failed_cases).c_str();
        node.append_attribute("errors") = "0";
        node.append_attribute("skipped") = "0";
    }
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
}

// GitLab's scale runs info, minor, major, critical, blocker: an error is
// "major", as linters rank what fails a build but is no security hole.
std::string_view gitlab_severity(Severity severity)
{
    // There is no default label, so a compiler can warn when a new severity is not handled. The
    // return after the switch serves values outside the enumeration.
    switch (severity) {
    case Severity::error:
        return "major";
    case Severity::warning:
        return "minor";
    case Severity::note:
        return "info";
    }
    return "info";
}

// GitLab Code Quality: the fields its documentation asks for. The
// description is visible text, as the text format writes it.
void write_gitlab(const FindingsToWrite &findings, std::ostream &out)
{
    ordered_json issues = ordered_json::array();
    // Numbers findings as the SARIF writer does, so a finding has the same fingerprint in both
    // reports. With a baseline the counting goes on after the known findings, though they are not
    // written here.
    Occurrences occurrences(findings);
    for (const Finding &finding : findings.results.findings)
        issues.push_back({{"description", message_with_suggestion(finding)},
                          {"check_name", info(finding.check).name},
                          {"fingerprint", occurrences.next_fingerprint(finding)},
                          {"severity", gitlab_severity(finding.severity)},
                          {"location", {{"path", finding.file}, {"lines", {{"begin", finding.position.line}}}}}});
    dump(issues, out);
}

// A property ends at "," or ":", so its text needs these two escaped as well; in a message they
// are harmless and stay readable.
enum class CommandPart { message, property };

// Appends text as GitHub's toolkit escapes a workflow command: "%", CR and
// LF, and in a property also ":" and ","; everything else that would act on
// a log is written as the text format writes it.
void append_command_text(std::string &line, std::string_view text, CommandPart part)
{
    const std::string_view specials = part == CommandPart::property ? "%\r\n:," : "%\r\n";
    // Each round appends the text up to the next special character, then that character as "%" and
    // two digits, and drops both. One pass keeps the "%" it writes from being escaped again. "a:b"
    // becomes "a%3Ab" in a property and stays as it is in a message; "50%" becomes "50%25" in
    // both.
    for (std::size_t special; !text.empty(); text.remove_prefix(special + 1)) {
        special = text.find_first_of(specials);
        append_visible(line, text.substr(0, special));
        // Nothing special is left and the rest has been appended. Leaving here also keeps special
        // + 1 from wrapping around to zero in the loop's step.
        if (special == std::string_view::npos)
            break;
        static constexpr char digits[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(text[special]);
        line += '%';
        line += digits[byte >> 4];
        line += digits[byte & 0xF];
    }
}

// GitHub's name for the lowest level is "notice", unlike the "note" of the other formats.
std::string_view github_command(Severity severity)
{
    switch (severity) {
    case Severity::error:
        return "error";
    case Severity::warning:
        return "warning";
    case Severity::note:
        return "notice";
    }
    return "notice";
}

// GitHub Actions workflow commands, one a finding: the errors, then the
// warnings, then the notes, each in report order; then the summary line.
void write_github(const FindingsToWrite &findings, std::ostream &out)
{
    const CheckResults &results = findings.results;
    // Sorting pointers leaves the findings in place, since results is shared and const.
    std::vector<const Finding *> ordered;
    for (const Finding &finding : results.findings)
        ordered.push_back(&finding);
    // Puts the greater value first, so Severity must rise from note to error. The stable sort
    // keeps the report order within a severity.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Finding *a, const Finding *b) { return a->severity > b->severity; });
    std::string text;
    for (const Finding *finding : ordered) {
        // A line reads: ::error file=a.xml,line=3,col=7,title=CHECK::MESSAGE.
        text += "::";
        text += github_command(finding->severity);
        text += " file=";
        append_command_text(text, finding->file, CommandPart::property);
        text += ",line=";
        append_number(text, finding->position.line);
        text += ",col=";
        append_number(text, finding->position.column);
        text += ",title=";
        append_command_text(text, info(finding->check).name, CommandPart::property);
        text += "::";
        append_command_text(text, finding->message, CommandPart::message);
        if (finding->suggestion) {
            // The halves around the suggestion hold no "%", CR or LF and can go in as they are;
            // just the suggested text needs escaping.
            text += suggestion_opening;
            append_command_text(text, finding->suggestion->text, CommandPart::message);
            text += suggestion_closing;
        }
        text += '\n';
    }
    out << text << summary_line(results) << '\n';
}

// The order here is the order in which all_output_formats lists them. A null last field means that
// the format has no writer for updates, so test it before calling.
constexpr OutputFormatInfo output_format_table[] = {
    {"text", "one line per finding, as a compiler writes them, and a summary", write_text, write_text_update},
    {"json", "the tool's own JSON: every finding with all its fields", write_json, write_json_update},
    {"sarif", "SARIF 2.1.0, for code scanning", write_sarif, nullptr},
    {"junit", "JUnit XML: a test case per file, a failure per error", write_junit, nullptr},
    {"gitlab", "a GitLab Code Quality report", write_gitlab, nullptr},
    {"github", "GitHub Actions workflow commands: an annotation per finding", write_github, nullptr},
};

} // namespace

// The table is static, so this span and the pointers from output_format_named hold for the whole
// run of the program.
std::span<const OutputFormatInfo> all_output_formats()
{
    return output_format_table;
}

// The name must match exactly, case included; for an unknown name the result is null.
const OutputFormatInfo *output_format_named(std::string_view name)
{
    for (const OutputFormatInfo &format : output_format_table)
        if (format.name == name)
            return &format;
    return nullptr;
}

std::string_view tavrel_version()
{
    return TAVREL_VERSION;
}

} // namespace tavrel
