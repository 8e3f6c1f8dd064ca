/*
 * Builds link models from small, random and computed topic lists and checks how their targets
 * resolve into outgoing, incoming and unmatched entries. Hand-written lists pin the rules and the
 * totals, a list of 3,000 topics tests them at size, and random edits compare an updated model
 * with one resolved afresh. The look-ups beneath, by decoded text and by ID, get tests of their
 * own. Two helpers turn a model's answers into printable values, with topics numbered from 1 while
 * the model counts from 0.
 */
#include "links/link_model.h"
#include "report_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace tavrel {
namespace {

using testing::make_inventory;
using testing::TopicSpec;

// Outgoing entries as "row" for a topic and "!target" for an unmatched one.
std::vector<std::string> outgoing_of(const LinkModel &model, std::size_t topic)
{
    std::vector<std::string> entries;
    // entry.link is a position in the topic's full link list, not among its outgoing entries, so
    // the text is fetched from links(topic). In the first test below "b" is the fifth outgoing
    // entry but stands at position 6 of the links.
    for (const OutgoingEntry &entry : model.outgoing(topic))
        entries.push_back(entry.topic == no_topic
                              ? "!" + std::string(LinkModel::target_text(model.links(topic)[entry.link]))
                              : std::to_string(entry.topic + 1));
    return entries;
}

std::vector<int> incoming_rows(const LinkModel &model, std::size_t topic)
{
    std::vector<int> rows;
    for (const std::int32_t source : model.incoming(topic))
        rows.push_back(source + 1);
    return rows;
}

using Strings = std::vector<std::string>;

TEST(LinkModel, OutgoingIncomingUnmatchedAndTotals)
{
    const LinkModel model(make_inventory({
        {"A", "Alpha", "", {"B", "B", "missing", "missing", "", "A", "b", "C", "B"}},
        {"B", "Beta", "Snippets/", {"A", "C", "C"}},
        {"C", "", "", {}},
        {"A", "Second A", "Dummy/", {"C", "A"}},
    }));
    ASSERT_EQ(model.size(), 4u);

    // Self links and repeated topics are left out; unmatched targets repeat.
    EXPECT_EQ(outgoing_of(model, 0), (Strings{"2", "!missing", "!missing", "!(blank)", "!b", "3"}));
    EXPECT_EQ(outgoing_of(model, 1), (Strings{"1", "3"}));
    EXPECT_EQ(outgoing_of(model, 2), Strings{});
    // Links between topics of one ID are links to itself.
    EXPECT_EQ(outgoing_of(model, 3), (Strings{"3"}));

    // Linking topics in list order, each ID once: the second A is left out.
    EXPECT_EQ(incoming_rows(model, 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(incoming_rows(model, 0), (std::vector<int>{2}));
    EXPECT_EQ(incoming_rows(model, 3), incoming_rows(model, 0));
    EXPECT_EQ(incoming_rows(model, 1), (std::vector<int>{1}));

    // target_of gives the target as written, so the empty link prints as "1:" here, while
    // target_text gave "(blank)" for it above. Repeated targets stay, in link order.
    std::vector<std::string> unmatched;
    for (const UnmatchedLink &link : model.unmatched_links())
        unmatched.push_back(std::to_string(link.topic + 1) + ":" + std::string(model.target_of(link)));
    EXPECT_EQ(unmatched, (Strings{"1:missing", "1:missing", "1:", "1:b"}));

    // The lists hold 9 + 3 + 0 + 2 links. The outgoing total counts the entries left once self
    // links and repeats are gone, 6 + 2 + 0 + 1, unmatched ones included. The incoming total adds
    // up the four incoming lists, 1 + 1 + 2 + 1, so Beta's link to A counts for both topics with
    // that ID.
    EXPECT_EQ(model.links_found(), 14u);
    EXPECT_EQ(model.outgoing_total(), 9u);
    EXPECT_EQ(model.incoming_total(), 5u);
}

// Enough links for the targets to be looked up in two shares: every topic
// of both shares resolves as the rules say.
// A model updated for a few changed topics is the one the full resolution
// makes, or nothing where a changed topic shares its ID.
TEST(LinkModel, UpdatedForChangedTopicsAsResolvedWhole)
{
    // The fixed seed makes mt19937 yield the same numbers on each run, so a round named in a
    // failure trace can be repeated.
    std::mt19937 random(20261231);
    int updated_count = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<TopicSpec> topics = testing::random_topics(random, 1 + random() % 60);
        const LinkModel earlier(make_inventory(topics));
        // The earlier model has to be built before this line, since edit_some alters topics in
        // place. The returned indices tell the update what to resolve anew.
        const std::vector<std::uint32_t> changed = testing::edit_some(topics, random);
        const auto table = std::make_shared<const TopicTable>(make_inventory(topics), earlier.topic_table());
        const auto updated = LinkModel::updated(table, earlier, changed);
        // Both models use one table, so a difference below comes from resolving the links and not
        // from how the IDs were indexed.
        const LinkModel whole(table);
        bool shares_an_id = false;
        for (const std::uint32_t topic : changed)
            for (std::size_t other = 0; other < topics.size(); ++other)
                shares_an_id = shares_an_id || (other != topic && topics[other].id == topics[topic].id);
        if (!updated) {
            // Giving up is accepted for two reasons: a changed topic shares its ID with another,
            // or more than half of the topics changed. The division rounds down, so of 5 topics 3
            // changed ones suffice. The check runs one way: an update that does succeed in such a
            // case must still equal the whole resolution.
            EXPECT_TRUE(shares_an_id || changed.size() > topics.size() / 2);
            continue;
        }
        ++updated_count;
        for (std::size_t topic = 0; topic < topics.size(); ++topic) {
            ASSERT_EQ(outgoing_of(*updated, topic), outgoing_of(whole, topic)) << "topic " << topic;
            ASSERT_EQ(incoming_rows(*updated, topic), incoming_rows(whole, topic)) << "topic " << topic;
        }
        // Pairs of topic and link position are compared as lists, so the order of the unmatched
        // links has to agree too.
        std::vector<std::pair<int, std::uint32_t>> unmatched, unmatched_whole;
        for (const UnmatchedLink &link : updated->unmatched_links())
            unmatched.emplace_back(link.topic, link.link);
        for (const UnmatchedLink &link : whole.unmatched_links())
            unmatched_whole.emplace_back(link.topic, link.link);
        EXPECT_EQ(unmatched, unmatched_whole);
        EXPECT_EQ(updated->outgoing_total(), whole.outgoing_total());
        EXPECT_EQ(updated->incoming_total(), whole.incoming_total());
        EXPECT_EQ(updated->links_found(), whole.links_found());
    }
    // Rounds without an updated model skip the comparisons, so this keeps the test from passing
    // with hardly any of them made.
    EXPECT_GT(updated_count, 100);
}

TEST(LinkModel, ManyLinksResolveAsInOneList)
{
    constexpr std::size_t count = 3'000;
    std::vector<TopicSpec> topics(count);
    for (std::size_t i = 0; i < count; ++i) {
        topics[i].id = "t" + std::to_string(i);
        // For i = 12 the links are t13, t84, gone2, t12 and t&#50;, the last of which decodes to
        // t2. The expected entries are 14, 85, !gone2 and 3, as rows count from 1 and the self
        // link is left out.
        topics[i].links = {"t" + std::to_string((i + 1) % count), "t" + std::to_string(i * 7 % count),
                           "gone" + std::to_string(i % 5), "t" + std::to_string(i),
                           "t&#" + std::to_string(48 + i % 10) + ";"};
    }
    const LinkModel model(make_inventory(topics));
    std::vector<std::vector<int>> expected_incoming(count);
    for (std::size_t i = 0; i < count; ++i) {
        Strings expected;
        std::vector<std::size_t> named;
        // The candidates stand in link order, with size_t(-1) marking the unmatched target. The
        // plain self link is not among them because it adds no entry.
        for (const std::size_t k : {(i + 1) % count, i * 7 % count, std::size_t(-1), i % 10}) {
            if (k == std::size_t(-1)) {
                expected.push_back("!gone" + std::to_string(i % 5));
                continue;
            }
            // Computed targets can coincide. i = 500 gives 3500 % 3000 = 500, a self link; i =
            // 1715 gives both 12005 % 3000 = 5 and 1715 % 10 = 5, which is listed once.
            if (k == i || std::find(named.begin(), named.end(), k) != named.end())
                continue;
            named.push_back(k);
            expected.push_back(std::to_string(k + 1));
            // Rising i fills these lists in the order of the linking topics, which is the order
            // incoming() must give.
            expected_incoming[k].push_back(int(i + 1));
        }
        ASSERT_EQ(outgoing_of(model, i), expected) << "topic " << i;
    }
    for (std::size_t k = 0; k < count; ++k)
        ASSERT_EQ(incoming_rows(model, k), expected_incoming[k]) << "topic " << k;
    EXPECT_EQ(model.unmatched_links().size(), count);
}

TEST(LinkModel, TargetsNameTopicsByTheirDecodedText)
{
    // Four spellings decode to Q&A and so give one entry for topic 1. Unmatched targets show their
    // raw text: Q&amp;B does decode, but no topic is called Q&B.
    const LinkModel model(make_inventory({
        {"Q&A", "", "", {}},
        {"Developer's-Guide", "", "", {}},
        {"x", "", "",
         {"Q&amp;A", "Developer&apos;s-Guide", "Q&#38;A", "Q&#x26;A", "Q&A", "Q&amp;B", "Q&nbsp;A", "Q&#0;A"}},
    }));
    EXPECT_EQ(outgoing_of(model, 2), (Strings{"1", "2", "!Q&amp;B", "!Q&nbsp;A", "!Q&#0;A"}));
    EXPECT_EQ(incoming_rows(model, 0), (std::vector<int>{3}));
}

TEST(TopicLookup, DecodesCharacterReferences)
{
    // Decoding is a single pass: &amp;amp; becomes &amp; and the result is not read again. Numbers
    // turn into UTF-8, so &#x1F600; takes four bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"a&lt;b&gt;c&amp;d&quot;e&apos;f", "a<b>c&d\"e'f"},
        {"&#65;&#x42;&#x43;", "ABC"},
        {"&#xE4;rger &#20013;", "\xC3\xA4rger \xE4\xB8\xAD"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        // Not a character XML allows, not a known name, or not closed: as written.
        {"&#0; &#xD800; &#x110000; &#-5; &#; &#x; &nbsp; &copy;", "&#0; &#xD800; &#x110000; &#-5; &#; &#x; &nbsp; &copy;"},
        {"a & b &amp", "a & b &amp"},
        {"&amp;amp;", "&amp;"},
    };
    for (const auto &[raw, decoded] : cases)
        EXPECT_EQ(decode_character_references(raw), decoded) << raw;
}

TEST(TopicLookup, BothLookUpsGiveTheFirstTopicOfAnId)
{
    // Entries 0 and 2 differ in case alone, as do 1 and 4. The exact look-up tells them apart; the
    // one ignoring case returns the earlier of the pair, even for "\xC3\xA4RGER", whose first
    // letter is written as in entry 4.
    const std::vector<std::string> ids = {"intro", "\xC3\x84rger", "Intro", "\xD0\x94\xD0\xBE\xD0\xBC", "\xC3\xA4rger", "",
                                          "\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1"};
    const TopicIdIndex index(ids);
    EXPECT_EQ(index.find("Intro"), 2);
    EXPECT_EQ(index.find("INTRO"), no_topic);
    EXPECT_EQ(index.find(""), 5);
    EXPECT_EQ(index.first_of(4), 4);

    EXPECT_EQ(index.find_ignoring_case("INTRO"), 0);
    EXPECT_EQ(index.find_ignoring_case("\xC3\xA4RGER"), 1);
    EXPECT_EQ(index.find_ignoring_case("\xD0\xB4\xD0\xBE\xD0\xBC"), 3); // Cyrillic
    EXPECT_EQ(index.find_ignoring_case("\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1"), 6); // Greek with a tonos
    EXPECT_EQ(index.find_ignoring_case("intr"), no_topic);
    EXPECT_EQ(index.find_ignoring_case("\xC3"), no_topic); // a broken sequence matches nothing here
}

} // namespace
} // namespace tavrel
