#pragma once

#include <cstddef>
#include <functional>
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
};

// The cross-reference report page of a link model: for every topic the
// topics it links to and the topics that link to it, unmatched targets in
// red, then totals, notes and the list of unmatched links. Empty when the
// model holds no topic.
ReportPage build_report(const LinkModel &model, std::string_view project_path_text,
                        const TopicProgress &on_topic = {});

} // namespace tavrel
