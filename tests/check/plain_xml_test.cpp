/*
 * Checks that the quick scans of topics and tables of contents read XML just as the full parser
 * does. Each text goes through both ways: where the scan gives a result it must equal the
 * parser's, and where it gives none the text is left to the parser. Since both could be wrong in
 * the same way, further tests compare decoded values and positions with literals. Those tests take
 * texts from the shared table by index and count lines and columns in them, so the order of the
 * first cases and the layout of the sample texts must be kept.
 */
#include "check/table_of_contents.h"
#include "check/topic_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tavrel {
namespace {

// One text and whether the scan must accept it. A false in scanned is as binding as a true: a scan
// that accepts a text it should leave to the parser fails the test too.
struct FactsCase
{
    // Shown with each failure inside the loop, which otherwise would not tell the cases apart.
    std::string_view name;
    // A view carries its length, so a text may hold a NUL byte: "<topic>", the NUL and "</topic>"
    // make 7 + 1 + 8 = 16 bytes, given explicitly because the length would otherwise be taken up
    // to the NUL.
    std::string_view text;
    bool scanned; // the quick scan is sure of it
};

// Topics as the authoring tool writes them and the corners of XML that the
// scan must read as the parser does; then texts that the scan leaves to the
// parser, well-formed or not.
constexpr FactsCase facts_cases[] = {
    {"everything",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c -->\r\n<?xml-stylesheet href=\"a.xsl\"?>\r\n"
     "<topic template=\"Default\" status=\"Needs &amp; Review\">\r\n"
     "  <title translate=\"true\"> A &lt;b&gt; <text>x</text> <i> </i><![CDATA[c&amp;\r\nd]]>&#160;</title>\r\n"
     "  <body><para><anchor id=\"top\"/><text>&#x20AC; &unknown; &lt;%VAR_A%&gt;</text></para>\r\n"
     "    <link type=\"topiclink\" href=\"\" anchor=\"top\">self</link>"
     "<link type=\"topiclink\" href=\"Other\" anchor=\"a&#233;\">o</link><link type=\"topiclink\" href=\"\">x</link>"
     "<link type=\"topiclink\" href=\"Plain\">p</link>\r\n"
     "    <link type='weblink' href='http://localhost/a b'>w</link>\r\n"
     "    <conditional-text type=\"IF\" value=\"A,B\"/><conditional-text type=\"END\"/>\r\n"
     "    <para><image src=\"pic&#46;png\" scale=\"100%\"></image></para>\r\n  </body>\r\n</topic>\r\n",
     true},
    {"attribute line breaks and tabs",
     "<topic status=\"a\r\nb\rc\nd\te\"><title>t</title><body><image src=\" x\r\n\"/></body></topic>", true},
    {"text line breaks", "<topic><title>a\r\nb\rc</title><body>\r\n</body></topic>", true},
    {"blank body, image outside it", "<topic><image src=\"a.png\"/><body> &#160; <p/></body></topic>", true},
    {"image deep in the body", "<topic><body><p><span><image src=\"a.png\"/></span></p></body></topic>", true},
    {"first title and body only",
     "<topic><title>one</title><title>two</title><body/><body>text</body><x><title>three</title></x></topic>", true},
    {"title nested in another element", "<topic><x><title>no</title></x><title >yes</title ></topic>", true},
    {"several decoded values in one tag",
     "<topic><link type=\"topic&#108;ink\" href=\"a&amp;b\" anchor=\"c&#233;\"/>"
     "<link type=\"web&#108;ink\" href=\"x&#x0A;y\"/></topic>",
     true},
    {"first of repeated attributes", "<topic status=\"a\" status=\"b\"><anchor id=\"1\" id=\"2\"/></topic>", true},
    {"spaces around equals and before the end", "<topic status = 'x' ><image src =\"a\" /></topic >", true},
    {"the topic element itself is an image", "<image src=\"a.png\" status=\"s\"><title>t</title></image>", true},
    {"references that stay as written",
     "<topic><title>&amp &am;p &#38;amp; &lt &quot;</title><anchor id=\"&apos;&gt;&\"/></topic>", true},
    {"markup characters in values", "<topic><anchor id=\"a>b<c\"/><title>]]&gt;</title></topic>", true},
    {"empty title", "<topic><title/><body>x</body></topic>", true},
    {"comment only ending the text", "<topic/><!-- end -->", true},

    {"document type", "<!DOCTYPE topic><topic/>", false},
    {"processing instruction inside", "<topic><?pi x?></topic>", false},
    {"text after the topic", "<topic/>x", false},
    {"second top element", "<topic/><topic/>", false},
    {"reference to NUL", "<topic><title>&#0;</title></topic>", false},
    {"capital X reference", "<topic><title>&#X41;</title></topic>", false},
    {"unfinished reference", "<topic><title>&#65</title></topic>", false},
    {"surrogate reference", "<topic><anchor id=\"&#xD800;\"/></topic>", false},
    {"name beyond ASCII", "<topic><t\xC3\xA9st/></topic>", false},
    {"mismatched end tag", "<topic><title>t</titel></topic>", false},
    {"unclosed element", "<topic><title>t</title>", false},
    {"attribute without quotes", "<topic status=x/>", false},
    {"attributes not apart", "<topic a=\"1\"b=\"2\"/>", false},
    {"unfinished comment", "<topic><!-- c </topic>", false},
    {"no element", "<!-- c -->", false},
    {"less-than in text", "<topic><title>a < b</title></topic>", false},
    {"NUL byte", std::string_view("<topic>\0</topic>", 16), false},
    // Texts that end inside a tag, where the scan's loops meet the end.
    {"end after the less-than", "<topic><", false},
    {"end in a name", "<topic><tit", false},
    {"end after a name", "<topic><title", false},
    {"end in an attribute name", "<topic st", false},
    {"end before a value", "<topic status=", false},
    {"end in a value", "<topic status=\"a", false},
    {"end after a value", "<topic status=\"a\"", false},
    {"end after the slash", "<topic/", false},
    {"end in an end tag", "<topic></top", false},
    {"end after an end tag's name", "<topic></topic", false},
    {"end in a text", "<topic>abc", false},
    {"end in a CDATA section", "<topic><![CDATA[a]]", false},
};

TEST(TopicFacts, ScanGivesTheParsersFactsOrLeavesTheTextToIt)
{
    // Three readings of each text are compared: the scan's, the parser's and that of
    // read_topic_facts. The last must equal the parser's whether or not the scan accepts the text,
    // and that holds for malformed texts as well.
    for (const FactsCase &test : facts_cases) {
        SCOPED_TRACE(test.name);
        const std::optional<TopicFacts> scanned = scan_topic_facts(test.text);
        const TopicFacts parsed = parse_topic_facts(test.text);
        EXPECT_EQ(scanned.has_value(), test.scanned);
        // An empty optional must not be dereferenced, and a text left to the parser has no scanned
        // facts to compare.
        if (scanned) {
            EXPECT_TRUE(*scanned == parsed);
        }
        EXPECT_TRUE(read_topic_facts(test.text) == parsed);
    }
}

// The values themselves, so that scan and parser cannot agree on a wrong reading.
TEST(TopicFacts, ValuesAreDecodedAndPlaced)
{
    // The tests here use cases 0 to 3 by index and dereference the scan's result unchecked, so new
    // cases belong behind these four, and the four must stay ones that the scan accepts.
    const TopicFacts facts = *scan_topic_facts(facts_cases[0].text);
    EXPECT_EQ(facts.status, "Needs & Review");
    // The references in plain text are decoded, but "&amp;" in the CDATA section stays as written
    // and its CR LF becomes one LF. The blanks around and inside the empty-looking <i>, the
    // leading space and the final &#160; are gone.
    EXPECT_EQ(facts.title, "A <b> xc&amp;\nd"); // blank text between elements is no text
    EXPECT_EQ(facts.topic_element, (TextPosition{4, 1}));
    ASSERT_EQ(facts.anchors.size(), 1u);
    EXPECT_EQ(facts.anchors[0].text, "top");
    EXPECT_EQ(facts.anchors[0].position, (TextPosition{7, 15})); // the title holds a line break
    // Links with an empty href or with an anchor are kept, which leaves out only the one that has
    // a target and no anchor.
    ASSERT_EQ(facts.topic_links.size(), 3u); // the link to "Plain" is the link model's
    EXPECT_EQ(facts.topic_links[1].href, "Other");
    EXPECT_EQ(facts.topic_links[1].anchor, "a\xC3\xA9");
    ASSERT_EQ(facts.web_links.size(), 1u);
    EXPECT_EQ(facts.web_links[0].text, "http://localhost/a b");
    ASSERT_EQ(facts.images.size(), 1u);
    // "&#46;" is the full stop, so attribute values are decoded before they are stored.
    EXPECT_EQ(facts.images[0].text, "pic.png");
    ASSERT_EQ(facts.conditions.size(), 2u);
    EXPECT_EQ(facts.conditions[1].text, "END");
    EXPECT_TRUE(facts.body_has_content);
    // The use is found in the decoded text, as the source has &lt; and &gt; around it. The "%" in
    // scale="100%" does not count.
    EXPECT_EQ(facts.variable_uses, std::vector<std::string>{"VAR_A"});

    // Spaces, &#160; and an empty <p/> are no content. The image outside the body is listed all
    // the same, without making the body count as filled.
    const TopicFacts blank = *scan_topic_facts(facts_cases[3].text);
    EXPECT_FALSE(blank.body_has_content);
    EXPECT_EQ(blank.images.size(), 1u);
    // In an attribute each line break or tab becomes one space, with CR LF counting as one break.
    // In text, checked next, a break becomes LF instead.
    EXPECT_EQ(scan_topic_facts(facts_cases[1].text)->status, "a b c d e");
    EXPECT_EQ(scan_topic_facts(facts_cases[2].text)->title, "a\nb\nc");
}

// A table of contents as the authoring tool writes it, with the entries that
// are none and the captions that are not an entry's.
constexpr std::string_view contents_text =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<map>\n"
    "  <topicref type=\"topic\" build=\"ALL\">\n"
    "    <caption translate=\"true\">Chapter &amp; 1</caption>\n"
    "    <topicref type=\"topic\" href=\"Window_1\" anchor=\"top\"><caption> <b>x</b>Window &lt;%NAME%&gt; </caption>"
    "<caption>second</caption></topicref>\n"
    "    <topicref href=\"No_Type\"><x><caption>not this</caption></x></topicref>\n"
    "    <topicref type=\"weblink\" href=\"https://example.com\"><caption>web</caption></topicref>\n"
    "    <topicref type=\"topic\" href=\"\"><caption>heading</caption></topicref>\n"
    "    <topicref type=\"\" href=\"Empty_Type\"/>\n"
    "    <topicref type=\"topic\" href=\"Cdata\"><caption><![CDATA[a&amp;b]]>more</caption></topicref>\n"
    "  </topicref>\n"
    "</map>\n";

TEST(TableOfContentsText, ScanGivesTheParsersEntries)
{
    const std::optional<TableOfContents> scanned = scan_table_of_contents(contents_text);
    // Fatal, because the lines below dereference the result.
    ASSERT_TRUE(scanned);
    EXPECT_TRUE(*scanned == parse_table_of_contents(contents_text));
    EXPECT_EQ(scanned->state, TableOfContents::State::read);
    const std::vector<TableOfContentsEntry> &entries = scanned->topic_entries;
    // Of the seven topicrefs three are entries. The outer one has no href, one is a web link, one
    // has an empty href, and one has an empty type; a topicref with no type attribute at all does
    // count.
    ASSERT_EQ(entries.size(), 3u);
    // The caption is the first text directly inside the first caption element, trimmed: the "x"
    // within <b> and the second caption are passed over.
    EXPECT_TRUE((entries[0] == TableOfContentsEntry{"Window_1", "top", "Window <%NAME%>", {5, 5}}));
    // The caption inside <x> is not a direct child of the topicref, so this entry has none.
    EXPECT_TRUE((entries[1] == TableOfContentsEntry{"No_Type", "", "", {6, 5}}));
    // Only the first piece of text is taken, so "more" after the CDATA section is dropped, and
    // "&amp;" inside the section is not decoded.
    EXPECT_TRUE((entries[2] == TableOfContentsEntry{"Cdata", "", "a&amp;b", {10, 5}}));
    EXPECT_EQ(scanned->variable_uses, std::vector<std::string>{"NAME"});
    // The web links, asked for over the network on request, at their entries.
    ASSERT_EQ(scanned->web_links.size(), 1u);
    EXPECT_TRUE((scanned->web_links[0] == TableOfContentsWebLink{"https://example.com", {7, 5}}));
    // Every topicref is an item at its depth, the headings and web links too.
    const std::vector<TableOfContentsItem> expected_items = {
        {"Chapter & 1", "", "topic", 0, -1}, {"Window <%NAME%>", "Window_1", "topic", 1, 0},
        {"", "No_Type", "", 1, 1},           {"web", "https://example.com", "weblink", 1, -1},
        {"heading", "", "topic", 1, -1},     {"", "Empty_Type", "", 1, -1},
        {"a&amp;b", "Cdata", "topic", 1, 2},
    };
    // The last two numbers are the depth and the index in topic_entries, with -1 for an item that
    // is no entry. A missing and an empty type both show as "", so only the index tells No_Type
    // (1) from Empty_Type (-1).
    EXPECT_EQ(scanned->items, expected_items);

    // A broken one is the parser's, with its reason and place.
    constexpr std::string_view broken = "<map>\n  <topicref href=\"A\">\n</map>";
    EXPECT_FALSE(scan_table_of_contents(broken));
    const TableOfContents parsed = parse_table_of_contents(broken);
    EXPECT_EQ(parsed.state, TableOfContents::State::unreadable);
    EXPECT_EQ(parsed.error_position.line, 3u);
}

} // namespace
} // namespace tavrel
