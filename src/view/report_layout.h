#pragma once

#include "view/report_pieces.h"
#include "view/resolution_scaling.h"
#include "view/row_positions.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace tavrel {
struct ReportPage;
}

class QTextDocument;

// The layout of a report page of any length, for a view that shows part of
// it: the page is cut into pieces along its rows (see ReportPieces); only the
// pieces asked for are laid out, each in a small document of its own, and a
// few hundred of them stay cached. Pieces not laid out yet stand at an
// estimated height that is corrected when they are. The layout also keeps
// the page position at the top of the view, which a corrected height above
// it moves, so that what is on screen stays where it is.
class ReportLayout
{
public:
    struct Piece
    {
        std::unique_ptr<QTextDocument> document;
        double top = 0; // where the piece begins in its document
        double height = 0;
    };

    ReportLayout();
    ~ReportLayout();

    void setPage(std::shared_ptr<const tavrel::ReportPage> page);
    void clear();
    const std::shared_ptr<const tavrel::ReportPage> &page() const { return m_page; }

    std::size_t pieceCount() const { return m_cut.size(); }
    // The page row of a piece: 0 the header, then the row pairs.
    std::size_t rowOfPiece(std::size_t piece) const { return m_cut.row(piece); }
    std::size_t rowCount() const { return m_cut.rowCount(); }
    std::size_t firstPieceOfRow(std::size_t row) const { return m_cut.firstPieceOfRow(row); }
    const ReportPieces &pieces() const { return m_cut; }

    int fontPixelsPerInch() const { return m_fontPixelsPerInch; }
    int width() const { return m_width; }
    // Drops every layout for the new width and resolution.
    void restart(int width, int fontPixelsPerInch);
    // Drops every layout for the new width and resolution; the piece at the
    // top keeps its place there.
    void restartKeepingPlace(int width, int fontPixelsPerInch);
    // Lays out the pieces from the top for a view of this height, and brings
    // the end of the page to its bottom when the top lies beyond or was asked
    // to be at the end.
    void settle(double viewHeight);
    // Keeps a few hundred laid-out pieces around those in the view.
    void dropFarPieces(double viewHeight);
    // Hides the pieces marked, none when empty: they take no room and are
    // not laid out for the screen. The piece at the top stays there, or,
    // hidden, the next piece shown takes its place.
    void setHidden(std::vector<bool> hidden);
    bool isHidden(std::size_t piece) const { return !m_hidden.empty() && m_hidden[piece]; }

    // The piece laid out, from the cache or now.
    const Piece &laidOut(std::size_t piece);
    // The piece when it is laid out; null otherwise.
    const Piece *cached(std::size_t piece) const;
    // The piece's document, laid out afresh.
    std::unique_ptr<QTextDocument> pieceDocument(std::size_t piece) const;

    const RowPositions &positions() const { return m_positions; }
    // The page position at the top of the view.
    double top() const { return m_top; }
    void setTop(double top) { m_top = top; }
    std::size_t topPiece() const;
    // The row at the top of the view: 0 is the header, N is row N.
    std::size_t topRow() const;
    double contentWidth() const { return m_contentWidth; }
    // The line spacing of the page's text, the estimate's unit.
    double lineSpacing() const { return m_lineSpacing; }

private:
    // The heights as the positions hold them: none for a hidden piece.
    void assignPositions();

    std::shared_ptr<const tavrel::ReportPage> m_page;
    ReportPieces m_cut;
    int m_fontPixelsPerInch = base_font_pixels_per_inch;
    int m_width = -1;
    double m_lineSpacing = 0;

    RowPositions m_positions;
    std::vector<double> m_heights; // each piece's, measured or estimated, hidden or not
    std::vector<bool> m_hidden;    // empty: none
    std::vector<bool> m_measured; // for the current width and resolution
    std::vector<std::unique_ptr<Piece>> m_pieces;
    std::vector<std::size_t> m_cachedPieces;
    double m_measuredTotal = 0;
    std::size_t m_measuredCount = 0;
    bool m_estimateRefined = false;
    double m_top = 0;
    double m_contentWidth = 0;
};
