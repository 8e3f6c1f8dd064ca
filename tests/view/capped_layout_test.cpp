// The capped form the view lays out: the page's markup with nesting and
// unbroken words bounded, so that no project makes a row slow to lay out.

#include "fixture_project.h"
#include "go/go_run.h"
#include "view/capped_layout.h"
#include "view/report_layout.h"
#include "view/report_pieces.h"
#include "view/resolution_scaling.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string repeated(std::string_view text, std::size_t times)
{
    std::string joined;
    for (std::size_t i = 0; i < times; ++i)
        joined += text;
    return joined;
}

// How deep the piece's tags nest, and its longest run of text without white
// space or a tag between.
std::size_t deepestNesting(std::string_view html)
{
    // Depth goes up at an opening tag and down at a closing one, so two tags opened inside each
    // other and then closed give 1, 2, 1, 0 and a result of 2.
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        // Ends at the first '>', even one inside a quoted attribute value. That is enough here,
        // because only the first characters of the tag are looked at.
        const std::string_view tag = html.substr(at, html.find('>', at) - at);
        const std::string_view name = tag.substr(1, 3);
        // Takes off one only while the depth is above zero. The depth is unsigned, so a closing
        // tag without an opening one would otherwise wrap it to a huge number.
        if (tag.starts_with("</"))
            depth -= depth > 0;
        else if (!name.starts_with("br") && !name.starts_with("BR") && !name.starts_with("HR"))
            deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

// Counts UTF-16 units, starting again at zero after each white space: "ab cde" runs 1, 2, 0, 1, 2,
// 3 and gives 3. An empty text gives 0.
std::size_t longestWord(const QString &text)
{
    std::size_t longest = 0;
    std::size_t word = 0;
    for (const QChar c : text) {
        word = c.isSpace() ? 0 : word + 1;
        longest = std::max(longest, word);
    }
    return longest;
}

} // namespace

TEST(CappedLayout, BoundsNestingAndWordsAndLeavesTheRestAsItIs)
{
    // Must come through byte for byte. It holds a '>' inside an attribute, character references,
    // tags that are never closed, and a two-byte character. That character stands in a literal of
    // its own because a raw literal would not read its escapes.
    const std::string ordinary =
        R"(<P><TABLE WIDTH="100%"><TR><TD VALIGN="TOP" WIDTH="7%"><a name="#1"></a><b>1</b></TD>)"
        R"(<TD><span title="a>b" style="color:red">Caf&eacute; &amp; caf)"
        "\xC3\xA9"
        R"(</span><br><HR NOSHADE SIZE="1"></TD></TR></TABLE></P>)";
    // One such word stays under the cap and two joined exceed it. The last case below keeps 1500 +
    // 500 characters, so its expected text fits a longest_laid_out_word of 2000 and has to change
    // with that constant.
    const std::string word(1500, 'a');
    const std::string cut = std::string(longest_laid_out_word, 'a') + "\u2026";
    const struct
    {
        const char *name;
        std::string html;
        std::string laidOut;
    } cases[] = {
        {"an ordinary piece", ordinary, ordinary},
        {"nesting beyond the cap: the inner tags go, the text stays",
         repeated("<b>", 100) + "<br>x" + repeated("</b>", 100) + "<i>y</i>",
         repeated("<b>", deepest_laid_out_nesting) + "<br>x" + repeated("</b>", deepest_laid_out_nesting) + "<i>y</i>"},
        {"a word beyond the cap", std::string(3000, 'a') + " b", cut + " b"},
        {"character references count as one", repeated("&amp;", 3000),
         repeated("&amp;", longest_laid_out_word) + "\u2026"},
        {"a character of several bytes is never split", repeated("\xC3\xA9", 3000),
         repeated("\xC3\xA9", longest_laid_out_word) + "\u2026"},
        {"white space ends a word", word + " " + word + "\t" + word, word + " " + word + "\t" + word},
        {"a line break or a new cell ends a word", word + "<br>" + word + "</TD><TD>" + word,
         word + "<br>" + word + "</TD><TD>" + word},
        {"formatting inside a word does not end it, and its tags stay", word + "<b>" + word + "</b>" + word,
         word + "<b>" + std::string(500, 'a') + "\u2026</b>"},
    };
    // EXPECT rather than ASSERT, so that one failing case does not hide the ones after it.
    for (const auto &c : cases)
        EXPECT_EQ(capped_for_layout(c.html), c.laidOut) << c.name;
}

// A title nested ten thousand deep and a link target of 200,000 characters:
// the page keeps them whole, the pieces the view lays out are capped.
TEST(CappedLayout, ReportOfAHostileProjectIsLaidOutCapped)
{
    tavrel::testing::FixtureProject project;
    const std::string target(200000, 'y');
    project.write_file("Topics/Deep.xml", tavrel::testing::topic_xml(repeated("<b>", 10000) + "Deep"
                                                                          + repeated("</b>", 10000),
                                                                      {target}));
    const tavrel::GoOutcome outcome = tavrel::run_go(project.folder_text());
    // Ends the test here if no report was built, since the next line dereferences the page.
    ASSERT_EQ(outcome.status, tavrel::GoStatus::report_built);
    const tavrel::ReportPage &page = *outcome.page;
    // Shows that both extremes really reached the page. Without this, the limits checked below
    // could hold merely because the scan had dropped them.
    EXPECT_NE(page.html.find(target), std::string::npos);
    EXPECT_NE(page.html.find(repeated("<b>", 10000)), std::string::npos);

    const ReportPieces pieces(page);
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        const QString html = pieces.html(page, piece, base_font_pixels_per_inch, 1000);
        EXPECT_LE(deepestNesting(html.toStdString()), deepest_laid_out_nesting) << piece;
        QTextDocument document;
        document.setHtml(html);
        // Measured on the text Qt makes of the markup, where tags are gone and references are
        // single characters. The extra one is the ellipsis that follows a word cut at the cap.
        EXPECT_LE(longestWord(document.toPlainText()), longest_laid_out_word + 1) << piece;
    }
}

// Narrow and at 200 %, the row number still stands on one line, and the
// number column is as wide in every row.
TEST(CappedLayout, NumberColumnFitsTheLargestRowNumber)
{
    tavrel::testing::FixtureProject project;
    // 120 topics make the largest row number three digits long, while row 1 has a single digit.
    for (int topic = 1; topic <= 120; ++topic)
        project.write_file("Topics/T" + std::to_string(topic) + ".xml", tavrel::testing::topic_xml("T", {}));
    const tavrel::GoOutcome outcome = tavrel::run_go(project.folder_text());
    ASSERT_EQ(outcome.status, tavrel::GoStatus::report_built);

    ReportLayout layout;
    layout.setPage(outcome.page);
    layout.restart(560, font_pixels_per_inch_at_zoom(0));
    std::vector<double> topicCellLefts;
    for (const std::size_t row : {std::size_t(1), std::size_t(120)}) {
        const QTextDocument &document = *layout.laidOut(layout.firstPieceOfRow(row)).document;
        bool found = false;
        // Walks the blocks inside table cells too, which is how the number cell and the topic cell
        // are both met.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.text() == QString::number(row)) {
                found = true;
                EXPECT_EQ(block.layout()->lineCount(), 1) << row;
            }
            // Qt keeps a line break within a block as U+2028. Together with the leading T of the
            // title, it picks out the topic cell.
            if (block.text().startsWith(u'T') && block.text().contains(QChar(0x2028)))
                topicCellLefts.push_back(block.layout()->position().x());
        }
        // Without this, a row whose number was not found would pass, as the line count would never
        // be checked.
        EXPECT_TRUE(found) << row;
    }
    // One left edge is expected from each of the two rows, and both are indexed next.
    ASSERT_EQ(topicCellLefts.size(), 2u);
    // The topic cell starts where the number column ends, so a column sized to its own row's
    // number would put row 120 further right than row 1.
    EXPECT_EQ(topicCellLefts[0], topicCellLefts[1]);
}
