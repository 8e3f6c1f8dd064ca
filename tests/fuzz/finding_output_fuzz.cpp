// Findings with any names, targets and messages, through every output
// format of the table; each output must parse back whole and agree with the
// findings (output_parse_back.cpp).
//
// The input is split at NUL bytes into fields, five a finding: the check and
// severity (first two bytes of the field), the file, the topic ID, the target
// and the message. The checked files are the findings' files.

#include "check/checks.h"
#include "check/finding_output.h"
#include "check/web_link_checks.h"
#include "fuzz_check.h"
#include "output_parse_back.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tavrel;

// Findings of every check come in, the web checks' too: their rules are
// listed only where a run has a web checker.
struct NoNetwork final : WebLinkChecker
{
    std::vector<WebLinkOutcome> check(std::span<const std::string>, bool, std::stop_token) const override
    {
        return {};
    }
};

CheckResults findings_from(std::string_view input)
{
    std::vector<std::string_view> fields;
    for (std::size_t nul; (nul = input.find('\0')) != std::string_view::npos; input.remove_prefix(nul + 1))
        fields.push_back(input.substr(0, nul));
    fields.push_back(input);

    CheckResults results; // its texts are the input's
    std::set<std::string_view> files;
    for (std::size_t i = 0; i + 5 <= fields.size(); i += 5) {
        const std::string_view kind = fields[i];
        const auto check = Check(kind.empty() ? 0 : static_cast<unsigned char>(kind[0]) % check_count);
        const auto severity = Severity(kind.size() < 2 ? 2 : static_cast<unsigned char>(kind[1]) % 3);
        Finding finding{check,         severity,      std::int32_t(i), {std::uint32_t(i + 1), std::uint32_t(i + 2)},
                        fields[i + 2], fields[i + 1], std::nullopt,    std::nullopt, fields[i + 4]};
        if (!fields[i + 3].empty())
            finding.target = fields[i + 3];
        if (check == Check::duplicate_topic)
            finding.related = fields[i + 3];
        if (kind.size() >= 3 && kind[2] % 2 != 0)
            finding.suggestion = Suggestion{fields[i + 3], SuggestionReason(static_cast<unsigned char>(kind[2]) % 6)};
        ++results.counts[std::size_t(severity)];
        if (files.insert(finding.file).second)
            results.checked_files.push_back(finding.file);
        results.findings.push_back(std::move(finding));
    }
    results.topic_count = results.checked_files.size();
    return results;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const CheckResults results = findings_from(std::string_view(reinterpret_cast<const char *>(data), size));
    static const NoNetwork no_network;
    CheckSettings settings;
    settings.set_web_checker(&no_network);
    const FindingsToWrite findings{results, settings, "project"};
    for (const OutputFormatInfo &format : all_output_formats()) {
        std::ostringstream out;
        format.write(findings, out);
        const auto problem = testing::parse_back_problem(format, findings, out.str());
        if (problem)
            std::fprintf(stderr, "%s\n", problem->c_str());
        FUZZ_CHECK(!problem);
    }
    return 0;
}
