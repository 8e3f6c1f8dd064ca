#pragma once

#include "scan/text_positions.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavrel {

// Where the reader found each topic's parts, recorded only when asked for
// (checks that name file, line and column). Entry i belongs to inventory
// entry i.
struct TopicLocations
{
    std::vector<TextPosition> title_tags; // the opening title tag; line 0: none
    // True when the file holds more topic links than the reader takes.
    std::vector<bool> links_cut;
    // Each link target's opening quote, all topics in one list.
    std::vector<TextPosition> link_targets;
    std::vector<std::size_t> first_link; // per topic, into link_targets, and the end

    std::span<const TextPosition> links_of(std::size_t topic) const
    {
        return std::span(link_targets).subspan(first_link[topic], first_link[topic + 1] - first_link[topic]);
    }
};

} // namespace tavrel
