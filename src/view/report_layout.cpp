/*
 * Keeps natural piece heights, positions in which hidden pieces take zero, and the scroll top in
 * step. After setPage there are no positions until restart gives each piece an estimated height.
 * settle then lays out what the view covers through laidOut, which replaces a piece's estimate
 * once per restart and shifts the top by the difference. Rebuilding the positions leaves the top
 * alone, so code that does it must work out the top again.
 */
#include "view/report_layout.h"

#include "report/report_page.h"
#include "view/inert_text_document.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QTextDocument>

#include <algorithm>

namespace {

// Laid out pieces kept beyond the ones on screen.
constexpr std::size_t cached_piece_limit = 400;
constexpr std::size_t kept_around_screen = 100;

} // namespace

// Defined here because destroying a Piece needs the complete QTextDocument, which the header only
// declares.
ReportLayout::ReportLayout() = default;
ReportLayout::~ReportLayout() = default;

void ReportLayout::setPage(std::shared_ptr<const tavrel::ReportPage> page)
{
    clear();
    m_page = std::move(page);
    if (m_page)
        m_cut = ReportPieces(*m_page);
}

void ReportLayout::clear()
{
    m_page.reset();
    m_cut = {};
    m_pieces.clear();
    m_cachedPieces.clear();
    m_measured.clear();
    m_heights.clear();
    m_hidden.clear();
    m_positions.assign({});
    m_top = 0;
}

std::unique_ptr<QTextDocument> ReportLayout::pieceDocument(std::size_t piece) const
{
    auto document = std::make_unique<InertTextDocument>();
    prepareForResolution(*document, m_fontPixelsPerInch);
    document->setUndoRedoEnabled(false);
    document->setTextWidth(m_width);
    document->setHtml(m_cut.html(*m_page, piece, m_fontPixelsPerInch, m_width));
    return document;
}

const ReportLayout::Piece *ReportLayout::cached(std::size_t piece) const
{
    return piece < m_pieces.size() ? m_pieces[piece].get() : nullptr;
}

// Needs a restart for the current page first, since the index is not checked against m_pieces. The
// reference lasts until dropFarPieces, restart or clear destroys the piece.
const ReportLayout::Piece &ReportLayout::laidOut(std::size_t piece)
{
    if (m_pieces[piece])
        return *m_pieces[piece];
    auto laid = std::make_unique<Piece>();
    laid->document = pieceDocument(piece);
    const ReportPieces::Extent extent = m_cut.extent(piece, *laid->document);
    laid->top = extent.top;
    laid->height = extent.height;
    m_contentWidth = std::max(m_contentWidth, laid->document->documentLayout()->documentSize().width());

    // Runs once per piece and restart; a piece dropped and laid out again keeps its recorded
    // height. With the top at 130, a piece at 100 growing from 60 to 90 moves the top to 160, so
    // its last 30 px stay in view. The old height must be read before setHeight replaces it.
    if (!m_measured[piece]) {
        m_measured[piece] = true;
        m_measuredTotal += laid->height;
        ++m_measuredCount;
        m_heights[piece] = laid->height;
        const double shown = isHidden(piece) ? 0.0 : laid->height;
        // A piece above the top of the view pushes the view down with it, so
        // that what is on screen stays where it is.
        if (m_positions.top(piece) < m_top)
            m_top += shown - m_positions.height(piece);
        m_positions.setHeight(piece, shown);
    }
    m_cachedPieces.push_back(piece);
    m_pieces[piece] = std::move(laid);
    return *m_pieces[piece];
}

// Leaves m_top and m_hidden as they were, so a non-empty m_hidden must still have a mark for each
// piece.
void ReportLayout::restart(int width, int fontPixelsPerInch)
{
    const std::size_t count = pieceCount();
    m_width = width;
    m_fontPixelsPerInch = fontPixelsPerInch;
    m_pieces.clear();
    m_pieces.resize(count);
    m_cachedPieces.clear();
    m_measured.assign(count, false);
    m_measuredTotal = 0;
    m_measuredCount = 0;
    m_estimateRefined = false;
    m_contentWidth = 0;
    // Until rows are measured, each counts as three lines of text.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(font_pixels_for_points(default_font_points, m_fontPixelsPerInch));
    m_lineSpacing = QFontMetricsF(font).lineSpacing();
    m_heights.assign(count, 3.0 * m_lineSpacing);
    assignPositions();
}

void ReportLayout::assignPositions()
{
    if (m_hidden.empty()) {
        m_positions.assign(m_heights);
        return;
    }
    // Zeroes go into a copy, so m_heights still has the full height when a piece is shown again.
    std::vector<double> shown = m_heights;
    for (std::size_t piece = 0; piece < shown.size(); ++piece)
        if (m_hidden[piece])
            shown[piece] = 0;
    m_positions.assign(shown);
}

void ReportLayout::setHidden(std::vector<bool> hidden)
{
    // Before the first restart there are no positions to rebuild; the marks are stored and restart
    // applies them.
    if (m_positions.size() == 0) {
        m_hidden = std::move(hidden);
        return;
    }
    const std::size_t top = topPiece();
    const double offset = m_top - m_positions.top(top);
    m_hidden = std::move(hidden);
    if (std::find(m_hidden.begin(), m_hidden.end(), true) == m_hidden.end())
        m_hidden.clear();
    assignPositions();
    // The offset into the old top piece means nothing in another piece, so a replacement starts at
    // its own top edge.
    std::size_t shown = top;
    while (shown + 1 < pieceCount() && isHidden(shown))
        ++shown;
    m_top = m_positions.top(shown) + (shown == top ? offset : 0.0);
}

void ReportLayout::restartKeepingPlace(int width, int fontPixelsPerInch)
{
    const std::size_t piece = topPiece();
    const double height = m_positions.height(piece);
    // A fraction survives the change of height: 30 px into a 60 px piece is 0.5, which becomes 45
    // px if the piece is 90 px high afterwards.
    const double fraction = height > 0 ? (m_top - m_positions.top(piece)) / height : 0.0;
    restart(width, fontPixelsPerInch);
    // Measured before the top is set, or the fraction would apply to the three-line estimate.
    laidOut(piece);
    m_top = m_positions.top(piece) + fraction * m_positions.height(piece);
}

std::size_t ReportLayout::topPiece() const
{
    return m_positions.size() ? m_positions.rowAt(m_top) : 0;
}

std::size_t ReportLayout::topRow() const
{
    return m_cut.empty() ? 0 : m_cut.row(topPiece());
}

void ReportLayout::settle(double viewHeight)
{
    const std::size_t count = pieceCount();
    // Asked for the end: the end stays at the bottom while the pieces above it
    // are measured.
    const bool toEnd = m_top >= m_positions.total() - viewHeight;
    // Each measurement can move the top or the end and call for another round; the bound ends the
    // loop even if they never agree.
    for (std::size_t round = 0; round < count + 2; ++round) {
        m_top = std::max(0.0, m_top);
        const std::size_t first = m_positions.rowAt(m_top);
        laidOut(first);
        if (m_positions.rowAt(std::max(0.0, m_top)) != first)
            continue; // the piece measured moved the top elsewhere
        std::size_t last = first;
        while (m_positions.top(last + 1) < m_top + viewHeight && last + 1 < count)
            if (!isHidden(++last))
                laidOut(last);
        if (!m_estimateRefined) {
            // The rows on screen give a better estimate for the others.
            m_estimateRefined = true;
            // The new estimates also shift the pieces above the first, so its offset is saved and
            // applied again after the rebuild. At least one piece is measured by now, so the mean
            // never divides by zero.
            const double offset = m_top - m_positions.top(first);
            const double mean = m_measuredTotal / double(m_measuredCount);
            for (std::size_t piece = 0; piece < count; ++piece)
                if (!m_measured[piece])
                    m_heights[piece] = mean;
            assignPositions();
            m_top = m_positions.top(first) + offset;
        }
        // A total of 1000 and a view of 300 give 700; a page shorter than the view gives 0. Moving
        // the top uncovers other pieces, hence another round.
        const double lowest = std::max(0.0, m_positions.total() - viewHeight);
        if (m_top > lowest || (toEnd && m_top < lowest)) {
            m_top = lowest; // the end of the page stands at the bottom
            continue;
        }
        break;
    }
    m_top = std::max(0.0, m_top);
}

void ReportLayout::dropFarPieces(double viewHeight)
{
    if (m_cachedPieces.size() <= cached_piece_limit)
        return;
    const std::size_t first = topPiece();
    // Unsigned subtraction would wrap near the start of the page: first piece 250 gives 150, but
    // 40 gives 0.
    const std::size_t low = first > kept_around_screen ? first - kept_around_screen : 0;
    const std::size_t high = m_positions.rowAt(m_top + viewHeight) + kept_around_screen;
    std::vector<std::size_t> kept;
    for (const std::size_t piece : m_cachedPieces) {
        if (!m_pieces[piece])
            continue;
        if (piece >= low && piece <= high)
            kept.push_back(piece);
        else
            m_pieces[piece].reset();
    }
    m_cachedPieces = std::move(kept);
}
