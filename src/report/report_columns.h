#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel {

// One column of the report table. The page, the TSV, the view and the
// accessible table all take their columns from report_columns below, so a
// column is described once.
struct ReportColumn
{
    // What the column's cell of a topic row shows.
    enum class Content {
        row_number, // the row's number and its anchor
        topic,      // the topic itself
        outgoing,   // the topics the topic links to, unmatched targets among them
        incoming,   // the topics that link to the topic
    };
    Content content;
    // The head row's text; the page sets all but the number column's in bold italics with a colon.
    std::string_view heading;
    // Of the totals row: what its total counts ("outgoing links"); empty for a blank cell.
    std::string_view total_label;
    // The page's cell: its share of the table's width in percent (0: what the others leave), its
    // background colour (empty: none), and its padding left and right in px.
    int width_percent;
    std::string_view background;
    int padding_left;
    int padding_right;
};

inline constexpr std::array<ReportColumn, 4> report_columns{{
    {ReportColumn::Content::row_number, "#", "", 7, "", 4, 8},
    {ReportColumn::Content::topic, "this topic", "", 31, "#FFDDEE", 16, 16},
    {ReportColumn::Content::outgoing, "contains outgoing links to", "outgoing links", 31, "#FFFFCC", 16, 16},
    {ReportColumn::Content::incoming, "is the target of incoming links from", "incoming links", 0, "#E4FFFF", 16, 16},
}};
static_assert(report_columns.front().content == ReportColumn::Content::row_number,
              "the number column comes first: it holds the row's anchor, and the view widens it");

// The page's markup of the table, made from report_columns once.
struct ReportTableMarkup
{
    std::string table_start;
    // cell_open[c] opens column c's cell of a content row: the first opens
    // the row too, every other closes the cell before it.
    std::array<std::string, report_columns.size()> cell_open;
    std::string row_close;
    // The whole rule row in front of every content row but the head row.
    std::string rule_row;
    // The opening tags of the number column's cells in content and rule rows.
    std::string number_cell_open;
    std::string number_rule_cell_open;
};
const ReportTableMarkup &report_table_markup();

} // namespace tavrel
