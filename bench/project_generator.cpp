/*
 * Writes a made-up help project to disk whose content follows from the topic count, the seed and
 * the kind alone. generate_project first plans the ID, title and folder of each topic, because a
 * link may name a topic whose file comes later, then builds and writes the topic files one by one
 * and ends with the table of contents. Two random streams are passed along by reference and
 * advance with each draw, so the order of the draws is part of the output: one draw added, dropped
 * or moved changes what later draws from that stream give.
 */
#include "project_generator.h"

#include <array>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::bench {

namespace {

// Wraps the 64-bit Mersenne Twister, whose numbers for a given seed are fixed by the C++ standard.
// Pass it by reference: a copy would replay the same numbers. The n given to below must not be 0,
// since it is a divisor.
class Random
{
public:
    explicit Random(std::uint64_t seed) : engine(seed) {}

    // A number in [0, n). Plain modulo rather than a std distribution, whose
    // results differ between standard libraries.
    std::size_t below(std::size_t n) { return std::size_t(engine() % n); }
    // Uses up one number whatever the chance is. percent(90) is true for 0 to 89.
    bool percent(std::size_t chance) { return below(100) < chance; }

    template<typename Item, std::size_t N>
    const Item &pick(const std::array<Item, N> &items)
    {
        return items[below(N)];
    }

private:
    std::mt19937_64 engine;
};

struct TopicFolderShare
{
    std::string_view relative_path;
    std::string_view stylesheet_path; // the folder's way up to the project folder
    std::size_t percent;
};

// The percentages must add up to 100 for pick_folder to give each folder its share. Topics must
// stay first, because table_of_contents_text knows it by index 0. Each stylesheet path has one
// step up for each level of its folder.
constexpr std::array<TopicFolderShare, 5> topic_folder_shares{{
    {"Topics", "../", 84},
    {"Topics/Snippets", "../../", 6},
    {"Topics/Invisible", "../../", 4},
    {"Topics/Invisible/Multitopics", "../../../", 3},
    {"Topics/Dummy", "../../", 3},
}};

// These words go into file names and, unescaped, into XML, so a new one must hold no path
// separator, ampersand or angle bracket.
constexpr std::array<std::string_view, 32> name_words = {
    "Installing", "Printer",  "Settings", "Overview", "Account",  "Report",   "Export",  "Import",
    "Network",    "Backup",   "Restore",  "User",     "Licence",  "Toolbar",  "Window",  "Shortcut",
    "Template",   "Invoice",  "Customer", "Database", "Search",   "Filter",   "Options", "Update",
    "Security",   "Password", "Schedule", "Calendar", "Email",    "Archive",  "Labels",  "Reminders",
};

// Titles in other scripts, so that reading and the report meet multi-byte UTF-8.
constexpr std::array<std::string_view, 4> non_ascii_titles = {
    "Überblick", "Einstellungen für Drucker", "概述", "打印设置",
};

constexpr std::array<std::string_view, 48> filler_words = {
    "the",     "program", "shows",   "a",       "list",    "of",      "entries", "you",
    "can",     "select",  "one",     "or",      "more",    "items",   "and",     "click",
    "OK",      "to",      "apply",   "changes", "window",  "button",  "menu",    "field",
    "value",   "default", "each",    "when",    "this",    "option",  "is",      "enabled",
    "new",     "file",    "saved",   "in",      "folder",  "open",    "dialog",  "press",
    "Enter",   "confirm", "report",  "printer", "account", "settings", "first",  "page",
};

// The ID serves three times: as the file name, as the target of links and as the href in the table
// of contents. All three read it from here, which keeps them in agreement.
struct PlannedTopic
{
    std::string id;
    std::string title;
    std::size_t folder = 0; // index into topic_folder_shares
};

// Walks the table and takes each share off the roll until the rest falls inside one. A roll of 91
// leaves 7 after Topics and 1 after Snippets, which is below 4, so index 2 is returned.
std::size_t pick_folder(Random &random)
{
    std::size_t roll = random.below(100);
    for (std::size_t i = 0; i < topic_folder_shares.size(); ++i) {
        if (roll < topic_folder_shares[i].percent)
            return i;
        roll -= topic_folder_shares[i].percent;
    }
    // Reached only if the shares add up to less than 100.
    return 0;
}

std::vector<PlannedTopic> plan_topics(std::size_t topic_count, Random &random)
{
    std::vector<PlannedTopic> topics(topic_count);
    for (std::size_t i = 0; i < topic_count; ++i) {
        const std::string_view first = random.pick(name_words);
        const std::string_view second = random.pick(name_words);
        const std::string number = std::to_string(i + 1);
        PlannedTopic &topic = topics[i];
        // The number keeps IDs unique across the whole project.
        topic.id = std::string(first).append("_").append(second).append("_").append(number);
        // Only the title changes script; the ID, and with it the file name, stays ASCII. The
        // number at the end keeps the titles distinct too.
        if (random.percent(4))
            topic.title = std::string(random.pick(non_ascii_titles)).append(" ").append(number);
        else
            topic.title = std::string(first).append(" ").append(second).append(" ").append(number);
        topic.folder = pick_folder(random);
    }
    return topics;
}

std::string sentence(Random &random)
{
    std::string text;
    // Gives 8 to 16 words. It must not become 0, as the first character is changed below.
    const std::size_t word_count = 8 + random.below(9);
    for (std::size_t w = 0; w < word_count; ++w) {
        if (w > 0)
            text += ' ';
        text += random.pick(filler_words);
    }
    // Plain ASCII arithmetic, independent of the locale; words that start with a capital already,
    // such as OK and Enter, stay as they are.
    text[0] = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
    return text + ". ";
}

std::string text_run(std::string_view text)
{
    return std::string(R"(<text styleclass="Normal" translate="true">)").append(text).append("</text>");
}

std::string text_paragraph(Random &random)
{
    std::string text;
    const std::size_t sentence_count = 2 + random.below(3);
    for (std::size_t s = 0; s < sentence_count; ++s)
        text += sentence(random);
    return "    <para styleclass=\"Normal\">" + text_run(text) + "</para>\n";
}

// The pieces are cut inside the attribute quotes: each one begins with the quote that closes the
// value before it. An empty anchor leaves the attribute out, while an empty target still writes an
// empty href. Nothing is escaped here, so the arguments must already be valid XML text.
std::string link_element(std::string_view type, std::string_view target, std::string_view text,
                         std::string_view anchor = "")
{
    std::string link = std::string(R"(<link displaytype="text" defaultstyle="true" type=")")
                           .append(type)
                           .append(R"(" href=")")
                           .append(target);
    if (!anchor.empty())
        link.append(R"(" anchor=")").append(anchor);
    return link.append(R"(" styleclass="Normal" translate="true">)").append(text).append("</link>");
}

// Every topic's anchors and images come from a random stream of their own,
// so that the rest of the files stays as earlier versions made it.
constexpr std::string_view anchor_name = "details";

// In a well-kept project the anchor's topics are known in advance, so that
// links name it only where it is.
bool holds_anchor_when_well_kept(std::size_t topic)
{
    // Both the links and the topics ask this function, so the two agree without a look at the
    // written files. Topics 0, 5, 10 and so on hold the anchor.
    return topic % 5 == 0;
}

std::string image_file_name(std::size_t image)
{
    return "Figure_" + std::to_string(image + 1) + ".png";
}

// One image per 10 topics, each shown by about 3 topics.
std::size_t image_count(std::size_t topic_count)
{
    // The added 1 keeps the count above 0 for fewer than 10 topics, so that a random image can be
    // drawn: 5 topics get 1 image, 1000 get 101.
    return topic_count / 10 + 1;
}

std::string link_paragraph(std::string_view link)
{
    return std::string("    <para styleclass=\"Normal\">").append(link).append("</para>\n");
}

// A mix of the links real projects hold: mostly other topics, with repeats,
// self links, targets that name no topic and empty targets (these two not in
// a well-kept project).
std::string topic_link_paragraph(std::size_t self, const std::vector<PlannedTopic> &topics,
                                 std::vector<std::size_t> &linked_topics, Random &random, Random &extras,
                                 ProjectKind kind)
{
    const bool well_kept = kind == ProjectKind::well_kept;
    std::string target;
    std::string text;
    std::size_t target_topic = self;
    // Out of 100 rolls, 0 to 4 link to the topic itself, 5 to 14 to a removed topic, 15 to 19 to
    // nothing, 20 to 29 repeat an earlier target, and the rest take any topic.
    std::size_t roll = random.below(100);
    if (well_kept && roll >= 5 && roll < 20)
        roll = 20 + roll % 10; // another topic, maybe a repeat
    if (roll < 5) {
        target = topics[self].id;
        text = "Top of this page";
    } else if (roll < 15) {
        // Cannot meet a planned ID by chance, since those begin with one of name_words and Removed
        // is not among them.
        target = "Removed_Topic_" + std::to_string(random.below(1000));
        text = "An old topic";
    } else if (roll < 20) {
        text = "(no target)";
    } else {
        // The first such link of a topic has nothing to repeat and takes any topic instead.
        // Repeats are added to the list as well, so a target already linked often becomes likelier
        // to be drawn again.
        const bool repeat = roll < 30 && !linked_topics.empty();
        const std::size_t other = repeat ? linked_topics[random.below(linked_topics.size())]
                                         : random.below(topics.size());
        linked_topics.push_back(other);
        target = topics[other].id;
        text = topics[other].title;
        target_topic = other;
    }
    // A tenth of the links go to the anchor, which a fifth of the topics hold.
    const bool to_anchor = extras.percent(10) && (!well_kept || holds_anchor_when_well_kept(target_topic));
    const std::string link = link_element("topiclink", target, text, to_anchor ? anchor_name : "");
    if (random.percent(50))
        return link_paragraph(link);
    return link_paragraph(text_run("See also ") + link + text_run(" for more."));
}

std::string web_link_paragraph(Random &random)
{
    const std::string address = "https://www.example.com/help/page" + std::to_string(random.below(500)) + ".html";
    return link_paragraph(link_element("weblink", address, "the product pages"));
}

constexpr std::string_view closing_text = "  </body>\n</topic>\n";

struct TopicText
{
    std::string xml;
    std::size_t topic_link_count = 0;
};

TopicText topic_text(std::size_t self, const std::vector<PlannedTopic> &topics, Random &random, Random &extras,
                     ProjectKind kind)
{
    const bool well_kept = kind == ProjectKind::well_kept;
    const PlannedTopic &topic = topics[self];
    const std::string_view up = topic_folder_shares[topic.folder].stylesheet_path;
    TopicText result;
    std::string &xml = result.xml;
    // The UTF-8 byte order mark, for a tenth of the files. It has to come before everything else
    // in the file.
    if (random.percent(10))
        xml += "\xEF\xBB\xBF";
    // Two draws sit inside this chain, one for the title tag and one for the keyword. Since C++17
    // chained calls evaluate their arguments in written order, so the draws keep their places in
    // the stream.
    xml.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
        .append("<?xml-stylesheet type=\"text/xsl\" href=\"")
        .append(up)
        .append("helpproject.xsl\"?>\n")
        .append("<topic template=\"Default\" lasteditedby=\"author\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"")
        .append(up)
        .append("helpproject.xsd\">\n")
        .append(random.percent(15) ? "  <title>" : "  <title translate=\"true\">")
        .append(topic.title)
        .append("</title>\n")
        .append("  <keywords>\n")
        .append("    <keyword translate=\"true\">")
        .append(random.pick(name_words))
        .append("</keyword>\n")
        .append("  </keywords>\n")
        .append("  <body>\n")
        .append("    <header>\n")
        .append("      <para styleclass=\"Heading1\"><text styleclass=\"Heading1\" translate=\"true\">")
        .append(topic.title)
        .append("</text></para>\n")
        .append("    </header>\n");

    std::vector<std::string> paragraphs;
    std::vector<std::size_t> linked_topics;
    result.topic_link_count = 4 + random.below(9);
    for (std::size_t l = 0; l < result.topic_link_count; ++l)
        paragraphs.push_back(topic_link_paragraph(self, topics, linked_topics, random, extras, kind));
    if (random.percent(20))
        paragraphs.push_back(web_link_paragraph(random));

    // At least one text paragraph, then more up to a wanted size; with the
    // links, files come out at 1.5 to 5 KB, about 3.5 KB on average.
    const std::size_t wanted_size = 800 + random.below(4000);
    // Counts bytes. The anchor heading and the image added further down are left out, so what the
    // extras stream decides does not alter how many text paragraphs are drawn from the main
    // stream.
    std::size_t size = xml.size() + closing_text.size();
    for (const std::string &paragraph : paragraphs)
        size += paragraph.size();
    do {
        paragraphs.push_back(text_paragraph(random));
        size += paragraphs.back().size();
    } while (size < wanted_size);

    // Fisher-Yates with our own numbers, so that the order is the same everywhere.
    for (std::size_t i = paragraphs.size(); i > 1; --i)
        std::swap(paragraphs[i - 1], paragraphs[random.below(i)]);
    if (well_kept ? holds_anchor_when_well_kept(self) : extras.percent(20))
        xml.append("    <para styleclass=\"Heading2\"><anchor id=\"").append(anchor_name).append("\"/>Details</para>\n");
    // The shuffled paragraphs stand between the anchor heading and the image, which keep fixed
    // places.
    for (const std::string &paragraph : paragraphs)
        xml += paragraph;
    // A third of the topics show an image; one in fifty of those is gone.
    if (extras.percent(33)) {
        // No file of this first name is written, since the images are all called Figure_ and a
        // number. The other branch draws from the same image_count that generate_project writes,
        // so its file exists.
        const std::string image = extras.percent(2) && !well_kept ? "Missing_Figure.png"
                                                    : image_file_name(extras.below(image_count(topics.size())));
        xml.append("    <para styleclass=\"Normal\"><image src=\"").append(image).append("\" scale=\"100.00%\"></image></para>\n");
    }
    xml += closing_text;
    return result;
}

// Binary mode keeps line ends from being translated, so the bytes on disk match the string on each
// platform. The stream is closed before the test because a failure to flush the last bytes shows
// only then; a failed open is caught by the same test.
void write_file(const std::filesystem::path &path, std::string_view contents)
{
    std::ofstream file(path, std::ios::binary);
    file.write(contents.data(), std::streamsize(contents.size()));
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// The search path includes Graphics, where generate_project puts the images; the topics name them
// without a folder.
std::string project_file_text(std::size_t topic_count)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<helpproject version=\"7.0\">\n"
           "  <config>\n"
           "    <title translate=\"true\">Generated project with "
        + std::to_string(topic_count)
        + " topics</title>\n"
          "    <language>en</language>\n"
          "    <config-group name=\"project\">\n"
          "      <config-value name=\"searchpath\">.\\;.\\Graphics\\</config-value>\n"
          "    </config-group>\n"
          "  </config>\n"
          "</helpproject>\n";
}

// The table of contents lists 90 % of the topics of the Topics folder itself,
// 20 to a chapter heading that names no topic, and a few entries whose topic
// is gone (not in a well-kept project); the other folders' topics are not
// listed, as in real projects.
std::string table_of_contents_text(const std::vector<PlannedTopic> &topics, Random &random, ProjectKind kind,
                                   std::size_t &entry_count)
{
    constexpr std::size_t entries_per_chapter = 20;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<map xmlns:xsi=\"http://www.w3.org/2001/XInclude\">\n";
    // Appends one entry and counts it. The IDs run on from the caller's entry_count, so a count
    // that starts at 0 gives 100000, 100001 and so on.
    const auto entry = [&](std::string_view href, std::string_view caption) {
        xml.append("    <topicref type=\"topic\" id=\"")
            .append(std::to_string(100000 + entry_count))
            .append("\" build=\"ALL\" icon=\"0\" href=\"")
            .append(href)
            .append("\">\n      <caption translate=\"true\">")
            .append(caption)
            .append("</caption>\n    </topicref>\n");
        ++entry_count;
    };
    // Starting with a full chapter makes the first listed topic open Chapter 1. A chapter is
    // opened only when an entry is about to follow, so none is empty: 45 listed topics give
    // chapters of 20, 20 and 5.
    std::size_t in_chapter = entries_per_chapter;
    std::size_t chapter = 0;
    for (const PlannedTopic &topic : topics) {
        // Topics of the other folders are skipped before the draw and use up no number.
        if (topic.folder != 0 || !random.percent(90))
            continue;
        if (in_chapter == entries_per_chapter) {
            if (chapter > 0)
                xml += "  </topicref>\n";
            xml.append("  <topicref type=\"topic\" build=\"ALL\" icon=\"0\">\n    <caption translate=\"true\">Chapter ")
                .append(std::to_string(++chapter))
                .append("</caption>\n");
            in_chapter = 0;
        }
        // An entry for a removed topic counts towards entry_count but not towards the chapter,
        // which can therefore hold more than 20 entries.
        if (random.percent(1) && kind != ProjectKind::well_kept)
            entry("Removed_Topic_" + std::to_string(random.below(1000)), "An old topic");
        entry(topic.id, topic.title);
        ++in_chapter;
    }
    // Closes the last chapter; with no topic listed there is none to close.
    if (chapter > 0)
        xml += "  </topicref>\n";
    return xml + "</map>\n";
}

} // namespace

GeneratedProjectSummary generate_project(const std::filesystem::path &folder, std::size_t topic_count,
                                         std::uint64_t seed, ProjectKind kind)
{
    // Tested before anything is written, so a refused folder is left as it was. A failure later on
    // undoes nothing, and what was made by then stays in the folder.
    if (std::filesystem::exists(folder / "Topics"))
        throw std::runtime_error((folder / "Topics").string() + " exists already; choose a new folder");
    for (const TopicFolderShare &share : topic_folder_shares)
        std::filesystem::create_directories(folder / share.relative_path);
    write_file(folder / "project.hmxp", project_file_text(topic_count));

    Random random(seed);
    // A different seed gives the extras a sequence of their own; the unsigned sum may wrap, which
    // is well defined.
    Random extras(seed + 0x9E3779B97F4A7C15u);
    const std::vector<PlannedTopic> topics = plan_topics(topic_count, random);
    GeneratedProjectSummary summary;
    summary.topic_count = topic_count;
    // Small stand-ins: the checks look at names only.
    std::filesystem::create_directories(folder / "Graphics");
    for (std::size_t image = 0; image < image_count(topic_count); ++image)
        write_file(folder / "Graphics" / image_file_name(image), "PNG");
    // Must run in index order, as all topics draw from the same two streams. Only one topic's text
    // is held at a time, and its counts are added to the summary once the file is written.
    for (std::size_t i = 0; i < topic_count; ++i) {
        const TopicText text = topic_text(i, topics, random, extras, kind);
        const std::filesystem::path path =
            folder / topic_folder_shares[topics[i].folder].relative_path / (topics[i].id + ".xml");
        write_file(path, text.xml);
        summary.topic_link_count += text.topic_link_count;
        summary.topic_bytes += text.xml.size();
    }
    std::filesystem::create_directories(folder / "Maps");
    // Comes after the topics because it goes on drawing from the main stream where they left it.
    write_file(folder / "Maps" / "table_of_contents.xml",
               table_of_contents_text(topics, random, kind, summary.table_of_contents_entries));
    return summary;
}

} // namespace tavrel::bench
