#include "report/report_columns.h"

#include "report/page_fragments.h"

namespace tavrel {

namespace {

std::string width_attribute(const ReportColumn &column)
{
    return column.width_percent > 0 ? " WIDTH=\"" + std::to_string(column.width_percent) + "%\"" : std::string();
}

std::string background_style(const ReportColumn &column)
{
    return column.background.empty() ? std::string() : "BACKGROUND-COLOR:" + std::string(column.background) + "; ";
}

std::string cell_open_tag(const ReportColumn &column)
{
    return "<TD VALIGN=\"TOP\"" + width_attribute(column) + " STYLE=\"" + background_style(column) + "PADDING-LEFT:"
        + std::to_string(column.padding_left) + "px; PADDING-RIGHT:" + std::to_string(column.padding_right) + "px;\">";
}

std::string rule_cell_open_tag(const ReportColumn &column)
{
    return "<TD" + width_attribute(column) + " STYLE=\"" + background_style(column) + "PADDING:0px;\">";
}

ReportTableMarkup make_table_markup()
{
    ReportTableMarkup markup;
    markup.table_start =
        R"(<P><TABLE WIDTH="100%" COLS=")" + std::to_string(report_columns.size()) + R"(" BORDER="0" CELLSPACING="0">)";
    std::string_view before = "<TR>";
    for (std::size_t column = 0; column < report_columns.size(); ++column) {
        markup.cell_open[column] = std::string(before) + cell_open_tag(report_columns[column]);
        markup.rule_row.append(before).append(rule_cell_open_tag(report_columns[column])).append(rule_html);
        before = "</TD>";
    }
    markup.row_close = "</TD></TR>";
    markup.rule_row.append(markup.row_close);
    markup.number_cell_open = cell_open_tag(report_columns.front());
    markup.number_rule_cell_open = rule_cell_open_tag(report_columns.front());
    return markup;
}

} // namespace

const ReportTableMarkup &report_table_markup()
{
    static const ReportTableMarkup markup = make_table_markup();
    return markup;
}

} // namespace tavrel
