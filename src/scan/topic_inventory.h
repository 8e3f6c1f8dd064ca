#pragma once

#include "scan/text_store.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The link targets of every topic, kept in large text blocks rather than one
// string each: a project has hundreds of thousands of short targets.
class LinkLists
{
public:
    LinkLists() = default;
    LinkLists(LinkLists &&) = default;
    LinkLists &operator=(LinkLists &&) = default;
    // The targets point into this object's blocks.
    LinkLists(const LinkLists &) = delete;
    LinkLists &operator=(const LinkLists &) = delete;

    std::size_t size() const { return lists.size(); }
    // The targets of one topic in file order.
    std::span<const std::string_view> operator[](std::size_t topic) const
    {
        const List &list = lists.at(topic);
        return {targets.data() + list.first, list.count};
    }

    void add_list() { lists.push_back({}); }
    // The targets of one topic are added one after another, with no target of
    // another topic in between.
    void add(std::size_t topic, std::string_view target);
    // Takes over a block of targets written end to end, so that they are
    // added with add_kept without being copied again. Returns the block's text.
    std::string_view keep(std::vector<char> block);
    // add for a target that lies in a kept block.
    void add_kept(std::size_t topic, std::string_view target);
    // Room for this many more targets, made at once rather than by growing.
    void reserve_more(std::size_t count) { targets.reserve(targets.size() + count); }

    // The lists of earlier, sharing its texts rather than copying them, so
    // that a re-run that read a few files again need not copy every target.
    static LinkLists sharing(const LinkLists &earlier);
    // Gives a topic new targets in place of those it had; the old ones stay
    // stored, unlisted.
    void replace(std::size_t topic, std::span<const std::string_view> new_targets);

private:
    void append(std::size_t topic, std::string_view stored);

    struct List
    {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    std::vector<List> lists;
    std::vector<std::string_view> targets;
    // The targets added with add, made at the first; shared with the lists
    // made sharing these.
    std::shared_ptr<TextStore> texts;
    // The kept blocks, and the stores of the lists these were made sharing:
    // every text a target may point into. Moving a vector leaves its bytes
    // where they are.
    std::vector<std::shared_ptr<const void>> shared_texts;
    // How many lists in a row were made sharing: each leaves the targets it
    // replaced stored, so after some the texts are copied afresh.
    std::size_t sharing_generation = 0;
};

// What one GO run learns about a project's topics. Entry i of the parallel
// lists describes the same topic file; its row number in the report is i + 1.
struct TopicInventory
{
    // The file name after the scan, the topic ID after reading.
    std::vector<std::string> topic_list;
    // The file name as the scan listed it, kept so that a topic's file is
    // known without listing its folder again.
    std::vector<std::string> file_list;
    // One link list per topic_list entry: the link targets in file order.
    LinkLists link_lists;
    std::vector<std::string> title_list;
    // Folder prefix relative to the Topics folder, with a trailing separator.
    std::vector<std::string> folder_list;
    std::int32_t links_found = 0;

    // Drops everything of an earlier run, memory included.
    void reset();

    void add_topic_file(std::string file_name, std::string folder_prefix);
    void set_title(std::size_t index, std::string title);
    void set_topic_id(std::size_t index, std::string topic_id);
    void add_link(std::size_t index, std::string_view target);
    // Link targets added without a copy: see LinkLists::keep.
    std::string_view keep_link_text(std::vector<char> block) { return link_lists.keep(std::move(block)); }
    void add_kept_link(std::size_t index, std::string_view target);
    void reserve_more_links(std::size_t count) { link_lists.reserve_more(count); }

    // The topic file of an entry: topics_root, its folder prefix and its
    // file name.
    std::string file_path(std::size_t index, std::string_view topics_root) const;

    std::size_t size() const { return topic_list.size(); }
    bool lists_consistent() const;
};

} // namespace tavrel
