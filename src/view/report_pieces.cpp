#include "view/report_pieces.h"

#include "report/report_columns.h"
#include "report/report_page.h"
#include "view/capped_layout.h"
#include "view/resolution_scaling.h"
#include "view/utf8_qstring.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// Row pairs longer than this are cut into shares of entries_per_share
// entries of each of their cells.
constexpr std::size_t long_row_bytes = 16 * 1024;
constexpr std::size_t entries_per_share = 50;

// How many shares a row's longest cell makes.
std::size_t shareCount(const tavrel::ReportPage &page, std::size_t row)
{
    std::size_t entries = 1;
    for (std::size_t cell = 0; cell < tavrel::ReportPage::cells_per_row; ++cell)
        entries = std::max(entries, page.entry_count(row, cell));
    return (entries + entries_per_share - 1) / entries_per_share;
}

// The number column as the page sets it; room for the table's own margins
// besides its cell's padding, in px.
constexpr const tavrel::ReportColumn &number_column = tavrel::report_columns.front();
constexpr int number_column_percent = number_column.width_percent;
constexpr double number_cell_padding = number_column.padding_left + number_column.padding_right + 8;

// The share of the table, in percent, that the number column needs for the
// number in its bold text at the resolution.
int numberColumnPercent(std::size_t largestNumber, int fontPixelsPerInch, double textWidth)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(font_pixels_for_points(default_font_points, fontPixelsPerInch));
    font.setBold(true);
    const double needed = QFontMetricsF(font).horizontalAdvance(QString::number(largestNumber))
                          + number_cell_padding * fontPixelsPerInch / base_font_pixels_per_inch;
    if (textWidth <= 0)
        return number_column_percent;
    return std::max(number_column_percent, int(std::ceil(100 * needed / textWidth)));
}

// Every number cell of the text, the rule rows' included, given the share.
void widenNumberColumn(std::string &text, int percent)
{
    const std::string width = "WIDTH=\"" + std::to_string(number_column_percent) + "%\"";
    const std::string widened = "WIDTH=\"" + std::to_string(percent) + "%\"";
    const tavrel::ReportTableMarkup &markup = tavrel::report_table_markup();
    for (const std::string_view cellOpen : {markup.number_cell_open, markup.number_rule_cell_open}) {
        std::string widenedOpen(cellOpen);
        widenedOpen.replace(widenedOpen.find(width), width.size(), widened);
        for (std::size_t at = text.find(cellOpen); at != std::string::npos;
             at = text.find(cellOpen, at + widenedOpen.size()))
            text.replace(at, cellOpen.size(), widenedOpen);
    }
}

} // namespace

ReportPieces::ReportPieces(const tavrel::ReportPage &page)
{
    // The offsets number one more than the rows, so fewer than two means no rows and no pieces.
    if (page.row_begin.size() < 2)
        return;
    const std::size_t rows = page.row_begin.size() - 1;
    m_row.reserve(rows);
    m_share.reserve(rows);
    m_rowPiece.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        m_rowPiece.push_back(std::uint32_t(m_row.size()));
        const std::size_t shares = row > 0 && page.row(row).size() > long_row_bytes ? shareCount(page, row) : 1;
        for (std::size_t share = 0; share < shares; ++share) {
            m_row.push_back(std::uint32_t(row));
            m_share.push_back(std::uint32_t(share));
        }
    }
}

std::size_t ReportPieces::pieceOfEntry(std::size_t row, std::size_t entry) const
{
    const std::size_t end = row + 1 < rowCount() ? m_rowPiece[row + 1] : size();
    // Entry 119 of a cut row lies in its third piece, 119 / 50 = 2 after the first. In a row left
    // whole the same sum would run into later rows, so it is held to the row's last piece.
    return std::min(m_rowPiece[row] + entry / entries_per_share, end - 1);
}

std::size_t ReportPieces::firstEntry(std::size_t piece) const
{
    return m_share[piece] * entries_per_share;
}

QString ReportPieces::html(const tavrel::ReportPage &page, std::size_t piece, int fontPixelsPerInch,
                           double textWidth) const
{
    const std::string_view html = page.html;
    const auto &begin = page.row_begin;
    const std::size_t row = m_row[piece];
    const std::size_t share = m_share[piece];
    const bool cut = (piece + 1 < size() && m_row[piece + 1] == row) || share > 0;
    std::string text;
    if (row == 0) {
        text = html.substr(0, begin[1]);
    } else {
        text = html.substr(page.table_begin, begin[0] - page.table_begin);
        if (!cut) {
            text += page.row(row);
        } else {
            // One share of the entries of each cell; the rule row goes with the first.
            if (share == 0)
                text += page.rule_row(row);
            for (std::size_t cell = 0; cell < tavrel::ReportPage::cells_per_row; ++cell) {
                text += page.cell_tag(row, cell);
                text += page.cell_entries(row, cell, share * entries_per_share, (share + 1) * entries_per_share);
            }
            text += page.cell_tag(row, tavrel::ReportPage::cells_per_row);
        }
    }
    text += html.substr(begin.back());
    // Every row after the head row is numbered, the footer rows aside: the
    // largest number is no larger than their count.
    const int percent = numberColumnPercent(rowCount() - 1, fontPixelsPerInch, textWidth);
    if (percent != number_column_percent)
        widenNumberColumn(text, percent);
    return scale_style_lengths(fromUtf8(capped_for_layout(text)), fontPixelsPerInch);
}

ReportPieces::Extent ReportPieces::extent(std::size_t piece, const QTextDocument &document) const
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    QRectF tableRect;
    // The last of the root's child frames wins; a document without one leaves an empty rectangle.
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        tableRect = layout->frameBoundingRect(frame);
    const double top = piece == 0 ? 0.0 : tableRect.top();
    const double bottom = piece + 1 == size() ? layout->documentSize().height() : tableRect.bottom();
    return {top, std::max(0.0, bottom - top)};
}
