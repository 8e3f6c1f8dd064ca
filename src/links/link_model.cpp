#include "links/link_model.h"

#include "scan/fork_join.h"

#include <algorithm>
#include <utility>

namespace tavrel {

namespace {

// Below this many links the targets are looked up on one thread: starting a
// second costs more than it saves.
constexpr std::size_t links_for_two_threads = 8192;

// Marks the topics already listed in the list being made; starting a new
// list is one increment instead of clearing a set.
class ListedTopics
{
public:
    explicit ListedTopics(std::size_t topic_count) : stamps(topic_count, 0) {}
    void start_list() { ++stamp; }
    // False when the topic was listed already.
    bool note(std::int32_t topic)
    {
        std::uint32_t &topic_stamp = stamps[std::size_t(topic)];
        if (topic_stamp == stamp)
            return false;
        topic_stamp = stamp;
        return true;
    }

private:
    std::vector<std::uint32_t> stamps;
    std::uint32_t stamp = 0;
};

} // namespace

LinkModel::LinkModel(TopicInventory inventory) : LinkModel(std::make_shared<const TopicTable>(std::move(inventory)))
{
}

LinkModel::LinkModel(std::shared_ptr<const TopicTable> table) : topics(std::move(table))
{
    const std::size_t count = size();
    const TopicIdIndex &index = topic_index();

    // The topic each link's decoded target equals, or no_topic. An empty
    // target equals the ID of a topic whose file is named ".xml": it counts
    // on the incoming side, which compares targets with IDs as they are.
    std::vector<std::size_t> links_begin(count + 1);
    for (std::size_t s = 0; s < count; ++s)
        links_begin[s + 1] = links_begin[s] + links(s).size();
    std::vector<std::int32_t> equal_id_topic(links_begin[count]);
    const auto look_up_targets = [&](std::size_t first_topic, std::size_t end_topic) {
        std::string decoded;
        for (std::size_t s = first_topic; s < end_topic; ++s) {
            std::int32_t *equal = equal_id_topic.data() + links_begin[s];
            for (const std::string_view target : links(s))
                *equal++ = index.find(decode_character_references(target, decoded));
        }
    };
    // Looking the targets up is most of the model's work, and each stands
    // alone: two shares of topics with about as many links each are looked
    // up side by side.
    const auto middle = std::size_t(std::lower_bound(links_begin.begin(), links_begin.end() - 1, links_begin[count] / 2)
                                    - links_begin.begin());
    fork_join(
        links_begin[count] >= links_for_two_threads, [&] { look_up_targets(0, middle); },
        [&] { look_up_targets(middle, count); });

    ListedTopics listed(count);
    outgoing_begin.reserve(count + 1);
    outgoing_entries.reserve(equal_id_topic.size());
    for (std::size_t topic = 0; topic < count; ++topic) {
        outgoing_begin.push_back(outgoing_entries.size());
        listed.start_list();
        const auto targets = links(topic);
        for (std::uint32_t l = 0; l < targets.size(); ++l) {
            const std::int32_t k = targets[l].empty() ? no_topic : equal_id_topic[links_begin[topic] + l];
            if (k == no_topic) {
                unmatched.push_back({std::int32_t(topic), l});
                if (target_text(targets[l]) == topic_id(topic))
                    continue;
            } else if (k == index.first_of(topic) || !listed.note(k)) {
                continue;
            }
            outgoing_entries.push_back({k, l});
        }
    }
    outgoing_begin.push_back(outgoing_entries.size());

    // The topics that link to each ID, in list order: counted, then filled
    // as compressed rows, then each row cut down to its incoming list.
    auto for_each_linker = [&](auto &&visit) {
        for (std::size_t s = 0; s < count; ++s) {
            std::int32_t previous = no_topic;
            for (std::size_t l = links_begin[s]; l < links_begin[s + 1]; ++l) {
                const std::int32_t k = equal_id_topic[l];
                if (k != no_topic && k != previous)
                    visit(std::size_t(k), std::int32_t(s));
                previous = k;
            }
        }
    };
    incoming_begin.assign(count + 1, 0);
    for_each_linker([&](std::size_t k, std::int32_t) { ++incoming_begin[k + 1]; });
    for (std::size_t k = 0; k < count; ++k)
        incoming_begin[k + 1] += incoming_begin[k];
    incoming_topics.resize(incoming_begin[count]);
    std::vector<std::uint32_t> fill(incoming_begin.begin(), incoming_begin.end() - 1);
    for_each_linker([&](std::size_t k, std::int32_t s) { incoming_topics[fill[k]++] = s; });
    equal_id_topic = {};

    std::uint32_t kept = 0;
    for (std::size_t k = 0; k < count; ++k) {
        listed.start_list();
        const std::uint32_t begin = incoming_begin[k];
        incoming_begin[k] = kept;
        for (std::uint32_t at = begin; at < incoming_begin[k + 1]; ++at) {
            const std::int32_t source = incoming_topics[at];
            const std::int32_t source_id = index.first_of(std::size_t(source));
            if (source_id != std::int32_t(k) && listed.note(source_id))
                incoming_topics[kept++] = source;
        }
    }
    incoming_begin[count] = kept;
    incoming_topics.resize(kept);
    incoming_topics.shrink_to_fit();

    for (std::size_t topic = 0; topic < count; ++topic)
        incoming_row_total += incoming(topic).size();
}

std::span<const std::int32_t> LinkModel::incoming(std::size_t topic) const
{
    const auto id = std::size_t(topic_index().first_of(topic));
    return std::span(incoming_topics).subspan(incoming_begin[id], incoming_begin[id + 1] - incoming_begin[id]);
}

} // namespace tavrel
