#pragma once

#include "scan/topic_inventory.h"

#include <string>
#include <vector>

namespace tavrel::testing {

// A topic as a test writes it: the inventory's texts, read already.
struct TopicSpec
{
    std::string id, title, prefix;
    std::vector<std::string> links;
};

inline TopicInventory make_inventory(const std::vector<TopicSpec> &topics)
{
    TopicInventory inventory;
    for (std::size_t i = 0; i < topics.size(); ++i) {
        inventory.add_topic_file(topics[i].id + ".xml", topics[i].prefix);
        inventory.set_topic_id(i, topics[i].id);
        inventory.set_title(i, topics[i].title);
        for (const std::string &target : topics[i].links)
            inventory.add_link(i, target);
    }
    return inventory;
}

} // namespace tavrel::testing
