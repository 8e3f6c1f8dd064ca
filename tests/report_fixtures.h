#pragma once

#include "scan/topic_inventory.h"

#include <cstdint>
#include <random>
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

// Random topics with the edges of the report's rules: IDs that repeat (in
// other folders) or differ in letter case only, blank and unmatched
// targets, targets written with character references, links to the topic
// itself, and titles with references and formatting.
inline std::vector<TopicSpec> random_topics(std::mt19937 &random, std::size_t count)
{
    static const std::vector<std::string> titles = {"T0", "T1", "Q&amp;A &#39;x&#39;", "<b>Bold</b>", "two\r\nlines"};
    std::vector<TopicSpec> topics(count);
    for (std::size_t i = 0; i < count; ++i) {
        // One ID in about eight is used again.
        topics[i].id = random() % 8 == 0 && i > 0 ? topics[random() % i].id
            : random() % 9 == 0                   ? "Q&A" + std::to_string(i)
                                                  : "t" + std::to_string(i);
        topics[i].prefix = random() % 3 == 0 ? "Dummy/" : "";
        topics[i].title = titles[random() % titles.size()];
    }
    for (TopicSpec &topic : topics) {
        topic.links.resize(random() % 7);
        for (std::string &target : topic.links) {
            const std::string &id = topics[random() % count].id;
            const int kind = int(random() % 10);
            target = kind == 0 ? "" : kind == 1 ? "missing" : kind == 2 ? topic.id : id;
            if (target.starts_with("Q&A"))
                target.replace(1, 1, "&amp;");
            else if (kind == 3)
                target[0] = 'T'; // another letter case: unmatched
        }
    }
    return topics;
}

// New links and titles for a few topics, their IDs and folders kept, as
// files written again say; the topics changed, in order.
inline std::vector<std::uint32_t> edit_some(std::vector<TopicSpec> &topics, std::mt19937 &random)
{
    std::vector<std::uint32_t> changed;
    const std::vector<TopicSpec> others = random_topics(random, topics.size());
    for (std::uint32_t i = 0; i < topics.size(); ++i)
        if (random() % 6 == 0) {
            changed.push_back(i);
            if (random() % 2 == 0)
                topics[i].links = others[i].links;
            if (random() % 3 == 0)
                topics[i].title = others[i].title;
        }
    return changed;
}

} // namespace tavrel::testing
