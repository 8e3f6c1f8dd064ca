// Findings with any names, targets and messages, through all four output
// formats; each output must parse back whole.
//
// The input is split at NUL bytes into fields, five a finding: the check and
// severity (first two bytes of the field), the file, the topic ID, the target
// and the message. The checked files are the findings' files.

#include "check/checks.h"
#include "check/finding_output.h"
#include "fuzz_check.h"
#include "scan/text_decoding.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tavrel;

// Turns the raw input into results that agree with themselves: the counts, the checked files and
// the topic count all follow from the findings.
CheckResults findings_from(std::string_view input)
{
    std::vector<std::string_view> fields;
    // Cuts off each field with its NUL. What is left after the last NUL is added below, even when
    // empty, so "a\0b" gives two fields and an empty input gives one empty field.
    for (std::size_t nul; (nul = input.find('\0')) != std::string_view::npos; input.remove_prefix(nul + 1))
        fields.push_back(input.substr(0, nul));
    fields.push_back(input);

    CheckResults results; // its texts are the input's
    std::set<std::string_view> files;
    // Takes whole groups of five only: nine fields give one finding and the last four are dropped.
    for (std::size_t i = 0; i + 5 <= fields.size(); i += 5) {
        const std::string_view kind = fields[i];
        // The remainder keeps any byte within the enum. A severity byte of 7 gives 7 % 3 = 1; a
        // missing one gives 2.
        const auto check = Check(kind.empty() ? 0 : static_cast<unsigned char>(kind[0]) % check_count);
        const auto severity = Severity(kind.size() < 2 ? 2 : static_cast<unsigned char>(kind[1]) % 3);
        Finding finding{check,         severity,      std::int32_t(i), {std::uint32_t(i + 1), std::uint32_t(i + 2)},
                        fields[i + 2], fields[i + 1], std::nullopt,    std::nullopt, fields[i + 4]};
        // An empty field leaves the target absent, so the writers are tried both with and without
        // one.
        if (!fields[i + 3].empty())
            finding.target = fields[i + 3];
        // This check gets a related text even when the field is empty.
        if (check == Check::duplicate_topic)
            finding.related = fields[i + 3];
        ++results.counts[std::size_t(severity)];
        // Lists each file once, in order of first appearance, however many findings name it.
        if (files.insert(finding.file).second)
            results.checked_files.push_back(finding.file);
        results.findings.push_back(std::move(finding));
    }
    results.topic_count = results.checked_files.size();
    return results;
}

std::string written(OutputFormat format, const CheckResults &results)
{
    std::ostringstream out;
    write_findings(format, results, CheckSettings(), "project", out);
    return out.str();
}

// Characters that XML 1.0 allows, in valid UTF-8.
bool is_xml_text(std::string_view text)
{
    // Must come first: in valid UTF-8 the three-byte comparisons below can match only a whole
    // character.
    if (!is_valid_utf8(text))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return false;
        // These are U+FFFE and U+FFFF, which XML 1.0 excludes. Near the end substr gives fewer
        // than three bytes and cannot match.
        if (text.substr(i, 3) == "\xEF\xBF\xBE" || text.substr(i, 3) == "\xEF\xBF\xBF")
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const CheckResults results = findings_from(std::string_view(reinterpret_cast<const char *>(data), size));
    const std::size_t count = results.findings.size();

    const std::string text = written(OutputFormat::text, results);
    // One line a finding and one closing line. A line break inside a name or message must
    // therefore not come through raw.
    FUZZ_CHECK(std::size_t(std::count(text.begin(), text.end(), '\n')) == count + 1);
    FUZZ_CHECK(is_valid_utf8(text));
    FUZZ_CHECK(std::none_of(text.begin(), text.end(), [](char c) {
        // char may be signed; without the cast, bytes from 0x80 up would count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || byte == 0x7F;
    }));

    // Malformed JSON throws here, and the uncaught exception stops the fuzzer just as a failed
    // check does.
    const auto json = nlohmann::json::parse(written(OutputFormat::json, results));
    FUZZ_CHECK(json.at("findings").size() == count);

    const auto sarif = nlohmann::json::parse(written(OutputFormat::sarif, results));
    const auto &sarif_results = sarif.at("runs").at(0).at("results");
    FUZZ_CHECK(sarif_results.size() == count);
    for (const auto &result : sarif_results)
        FUZZ_CHECK(result.at("locations").at(0).at("physicalLocation").at("artifactLocation").at("uriBaseId")
                   == "PROJECTROOT");

    const std::string junit = written(OutputFormat::junit, results);
    // Tested on its own because pugixml is lenient about characters that XML does not allow.
    FUZZ_CHECK(is_xml_text(junit));
    pugi::xml_document document;
    FUZZ_CHECK(document.load_buffer(junit.data(), junit.size()));
    FUZZ_CHECK(document.select_nodes("//testcase").size() == results.checked_files.size());
    // Only findings of error severity become failures; the others must not add any.
    FUZZ_CHECK(document.select_nodes("//failure").size() == results.counts[std::size_t(Severity::error)]);
    return 0;
}
