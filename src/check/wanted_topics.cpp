/*
 * Goes through the findings once, keeping one entry per distinct target and, under the same index,
 * the topics that link to it. The topic lists then become counts, and the sort comes last because
 * it breaks that shared index.
 */
#include "check/wanted_topics.h"

#include <algorithm>
#include <unordered_map>

namespace tavrel {

std::vector<WantedTopic> wanted_topics(const Findings &findings)
{
    std::vector<WantedTopic> wanted;
    std::unordered_map<std::string_view, std::size_t> place_of_target;
    // The topics linking to each target, counted once each at the end: a
    // topic may link to one target more than once.
    std::vector<std::vector<std::int32_t>> topics_of_target;
    for (std::size_t at = 0; at < findings.size(); ++at) {
        const Finding &finding = findings[at];
        if (finding.check != Check::broken_link || !finding.target)
            continue;
        // The index offered is the next free place; a target seen before keeps its old one.
        const auto [place, added] = place_of_target.try_emplace(*finding.target, wanted.size());
        if (added) {
            wanted.push_back({*finding.target, 0, 0, finding.suggestion, at});
            topics_of_target.emplace_back();
        }
        ++wanted[place->second].links;
        topics_of_target[place->second].push_back(finding.topic_index);
    }
    for (std::size_t place = 0; place < wanted.size(); ++place) {
        std::vector<std::int32_t> &topics = topics_of_target[place];
        std::sort(topics.begin(), topics.end());
        // Links from topics 4, 2 and 4 sort to 2, 4, 4, so linking_topics is 2 while links is 3.
        wanted[place].linking_topics = std::size_t(std::unique(topics.begin(), topics.end()) - topics.begin());
    }
    std::sort(wanted.begin(), wanted.end(), [](const WantedTopic &a, const WantedTopic &b) {
        if (a.linking_topics != b.linking_topics)
            return a.linking_topics > b.linking_topics;
        if (a.links != b.links)
            return a.links > b.links;
        // Targets are distinct, so this last step leaves no ties and the order is the same on each
        // run.
        return a.target < b.target;
    });
    return wanted;
}

} // namespace tavrel
