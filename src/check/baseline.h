#pragma once

#include "check/checks.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tavrel {

// A finding's identity, which survives edits elsewhere in its file: the
// check, the file and what the finding is about (its target, else the other
// file it names), but not its line or column.
using FindingIdentity = std::tuple<std::string, std::string, std::string>; // check, file, subject
FindingIdentity identity_of(const Finding &finding);

// A name for one finding that CI services keep across runs: its identity
// hashed, and which of the findings with that identity it is (counted from
// 0, in report order, as the baseline counts them). Moving lines keeps it.
std::string fingerprint_of(const FindingIdentity &identity, std::size_t occurrence);

// The findings a project is known to have, as --write-baseline records them.
struct Baseline
{
    std::map<FindingIdentity, std::size_t> counts;
};

Baseline baseline_of(const Findings &findings);

// JSON, one finding identity a line, sorted by file, check and subject;
// "count" when the same identity stands more than once.
std::string baseline_json(const Baseline &baseline);
// Nothing, with error set, when the text is not a baseline.
std::optional<Baseline> parse_baseline(std::string_view json, std::string &error);

struct BaselineComparison
{
    Findings new_findings;   // in their order
    Findings known_findings; // those the baseline holds, in their order
    std::vector<std::pair<FindingIdentity, std::size_t>> gone; // recorded, no longer found
};

// Findings beyond the baseline's count of their identity are new.
BaselineComparison compare_with_baseline(Findings findings, const Baseline &baseline);

} // namespace tavrel
