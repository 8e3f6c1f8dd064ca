#include "view/report_pieces.h"

#include "report/page_fragments.h"
#include "report/report_page.h"
#include "view/resolution_scaling.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Row pairs longer than this are cut into shares of entries_per_share
// entries of each of their cells.
constexpr std::size_t long_row_bytes = 16 * 1024;
constexpr std::size_t entries_per_share = 50;

struct Cell
{
    std::string_view openTag;
    std::string_view content;
};

// The rule row and the cells of the content row of a row pair.
std::pair<std::string_view, std::vector<Cell>> splitRowPair(std::string_view rowPair)
{
    const std::size_t contentRow = rowPair.find("<TR>", 1);
    std::vector<Cell> cells;
    for (std::size_t at = rowPair.find("<TD", contentRow); at != std::string_view::npos;
         at = rowPair.find("<TD", at)) {
        const std::size_t tagEnd = rowPair.find('>', at) + 1;
        const std::size_t contentEnd = rowPair.find("</TD>", tagEnd);
        cells.push_back({rowPair.substr(at, tagEnd - at), rowPair.substr(tagEnd, contentEnd - tagEnd)});
        at = contentEnd;
    }
    return {rowPair.substr(0, contentRow), cells};
}

// Where the entry after the given number of rules begins: at that rule.
std::size_t entryStart(std::string_view content, std::size_t rules)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < rules; ++i) {
        at = content.find(tavrel::rule_html, i == 0 ? 0 : at + tavrel::rule_html.size());
        if (at == std::string_view::npos)
            return content.size();
    }
    return at;
}

std::string_view cellShare(std::string_view content, std::size_t share)
{
    const std::size_t begin = share == 0 ? 0 : entryStart(content, share * entries_per_share);
    const std::size_t end = entryStart(content, (share + 1) * entries_per_share);
    return content.substr(begin, end - begin);
}

std::size_t shareCount(std::string_view rowPair)
{
    std::size_t entries = 1;
    for (const Cell &cell : splitRowPair(rowPair).second) {
        std::size_t count = 1;
        for (std::size_t at = cell.content.find(tavrel::rule_html); at != std::string_view::npos;
             at = cell.content.find(tavrel::rule_html, at + 1))
            ++count;
        entries = std::max(entries, count);
    }
    return (entries + entries_per_share - 1) / entries_per_share;
}

} // namespace

ReportPieces::ReportPieces(const tavrel::ReportPage &page)
{
    if (page.row_begin.size() < 2)
        return;
    const std::size_t rows = page.row_begin.size() - 1;
    m_row.reserve(rows);
    m_share.reserve(rows);
    m_rowPiece.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        m_rowPiece.push_back(std::uint32_t(m_row.size()));
        const std::string_view rowPair = page.row(row);
        const std::size_t shares = row > 0 && rowPair.size() > long_row_bytes ? shareCount(rowPair) : 1;
        for (std::size_t share = 0; share < shares; ++share) {
            m_row.push_back(std::uint32_t(row));
            m_share.push_back(std::uint32_t(share));
        }
    }
}

QString ReportPieces::html(const tavrel::ReportPage &page, std::size_t piece, int fontPixelsPerInch) const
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
            const auto [ruleRow, cells] = splitRowPair(page.row(row));
            if (share == 0)
                text += ruleRow;
            text += "<TR>";
            for (const Cell &cell : cells) {
                text += cell.openTag;
                text += cellShare(cell.content, share);
                text += "</TD>";
            }
            text += "</TR>";
        }
    }
    text += html.substr(begin.back());
    return scale_style_lengths(QString::fromUtf8(text.data(), qsizetype(text.size())), fontPixelsPerInch);
}

ReportPieces::Extent ReportPieces::extent(std::size_t piece, const QTextDocument &document) const
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    QRectF tableRect;
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        tableRect = layout->frameBoundingRect(frame);
    const double top = piece == 0 ? 0.0 : tableRect.top();
    const double bottom = piece + 1 == size() ? layout->documentSize().height() : tableRect.bottom();
    return {top, std::max(0.0, bottom - top)};
}

std::vector<std::string_view> ReportPieces::contentCells(std::string_view rowPair)
{
    std::vector<std::string_view> contents;
    for (const Cell &cell : splitRowPair(rowPair).second)
        contents.push_back(cell.content);
    return contents;
}
