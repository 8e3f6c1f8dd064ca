/*
 * Gathers what a scan learns about topics in parallel lists, with link targets held as views into
 * shared text blocks. A topic is appended first; its title, ID and links are then set by index.
 * Copied and kept targets both pass through one append, which gives each topic a contiguous range
 * of a common array.
 */
#include "scan/topic_inventory.h"

#include <stdexcept>
#include <utility>

namespace tavrel {

void LinkLists::append(std::size_t topic, std::string_view stored)
{
    List &list = lists.at(topic);
    // A list can grow only while it ends where targets ends: with first 3 and count 2, the next
    // target must land at index 5.
    if (list.count == 0)
        list.first = targets.size();
    else if (list.first + list.count != targets.size())
        throw std::logic_error("the links of a topic must be added together");
    targets.push_back(stored);
    ++list.count;
}

void LinkLists::add(std::size_t topic, std::string_view target)
{
    if (!texts)
        texts = std::make_shared<TextStore>();
    append(topic, texts->keep(target));
}

std::string_view LinkLists::keep(std::vector<char> block)
{
    auto kept = std::make_shared<const std::vector<char>>(std::move(block));
    // Taken while kept still holds the block; the move below passes on the pointer, not the bytes.
    const std::string_view text(kept->data(), kept->size());
    shared_texts.push_back(std::move(kept));
    return text;
}

LinkLists LinkLists::sharing(const LinkLists &earlier)
{
    constexpr std::size_t generations_before_copy = 32;
    LinkLists lists;
    // Generations 1 to 31 share; the next call copies only listed targets, dropping replaced ones,
    // and restarts at 0.
    if (earlier.sharing_generation + 1 >= generations_before_copy) {
        lists.reserve_more(earlier.targets.size());
        for (std::size_t topic = 0; topic < earlier.size(); ++topic) {
            lists.add_list();
            for (const std::string_view target : earlier[topic])
                lists.add(topic, target);
        }
        return lists;
    }
    lists.sharing_generation = earlier.sharing_generation + 1;
    lists.lists = earlier.lists;
    lists.targets = earlier.targets;
    lists.shared_texts.reserve(earlier.shared_texts.size() + 1);
    lists.shared_texts = earlier.shared_texts;
    // The new texts stays null, so a later add opens its own store instead of writing into this
    // one.
    if (earlier.texts)
        lists.shared_texts.push_back(earlier.texts);
    return lists;
}

void LinkLists::replace(std::size_t topic, std::span<const std::string_view> new_targets)
{
    // An emptied list restarts at the end of targets. new_targets must not be a span from this
    // object's operator[], as growth may move it.
    lists.at(topic) = {};
    for (const std::string_view target : new_targets)
        add(topic, target);
}

void LinkLists::add_kept(std::size_t topic, std::string_view target)
{
    append(topic, target.empty() ? std::string_view() : target);
}

void TopicInventory::reset()
{
    *this = TopicInventory{};
}

void TopicInventory::add_topic_file(std::string file_name, std::string folder_prefix)
{
    // Copied before the move below; set_topic_id later overwrites only this entry.
    topic_list.push_back(file_name);
    file_list.push_back(std::move(file_name));
    link_lists.add_list();
    folder_list.push_back(std::move(folder_prefix));
    title_list.emplace_back();
}

void TopicInventory::set_title(std::size_t index, std::string title)
{
    title_list.at(index) = std::move(title);
}

void TopicInventory::set_topic_id(std::size_t index, std::string topic_id)
{
    topic_list.at(index) = std::move(topic_id);
}

void TopicInventory::add_link(std::size_t index, std::string_view target)
{
    link_lists.add(index, target);
    ++links_found;
}

void TopicInventory::add_kept_link(std::size_t index, std::string_view target)
{
    link_lists.add_kept(index, target);
    ++links_found;
}

// No separator is inserted, so topics_root must end with its own. The index is unchecked, unlike
// in the setters.
std::string TopicInventory::file_path(std::size_t index, std::string_view topics_root) const
{
    std::string path;
    path.reserve(topics_root.size() + folder_list[index].size() + file_list[index].size());
    path.append(topics_root).append(folder_list[index]).append(file_list[index]);
    return path;
}

bool TopicInventory::lists_consistent() const
{
    return topic_list.size() == file_list.size() && topic_list.size() == title_list.size()
        && topic_list.size() == folder_list.size() && topic_list.size() == link_lists.size();
}

} // namespace tavrel
