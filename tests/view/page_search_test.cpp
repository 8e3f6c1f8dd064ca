#include "view/page_search.h"

#include "links/link_model.h"
#include "report/report_page.h"
#include "report_fixtures.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using tavrel::testing::make_inventory;

TEST(VisibleText, LeavesOutMarkupAndDecodesReferences)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Q&amp;A<br>notes", "Q&A\nnotes"},
        {"<b>12</b>  Snippets\\T05<br><a href=\"T05\">Title</a>", "12 Snippets\\T05\nTitle"},
        {"a \t\r\n b ", "a b"},                          // white space runs show as one space
        {"&lt;b&gt; &#65;&#x42;", "<b> AB"},              // references, not tags
        {"a&nbsp;b &amp;nbsp;", "a b &nbsp;"},           // the page's spaces show as spaces
        {"x < y <3", "x < y <3"},                        // a "<" that starts no tag is text
        {"a<!-- <b>note</b> -->b", "ab"},
        {"one<HR NOSHADE SIZE=\"1\">two</P><P>three", "one\ntwo\nthree"},
    };
    for (const auto &[html, shown] : cases)
        EXPECT_EQ(visible_text(html), shown) << html;
}

TEST(RowsShowing, FindTextInTheTopicAndBothLinkColumnsIgnoringCase)
{
    const auto page_of = [](const tavrel::LinkModel &model) { return build_report(model, "P\\ ... ..."); };
    const tavrel::LinkModel model(make_inventory({
        {"Intro", "Welcome", "", {"Setup", "Apple"}},
        {"\xC3\x84rger", "Trouble", "", {}},
        {"setup", "\xD0\x94\xD0\xBE\xD0\xBC", "", {"gone"}},
        {"Apple", "Q&amp;A<br>notes", "Snippets\\", {"Pear"}},
        {"Pear", "Fruit", "", {}},
        {"\xC8\x98" "ablon", "\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1 at 3 \xE2\x84\xAA", "", {}}, // Șablon, Άλφα at 3 K (Kelvin)
    }));
    const RowTexts texts(page_of(model), model.size());
    const std::pair<std::string, std::vector<std::size_t>> cases[] = {
        {"SETUP", {1, 3}},                    // an unmatched target, an ID
        {"welcome", {1, 4}},                  // a title, and in the links in of the topic it links to
        {"\xC3\xA4RGER", {2}},                // "äRGER" finds "Ärger"
        {"\xD0\xB4\xD0\xBE\xD0\xBC", {3}},    // Cyrillic, lower case
        {"GONE", {3}},
        {"q&a", {1, 4, 5}},                   // as shown: in Apple's row, Intro's links out, Pear's links in
        {"amp", {}},                          // markup and references are not shown
        {"br", {}},
        {"A notes", {}},                      // a line break is no space
        {"fruit", {4, 5}},                    // a linked topic's title in the links out
        {"snippets\\apple", {1, 4, 5}},       // folder and ID
        {"\xC8\x99" "ABLON", {6}},              // șABLON
        {"\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1", {6}},  // άλφα
        {"3 k", {6}},                         // the Kelvin sign is a K
        {"2", {}},                            // row numbers are no topic text
        {"nothing", {}},
        {"", {}},
    };
    for (const auto &[text, rows] : cases)
        EXPECT_EQ(rows_showing(texts, text), rows) << text;
}

// The spans a found row marks: letter case ignored as rows_showing ignores
// it, in each block of the piece, where characters beyond 16 bits take two
// places.
TEST(SpansShowing, MarksEveryMatchAsFindCountsIt)
{
    const struct { const char *html, *text; std::vector<std::pair<int, int>> spans; } cases[] = {
        {"\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1 and \xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1", "\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1",
         {{0, 4}, {9, 13}}},                                                  // Άλφα and άλφα
        {"\xF0\x90\x90\x80x \xF0\x90\x90\xA8X", "\xF0\x90\x90\xA8x", {{0, 3}, {4, 7}}}, // Deseret 𐐀x 𐐨X
        {"<p>one</p><p>x ONE</p>", "one", {{0, 3}, {6, 9}}},
        {"STRA\xE1\xBA\x9E" "E&nbsp;2", "stra\xC3\x9F" "e 2", {{0, 8}}},     // a no-break space shows as a space
        {"one", "", {}},
        {"one", "two", {}},
    };
    for (const auto &c : cases) {
        QTextDocument document;
        document.setHtml(QString::fromUtf8(c.html));
        std::vector<std::pair<int, int>> spans;
        for (const QTextCursor &span : spans_showing(document, QString::fromUtf8(c.text)))
            spans.emplace_back(span.selectionStart(), span.selectionEnd());
        EXPECT_EQ(spans, c.spans) << c.html;
    }
}

} // namespace
