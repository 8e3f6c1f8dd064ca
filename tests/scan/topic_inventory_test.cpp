/*
 * Checks the inventory's own bookkeeping without any files. Topics are added first and then
 * addressed by index, and their links go into shared storage that must keep a topic's links
 * together. Reset has to empty the lists and the link count alike.
 */
#include "fixture_project.h"
#include "scan/topic_inventory.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavrel {
namespace {

using Links = std::vector<std::string>;

// Many targets fill several text blocks; one is longer than a block.
TEST(TopicInventory, KeepsEveryLinkTargetIntact)
{
    TopicInventory inventory;
    for (int topic = 0; topic < 3; ++topic)
        inventory.add_topic_file("t" + std::to_string(topic) + ".xml", "");
    std::vector<Links> expected(3);
    for (int i = 0; i < 20000; ++i)
        expected[0].push_back("target-" + std::to_string(i));
    expected[2] = {"", std::string(200000, 'L'), "after"};
    // Topic 2 gets its links before topic 0 and topic 1 gets none, so the topics may be filled in
    // any order as long as the links of one topic are added in one go.
    for (std::size_t topic : {2u, 0u})
        for (const std::string &target : expected[topic])
            inventory.add_link(topic, target);

    EXPECT_EQ(testing::as_vectors(inventory.link_lists), expected);
    EXPECT_EQ(inventory.links_found, 20003);
    EXPECT_TRUE(inventory.lists_consistent());
}

TEST(TopicInventory, LinksOfATopicComeTogether)
{
    TopicInventory inventory;
    inventory.add_topic_file("a.xml", "");
    inventory.add_topic_file("b.xml", "");
    inventory.add_link(0, "x");
    inventory.add_link(1, "y");
    // The link for topic 1 has closed the run of topic 0, which can take no more.
    EXPECT_THROW(inventory.add_link(0, "z"), std::logic_error);
    // With two topics the valid indexes are 0 and 1.
    EXPECT_THROW(inventory.add_link(2, "z"), std::out_of_range);
}

TEST(TopicInventory, ResetKeepsNothingOfTheRunBefore)
{
    TopicInventory inventory;
    inventory.add_topic_file("a.xml", "Dummy/");
    inventory.set_title(0, "A");
    inventory.add_link(0, "b");
    inventory.reset();
    EXPECT_EQ(inventory.size(), 0u);
    EXPECT_EQ(inventory.link_lists.size(), 0u);
    EXPECT_EQ(inventory.links_found, 0);
    inventory.add_topic_file("c.xml", "");
    // Index 0 is used again, and the link that the former topic 0 had must not show up here.
    EXPECT_EQ(testing::as_vectors(inventory.link_lists), std::vector<Links>(1));
}

} // namespace
} // namespace tavrel
