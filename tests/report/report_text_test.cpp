/*
 * Builds small link models by hand and checks the plain-text report made from them. One test
 * compares a whole report character for character; the other takes just its heading line and sets
 * it beside the column table and the page built from the same model.
 */
#include "report/report_text.h"

#include "links/link_model.h"
#include "report/report_columns.h"
#include "report/report_page.h"
#include "report_fixtures.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(ReportText, OneTabSeparatedLinePerTopicThenTheUnmatchedList)
{
    const LinkModel model(testing::make_inventory({
        {"A", "Alpha &amp; more", "", {"B", "gone", "B"}},
        {"B", "Two\r\nlines\there", "Snippets/", {"A", ""}},
        {"C", "", "", {}},
    }));
    // All five links count at the top, but A's two links to B are listed once, so the outgoing sum
    // is 2 + 2 = 4, unmatched ones included. CR, LF and tab in a title each become one space;
    // otherwise B's title would break its line and add a column.
    EXPECT_EQ(report_text(model, "/p/ ... ..."),
              "/p/ ... ...\r\n"
              "3 topics found - 5 total links found\r\n"
              "\r\n"
              "#\tthis topic\tcontains outgoing links to\tis the target of incoming links from\r\n"
              "1\tA (Alpha & more)\t2 Snippets/B (Two  lines here); (unmatched) gone\t2 Snippets/B (Two  lines here)\r\n"
              "2\tSnippets/B (Two  lines here)\t1 A (Alpha & more); (unmatched) (blank)\t1 A (Alpha & more)\r\n"
              "3\tC\t\t\r\n"
              "\r\n"
              "\t\t4 outgoing links\t2 incoming links\r\n"
              "\r\n"
              "unmatched outgoing links:\r\n"
              "(unmatched) gone\tin\t1 A (Alpha & more)\r\n"
              "(unmatched) (blank)\tin\t2 Snippets/B (Two  lines here)\r\n");
}

// Both writers head their columns from the one column table, in its order.
TEST(ReportText, ThePageAndTheTableHeadTheColumnsOfTheColumnTable)
{
    const LinkModel model(testing::make_inventory({{"A", "Alpha", "", {}}}));
    const std::string text = report_text(model, "/p");
    const std::size_t heading_line = text.find("#\t");
    const std::string_view headings =
        std::string_view(text).substr(heading_line, text.find("\r\n", heading_line) - heading_line);
    const ReportPage page = build_report(model, "/p");
    std::string expected;
    for (std::size_t column = 0; column < report_columns.size(); ++column) {
        expected += (column ? "\t" : "") + std::string(report_columns[column].heading);
        // Containment is enough here, as the cell may hold more than the heading.
        EXPECT_NE(page.cell_entries(0, column, 0, 1).find(report_columns[column].heading), std::string_view::npos)
            << column;
    }
    EXPECT_EQ(headings, expected);
}

} // namespace
} // namespace tavrel
