#pragma once

#include "links/link_model.h"
#include "report/report_columns.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrel {

// The total a column's cell of the totals row shows.
inline std::uint64_t column_total(const LinkModel &model, ReportColumn::Content content)
{
    switch (content) {
    case ReportColumn::Content::outgoing:
        return model.outgoing_total();
    case ReportColumn::Content::incoming:
        return model.incoming_total();
    case ReportColumn::Content::row_number:
    case ReportColumn::Content::topic:
        break;
    }
    return 0;
}

// The rows of the report table, written the same way by every writer: each
// row is the writer's calls, cell by cell in the order of report_columns.
// A writer has
//   start_head_row(), start_row() (of every other row), end_row(),
//   start_cell(column index), end_cell(column index),
//   heading(column), row_number(n) (0 for the rows after the topics, which
//   have none), topic(t), numbered_topic(t), unmatched_target(text),
//   total(count, label), blank(), and entry_divider() between the entries of
//   a cell.

// The entries of a cell, each after the first behind the writer's divider.
template<typename RowWriter, typename Range, typename EntryWriter>
void write_entries(RowWriter &writer, const Range &range, EntryWriter &&write_entry)
{
    bool first = true;
    for (const auto &item : range) {
        if (!first)
            writer.entry_divider();
        first = false;
        write_entry(item);
    }
}

template<typename RowWriter>
void write_head_row(RowWriter &writer)
{
    writer.start_head_row();
    for (std::size_t column = 0; column < report_columns.size(); ++column) {
        writer.start_cell(column);
        writer.heading(report_columns[column]);
        writer.end_cell(column);
    }
    writer.end_row();
}

template<typename RowWriter>
void write_topic_row(const LinkModel &model, std::size_t topic, RowWriter &writer)
{
    writer.start_row();
    for (std::size_t column = 0; column < report_columns.size(); ++column) {
        writer.start_cell(column);
        switch (report_columns[column].content) {
        case ReportColumn::Content::row_number:
            writer.row_number(topic + 1);
            break;
        case ReportColumn::Content::topic:
            writer.topic(topic);
            break;
        case ReportColumn::Content::outgoing: {
            const auto targets = model.links(topic);
            write_entries(writer, model.outgoing(topic), [&](const OutgoingEntry &entry) {
                if (entry.topic == no_topic)
                    writer.unmatched_target(LinkModel::target_text(targets[entry.link]));
                else
                    writer.numbered_topic(std::size_t(entry.topic));
            });
            break;
        }
        case ReportColumn::Content::incoming:
            write_entries(writer, model.incoming(topic),
                          [&](std::int32_t source) { writer.numbered_topic(std::size_t(source)); });
            break;
        }
        writer.end_cell(column);
    }
    writer.end_row();
}

// A row after the topics: no number, and in every other column what
// write_cell(column) writes.
template<typename RowWriter, typename CellWriter>
void write_footer_row(RowWriter &writer, CellWriter &&write_cell)
{
    writer.start_row();
    for (std::size_t column = 0; column < report_columns.size(); ++column) {
        writer.start_cell(column);
        if (report_columns[column].content == ReportColumn::Content::row_number)
            writer.row_number(0);
        else
            write_cell(report_columns[column]);
        writer.end_cell(column);
    }
    writer.end_row();
}

// The first row after the topics: the totals of the columns that have one.
template<typename RowWriter>
void write_totals_row(const LinkModel &model, RowWriter &writer)
{
    write_footer_row(writer, [&](const ReportColumn &column) {
        if (column.total_label.empty())
            writer.blank();
        else
            writer.total(column_total(model, column.content), column.total_label);
    });
}

} // namespace tavrel
