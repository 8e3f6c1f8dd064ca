/*
 * Checks how the inventory and its LinkLists store the link targets of each topic. Topics are
 * added first and get their numbers in that order; then each topic's links are added in one go.
 * The lists are compared as plain vectors, which shows order, empty targets and repeats. Further
 * tests cover lists that share the texts of earlier lists, and reuse after a reset.
 */
#include "fixture_project.h"
#include "scan/topic_inventory.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tavrel {
namespace {

using Links = std::vector<std::string>;

// Many targets fill several text blocks; one is longer than a block.
TEST(TopicInventory, KeepsEveryLinkTargetIntact)
{
    TopicInventory inventory;
    for (int topic = 0; topic < 3; ++topic)
        inventory.add_topic_file("t" + std::to_string(topic) + ".xml", "");
    // Topic 1 gets no links and must still have a list, an empty one.
    std::vector<Links> expected(3);
    for (int i = 0; i < 20000; ++i)
        expected[0].push_back("target-" + std::to_string(i));
    expected[2] = {"", std::string(200000, 'L'), "after"};
    // Topic 2 is filled before topic 0: topics may come in any order as long as the links of each
    // come together.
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
    // Topic 0's list was closed when topic 1 got its first link.
    EXPECT_THROW(inventory.add_link(0, "z"), std::logic_error);
    // Two topics exist, so 2 is the first number out of range.
    EXPECT_THROW(inventory.add_link(2, "z"), std::out_of_range);
}

// Lists made sharing earlier ones hold the same targets; a topic given new
// targets leaves the earlier lists as they were, and so does a long chain of
// such lists, whose texts are at some point copied afresh.
TEST(TopicInventory, SharedLinkListsKeepTheirOwnTargets)
{
    auto first = std::make_unique<LinkLists>();
    for (std::size_t topic = 0; topic < 3; ++topic) {
        first->add_list();
        for (const char *target : {"a", "b&amp;c", ""})
            first->add(topic, std::string(target) + std::to_string(topic));
    }
    auto lists = std::make_unique<LinkLists>(LinkLists::sharing(*first));
    EXPECT_EQ(testing::as_vectors(*lists), testing::as_vectors(*first));
    std::vector<std::unique_ptr<LinkLists>> chain;
    std::vector<std::vector<Links>> expected;
    for (int generation = 0; generation < 70; ++generation) {
        const std::string target = "new" + std::to_string(generation);
        const std::string_view targets[] = {target, "x"};
        // Each round replaces one of the three lists in turn and notes the whole state, so a later
        // round that wrote into shared data would show in the comparison below.
        lists->replace(std::size_t(generation % 3), targets);
        expected.push_back(testing::as_vectors(*lists));
        // The new lists are made before the old ones move into the chain; moving the unique_ptr
        // leaves the LinkLists object where it is.
        auto next = std::make_unique<LinkLists>(LinkLists::sharing(*lists));
        chain.push_back(std::move(lists));
        lists = std::move(next);
    }
    EXPECT_EQ(testing::as_vectors(*first)[1], (Links{"a1", "b&amp;c1", "1"}));
    for (std::size_t at = 0; at < chain.size(); ++at)
        EXPECT_EQ(testing::as_vectors(*chain[at]), expected[at]) << at;
    // The last lists outlive those they were made sharing.
    first.reset();
    chain.clear();
    EXPECT_EQ(testing::as_vectors(*lists), expected.back());
    // The last round is 69, and 69 % 3 is 0, so list 0 holds its target.
    EXPECT_EQ(testing::as_vectors(*lists)[0], (Links{"new69", "x"}));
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
    // The new topic takes number 0 again, and its list must be empty: the b of the earlier topic 0
    // would show here.
    EXPECT_EQ(testing::as_vectors(inventory.link_lists), std::vector<Links>(1));
}

} // namespace
} // namespace tavrel
