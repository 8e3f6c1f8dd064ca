#include "links/link_model.h"

#include "scan/fork_join.h"

#include <algorithm>
#include <span>
#include <string>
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

// A topic's outgoing list and unmatched links, from the topics its links'
// targets equal (equal_ids, one per link).
void list_outgoing(const LinkModel &model, std::size_t topic, const std::int32_t *equal_ids, ListedTopics &listed,
                   std::vector<OutgoingEntry> &outgoing, std::vector<UnmatchedLink> &unmatched)
{
    listed.start_list();
    const auto targets = model.links(topic);
    for (std::uint32_t l = 0; l < targets.size(); ++l) {
        const std::int32_t k = targets[l].empty() ? no_topic : equal_ids[l];
        if (k == no_topic) {
            unmatched.push_back({std::int32_t(topic), l});
            if (LinkModel::target_text(targets[l]) == model.topic_id(topic))
                continue;
        } else if (k == model.topic_index().first_of(topic) || !listed.note(k)) {
            continue;
        }
        outgoing.push_back({k, l});
    }
}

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
        list_outgoing(*this, topic, equal_id_topic.data() + links_begin[topic], listed, outgoing_entries, unmatched);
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
    count_incoming_rows();
}

void LinkModel::count_incoming_rows()
{
    incoming_row_total = 0;
    for (std::size_t topic = 0; topic < size(); ++topic)
        incoming_row_total += incoming(topic).size();
}

std::shared_ptr<const LinkModel> LinkModel::updated(std::shared_ptr<const TopicTable> table, const LinkModel &earlier,
                                                    std::span<const std::uint32_t> changed_topics)
{
    const std::size_t count = table->size();
    // With most topics changed, resolving them all costs about as much.
    if (count != earlier.size() || changed_topics.size() > count / 2)
        return nullptr;
    const TopicIdIndex &index = table->topic_index();
    // A changed topic that shares its ID would change which of the topics of
    // that ID the incoming lists hold; that is left to the full resolution.
    std::vector<std::uint8_t> changed(count, 0);
    for (const std::uint32_t topic : changed_topics) {
        if (topic >= count || index.first_of(topic) != std::int32_t(topic))
            return nullptr;
        changed[topic] = 1;
    }
    for (std::size_t topic = 0; topic < count; ++topic)
        if (changed[std::size_t(index.first_of(topic))] && index.first_of(topic) != std::int32_t(topic))
            return nullptr;
    std::vector<std::uint32_t> changed_in_order;
    for (std::size_t topic = 0; topic < count; ++topic)
        if (changed[topic])
            changed_in_order.push_back(std::uint32_t(topic));

    auto model = std::shared_ptr<LinkModel>(new LinkModel(std::move(table), TableOnly{}));
    // The topics each changed topic's links name now, as the full resolution
    // finds them, and the IDs whose incoming lists may change: those named
    // before and those named now.
    std::vector<std::vector<std::int32_t>> equal_id_topics(changed_in_order.size());
    std::vector<std::uint8_t> incoming_changes(count, 0);
    std::vector<std::pair<std::int32_t, std::int32_t>> new_linkers; // (topic linked to, linking topic)
    std::string decoded;
    for (std::size_t c = 0; c < changed_in_order.size(); ++c) {
        const std::uint32_t topic = changed_in_order[c];
        for (const std::string_view target : earlier.links(topic))
            if (const std::int32_t k = index.find(decode_character_references(target, decoded)); k != no_topic)
                incoming_changes[std::size_t(k)] = 1;
        for (const std::string_view target : model->links(topic)) {
            const std::int32_t k = index.find(decode_character_references(target, decoded));
            equal_id_topics[c].push_back(k);
            if (k == no_topic)
                continue;
            incoming_changes[std::size_t(k)] = 1;
            if (k != std::int32_t(topic))
                new_linkers.emplace_back(k, std::int32_t(topic));
        }
    }
    std::sort(new_linkers.begin(), new_linkers.end());
    new_linkers.erase(std::unique(new_linkers.begin(), new_linkers.end()), new_linkers.end());

    // Outgoing lists and unmatched links: the changed topics' made anew, the
    // others' taken over in runs.
    ListedTopics listed(count);
    model->outgoing_begin.reserve(count + 1);
    model->outgoing_entries.reserve(earlier.outgoing_entries.size());
    model->unmatched.reserve(earlier.unmatched.size());
    std::size_t earlier_unmatched = 0;
    std::size_t next_changed = 0;
    for (std::size_t topic = 0; topic < count;) {
        const std::size_t run_end =
            next_changed < changed_in_order.size() ? std::size_t(changed_in_order[next_changed]) : count;
        if (topic < run_end) {
            const std::size_t from = earlier.outgoing_begin[topic];
            const std::size_t shift = model->outgoing_entries.size() - from;
            for (std::size_t t = topic; t < run_end; ++t)
                model->outgoing_begin.push_back(earlier.outgoing_begin[t] + shift);
            model->outgoing_entries.insert(
                model->outgoing_entries.end(), earlier.outgoing_entries.begin() + std::ptrdiff_t(from),
                earlier.outgoing_entries.begin() + std::ptrdiff_t(earlier.outgoing_begin[run_end]));
            const std::size_t unmatched_from = earlier_unmatched;
            while (earlier_unmatched < earlier.unmatched.size()
                   && std::size_t(earlier.unmatched[earlier_unmatched].topic) < run_end)
                ++earlier_unmatched;
            model->unmatched.insert(model->unmatched.end(), earlier.unmatched.begin() + std::ptrdiff_t(unmatched_from),
                                    earlier.unmatched.begin() + std::ptrdiff_t(earlier_unmatched));
            topic = run_end;
            continue;
        }
        model->outgoing_begin.push_back(model->outgoing_entries.size());
        list_outgoing(*model, topic, equal_id_topics[next_changed].data(), listed, model->outgoing_entries,
                      model->unmatched);
        while (earlier_unmatched < earlier.unmatched.size()
               && std::size_t(earlier.unmatched[earlier_unmatched].topic) == topic)
            ++earlier_unmatched;
        ++next_changed;
        ++topic;
    }
    model->outgoing_begin.push_back(model->outgoing_entries.size());

    // Incoming lists: where they may change, the earlier list without the
    // changed topics, merged in list order with the changed topics that
    // link there now (each holds its ID alone, so none is left out for
    // another of its ID); the others taken over.
    model->incoming_begin.reserve(count + 1);
    model->incoming_topics.reserve(earlier.incoming_topics.size() + new_linkers.size());
    auto linkers = new_linkers.begin();
    for (std::size_t k = 0; k < count; ++k) {
        model->incoming_begin.push_back(std::uint32_t(model->incoming_topics.size()));
        const auto before =
            std::span(earlier.incoming_topics)
                .subspan(earlier.incoming_begin[k], earlier.incoming_begin[k + 1] - earlier.incoming_begin[k]);
        if (!incoming_changes[k]) {
            model->incoming_topics.insert(model->incoming_topics.end(), before.begin(), before.end());
            continue;
        }
        auto source = before.begin();
        for (; linkers != new_linkers.end() && linkers->first == std::int32_t(k); ++linkers) {
            for (; source != before.end() && *source < linkers->second; ++source)
                if (!changed[std::size_t(*source)])
                    model->incoming_topics.push_back(*source);
            model->incoming_topics.push_back(linkers->second);
        }
        for (; source != before.end(); ++source)
            if (!changed[std::size_t(*source)])
                model->incoming_topics.push_back(*source);
    }
    model->incoming_begin.push_back(std::uint32_t(model->incoming_topics.size()));
    model->count_incoming_rows();
    return model;
}

std::span<const std::int32_t> LinkModel::incoming(std::size_t topic) const
{
    const auto id = std::size_t(topic_index().first_of(topic));
    return std::span(incoming_topics).subspan(incoming_begin[id], incoming_begin[id + 1] - incoming_begin[id]);
}

} // namespace tavrel
