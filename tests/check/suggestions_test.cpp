/*
 * Runs the whole check on small projects, and calls the pieces behind its suggestions directly, to
 * pin down what is offered for a broken target and why. One group of tests writes files, runs the
 * command and reads the suggestions back from its JSON or text output. The others call the image
 * walk, the spelling index, the wanted-topic count and the finding context themselves, mostly
 * comparing a quick path with a slow or fresh one. The image tests depend on file times, so the
 * order of their sleeps, edits and clock readings matters.
 */
#include "check/check_run.h"
#include "check/finding_context.h"
#include "check/image_index.h"
#include "check/suggestions.h"
#include "check/wanted_topics.h"
#include "scan/project_file.h"
#include "scan/project_paths.h"
#include "scan/utf8_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <random>
#include <thread>

namespace tavrel {
namespace {

using testing::Files;
using testing::Strings;

// Title and body go into the markup as they are, so a caller writes an ampersand as &amp; and may
// pass whole elements as the body.
std::string topic(std::string_view title, std::string_view body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<topic template=\"Default\">\n  <title translate=\"true\">"
        + std::string(title) + "</title>\n  <body>\n    <para>" + std::string(body) + "</para>\n  </body>\n</topic>\n";
}

// An empty anchor leaves the attribute out altogether, so the link names the topic alone. The
// target is not escaped either, which lets a case pass percent escapes or entities exactly as a
// topic file would hold them.
std::string link(std::string_view href, std::string_view anchor = "")
{
    return "<link displaytype=\"text\" type=\"topiclink\" href=\"" + std::string(href) + "\""
        + (anchor.empty() ? "" : " anchor=\"" + std::string(anchor) + "\"") + ">see</link>";
}

// The suggestion of each finding of the check, as "NAME (reason)", or "-".
std::string ascii_upper_text(std::string text)
{
    // Only ASCII letters change, which is enough for the generated names this is applied to.
    for (char &c : text)
        c = ascii_upper(c);
    return text;
}

// Writes the files into a new project, runs one check alone and returns one entry per finding, in
// the order of the JSON report. The exit code is left unchecked; a message on the error stream
// fails the calling test.
Strings suggestions(const Files &files, const std::string &check)
{
    testing::FixtureProject project;
    testing::write_files(project, files);
    const auto result = testing::run_command({"--check", "--only", check, "--format", "json", project.folder_text()});
    EXPECT_EQ(result.err, "") << check;
    Strings found;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    for (const auto &finding : document.at("findings")) {
        // A finding without a suggestion still adds an entry, so the positions in the result keep
        // matching the findings and a case can show which of several links got nothing.
        if (!finding.contains("suggestion")) {
            found.emplace_back("-");
            continue;
        }
        const auto &suggestion = finding.at("suggestion");
        found.push_back(suggestion.at("name").get<std::string>() + " (" + suggestion.at("reason").get<std::string>()
                        + ")");
    }
    return found;
}

TEST(Suggestions, EachBrokenTargetGetsItsBestCandidate)
{
    // The bound on spelling grows with the target's length. "Instaltaion" is two edits from
    // "Installation" (a missing l and a swapped pair) and is matched, while "Installatoin_x" needs
    // three and is not. "Colur" is one edit from "Colour" and is matched, but "Colr" needs two,
    // and "Mop" gets nothing although "Map" is one edit away.
    const struct
    {
        std::string name, check;
        Files files;
        Strings expected;
    } cases[] = {
        {"letter case wins over a closer spelling",
         "broken-link",
         {{"Topics/Setup.xml", topic("Setup", "")},
          {"Topics/setup_.xml", topic("x", "")},
          {"Topics/a.xml", topic("A", link("SETUP"))}},
         {"Setup (letter-case)"}},
        {"percent escapes and a page's ending decoded",
         "broken-link",
         {{"Topics/Getting Started.xml", topic("x", "")},
          {"Topics/Faq.xml", topic("y", "")},
          {"Topics/a.xml", topic("A", link("Getting%20Started") + link("faq.htm") + link("Faq.HTML"))}},
         {"Getting Started (decoded)", "Faq (decoded)", "Faq (decoded)"}},
        {"a topic whose title is the target, decoded, letter case ignored",
         "broken-link",
         {{"Topics/getting_started.xml", topic("Getting &amp; Started", "")},
          {"Topics/a.xml", topic("A", link("getting &amp; started") + link("Getting%20%26%20Started.htm"))}},
         {"getting_started (title)", "getting_started (title)"}},
        {"a few edits away, within the bound of the target's length",
         "broken-link",
         {{"Topics/Installation.xml", topic("x", "")},
          {"Topics/Colour.xml", topic("y", "")},
          {"Topics/Map.xml", topic("z", "")},
          {"Topics/a.xml",
           topic("A",
                 link("Instalation") + link("Instaltaion") + link("Installatoin_x") + link("Colr") + link("Colur")
                     + link("Mop") + link("Nothing like it"))}},
         {"Installation (spelling)", "Installation (spelling)", "-", "-", "Colour (spelling)", "-", "-"}},
        {"of names equally close, the first topic in list order",
         "broken-link",
         {{"Topics/Alpha_2.xml", topic("x", "")},
          {"Topics/Alpha_1.xml", topic("y", "")},
          {"Topics/a.xml", topic("A", link("Alpha_3"))}},
         {"Alpha_1 (spelling)"}},
        {"the closer name wins over the earlier one",
         "broken-link",
         {{"Topics/Report_lists.xml", topic("x", "")},
          {"Topics/Report_list.xml", topic("y", "")},
          {"Topics/a.xml", topic("A", link("Report_lis"))}},
         {"Report_list (spelling)"}},
        {"an anchor of the target topic",
         "anchor-missing",
         {{"Topics/B.xml", topic("B", "<anchor id=\"Details\"/><anchor id=\"summary\"/>")},
          {"Topics/a.xml", topic("A", link("B", "details") + link("B", "sumary") + link("B", "other"))}},
         {"Details (letter-case)", "summary (spelling)", "-"}},
        {"an anchor that only another topic holds is no suggestion",
         "anchor-missing",
         {{"Topics/B.xml", topic("B", "")},
          {"Topics/C.xml", topic("C", "<anchor id=\"details\"/>")},
          {"Topics/a.xml", topic("A", link("B", "details"))}},
         {"-"}},
        {"an image elsewhere in the project, or with another extension",
         "missing-image",
         {{"Topics/a.xml",
           topic("A",
                 "<image src=\"shot.png\"/><image src=\"logo.gif\"/><image src=\"my%20pic.png\"/>"
                 "<image src=\"gone.png\"/>")},
          {"Old/Shots/Shot.png", "png"},
          {"logo.png", "png"},
          {"Old/logo.bmp", "bmp"},
          {"my pic.png", "png"},
          {"gone.txt", "not an image"}},
         {"Old/Shots/Shot.png (other-folder)", "logo.png (other-extension)", "my pic.png (decoded)", "-"}},
    };
    // Each case builds a project of its own, so the files of one case cannot become candidates in
    // another.
    for (const auto &test : cases)
        EXPECT_EQ(suggestions(test.files, test.check), test.expected) << test.name;
}

TEST(Suggestions, TheWalkForImagesPassesOverLinksToFoldersAndTopicFilesAndEnds)
{
    testing::FixtureProject project;
    // The names mix endings in capitals, a nested folder, a text file and a topic file whose name
    // merely contains .png, so that only the last ending can decide what counts as an image.
    testing::write_files(project,
                         {{"a.png", "png"},
                          {"Topics/b.PNG", "png"},
                          {"Topics/c.xml", "x"},
                          {"Topics/Deep/er/d.svg", "svg"},
                          {"notes.txt", "t"},
                          {"Topics/e.png.xml", "x"}});
    std::error_code error;
    // The link leads back to a folder above itself, so a walk that followed it would go round and
    // list the same images again. If the system refuses the link, the expected lists are still the
    // same.
    std::filesystem::create_directory_symlink(project.root() / "Topics", project.root() / "Topics/Deep/loop", error);
    const std::string folder = project.folder_text();
    // The expected paths stand in byte order, where capitals come before small letters: "T" before
    // "a", and within Topics "D" before "b".
    EXPECT_EQ(walk_image_files(folder, nullptr, 0)->images, (Strings{"Topics/Deep/er/d.svg", "Topics/b.PNG", "a.png"}));
    // Two entries of the top folder, then nothing more.
    EXPECT_LE(walk_image_files(folder, nullptr, 0, 2)->images.size(), 1u);
}

// A later walk or image index takes over only the folders whose entries
// are as they were, and never one that holds a link, whose target may go
// without its folder changing.
TEST(Suggestions, LaterImageListingsTakeOverOnlyFoldersAsTheyWere)
{
    // The images lie in a folder, a folder inside it and a folder beside it, so that later changes
    // can touch some folders and leave others as they were.
    testing::FixtureProject project;
    testing::write_files(
        project,
        {{"Baggage/a.png", "png"}, {"Baggage/Deep/b.png", "png"}, {"Other/c.png", "png"}, {"Topics/t.xml", "x"}});
    // Where the system cannot make a link here (Windows without the right),
    // the rest still holds.
    std::error_code error;
    std::filesystem::create_symlink(project.root() / "Other/c.png", project.root() / "Baggage/link.png", error);
    const bool linked = !error;
    const std::string folder = project.folder_text();
    const ProjectPaths paths = make_project_paths(folder);
    const ProjectFile no_project_file;
    // The folders' times lie before the first listings; the changes below
    // come after, as edits do.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // One moment, read after the sleep, serves both first listings, so both judge the folders'
    // times against the same limit.
    const std::int64_t settled_before = file_clock_now();
    const auto walk = walk_image_files(folder, nullptr, settled_before);
    const ImageIndex index = make_image_index(paths, no_project_file, nullptr, settled_before);
    // Nothing has changed since the first walk, so a walk that is given the earlier result must
    // list the same images.
    EXPECT_EQ(walk_image_files(folder, walk.get(), settled_before)->images, walk->images);
    if (linked) {
        EXPECT_TRUE(index.names.contains("link.png"));
        // The image behind the link is in the index, yet its folder must not be among the listings
        // that a later index could take over.
        EXPECT_FALSE(index.listings.contains(path_in_project(paths, "Baggage"))) << "a folder with a link is not kept";
    }

    // The second sleep sets the times of the changed folders clearly apart from those seen by the
    // first listings, even where the file clock moves in coarse steps.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    project.write_file("Baggage/Deep/new.png", "png");
    // Removing this file changes the folder Other but not Baggage, whose link now leads nowhere. A
    // listing of Baggage taken over by its folder time alone would still offer link.png.
    std::filesystem::remove(project.root() / "Other/c.png");
    const std::int64_t later = file_clock_now();
    // A fresh walk without an earlier result gives the expected list, so this holds for the added
    // image in the nested folder and the removed one alike.
    EXPECT_EQ(walk_image_files(folder, walk.get(), later)->images, walk_image_files(folder, nullptr, later)->images);
    const ImageIndex again = make_image_index(paths, no_project_file, &index, later);
    EXPECT_EQ(again.names, make_image_index(paths, no_project_file, nullptr, later).names);
    // This holds on both kinds of system: either the link has lost its target or it was never
    // made.
    EXPECT_FALSE(again.names.contains("link.png"));
}

TEST(Suggestions, TextLinesEndWithTheSuggestion)
{
    testing::FixtureProject project;
    testing::write_files(project,
                         {{"Topics/Setup.xml", topic("Setup", "")}, {"Topics/a.xml", topic("A", link("setup"))}});
    const auto result = testing::run_command({"--check", "--only", "broken-link", project.folder_text()});
    // The newline at the end of the searched text proves that nothing follows the suggestion on
    // its line.
    EXPECT_NE(result.out.find("matches no topic [broken-link] (did you mean \"Setup\"?)\n"), std::string::npos)
        << result.out;
}

// An insertion, a removal, a replacement and a swap of neighbours cost one each. "setup" to
// "sotpu" is one replacement and one swap, so 2. "xyzup" needs three replacements, which is beyond
// the bound of 2 and gives no value instead of a number. A distance equal to the bound still
// counts, as from the empty text to "ab".
TEST(Suggestions, SpellingDistanceCountsEachKindOfEditOnce)
{
    const struct
    {
        std::u32string a, b;
        std::size_t bound;
        std::optional<std::size_t> expected;
    } cases[] = {
        {U"setup", U"setup", 2, 0},         {U"setup", U"setpu", 2, 1}, // neighbours swapped
        {U"setup", U"set_up", 2, 1},        {U"setup", U"setp", 2, 1},  // one in, one out
        {U"setup", U"sotup", 2, 1},         {U"setup", U"sotpu", 2, 2}, // two kinds at once
        {U"setup", U"stepu", 2, 2},         {U"setup", U"xyzup", 2, std::nullopt},
        {U"setup", U"se", 2, std::nullopt}, {U"", U"ab", 2, 2},
        {U"Übersicht", U"Ubersicht", 1, 1}, {U"说明书", U"说明", 1, 1}, // code points, not bytes
    };
    for (const auto &test : cases)
        EXPECT_EQ(spelling_distance(test.a, test.b, test.bound), test.expected)
            << std::string(test.a.begin(), test.a.end()) << " " << test.bound;
}

// The walk over the sorted names must find what measuring every name finds,
// making far fewer rows than that would; names given in a few sorted runs
// (as topic folders give them) and in any order alike.
TEST(Suggestions, SpellingIndexFindsWhatMeasuringEveryNameFinds)
{
    // The fixed seed gives the same names and queries in each run, so a failure can be repeated.
    std::mt19937 random(7);
    // So few different letters make near matches and ties common, which is where a shortcut would
    // most easily differ from full measuring.
    const std::string letters = "abcde_";
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        std::string name;
        // The length is drawn once, before the loop starts, and lies between 4 and 11.
        for (std::size_t length = 4 + random() % 8; name.size() < length;)
            name += letters[random() % letters.size()];
        names.push_back(name);
    }
    std::vector<std::string> in_runs = names;
    // Each thousand names is sorted by itself, which leaves three sorted runs in a list that is
    // unsorted as a whole.
    for (std::size_t run = 0; run < 3; ++run)
        std::sort(in_runs.begin() + std::ptrdiff_t(run * 1000), in_runs.begin() + std::ptrdiff_t(run * 1000 + 1000));
    // Measuring a name takes one row for each of its letters, so this sum is what measuring every
    // name once would cost.
    std::size_t letters_in_names = 0;
    for (const std::string &name : names)
        letters_in_names += name.size();
    for (const std::vector<std::string> *list : {&names, &in_runs}) {
        // The views point into the strings of the list, which stays unchanged and outlives the
        // index.
        const std::vector<std::string_view> views(list->begin(), list->end());
        const SpellingIndex index(views);
        for (int i = 0; i < 200; ++i) {
            // The query is a known name with one letter drawn anew. The draw may give the same
            // letter again, so a query can also equal a name.
            std::string query = names[random() % names.size()];
            query[random() % query.size()] = letters[random() % letters.size()];
            if (random() % 2)
                query.insert(random() % query.size(), "E"); // letter case does not count
            const std::u32string folded = folded_code_points(query);
            const std::size_t bound = spelling_bound(folded.size());
            std::optional<SpellingIndex::Match> expected;
            for (std::size_t name = 0; name < list->size(); ++name) {
                const auto distance = spelling_distance(folded, folded_code_points((*list)[name]), bound);
                // A distance of 0 is passed over, since an equal name is no correction. The strict
                // comparison keeps the earliest name among equally close ones, and the index must
                // settle ties the same way.
                if (distance && *distance > 0 && (!expected || *distance < expected->distance))
                    expected = SpellingIndex::Match{name, *distance};
            }
            const auto found = index.closest(query);
            ASSERT_EQ(found.has_value(), expected.has_value()) << query;
            if (found) {
                EXPECT_EQ(found->name, expected->name) << query;
                EXPECT_EQ(found->distance, expected->distance) << query;
            }
            // With lengths averaging 7.5, the 3000 names hold about 22,500 letters, so the limit
            // is about 5,600 rows.
            EXPECT_LT(index.rows_made(), letters_in_names / 4) << query;
            // The generated names are in small letters, so ignoring case adds no further matches.
            // A name may occur twice, and the first place in the list is the one expected.
            if (!(*list)[i].empty())
                EXPECT_EQ(index.find_ignoring_case(ascii_upper_text((*list)[i])),
                          std::find(list->begin(), list->end(), (*list)[i]) - list->begin());
        }
    }
}

// Only the target and the topic number differ between these findings; the count under test needs
// nothing else.
Finding broken(std::string_view target, std::int32_t topic)
{
    return {Check::broken_link, Severity::error, topic, {1, 1}, "t", "f", target, std::nullopt, "m"};
}

TEST(Suggestions, WantedTopicsCountTheTopicsThatLinkToEachTarget)
{
    Findings findings = {broken("Gone", 0),  broken("Gone", 0),  broken("Rare", 1), broken("Gone", 2),
                         broken("Twice", 3), broken("Twice", 3), broken("Twice", 3)};
    // This finding carries the target "Gone" as well, but belongs to another check. If it were
    // counted, "Gone" would have three linking topics and four links instead of two and three.
    findings.push_back({Check::empty_title, Severity::warning, 4, {1, 1}, "t", "f", "Gone", std::nullopt, "m"});
    // The number of different linking topics decides the order first: "Gone" has two (0 and 2).
    // "Twice" and "Rare" have one each, and three links against one put "Twice" ahead.
    const std::vector<WantedTopic> wanted = wanted_topics(findings);
    ASSERT_EQ(wanted.size(), 3u);
    EXPECT_EQ(wanted[0].target, "Gone");
    EXPECT_EQ(wanted[0].linking_topics, 2u);
    EXPECT_EQ(wanted[0].links, 3u);
    EXPECT_EQ(wanted[0].first_finding, 0u);
    EXPECT_EQ(wanted[1].target, "Twice"); // more links break the tie
    EXPECT_EQ(wanted[1].linking_topics, 1u);
    EXPECT_EQ(wanted[2].target, "Rare");
}

// The context as text, the marked part in [brackets].
std::string shown(const FindingContext &context)
{
    std::string text;
    for (const ContextPiece &piece : context.pieces)
        text += piece.marked ? "[" + piece.text + "]" : piece.text;
    return text;
}

TEST(Suggestions, ContextIsTheParagraphWithTheElementMarked)
{
    const std::string file = "<topic>\r\n<title>T</title>\r\n<body>\r\n"
                             "<para styleclass=\"Normal\"><text>See </text>\r\n"
                             "<link type=\"topiclink\" href=\"Gone\">the old &amp; gone</link><text> page.</text>"
                             "<image src=\"a&amp;b.png\"/><br/><anchor id=\"here\"/></para>\r\n"
                             "<para><text>Next</text></para>\r\n</body>\r\n</topic>\r\n";
    const struct
    {
        std::string name;
        TextPosition position;
        std::size_t first_line;
        std::string expected;
    } cases[] = {
        {"a link at its target's quote", {5, 29}, 4, "See [the old & gone] page. [image a&b.png]\n[anchor here]"},
        {"an image at its <", {5, 80}, 4, "See the old & gone page. [[image a&b.png]]\n[anchor here]"},
        {"an anchor", {5, 111}, 4, "See the old & gone page. [image a&b.png]\n[[anchor here]]"},
        {"an element outside any paragraph: its lines", {2, 1}, 2, "[T]"},
    };
    for (const auto &test : cases) {
        const auto context = finding_context(file, test.position);
        ASSERT_TRUE(context) << test.name;
        EXPECT_EQ(shown(*context), test.expected) << test.name;
        EXPECT_EQ(context->first_line, test.first_line) << test.name;
        EXPECT_EQ(context->line, test.position.line) << test.name;
        EXPECT_FALSE(context->cut) << test.name;
    }
    EXPECT_FALSE(finding_context(file, {40, 1}));
}

TEST(Suggestions, ContextOfALongParagraphIsCut)
{
    const std::string words(20000, 'w');
    const std::string file =
        "<para><text>" + words + "</text><link href=\"x\">gone</link><text>" + words + "</text></para>";
    // The two opening tags take 12 columns; 20 columns past the long run of letters is the x
    // inside the href value.
    const auto context = finding_context(file, {1, std::uint32_t(12 + words.size() + 20)});
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->cut);
    // The paragraph holds more than 40,000 characters. The cut must fall in the text around the
    // link and keep the marked part.
    EXPECT_LT(shown(*context).size(), 10000u);
    EXPECT_NE(shown(*context).find("[gone]"), std::string::npos);
}

} // namespace
} // namespace tavrel
