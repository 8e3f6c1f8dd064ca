/*
 * Checks the way from a byte offset to a line and column, both starting at 1. The counter is
 * tested on short texts and then against a plain byte loop on long random ones. After that,
 * parse_topic_text has to report the offsets of the title tag and of the links, and
 * read_topic_files has to turn such offsets into the positions kept in TopicLocations.
 */
#include "fixture_project.h"
#include "scan/project_paths.h"
#include "scan/text_positions.h"
#include "scan/topic_inventory.h"
#include "scan/topic_locations.h"
#include "scan/topic_reader.h"
#include "scan/topic_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tavrel {
namespace {

TEST(TextPositionCounter, CountsLinesAtEveryLineBreakAndColumnsInCharacters)
{
    // An offset equal to a character's first byte gives that character's own column. In the
    // multi-byte case the three characters take 2 + 3 + 4 = 9 bytes, so offset 9 is the fourth
    // character.
    const struct { std::string name, text; std::size_t offset; TextPosition expected; } cases[] = {
        {"start", "abc", 0, {1, 1}},
        {"same line", "abc", 2, {1, 3}},
        {"after LF", "a\nbc", 3, {2, 2}},
        {"CR LF is one break", "a\r\nbc", 4, {2, 2}},
        {"lone CR is a break", "a\rbc", 3, {2, 2}},
        {"LF CR is two breaks", "a\n\rb", 3, {3, 1}},
        {"multi-byte characters count once", "\xC3\xA4\xE4\xB8\xAD\xF0\x9F\x98\x80x", 9, {1, 4}},
        {"tab is one character", "\t\tx", 2, {1, 3}},
        {"past the end stops at the end", "ab", 10, {1, 3}},
    };
    for (const auto &c : cases) {
        TextPositionCounter counter(c.text);
        EXPECT_EQ(counter.position_of(c.offset), c.expected) << c.name;
    }
    // Offsets in ascending order go on from each other.
    const std::string text = "x\r\ny\xC3\xA4z\rw";
    TextPositionCounter counter(text);
    EXPECT_EQ(counter.position_of(3), (TextPosition{2, 1}));
    // Offset 6 is the z: y and the two-byte character before it take three bytes but two columns.
    EXPECT_EQ(counter.position_of(6), (TextPosition{2, 3}));
    EXPECT_EQ(counter.position_of(8), (TextPosition{3, 1}));
}

// Long texts are counted in blocks of bytes: line breaks, CR LF pairs and
// multi-byte characters fall on every side of a block's edge here, and lines
// run longer than a block's counts hold (255 blocks of sixteen bytes).
TEST(TextPositionCounter, AgreesWithAByteByByteCountOnLongTexts)
{
    // The 1100 characters of four bytes make 4400 bytes without a line break, more than the 255 *
    // 16 = 4080 bytes that one set of counts can hold. As 4 divides 16, the lead bytes keep their
    // lanes from block to block.
    std::string long_run; // a continuation byte in the same lanes of every block
    for (int i = 0; i < 1100; ++i)
        long_run += "\xF0\x9F\x98\x80";
    const std::string_view pieces[] = {"a", "bc", "\r", "\n", "\r\n", "\xC3\xA4", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "<x>",
                                       long_run};
    // The fixed seed repeats the same texts and offsets on each run, so the round and offset in a
    // failure message lead back to the case.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const std::size_t pieces_wanted = random() % 120;
        for (std::size_t i = 0; i < pieces_wanted; ++i)
            text += pieces[random() % std::size(pieces)];
        TextPositionCounter counter(text);
        TextPosition expected{1, 1};
        std::size_t counted = 0;
        // Offsets only grow, because the counter and the loop below both go on from the offset
        // before. Most steps are 1 to 60 bytes, about one in eight may reach 6000 to cross many
        // blocks at once, and the last few offsets can lie past the end.
        for (std::size_t offset = random() % 40; offset <= text.size() + 5; offset += 1 + random() % (random() % 8 == 0 ? 6000 : 60)) {
            for (; counted < std::min(offset, text.size()); ++counted) {
                const char c = text[counted];
                // The break is counted at the CR, and an LF right after it adds nothing. An offset
                // that falls on the LF of a CR LF pair therefore already stands at column 1 of the
                // next line.
                if (c == '\r' || (c == '\n' && (counted == 0 || text[counted - 1] != '\r')))
                    expected = {expected.line + 1, 1};
                else if (c != '\n' && (static_cast<unsigned char>(c) & 0xC0) != 0x80)
                    ++expected.column;
            }
            ASSERT_EQ(counter.position_of(offset), expected) << "round " << round << ", offset " << offset;
        }
    }
}

TEST(ParseTopicText, TellsWhereTheTitleTagAndEachTargetStand)
{
    const std::string link = R"(type="topiclink" href=")";
    // The attribute on the title tag puts an earlier quote into the text, and the second link has
    // an empty target.
    std::string text = "<x>\n <title a=\"1\">T</title>" + link + "a\"" + link + "\"";
    std::vector<std::pair<std::string, std::size_t>> links;
    TopicTextLandmarks landmarks;
    const std::string title = parse_topic_text(
        text, [&](std::string_view target, std::size_t quote) { links.emplace_back(target, quote); }, landmarks);
    EXPECT_EQ(title, "T");
    EXPECT_EQ(landmarks.title_tag, text.find("<title"));
    ASSERT_EQ(links.size(), 2u);
    // The reported offset is that of the quote that opens the target. Searching from href passes
    // over the quotes of the title tag and of the type attribute.
    EXPECT_EQ(links[0], std::pair(std::string("a"), text.find('"', text.find("href")) ));
    EXPECT_EQ(text[links[1].second], '"');
    EXPECT_EQ(text[links[1].second + 1], '"'); // the empty target
    EXPECT_FALSE(landmarks.links_cut);

    // 500 links are taken whole; a 501st pattern is what the limit cuts off.
    for (const int count : {500, 501}) {
        std::string many;
        for (int i = 0; i < count; ++i)
            many += link + "t\"";
        // The landmarks still hold the title tag of the text parsed above, so finding none
        // afterwards also shows that a parse clears what the one before it left.
        parse_topic_text(many, [](std::string_view, std::size_t) {}, landmarks);
        EXPECT_EQ(landmarks.links_cut, count > 500) << count;
        EXPECT_FALSE(landmarks.title_tag);
    }
}

TEST(ReadTopicFiles, RecordsFileNamesAndPositionsOnlyWhenAsked)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.XML", "\xEF\xBB\xBF<t>\r\n  <title>\xC3\xA4</title>\r\n\xC3\xA4 type=\"topiclink\" href=\"b\"");
    project.write_file("Topics/Dummy/b.xml", "no title type=\"topiclink\" href=\"a\"");
    const ProjectPaths paths = make_project_paths(project.folder_text());

    // Both inventories are scanned alike, so a difference between them could only come from asking
    // for locations.
    TopicInventory plain, located;
    scan_project(plain, paths);
    scan_project(located, paths);
    TopicLocations locations;
    ASSERT_FALSE(read_topic_files(plain, paths.topics_root));
    ASSERT_FALSE(read_topic_files(located, paths.topics_root, &locations));
    EXPECT_EQ(testing::as_vectors(plain.link_lists), testing::as_vectors(located.link_lists));
    EXPECT_EQ(plain.title_list, located.title_list);

    EXPECT_EQ(located.file_list, (std::vector<std::string>{"a.XML", "b.xml"}));
    // The byte-order mark is not a character of the text.
    EXPECT_EQ(locations.title_tags, (std::vector<TextPosition>{{2, 3}, {}}));
    ASSERT_EQ(locations.links_of(0).size(), 1u);
    EXPECT_EQ(locations.links_of(0)[0], (TextPosition{3, 25}));
    ASSERT_EQ(locations.links_of(1).size(), 1u);
    EXPECT_EQ(locations.links_of(1)[0], (TextPosition{1, 32}));
    EXPECT_EQ(locations.links_cut, (std::vector<bool>{false, false}));
}

} // namespace
} // namespace tavrel
