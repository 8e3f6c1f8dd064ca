#include "scan/topic_inventory.h"

#include <utility>

namespace tavrel {

void TopicInventory::reset()
{
    *this = TopicInventory{};
}

void TopicInventory::add_topic_file(std::string file_name, std::string folder_prefix)
{
    topic_list.push_back(std::move(file_name));
    link_lists.emplace_back();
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

void TopicInventory::add_link(std::size_t index, std::string target)
{
    link_lists.at(index).push_back(std::move(target));
    ++links_found;
}

bool TopicInventory::lists_consistent() const
{
    return topic_list.size() == title_list.size() && topic_list.size() == folder_list.size()
        && topic_list.size() == link_lists.size();
}

} // namespace tavrel
