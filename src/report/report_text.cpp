/*
 * Builds the whole report in one string by appending to its end in reading order. The row
 * templates choose which cell or entry comes next and call a small writer, which turns each call
 * into text. The writer refers to that same string, so header lines, blank lines and the unmatched
 * list can be appended between its rows, and the order of calls is the order of the output.
 */
#include "report/report_text.h"

#include "links/link_model.h"
#include "report/report_rows.h"

namespace tavrel {

namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view entry_divider_text = "; ";

// Text from a topic file kept to one cell: references decoded, no line
// breaks or tabs.
void append_cell_text(std::string &text, std::string_view raw)
{
    // Decoding comes first, so that a tab or line break it yields is also replaced below and
    // cannot split the row.
    const std::string decoded = decode_character_references(raw);
    for (const char c : decoded)
        text += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
}

// The row model's writer of the table's rows as tab-separated lines.
class TextRows
{
public:
    TextRows(std::string &text, const LinkModel &model)
        : text(text)
        , model(model)
    {
    }

    void start_head_row() {}
    void start_row() {}
    void end_row() { text.append(line_end); }
    void start_cell(std::size_t column)
    {
        // The tab goes in front of each cell but the first, so an empty cell still holds its
        // place.
        if (column > 0)
            text += '\t';
    }
    void end_cell(std::size_t) {}

    void heading(const ReportColumn &column) { text.append(column.heading); }
    void row_number(std::uint64_t number)
    {
        if (number > 0)
            text.append(std::to_string(number));
    }
    void topic(std::size_t topic)
    {
        text.append(model.folder_prefix(topic)).append(model.topic_id(topic));
        if (!model.title(topic).empty()) {
            text.append(" (");
            append_cell_text(text, model.title(topic));
            text += ')';
        }
    }
    void numbered_topic(std::size_t topic)
    {
        // Topic 4 is shown as 5, the same shift as in write_topic_row, so the number matches that
        // topic's row.
        text.append(std::to_string(topic + 1)).append(" ");
        // The parameter hides the method of the same name, hence this->.
        this->topic(topic);
    }
    void unmatched_target(std::string_view target_text)
    {
        text.append("(unmatched) ");
        append_cell_text(text, target_text);
    }
    void total(std::uint64_t count, std::string_view label)
    {
        text.append(std::to_string(count)).append(" ").append(label);
    }
    void blank() {}
    void entry_divider() { text.append(entry_divider_text); }

private:
    std::string &text;
    const LinkModel &model;
};

} // namespace

std::string report_text(const LinkModel &model, std::string_view project_path_text)
{
    std::string text;
    text.append(project_path_text).append(line_end);
    text.append(std::to_string(model.size()))
        .append(" topics found - ")
        .append(std::to_string(model.links_found()))
        .append(" total links found")
        .append(line_end)
        .append(line_end);
    TextRows rows(text, model);
    write_head_row(rows);
    for (std::size_t topic = 0; topic < model.size(); ++topic)
        write_topic_row(model, topic, rows);
    text.append(line_end);
    write_totals_row(model, rows);
    text.append(line_end).append("unmatched outgoing links:").append(line_end);
    for (const UnmatchedLink &link : model.unmatched_links()) {
        // These lines are not table rows: no start_cell or end_row runs, so the tabs and the line
        // end are appended here.
        rows.unmatched_target(LinkModel::target_text(model.target_of(link)));
        text.append("\tin\t");
        rows.numbered_topic(std::size_t(link.topic));
        text.append(line_end);
    }
    return text;
}

} // namespace tavrel
