/*
 * Checks the way from topic files on disk to a filled inventory. parse_topic_text is tested on
 * strings alone; the other reading tests write a project, list it with scan_project and then let
 * read_topic_files replace the listed file names by ids and add titles and links. An entry that
 * cannot be read ends the reading, and the entries from there on must look as the scan left them.
 * scan_and_read_project does both steps at once and is held against the two separate calls.
 */
#include "fixture_project.h"
#include "scan/project_paths.h"
#include "scan/topic_inventory.h"
#include "scan/topic_locations.h"
#include "scan/topic_reader.h"
#include "scan/topic_scan.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h> // POSIX only: mkfifo for the FIFO case
#endif

namespace tavrel {
namespace {

using namespace std::string_literals;
using Links = std::vector<std::string>;

// The exact bytes that start a link, 23 of them; the target is what follows up to the next quote.
const std::string link = R"(type="topiclink" href=")";

TEST(ParseTopicText, TitleAndLinks)
{
    // The search for links begins at the opening title tag, or at the start of the text when there
    // is none, so a link within the title is found and one before it is not. Titles and targets
    // keep their XML escapes, but their line breaks become CR LF. A NUL ends the text: in the last
    // case the closing tag lies behind it, so the title is empty.
    const struct { std::string name, text, title; Links links; } cases[] = {
        {"translatable title", R"(<title translate="true">Hello &amp; bye</title>)", "Hello &amp; bye", {}},
        {"bare title", "<?xml?><topic><title>Bare</title>", "Bare", {}},
        {"title tag with a line break", "<title\n  translate=\"true\">T</title>", "T", {}},
        {"title on two lines", "<title>one\ntwo\r\nthree</title>", "one\r\ntwo\r\nthree", {}},
        {"no closing tag", "<title>open " + link + "a\"", "", {"a"}},
        {"no opening tag", "prolog</title>" + link + "a\"", "", {"a"}},
        {"neither tag", "plain", "", {}},
        {"<titlebar> is not a title tag", "<titlebar>x</titlebar><title>y</title>", "y", {}},
        {"link before the title tag is not seen", link + "before\"<title>t</title>" + link + "after\"", "t", {"after"}},
        {"no title tag: links from the start", link + "first\"", "", {"first"}},
        {"empty target and repeats", "<title>t</title>" + link + "\"" + link + "x\"" + link + "x\"", "t", {"", "x", "x"}},
        {"no quote after the pattern", "<title>t</title>" + link + "x and no quote", "t", {}},
        {"target running over a line break", "<title>t</title>" + link + "a\nb\"", "t", {"a\r\nb"}},
        {"other attribute order or spacing is not a link",
         R"(<title>t</title> href="x" type="topiclink" type="topiclink"  href="y" type='topiclink' href='z')", "t", {}},
        {"a pattern inside the title counts", "<title>" + link + "in\"</title>", link + "in\"", {"in"}},
        {"text after NUL is ignored", "<title>t</title>" + link + "a\"\0"s + link + "b\"", "t", {"a"}},
        {"title cut at NUL", "<title>t\0</title>"s, "", {}},
    };
    for (const auto &c : cases) {
        // The callback copies each target into a string, so the comparison does not depend on how
        // long the views passed to it stay valid.
        Links links;
        EXPECT_EQ(parse_topic_text(c.text, [&](std::string_view target) { links.emplace_back(target); }), c.title)
            << c.name;
        EXPECT_EQ(links, c.links) << c.name;
    }
}

TEST(ParseTopicText, AtMost500LinkPatternsPerFile)
{
    std::string text = "<title>many</title>";
    for (int i = 0; i < 600; ++i)
        text += link + std::to_string(i) + "\"";
    Links links;
    parse_topic_text(text, [&](std::string_view target) { links.emplace_back(target); });
    ASSERT_EQ(links.size(), 500u);
    EXPECT_EQ(links.front(), "0");
    // Targets are numbered from 0, so 499 is the 500th; the hundred after it are dropped without
    // an error.
    EXPECT_EQ(links.back(), "499");
}

// The pattern is looked for sixteen places at a time: found at every place
// of a block, across the blocks' edges, up to the text's last byte, and not
// taken from look-alikes that share the bytes it is first told by.
TEST(ParseTopicText, FindsTheLinkPatternAtEveryPlace)
{
    // In the pattern the k is at place 14 and the h at 17, three apart, as in the k and h pairs at
    // the start here. After them come the pattern with a wrong last quote and the pattern without
    // its first letter. The string is 58 characters long, enough for the largest offset of 47.
    const std::string look_alikes = "k  h k  hk  h" + link.substr(0, 22) + "'" + link.substr(1);
    for (std::size_t offset = 0; offset < 48; ++offset) {
        for (const std::string &filler : {std::string(offset, ' '), look_alikes.substr(0, offset)}) {
            // The filler stands before both links, so the second pattern falls on other places of
            // a block than the first.
            const std::string text = filler + link + "a\"" + filler + link + "b\"";
            Links links;
            parse_topic_text(text, [&](std::string_view target) { links.emplace_back(target); });
            EXPECT_EQ(links, (Links{"a", "b"})) << "at " << offset << ": " << text;
        }
        // The pattern lacks its last quote and a space follows, so only the complete pattern after
        // it counts, with an empty target.
        const std::string cut = std::string(offset, 'k') + link.substr(0, link.size() - 1);
        Links links;
        parse_topic_text(cut + " " + link + "\"", [&](std::string_view target) { links.emplace_back(target); });
        EXPECT_EQ(links, Links{""}) << "a pattern cut short at " << offset;
    }
}

// The ending is removed wherever it occurs, not just at the end, so a.xmlb.xml gives ab. Different
// files can therefore get the same id, and a file named only .xml gets an empty one.
TEST(TopicIdFromFileName, RemovesEveryXmlIgnoringCase)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Intro.xml", "Intro"}, {"Intro.XML", "Intro"}, {"a.xml.xml", "a"},
        {"a.xmlb.xml", "ab"},   {".xml", ""},           {"\xC3\x84rger.Xml", "\xC3\x84rger"},
    };
    for (const auto &[name, id] : cases)
        EXPECT_EQ(topic_id_from_file_name(name), id) << name;
}

TEST(ReadTopicFiles, ReadsTitlesIdsAndLinksInInventoryOrder)
{
    testing::FixtureProject project;
    project.write_file("Topics/Intro.xml", testing::topic_xml("Welcome", {"Setup", "", "Setup"}));
    // UTF-16 LE with a byte-order mark, as older tools save.
    const std::string utf16_text = testing::topic_xml("\xD0\x94\xD0\xB0", {"Intro"});
    // Built by hand from the UTF-8 text: an ASCII byte becomes itself and a zero byte, and each
    // Cyrillic letter, two bytes in UTF-8, becomes one unit with its low byte first.
    std::string utf16 = "\xFF\xFE";
    for (std::size_t i = 0; i < utf16_text.size(); ++i) {
        // Plain char may be signed, and then the comparison with 0xD0 would never be true.
        const auto byte = static_cast<unsigned char>(utf16_text[i]);
        if (byte == 0xD0) { // the two Cyrillic letters, U+0414 and U+0430
            // The byte after D0 tells the two letters apart: 94 is U+0414, written 14 04, and B0
            // is U+0430, written 30 04. The extra step of i passes over that second byte.
            utf16 += (utf16_text[i + 1] == '\x94') ? "\x14\x04"s : "\x30\x04"s;
            ++i;
        } else {
            utf16 += static_cast<char>(byte);
            utf16 += '\0';
        }
    }
    project.write_file("Topics/Dummy/Setup.XML", utf16);
    // Windows-1252 text.
    project.write_file("Topics/Snippets/Caf\xC3\xA9.xml", "<title>Caf\xE9 \x95</title>");

    TopicInventory inventory;
    const ProjectPaths paths = make_project_paths(project.folder_text());
    scan_project(inventory, paths);
    EXPECT_FALSE(read_topic_files(inventory, paths.topics_root).has_value());

    // Snippets comes before Dummy in the folder order, so the Windows-1252 topic is number 1 and
    // the UTF-16 one number 2.
    EXPECT_EQ(inventory.topic_list, (std::vector<std::string>{"Intro", "Caf\xC3\xA9", "Setup"}));
    EXPECT_EQ(inventory.title_list,
              (std::vector<std::string>{"Welcome", "Caf\xC3\xA9 \xE2\x80\xA2", "\xD0\x94\xD0\xB0"}));
    EXPECT_EQ(testing::as_vectors(inventory.link_lists), (std::vector<Links>{{"Setup", "", "Setup"}, {}, {"Intro"}}));
    // Three links in Intro and one in Setup: empty and repeated targets count as well.
    EXPECT_EQ(inventory.links_found, 4);
    // The file names stay known, so that a topic's file needs no new listing.
    EXPECT_EQ(inventory.file_list, (std::vector<std::string>{"Intro.xml", "Caf\xC3\xA9.xml", "Setup.XML"}));
    // The path is made from the stored file name, which keeps the upper-case ending that the id
    // has lost.
    EXPECT_EQ(inventory.file_path(2, paths.topics_root), paths.topics_root + "Dummy" + path_separator + "Setup.XML");
}

TEST(ReadTopicFiles, TopicsSharingAnIdKeepTheirOwnFiles)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", testing::topic_xml("First", {}));
    // Both names lose every .xml and give the id a. A path made from the id would lead to the
    // first file for both topics, so the stored file names have to be used.
    project.write_file("Topics/a.xml.xml", testing::topic_xml("Second", {}));
    TopicInventory inventory;
    const ProjectPaths paths = make_project_paths(project.folder_text());
    scan_project(inventory, paths);
    ASSERT_FALSE(read_topic_files(inventory, paths.topics_root).has_value());
    EXPECT_EQ(inventory.topic_list, (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(inventory.file_path(0, paths.topics_root), paths.topics_root + "a.xml");
    EXPECT_EQ(inventory.file_path(1, paths.topics_root), paths.topics_root + "a.xml.xml");
}

// Reads a project of a.xml, b.xml and c.xml whose b.xml the reader must
// refuse without blocking: the run stops there, and the entries from there
// on stay as the scan left them.
void expect_reading_stops_at_b(const testing::FixtureProject &project, std::string_view case_name)
{
    TopicInventory inventory;
    const ProjectPaths paths = make_project_paths(project.folder_text());
    scan_project(inventory, paths);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(inventory.size(), 3u) << case_name;
    const auto failure = read_topic_files(inventory, paths.topics_root);
    // Must hold before failure is dereferenced below.
    ASSERT_TRUE(failure.has_value()) << case_name;
    EXPECT_EQ(failure->index, 1u) << case_name;
    EXPECT_EQ(failure->path, paths.topics_root + "b.xml") << case_name;
    // The scan puts file names into the topic list and the reading turns them into ids. That b.xml
    // and c.xml still have their endings shows that neither was taken over, though c.xml itself
    // can be read.
    EXPECT_EQ(inventory.topic_list, (std::vector<std::string>{"a", "b.xml", "c.xml"})) << case_name;
    EXPECT_EQ(inventory.title_list, (std::vector<std::string>{"A", "", ""})) << case_name;
    EXPECT_EQ(testing::as_vectors(inventory.link_lists), (std::vector<Links>{{"b", "c"}, {}, {}})) << case_name;
    // Both links are those of a.xml; the one in c.xml must not be counted.
    EXPECT_EQ(inventory.links_found, 2) << case_name;
}

void write_a_and_c(const testing::FixtureProject &project)
{
    project.write_file("Topics/a.xml", testing::topic_xml("A", {"b", "c"}));
    project.write_file("Topics/c.xml", testing::topic_xml("C", {"a"}));
}

TEST(ReadTopicFiles, StopsAtAnEntryThatCannotBeRead)
{
    // make is a plain function pointer, so the lambdas below cannot capture anything and get the
    // project as an argument.
    struct Case { std::string name; void (*make)(const testing::FixtureProject &); };
    std::vector<Case> cases = {
        {"folder", [](const testing::FixtureProject &p) { p.make_folder("Topics/b.xml"); }},
#ifndef _WIN32
        {"fifo",
         [](const testing::FixtureProject &p) {
             // Opening a FIFO for reading normally blocks until someone opens it for writing,
             // which nobody does here: a reader that simply opened b.xml would hang the test.
             ASSERT_EQ(::mkfifo((p.root() / "Topics" / "b.xml").c_str(), 0600), 0);
         }},
#endif
    };
    for (const Case &c : cases) {
        // A fresh project for each case, since b.xml is made as something different each time.
        testing::FixtureProject project;
        write_a_and_c(project);
        c.make(project);
        expect_reading_stops_at_b(project, c.name);
    }
}

TEST(ReadTopicFiles, StopsAtADanglingLink)
{
    testing::FixtureProject project;
    write_a_and_c(project);
    std::error_code error;
    // The target named nowhere is never created. With the error_code the call reports a failure
    // instead of throwing, so a system that does not permit symbolic links skips the test.
    std::filesystem::create_symlink(project.root() / "nowhere", project.root() / "Topics" / "b.xml", error);
    if (error)
        GTEST_SKIP() << "this system cannot make a symbolic link here: " << error.message();
    expect_reading_stops_at_b(project, "dangling link");
}

TEST(ReadTopicFiles, LargeFileIsReadWhole)
{
    testing::FixtureProject project;
    // The link stands in the last 27 bytes, behind 5 MiB of filler, so it is found only if the
    // file is read to its end.
    std::string text = "<title>big</title>" + std::string(5 << 20, 'x') + link + "end\"";
    project.write_file("Topics/big.xml", text);
    TopicInventory inventory;
    const ProjectPaths paths = make_project_paths(project.folder_text());
    scan_project(inventory, paths);
    ASSERT_FALSE(read_topic_files(inventory, paths.topics_root).has_value());
    EXPECT_EQ(testing::as_vectors(inventory.link_lists)[0], Links{"end"});
}

// Many topics are read in runs on two threads; the inventory, the locations
// and the texts seen are those of reading one file after another, and a file
// that cannot be read stops the run at its entry whichever thread met it.
TEST(ReadTopicFiles, ManyTopicsComeOutInOrder)
{
    constexpr std::size_t topic_count = 300;
    // Pads the number to three digits, 7 becoming t007, so that the order of the names is the
    // order of the numbers.
    const auto name = [](std::size_t topic) {
        std::string digits = std::to_string(topic);
        return "t" + std::string(3 - digits.size(), '0') + digits;
    };
    testing::FixtureProject project;
    std::vector<std::string> ids, titles;
    std::vector<Links> links;
    for (std::size_t topic = 0; topic < topic_count; ++topic) {
        ids.push_back(name(topic));
        titles.push_back("Title " + std::to_string(topic));
        // From none to three links per topic, all to the same target. Topic 299 gets 299 % 4 = 3
        // links to t293, as 299 * 7 = 2093 leaves 293 when divided by 300.
        links.push_back(Links(topic % 4, name((topic * 7) % topic_count)));
        project.write_file("Topics/" + ids.back() + ".xml", testing::topic_xml(titles.back(), links.back()));
    }
    const ProjectPaths paths = make_project_paths(project.folder_text());

    TopicInventory inventory;
    scan_project(inventory, paths);
    TopicLocations locations;
    // Sized beforehand, so each call of the callback writes to a slot of its own and the vector
    // never grows during the reading.
    std::vector<std::size_t> seen(topic_count);
    ASSERT_FALSE(read_topic_files(inventory, paths.topics_root, &locations,
                                  [&](std::size_t topic, std::string_view text) { seen[topic] = text.size(); })
                     .has_value());
    EXPECT_EQ(inventory.topic_list, ids);
    EXPECT_EQ(inventory.title_list, titles);
    EXPECT_EQ(testing::as_vectors(inventory.link_lists), links);
    ASSERT_EQ(inventory.file_list.size(), topic_count);
    EXPECT_EQ(inventory.file_list[299], "t299.xml");
    EXPECT_EQ(locations.links_of(299).size(), 3u);
    EXPECT_EQ(locations.links_of(299)[2], (TextPosition{5, 288}));
    // The sizes match only if the callback was given the whole text of each topic under that
    // topic's number.
    for (std::size_t topic = 0; topic < topic_count; ++topic)
        EXPECT_EQ(seen[topic], testing::topic_xml(titles[topic], links[topic]).size()) << topic;

    // A folder named like a topic is listed but cannot be read as a file. It takes number 251 and
    // moves t251 and all later topics up by one.
    project.make_folder("Topics/t" + std::string("250") + "b.xml"); // between t250 and t251
    // Back to an empty inventory, as the scan adds its entries to what is there.
    inventory = {};
    scan_project(inventory, paths);
    const auto failure = read_topic_files(inventory, paths.topics_root);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->index, 251u);
    EXPECT_EQ(inventory.topic_list[250], "t250");
    EXPECT_EQ(inventory.title_list[250], "Title 250");
    EXPECT_EQ(inventory.topic_list[251], "t250b.xml");
    EXPECT_EQ(inventory.topic_list[252], "t251.xml");
    EXPECT_EQ(inventory.title_list[252], "");
    // Entry 299 is now t298.xml, which has 298 % 4 = 2 links. Its empty list shows that nothing
    // read behind the failure was kept.
    EXPECT_TRUE(inventory.link_lists[299].empty());
    std::int32_t links_before = 0;
    for (std::size_t topic = 0; topic <= 250; ++topic)
        links_before += std::int32_t(links[topic].size());
    // The sum is 375: 62 full groups of four topics with 6 links each, then 0, 1 and 2 links for
    // topics 248 to 250.
    EXPECT_EQ(inventory.links_found, links_before);
}

// Reading while listing gives the inventory that scanning and then reading
// gives: the topic folders in their order, each in NTFS name order though
// the folders are listed and read side by side, and the first file in that
// order that could not be read, or the folder that could not be listed.
TEST(ScanAndReadProject, GivesWhatTheScanAndTheReadingGive)
{
    testing::FixtureProject project;
    for (std::size_t topic = 0; topic < 300; ++topic) {
        // Upper and lower case mixed, so that no listing order is the sorted one by chance.
        const std::string id = (topic % 3 == 0 ? "T" : "t") + std::to_string(1000 - topic);
        project.write_file("Topics/" + id + (topic % 5 == 0 ? ".XML" : ".xml"),
                           testing::topic_xml("Title " + id, Links(topic % 4, "t" + std::to_string(topic))));
    }
    for (std::size_t topic = 0; topic < 70; ++topic)
        project.write_file("Topics/Snippets/s" + std::to_string(topic) + ".xml",
                           testing::topic_xml("Snippet", {"T1000", "", "s" + std::to_string(topic)}));
    project.write_file("Topics/Invisible/Multitopics/m.xml", testing::topic_xml("M", {"a&amp;b"}));
    // Without a title tag the topic gets an empty title, and its link is still found.
    project.write_file("Topics/Dummy/d.xml", "no title, " + link + "d\"");
    project.write_file("Topics/Dummy/readme.txt", "not a topic");
    const ProjectPaths paths = make_project_paths(project.folder_text());

    const auto scan_then_read = [&](TopicInventory &inventory) {
        scan_project(inventory, paths);
        return read_topic_files(inventory, paths.topics_root);
    };
    // Works out the expected result anew at each call, since the project on disk changes between
    // the calls.
    const auto expect_same = [&](std::string_view case_name) {
        TopicInventory expected;
        const auto expected_failure = scan_then_read(expected);
        TopicInventory inventory;
        std::optional<ReadFailure> failure;
        // Two kinds of failure come back by two ways: the return value tells of a folder that
        // could not be listed, the third argument of a file that could not be read.
        EXPECT_FALSE(scan_and_read_project(inventory, paths, failure).has_value()) << case_name;
        // Asserted before the fields are compared, because both failures are dereferenced there.
        ASSERT_EQ(failure.has_value(), expected_failure.has_value()) << case_name;
        if (failure) {
            EXPECT_EQ(failure->index, expected_failure->index) << case_name;
            EXPECT_EQ(failure->path, expected_failure->path) << case_name;
            EXPECT_EQ(failure->reason, expected_failure->reason) << case_name;
        }
        EXPECT_EQ(inventory.size(), expected.size()) << case_name;
        EXPECT_EQ(inventory.topic_list, expected.topic_list) << case_name;
        EXPECT_EQ(inventory.file_list, expected.file_list) << case_name;
        EXPECT_EQ(inventory.folder_list, expected.folder_list) << case_name;
        EXPECT_EQ(inventory.title_list, expected.title_list) << case_name;
        EXPECT_EQ(testing::as_vectors(inventory.link_lists), testing::as_vectors(expected.link_lists)) << case_name;
        EXPECT_EQ(inventory.links_found, expected.links_found) << case_name;
    };
    expect_same("all readable");
    {
        TopicInventory inventory;
        std::optional<ReadFailure> failure;
        scan_and_read_project(inventory, paths, failure);
        // 300 topics, 70 snippets, m.xml and d.xml; readme.txt is not a topic. The fixed number
        // guards against both ways of reading leaving out the same files.
        EXPECT_EQ(inventory.size(), 372u);
    }

    // Two entries that cannot be read: the first in the scan's order is the failure.
    project.make_folder("Topics/Snippets/s5.xml.xml");
    expect_same("one in Snippets");
    // Now the failure moves to this entry, because Topics comes first, even if the one in Snippets
    // is met earlier.
    project.make_folder("Topics/t900b.xml");
    expect_same("one in Topics and one in Snippets");

    // A topic folder that cannot be listed ends it there, before any file's failure.
    std::filesystem::remove_all(project.root() / "Topics" / "Snippets");
    project.write_file("Topics/Snippets", "a file in place of the folder");
    TopicInventory inventory;
    std::optional<ReadFailure> read_failure;
    const auto scan_failure = scan_and_read_project(inventory, paths, read_failure);
    ASSERT_TRUE(scan_failure.has_value());
    EXPECT_TRUE(scan_failure->path.ends_with("Snippets")) << scan_failure->path;
    // The folder t900b.xml is still in Topics and cannot be read, yet only the failed listing is
    // reported.
    EXPECT_FALSE(read_failure.has_value());
    TopicInventory scanned;
    EXPECT_TRUE(scan_project(scanned, paths).has_value());
    EXPECT_EQ(inventory.file_list, scanned.file_list);
    // The scan alone leaves file names in the topic list, so equal lists mean that no entry was
    // turned into an id, though files may have been read by the time the listing failed.
    EXPECT_EQ(inventory.topic_list, scanned.topic_list);
}

} // namespace
} // namespace tavrel
