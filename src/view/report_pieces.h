#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tavrel {
struct ReportPage;
}

class QTextDocument;

// A report page cut into pieces that are laid out one at a time, each in a
// small document of its own: the header with the head row, then one piece
// per row pair; a very long row pair is cut into shares of its entries, so
// that no piece takes long to lay out (the list of unmatched links can hold
// tens of thousands). The view and the printout cut the page the same way.
class ReportPieces
{
public:
    ReportPieces() = default;
    explicit ReportPieces(const tavrel::ReportPage &page);

    std::size_t size() const { return m_row.size(); }
    bool empty() const { return m_row.empty(); }
    // The page row of a piece: 0 the header, then the row pairs.
    std::size_t row(std::size_t piece) const { return m_row[piece]; }
    std::size_t rowCount() const { return m_rowPiece.size(); }
    std::size_t firstPieceOfRow(std::size_t row) const { return m_rowPiece[row]; }
    // The piece that shows an entry of a row's cells, and the first entry
    // of each cell that a piece shows.
    std::size_t pieceOfEntry(std::size_t row, std::size_t entry) const;
    std::size_t firstEntry(std::size_t piece) const;

    // The page text of a piece, from the page it was cut from: a page of its
    // own, with the table's start and end around a row, absolute style
    // lengths scaled to the resolution, in the capped form of
    // capped_layout.h. Laid out textWidth pixels wide, the number column
    // widens beyond its share where the largest row number would not fit.
    QString html(const tavrel::ReportPage &page, std::size_t piece, int fontPixelsPerInch, double textWidth) const;

    // Where a piece laid out in its document stands there: the header from
    // the document's top, every other piece from its table's top; the last
    // piece runs to the document's end.
    struct Extent
    {
        double top = 0;
        double height = 0;
    };
    Extent extent(std::size_t piece, const QTextDocument &document) const;

private:
    std::vector<std::uint32_t> m_row;
    std::vector<std::uint32_t> m_share;    // the share of its row pair
    std::vector<std::uint32_t> m_rowPiece; // page row -> its first piece
};
