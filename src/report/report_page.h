#pragma once

#include "report/report_columns.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class LinkModel;

// Called with a topic's row number before its row is written.
using TopicProgress = std::function<void(std::size_t row_number)>;

// The report page and where its rows stand in it, so that a view can lay
// the page out one row at a time from the same text.
struct ReportPage
{
    std::string html;
    // The header paragraph is html[0, table_begin); the table start follows.
    std::size_t table_begin = 0;
    // row_begin[0] is the head row, row_begin[r] the row pair (rule row and
    // content row) of row number r, then the four footer row pairs; the last
    // entry is where the table end begins.
    std::vector<std::size_t> row_begin;

    std::string_view row(std::size_t at) const
    {
        return std::string_view(html).substr(row_begin[at], row_begin[at + 1] - row_begin[at]);
    }

    // The parts of every row, the head row included, so that a view can cut
    // a long row into shares of its entries without reading the page again.
    // A content row has a cell per report column; the entries of a cell are
    // divided by rules.
    static constexpr std::size_t cells_per_row = report_columns.size();
    // The rule row in front of the content row; empty for the head row.
    std::string_view rule_row(std::size_t at) const;
    // The markup of a content row around its cells: tag 0 opens the row and
    // its first cell, tag c closes cell c - 1 and opens cell c, and tag
    // cells_per_row closes the last cell and the row.
    std::string_view cell_tag(std::size_t at, std::size_t tag) const;
    std::size_t entry_count(std::size_t at, std::size_t cell) const;
    // Entries [first, last) of a cell, each after the first with the rule in
    // front of it; past the cell's last entry there is nothing.
    std::string_view cell_entries(std::size_t at, std::size_t cell, std::size_t first, std::size_t last) const;

    // Where those parts stand, as offsets from the start of their row: a
    // page of 50,000 rows keeps them in a few MB.
    // Per row: the content row's start, then each cell's content start and end.
    static constexpr std::size_t parts_per_row = 1 + 2 * cells_per_row;
    std::vector<std::uint32_t> row_parts;
    // The rule in front of every entry but a cell's first, all cells in order.
    std::vector<std::uint32_t> entry_rules;
    // Per cell, its first rule in entry_rules; then the end.
    std::vector<std::uint32_t> cell_first_rule;

private:
    std::size_t part(std::size_t at, std::size_t index) const
    {
        return row_begin[at] + row_parts[at * parts_per_row + index];
    }
    std::size_t entry_begin(std::size_t at, std::size_t cell, std::size_t entry) const;
};

// The cross-reference report page of a link model: for every topic the
// topics it links to and the topics that link to it, unmatched targets in
// red, then totals, notes and the list of unmatched links. Empty when the
// model holds no topic.
ReportPage build_report(const LinkModel &model, std::string_view project_path_text,
                        const TopicProgress &on_topic = {});

// The page of model made from earlier_page, the page of earlier_model, as
// build_report would make it: the rows that read otherwise are written
// anew and the others' text and places taken over; the header and the rows
// after the topics are written anew. Models of other numbers of topics get
// a page built whole.
ReportPage updated_report(const ReportPage &earlier_page, const LinkModel &earlier_model, const LinkModel &model,
                          std::string_view project_path_text, const TopicProgress &on_topic = {});

// The same page written to out piece by piece as it is made, never held
// whole, for a program that only passes it on. False when out failed; what
// was written before stays written.
bool write_report(const LinkModel &model, std::string_view project_path_text, std::ostream &out);

} // namespace tavrel
