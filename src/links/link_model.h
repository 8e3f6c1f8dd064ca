#pragma once

#include "links/topic_lookup.h"
#include "scan/topic_inventory.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One entry of a topic's outgoing list: the topic a link names, or an
// unmatched target.
struct OutgoingEntry
{
    std::int32_t topic = no_topic; // no_topic: the link names no topic
    std::uint32_t link = 0;        // the link's place in its topic's link list
};

// A link that names no topic, and the topic whose file holds it.
struct UnmatchedLink
{
    std::int32_t topic = 0;
    std::uint32_t link = 0;
};

// The topics of a read project and their look-up by ID: what a link model
// is made from, there before the links are resolved.
class TopicTable
{
public:
    explicit TopicTable(TopicInventory inventory) : topics(std::move(inventory)), index(topics.topic_list) {}
    // The topics of an inventory whose topic IDs are those of same_ids, in
    // the same order.
    TopicTable(TopicInventory inventory, const TopicTable &same_ids)
        : topics(std::move(inventory))
        , index(same_ids.index, topics.topic_list)
    {
    }
    // The index points into the inventory's lists.
    TopicTable(const TopicTable &) = delete;
    TopicTable &operator=(const TopicTable &) = delete;

    const TopicInventory &inventory() const { return topics; }
    std::size_t size() const { return topics.size(); }
    std::string_view topic_id(std::size_t topic) const { return topics.topic_list[topic]; }
    std::string_view title(std::size_t topic) const { return topics.title_list[topic]; }
    // Where the topic's file was read from, below the project's Topics folder.
    std::string_view folder_prefix(std::size_t topic) const { return topics.folder_list[topic]; }
    // The topic file's name as the scan listed it.
    std::string_view file_name(std::size_t topic) const { return topics.file_list[topic]; }
    std::string file_path(std::size_t topic, std::string_view topics_root) const
    {
        return topics.file_path(topic, topics_root);
    }
    std::span<const std::string_view> links(std::size_t topic) const { return topics.link_lists[topic]; }
    const TopicIdIndex &topic_index() const { return index; }

private:
    TopicInventory topics;
    TopicIdIndex index;
};

// Who links to whom in a read project, resolved once per GO: for every topic
// the entries its row lists as outgoing and incoming, every link that names
// no topic, and the totals. It shares the topic table it was made from; views
// into it live as long as the model. Every writer (the report page, plain
// text, checks) works from this model alone.
//
// The rules:
// - A target names the first topic, in list order, whose ID equals its
//   decoded text byte for byte; an empty target names none.
// - A topic's outgoing list follows its links in file order. Links to the
//   topic itself (to its ID) are left out, and so is a second link to a topic
//   already listed. Unmatched targets are listed as often as they stand,
//   unless the target text is the topic's own ID.
// - A topic's incoming list holds the topics with a link to its ID, in list
//   order, each ID once, none of its own ID. Topics that share an ID share
//   one incoming list.
// - The unmatched list holds every link that names no topic, in order.
class LinkModel
{
public:
    explicit LinkModel(TopicInventory inventory);
    explicit LinkModel(std::shared_ptr<const TopicTable> table);
    // The model of table made from earlier's by resolving again only the
    // links of the changed topics: table holds earlier's topic IDs in the
    // same order, and every topic not named in changed_topics the links it
    // had in earlier. It comes out as the full resolution would; nothing
    // where that is not sure (a changed topic shares its ID with another),
    // or where so many topics changed that the full one is as quick.
    static std::shared_ptr<const LinkModel> updated(std::shared_ptr<const TopicTable> table, const LinkModel &earlier,
                                                    std::span<const std::uint32_t> changed_topics);
    LinkModel(const LinkModel &) = delete;
    LinkModel &operator=(const LinkModel &) = delete;

    const TopicTable &topic_table() const { return *topics; }
    const TopicInventory &inventory() const { return topics->inventory(); }
    std::size_t size() const { return topics->size(); }
    std::string_view topic_id(std::size_t topic) const { return topics->topic_id(topic); }
    std::string_view title(std::size_t topic) const { return topics->title(topic); }
    std::string_view folder_prefix(std::size_t topic) const { return topics->folder_prefix(topic); }
    std::string_view file_name(std::size_t topic) const { return topics->file_name(topic); }
    std::string file_path(std::size_t topic, std::string_view topics_root) const
    {
        return topics->file_path(topic, topics_root);
    }
    std::span<const std::string_view> links(std::size_t topic) const { return topics->links(topic); }

    std::span<const OutgoingEntry> outgoing(std::size_t topic) const
    {
        return std::span(outgoing_entries).subspan(outgoing_begin[topic], outgoing_begin[topic + 1] - outgoing_begin[topic]);
    }
    // The linking topics in list order.
    std::span<const std::int32_t> incoming(std::size_t topic) const;
    std::span<const UnmatchedLink> unmatched_links() const { return unmatched; }

    // What the report shows for a target that names no topic.
    static std::string_view target_text(std::string_view target) { return target.empty() ? "(blank)" : target; }
    std::string_view target_of(const UnmatchedLink &link) const { return links(std::size_t(link.topic))[link.link]; }

    std::uint64_t outgoing_total() const { return outgoing_entries.size(); }
    // Every row's incoming entries: topics that share an ID each count theirs.
    std::uint64_t incoming_total() const { return incoming_row_total; }
    std::uint64_t links_found() const { return std::uint64_t(inventory().links_found); }

    const TopicIdIndex &topic_index() const { return topics->topic_index(); }

private:
    struct TableOnly
    {};
    LinkModel(std::shared_ptr<const TopicTable> table, TableOnly)
        : topics(std::move(table))
    {
    }
    void count_incoming_rows();

    std::shared_ptr<const TopicTable> topics;
    std::vector<std::size_t> outgoing_begin;
    std::vector<OutgoingEntry> outgoing_entries;
    // Incoming lists of first-of-ID topics, as compressed rows.
    std::vector<std::uint32_t> incoming_begin;
    std::vector<std::int32_t> incoming_topics;
    std::uint64_t incoming_row_total = 0;
    std::vector<UnmatchedLink> unmatched;
};

} // namespace tavrel
