#pragma once

#include "check/checks.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrel {

// A target that links name but no topic has: one new topic, or one rename,
// mends every link to it.
struct WantedTopic
{
    std::string_view target;
    std::size_t linking_topics = 0; // topics with a link to it, each once
    std::size_t links = 0;
    std::optional<Suggestion> suggestion; // of its first finding
    std::size_t first_finding = 0;        // in the findings given
};

// The broken-link findings grouped by target, the target that most topics
// link to first; then by links, then by target in byte order.
std::vector<WantedTopic> wanted_topics(const Findings &findings);

} // namespace tavrel
