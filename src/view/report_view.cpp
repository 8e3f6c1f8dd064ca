/*
 * Shows a report page as scrolling text that is laid out piece by piece. m_layout holds the page,
 * the pieces laid out so far and the page height at the view's top, which the scroll bars mirror.
 * Scrolling, resizing and filtering lead to settle(), which lays out what the view needs, sets the
 * bars and drops distant pieces; painting then draws the pieces from the top one down. Selection,
 * hovered link and focused link are kept as a piece plus positions in its document, so clearPage()
 * resets them. applyRowsShown() works out which rows are hidden, and a settle() has to follow it.
 */
#include "view/report_view.h"

#include "links/link_model.h"
#include "report/report_page.h"
#include "report/report_text.h"
#include "view/find_bar.h"
#include "view/page_copy.h"
#include "view/page_links.h"
#include "view/report_accessible.h"
#include "view/status_page_view.h"
#include "view/topic_jump.h"
#include "view/utf8_qstring.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QTextTable>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// Pixels between the find bar and the row of the match below it.
constexpr int find_bar_gap = 4;
// The band over a row landed on: it stays a moment, then fades out.
const QColor flash_colour(255, 200, 0, 110);
// With the key values set in the constructor, the band holds full strength for the first 30
// percent, 450 ms, and fades over the remaining 1050 ms.
constexpr int flash_milliseconds = 1500;

// The rectangle of the line holding position, in document coordinates.
QRectF lineRect(const QTextDocument &document, int position)
{
    // A block's layout counts positions from the block's own start, so the document position is
    // made relative before a line is looked up.
    const QTextBlock block = document.findBlock(position);
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    // No line holds the position, as in a block without lines; the block's whole rectangle stands
    // in for it.
    if (!line.isValid())
        return blockRect;
    const double x = line.cursorToX(position - block.position());
    // The line's y counts from the top of its block, so the block's place is added. The rectangle
    // is one pixel wide and stands at the character, not at the line's left end.
    return {blockRect.left() + x, blockRect.top() + line.y(), 1.0, line.height()};
}

} // namespace

// Wires the find bar and the flash animation to the view. The find bar gets the row at the view's
// top through a callback, and the row filter keeps its search to rows that are not hidden.
ReportView::ReportView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_findBar(new FindBar([this] { return topRow(); }, this))
    , m_flash(new QVariantAnimation(this))
{
    m_flash->setDuration(flash_milliseconds);
    m_flash->setKeyValueAt(0, 1.0);
    m_flash->setKeyValueAt(0.3, 1.0);
    m_flash->setKeyValueAt(1, 0.0);
    connect(m_flash, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // At the end the animation is no longer running and flashedRow() turns empty, so one more
    // repaint takes the band off.
    connect(m_flash, &QVariantAnimation::finished, viewport(), qOverload<>(&QWidget::update));
    setPageLook(*this);
    installReportAccessibility();
    setAccessibleName(QStringLiteral("Report"));
    // The bar is kept on at all times because its coming and going would change the viewport's
    // width, and settle() starts the layout anew on each change of width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Moves must arrive with no button held, or showLinkUnderPointer() would run during drags
    // only.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    connect(m_findBar, &FindBar::matchChanged, this, &ReportView::showFindMatch);
    // A new find text narrows the rows anew before its first match shows.
    connect(m_findBar, &FindBar::searched, this, [this] {
        // In the other modes the find text has no part in which rows are hidden, so nothing is
        // laid out again.
        if (m_rowsShown != RowsShown::matchingFind)
            return;
        applyRowsShown();
        settle();
        viewport()->update();
        announcePageChange(*this);
        emit rowsShownChanged();
    });
    // Find goes through the rows shown.
    m_findBar->setRowFilter([this](std::size_t row) { return rowShown(row); });
    connect(m_findBar, &FindBar::dismissed, this, [this] {
        // Gives back the strip that openFindBar() took above the text; the viewport grows, so the
        // pieces are settled for the new height.
        setViewportMargins(0, 0, 0, 0);
        settle();
        setFocus(Qt::OtherFocusReason);
        viewport()->update();
    });
}

ReportView::~ReportView() = default;

// Replaces the page. A null page, or one with fewer than two row starts, leaves the view cleared.
// The choice of rows made by showRows() survives the change and is applied to the new page.
// Listeners get rowsShownChanged twice: once from clearPage() and once when the new rows stand.
void ReportView::setPage(std::shared_ptr<const tavrel::ReportPage> page,
                         std::shared_ptr<const tavrel::LinkModel> model, std::string projectPathText)
{
    clearPage();
    if (!page || page->row_begin.size() < 2)
        return;
    m_model = std::move(model);
    m_projectPathText = std::move(projectPathText);
    // The row texts share the page, so this has to come before the page is moved into the layout.
    // Without a model there are no topics, and the find bar gets nothing to search.
    m_rowTexts.setPage(m_model ? page : nullptr, m_model ? m_model->size() : 0);
    m_findBar->setPage(m_model ? &m_rowTexts : nullptr);
    m_layout.setPage(std::move(page));
    // The layout must exist before applyRowsShown(), which goes through its pieces to decide what
    // is hidden.
    startLayout(false);
    applyRowsShown();
    horizontalScrollBar()->setValue(0);
    settle();
    viewport()->update();
    announcePageChange(*this);
    emit rowsShownChanged();
}

// Drops the page and everything that refers to it. m_rowsShown and m_listedRows are left alone, so
// a filter outlives the page it was set for.
void ReportView::clearPage()
{
    m_layout.clear();
    m_model.reset();
    m_projectPathText.clear();
    // Two equal points mean no selection, which is what hasSelection() tests.
    m_selectionAnchor = m_selectionEnd = {};
    m_hoveredLink = {};
    m_flash->stop();
    m_rowTexts.setPage(nullptr, 0);
    m_shownTopics = 0;
    m_shownBodyRows.clear();
    m_focusedLink.reset();
    m_findBar->setPage(nullptr);
    viewport()->update();
    announcePageChange(*this);
    emit rowsShownChanged();
}

// Sets which rows show. Without a page the choice is just kept, and the next setPage() applies it.
// The list has one flag per topic, flag 0 standing for row 1.
void ReportView::showRows(RowsShown which, std::vector<bool> listed)
{
    m_rowsShown = which;
    m_listedRows = std::move(listed);
    if (m_layout.page()) {
        applyRowsShown();
        settle();
        viewport()->update();
        announcePageChange(*this);
    }
    emit rowsShownChanged();
}

std::size_t ReportView::topicCount() const
{
    return m_layout.page() && m_model ? m_model->size() : 0;
}

// A row's pieces are hidden or shown together, so the first one answers for the whole row.
bool ReportView::rowShown(std::size_t row) const
{
    return m_layout.page() && row < m_layout.rowCount() && !m_layout.isHidden(m_layout.firstPieceOfRow(row));
}

// Works out the hidden pieces from m_rowsShown. An empty shownTopics means no filter. For example,
// with 3 topics, 2 footer rows and the list {true, false, true}, the pieces of row 2 are hidden,
// m_shownTopics is 2 and m_shownBodyRows is {1, 3, 4, 5}. It only sets state: the caller settles,
// repaints and announces.
void ReportView::applyRowsShown()
{
    const std::size_t topics = m_model ? m_model->size() : 0;
    std::vector<bool> shownTopics;
    // A list whose length differs from the number of topics belongs to another page and is
    // ignored, so all rows show.
    if (m_rowsShown == RowsShown::listed && m_listedRows.size() == topics) {
        shownTopics = m_listedRows;
    } else if (m_rowsShown == RowsShown::matchingFind && !m_findBar->text().isEmpty()) {
        // An empty find text does not filter, or opening the find bar in this mode would blank the
        // page before a word is typed.
        shownTopics.assign(topics, false);
        for (const std::size_t row : rows_showing(rowTexts(), m_findBar->text().toStdString()))
            shownTopics[row - 1] = true;
    }
    std::vector<bool> hidden;
    if (!shownTopics.empty()) {
        hidden.assign(m_layout.pieceCount(), false);
        for (std::size_t piece = 0; piece < hidden.size(); ++piece) {
            const std::size_t row = m_layout.rowOfPiece(piece);
            // The header, row 0, and the footer rows past the topics stay visible under each
            // filter. The row test comes first, as it keeps row - 1 inside shownTopics.
            hidden[piece] = row >= 1 && row <= topics && !shownTopics[row - 1];
        }
    }
    m_shownTopics =
        shownTopics.empty() ? topics : std::size_t(std::count(shownTopics.begin(), shownTopics.end(), true));
    // Filled in ascending order, which the binary search in shownIndexOfRow() relies on. It stays
    // empty without a filter, when index and row differ by just one.
    m_shownBodyRows.clear();
    if (!shownTopics.empty())
        for (std::size_t row = 1; row < m_layout.rowCount(); ++row)
            if (row > topics || shownTopics[row - 1])
                m_shownBodyRows.push_back(row);
    m_layout.setHidden(std::move(hidden));
    // The keyboard must not stay on a link that can no longer be seen; the next Tab then starts
    // from the screen's edge.
    if (m_focusedLink && m_layout.isHidden(m_focusedLink->piece))
        m_focusedLink.reset();
    m_hoveredLink = {};
}

std::size_t ReportView::shownBodyRowCount() const
{
    return m_shownBodyRows.empty() ? bodyRowCount() : m_shownBodyRows.size();
}

// Turns an index among the shown rows into a page row. Without a filter index 0 is row 1, since
// row 0 is the header. With a filter the index must be below shownBodyRowCount().
std::size_t ReportView::shownBodyRow(std::size_t index) const
{
    return m_shownBodyRows.empty() ? index + 1 : m_shownBodyRows[index];
}

// The reverse of shownBodyRow(). With {1, 3, 4} shown, row 3 gives index 1, while row 2 lands on
// the entry 3, which is not equal, and gives nothing.
std::optional<std::size_t> ReportView::shownIndexOfRow(std::size_t row) const
{
    if (m_shownBodyRows.empty())
        return row >= 1 && row <= bodyRowCount() ? std::optional(row - 1) : std::nullopt;
    const auto found = std::lower_bound(m_shownBodyRows.begin(), m_shownBodyRows.end(), row);
    if (found == m_shownBodyRows.end() || *found != row)
        return std::nullopt;
    return std::size_t(found - m_shownBodyRows.begin());
}

// Makes a hidden row visible by dropping the filter for all rows, and returns true only if it did
// so. It does not settle: showPlace() and positionToAnchor() scroll right after it, which does.
bool ReportView::revealRow(std::size_t row)
{
    if (!m_layout.page() || row >= m_layout.rowCount() || rowShown(row))
        return false;
    m_rowsShown = RowsShown::all;
    applyRowsShown();
    announcePageChange(*this);
    emit rowsShownChanged();
    return true;
}

// Starts the layout for the present viewport width and font resolution. With keepingPlace the
// reader's place in the page is held, as needed on a resize; a new page starts afresh.
void ReportView::startLayout(bool keepingPlace)
{
    if (keepingPlace)
        m_layout.restartKeepingPlace(viewport()->width(), m_fontPixelsPerInch);
    else
        m_layout.restart(viewport()->width(), m_fontPixelsPerInch);
    m_hoveredLink = {};
    // One step of the bar is a line of text, and at least one pixel so that the arrow keys still
    // move with a very small font.
    verticalScrollBar()->setSingleStep(std::max(1, int(m_layout.lineSpacing())));
}

// Brings layout, scroll bars and viewport into agreement. Needed after each change of size, place
// or hidden rows, and before the repaint. Without a page it does nothing.
void ReportView::settle()
{
    if (!m_layout.page() || m_settling)
        return;
    // Setting the bars below calls scrollContentsBy(), which would take the top from a
    // half-updated bar and come back in here. The flag cuts that loop.
    m_settling = true;
    if (viewport()->width() != m_layout.width())
        startLayout(true);
    const double viewHeight = viewport()->height();
    // Comes before the bars are set, because laying out pieces can change the page's total height
    // and the top.
    m_layout.settle(viewHeight);

    // Still settling: the scroll bars' signals change nothing here.
    QScrollBar *vertical = verticalScrollBar();
    // Rounded up so that the last fraction of a pixel can be reached: a page 2500.4 high in a view
    // of 600 gives a range of 0 to 1901.
    vertical->setRange(0, int(std::ceil(std::max(0.0, m_layout.positions().total() - viewHeight))));
    vertical->setPageStep(int(viewHeight));
    // The bar holds whole pixels, while the layout keeps the exact top with its fraction.
    vertical->setValue(int(std::lround(m_layout.top())));
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, int(std::ceil(m_layout.contentWidth())) - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(20);
    // Pieces may be thrown away here, so a pointer or reference to a laid-out piece must not be
    // used across a settle().
    m_layout.dropFarPieces(viewHeight);
    m_settling = false;
}

// Moves the view's top to y, in page pixels. It does no clamping of its own, and callers do pass
// values outside the page: End passes the full height, and a drag past the upper edge can pass a
// negative one.
void ReportView::scrollToY(double y)
{
    m_layout.setTop(y);
    settle();
    viewport()->update();
}

// The value is kept even without a page and used by the next setPage(). Unlike a resize, a change
// of resolution drops the selection.
void ReportView::setFontPixelsPerInch(int fontPixelsPerInch)
{
    if (fontPixelsPerInch == m_fontPixelsPerInch)
        return;
    m_fontPixelsPerInch = fontPixelsPerInch;
    if (!m_layout.page())
        return;
    m_selectionAnchor = m_selectionEnd = {};
    startLayout(true);
    settle();
    viewport()->update();
}

void ReportView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    positionFindBar();
    settle();
}

void ReportView::scrollContentsBy(int, int)
{
    // While settling, the bar is following the layout, so there is only the repaint to do.
    if (!m_settling) {
        const int value = verticalScrollBar()->value();
        // Sideways scrolling arrives here too and must not round the exact top. With the top at
        // 100.4 the bar reads 100 and the top is left as it is; only when the bar moves to 101 is
        // the top set.
        if (value != int(std::lround(m_layout.top())))
            m_layout.setTop(value);
        settle();
    }
    viewport()->update();
}

// Maps a viewport point into the document of a piece, which must be laid out. With the bar at 10,
// the view's top at 1000, the piece at 900 and its extent starting at 8 in its document, the point
// (5, 20) becomes (15, 128).
QPointF ReportView::toPiece(std::size_t piece, const QPointF &viewportPoint) const
{
    return {viewportPoint.x() + horizontalScrollBar()->value(),
            viewportPoint.y() + m_layout.top() - m_layout.positions().top(piece) + m_layout.cached(piece)->top};
}

// Draws the pieces from the top one down to the view's lower edge, each with its selection, find
// matches and link marks. Pieces are laid out here if they are not yet.
void ReportView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Base));
    if (!m_layout.page())
        return;
    const double viewHeight = viewport()->height();
    const int left = horizontalScrollBar()->value();
    const TextPoint selectionStart = std::min(m_selectionAnchor, m_selectionEnd);
    const TextPoint selectionEnd = std::max(m_selectionAnchor, m_selectionEnd);
    const std::optional<std::size_t> findRow = m_findBar->currentRow();
    const QString &findText = m_findBar->text();

    for (std::size_t piece = m_layout.topPiece(); piece < m_layout.pieceCount(); ++piece) {
        // The piece's top in viewport pixels; negative for a piece that begins above the view.
        const double top = m_layout.positions().top(piece) - m_layout.top();
        if (top >= viewHeight)
            break;
        if (m_layout.isHidden(piece))
            continue;
        const ReportLayout::Piece &laid = m_layout.laidOut(piece);
        QTextDocument &document = *laid.document;
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        // The clip is in document coordinates and leaves out what stands above the piece's extent.
        // With the extent starting at 8 and the piece 50 pixels above the view, it starts at 58.
        context.clip = QRectF(left, laid.top + std::max(0.0, -top), viewport()->width(),
                              std::min(laid.height, viewHeight - top));

        // A selection from {2, 15} to {4, 7} covers piece 2 from 15 to its end, all of piece 3,
        // and piece 4 up to 7.
        if (selectionStart != selectionEnd && piece >= selectionStart.piece && piece <= selectionEnd.piece) {
            // The last position a cursor can take in the document. The end point may hold INT_MAX
            // after selectAll(), so both ends are cut to it.
            const int last = document.characterCount() - 1;
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = QTextCursor(&document);
            selection.cursor.setPosition(piece == selectionStart.piece ? std::min(selectionStart.position, last) : 0);
            selection.cursor.setPosition(piece == selectionEnd.piece ? std::min(selectionEnd.position, last) : last,
                                         QTextCursor::KeepAnchor);
            selection.format.setBackground(palette().brush(QPalette::Highlight));
            selection.format.setForeground(palette().brush(QPalette::HighlightedText));
            context.selections.append(selection);
        }
        // Matches are marked in the find bar's current row only, in each piece of that row; the
        // same text elsewhere stays unmarked.
        if (findRow && m_layout.rowOfPiece(piece) == *findRow && !findText.isEmpty()) {
            for (const QTextCursor &found : spans_showing(document, findText)) {
                QAbstractTextDocumentLayout::Selection match;
                match.cursor = found;
                match.format.setBackground(QColor(255, 230, 0));
                context.selections.append(match);
            }
        }
        if (m_hoveredLink.start >= 0 && m_hoveredLink.piece == piece) {
            QAbstractTextDocumentLayout::Selection hovered;
            hovered.cursor = QTextCursor(&document);
            hovered.cursor.setPosition(m_hoveredLink.start);
            hovered.cursor.setPosition(m_hoveredLink.end, QTextCursor::KeepAnchor);
            hovered.format = hoveredLinkFormat();
            context.selections.append(hovered);
        }

        // The focused link is remembered while the view is without focus, but marked only when it
        // has it.
        const bool focusedPiece = m_focusedLink && m_focusedLink->piece == piece && hasFocus();
        if (focusedPiece) {
            QAbstractTextDocumentLayout::Selection focused;
            focused.cursor = QTextCursor(&document);
            focused.cursor.setPosition(m_focusedLink->start);
            focused.cursor.setPosition(m_focusedLink->end, QTextCursor::KeepAnchor);
            focused.format = hoveredLinkFormat();
            context.selections.append(focused);
        }

        painter.save();
        // Shifts the document so that the start of the piece's extent lands at the piece's place
        // in the view. The clip is set after this, since it is in document coordinates.
        painter.translate(-left, top - laid.top);
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        if (focusedPiece) {
            painter.setPen(QPen(hoveredLinkFormat().foreground(), 1));
            // A link broken over lines gets a frame around each of its parts.
            for (const QRectF &line : spanRects(document, m_focusedLink->start, m_focusedLink->end))
                painter.drawRect(line.adjusted(-2, 0, 1, -1));
        }
        painter.restore();
        // The painter is back in viewport coordinates here. No flash compares unequal to each row,
        // and a row cut into several pieces gets the band on each of them.
        if (flashedRow() == m_layout.rowOfPiece(piece)) {
            QColor band = flash_colour;
            // Scales the colour's own alpha of 110: halfway through the fade it is drawn with
            // about 55.
            band.setAlphaF(band.alphaF() * m_flash->currentValue().toDouble());
            painter.fillRect(QRectF(0, top, viewport()->width(), laid.height), band);
        }
    }
    paintFocus(painter);
}

// The view shows that it has the keyboard focus with a frame inside its edge.
void ReportView::paintFocus(QPainter &painter)
{
    if (!hasFocus())
        return;
    painter.setPen(QPen(palette().brush(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its line, so an inset of 1 keeps the frame inside the
    // viewport.
    painter.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
}

// The place is the top row and the pixels scrolled past its start. With the row at 900 and the
// view's top at 950 the offset is 50. showPlace() takes it back.
ReportPlace ReportView::place() const
{
    if (!m_layout.page())
        return {};
    const std::size_t row = m_layout.topRow();
    return {row, m_layout.top() - m_layout.positions().top(m_layout.firstPieceOfRow(row))};
}

void ReportView::showPlace(const ReportPlace &place)
{
    if (!m_layout.page() || place.row >= m_layout.rowCount())
        return;
    // Must come before the row's position is read, because dropping the filter moves the rows.
    revealRow(place.row);
    horizontalScrollBar()->setValue(0);
    scrollToY(m_layout.positions().top(m_layout.firstPieceOfRow(place.row)) + place.offset);
}

void ReportView::flashRow(std::size_t row)
{
    m_flashRow = row;
    // Starting a running animation does nothing, so it is stopped first; a second jump then
    // flashes at full strength again.
    m_flash->stop();
    m_flash->start();
    viewport()->update();
}

// m_flashRow keeps its last value after the flash, so the animation's state decides whether it
// counts.
std::optional<std::size_t> ReportView::flashedRow() const
{
    if (!m_layout.page() || m_flash->state() != QAbstractAnimation::Running)
        return std::nullopt;
    return m_flashRow;
}

// Finds the piece and text position under a viewport point. Returns nothing without a page, on a
// piece not laid out, or where the document reports no hit, as an exact hit test does beside the
// text. A result therefore means that the piece is in the cache, which the callers rely on.
std::optional<ReportView::TextPoint> ReportView::hitTest(const QPoint &viewportPoint,
                                                         Qt::HitTestAccuracy accuracy) const
{
    if (!m_layout.page())
        return std::nullopt;
    const RowPositions &positions = m_layout.positions();
    // Points above or below the page are drawn to its first or last pixel: in a page 1500 high, a
    // point at 1700 becomes 1499. A drag below a short page thus still reaches the last piece.
    const double y = std::clamp(m_layout.top() + viewportPoint.y(), 0.0, std::max(0.0, positions.total() - 1));
    // The positions are counted per piece here, in spite of the name; the page row comes from
    // rowOfPiece().
    const std::size_t piece = positions.rowAt(y);
    const ReportLayout::Piece *laid = m_layout.cached(piece);
    if (!laid)
        return std::nullopt;
    const QPointF point(viewportPoint.x() + horizontalScrollBar()->value(), y - positions.top(piece) + laid->top);
    const int position = laid->document->documentLayout()->hitTest(point, accuracy);
    if (position < 0)
        return std::nullopt;
    return TextPoint{piece, position};
}

QString ReportView::anchorAt(const QPoint &viewportPoint) const
{
    if (!m_layout.page())
        return {};
    const std::size_t piece = m_layout.positions().rowAt(m_layout.top() + viewportPoint.y());
    const ReportLayout::Piece *laid = m_layout.cached(piece);
    if (!laid)
        return {};
    return laid->document->documentLayout()->anchorAt(toPiece(piece, viewportPoint));
}

ReportView::LinkSpan ReportView::linkSpanAt(const QPoint &viewportPoint) const
{
    const QString href = anchorAt(viewportPoint);
    if (href.isEmpty())
        return {};
    const std::optional<TextPoint> at = hitTest(viewportPoint, Qt::FuzzyHit);
    if (!at)
        return {};
    // linkSpanAround() needs the address as well as the position, to tell how far this link runs.
    // The cached piece exists, since hitTest() found it.
    const auto [start, end] = linkSpanAround(*m_layout.cached(at->piece)->document, at->position, href);
    return {at->piece, start, end};
}

void ReportView::showLinkUnderPointer(const QPoint &viewportPoint)
{
    const LinkSpan link = linkSpanAt(viewportPoint);
    // Repaints only when the pointer enters another link or leaves one, not at each move. Piece
    // and start are enough to tell two links apart.
    if (link.start != m_hoveredLink.start || link.piece != m_hoveredLink.piece) {
        m_hoveredLink = link;
        viewport()->update();
    }
    if (link.start >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void ReportView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu keys (the Menu key, Shift+F10) are taken as keys, for the
    // focused link; the event some platforms add for them would show the
    // menu a second time.
    if (event->reason() == QContextMenuEvent::Keyboard)
        return;
    const QString href = anchorAt(event->pos());
    if (href.isEmpty())
        return;
    emit linkMenuRequested(href, event->globalPos());
}

void ReportView::showFocusedLinkMenu()
{
    // The menu has no pointer position to open at when called by key, so it opens under the link's
    // lower left corner.
    if (m_focusedLink)
        emit linkMenuRequested(m_focusedLink->href, viewport()->mapToGlobal(linkRect(*m_focusedLink).bottomLeft()));
}

void ReportView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // A press of whichever button takes the keyboard's place away from the link; after that Enter
    // looks at the selection instead.
    if (m_focusedLink) {
        m_focusedLink.reset();
        viewport()->update();
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const std::optional<TextPoint> at = hitTest(point, Qt::FuzzyHit);
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    // A press with Shift extends the selection from the old anchor and never counts as a click on
    // a link.
    m_pressedAnchor = extend ? QString() : anchorAt(point);
    if (at) {
        // A plain press puts both ends on one point, so a click without a drag leaves no
        // selection, which mouseReleaseEvent() needs to take it as a click.
        if (!extend)
            m_selectionAnchor = *at;
        m_selectionEnd = *at;
    }
    m_selecting = true;
    viewport()->update();
}

void ReportView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (m_selecting && event->buttons().testFlag(Qt::LeftButton)) {
        // Dragging past an edge scrolls that way.
        if (point.y() < 0)
            scrollToY(m_layout.top() + point.y());
        else if (point.y() > viewport()->height())
            scrollToY(m_layout.top() + point.y() - viewport()->height());
        // After the scroll the point is pulled back to the view's edge, so the selection ends at
        // the text now showing there.
        const QPoint inside(point.x(), std::clamp(point.y(), 0, viewport()->height() - 1));
        if (const std::optional<TextPoint> at = hitTest(inside, Qt::FuzzyHit))
            m_selectionEnd = *at;
        viewport()->update();
    }
    showLinkUnderPointer(point);
}

void ReportView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    // Taken and emptied in one step, so that the address serves one release only.
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    // A click on a link that selected nothing activates it.
    if (!pressed.isEmpty() && !hasSelection() && anchorAt(event->position().toPoint()) == pressed)
        emit linkActivated(pressed);
}

// Selects the word under the pointer. m_selecting stays false after the first click's release, so
// the release that ends the double click returns early and does not activate a link again.
void ReportView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const std::optional<TextPoint> at = hitTest(event->position().toPoint(), Qt::FuzzyHit);
    if (event->button() != Qt::LeftButton || !at)
        return;
    QTextCursor word(m_layout.cached(at->piece)->document.get());
    word.setPosition(at->position);
    word.select(QTextCursor::WordUnderCursor);
    m_selectionAnchor = {at->piece, word.selectionStart()};
    m_selectionEnd = {at->piece, word.selectionEnd()};
    viewport()->update();
}

void ReportView::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    if (m_hoveredLink.start >= 0) {
        m_hoveredLink = {};
        viewport()->update();
    }
}

// Keys handled here are accepted at the end. Those not handled go to the base class and return
// before that, so that they can travel on to the parent widget.
void ReportView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Find) {
        openFindBar();
    } else if (event == QKeySequence::FindNext) {
        m_findBar->findNext();
    } else if (event == QKeySequence::FindPrevious) {
        m_findBar->findNext(true);
    } else {
        switch (event->key()) {
        case Qt::Key_Home:
            horizontalScrollBar()->setValue(0);
            scrollToY(0);
            break;
        case Qt::Key_End:
            scrollToY(m_layout.positions().total());
            break;
        // The arrow and page keys act through the scroll bars, whose change comes back in
        // scrollContentsBy() and settles the layout there.
        case Qt::Key_Up:
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Down:
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_PageUp:
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case Qt::Key_Left:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Right:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_Escape:
            m_findBar->dismiss();
            break;
        case Qt::Key_Menu:
            showFocusedLinkMenu();
            break;
        case Qt::Key_F10:
            // Only Shift+F10 stands for the menu key; F10 alone is passed on.
            if (event->modifiers() != Qt::ShiftModifier) {
                QAbstractScrollArea::keyPressEvent(event);
                return;
            }
            showFocusedLinkMenu();
            break;
        // A plain Tab is turned into focusNextPrevChild() before key events are handled. The base
        // class's version is called by name, because this class's own would walk to the next link.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Ctrl+Tab leaves the view at once, however many links are left.
            QAbstractScrollArea::focusNextPrevChild(event->key() == Qt::Key_Tab
                                                    && !event->modifiers().testFlag(Qt::ShiftModifier));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // The focused link goes before the selection, which may lie somewhere else altogether.
            if (m_focusedLink) {
                followLink(*m_focusedLink);
                break;
            }
            // Enter on a link that the selection lies in activates it.
            const TextPoint start = std::min(m_selectionAnchor, m_selectionEnd);
            const TextPoint end = std::max(m_selectionAnchor, m_selectionEnd);
            const ReportLayout::Piece *laid = m_layout.cached(start.piece);
            if (hasSelection() && start.piece == end.piece && laid) {
                const QString href = linkAtSelection(*laid->document, start.position);
                if (!href.isEmpty())
                    emit linkActivated(href);
            }
            break;
        }
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
    }
    event->accept();
}

// Finds the piece and text position of a named anchor without scrolling or laying out. With 12
// topics, a name that reduces to 5 is looked up in row 5, 0 in the last row, and 13 or a name that
// is no number gives nothing. Only the row's first piece is searched.
std::optional<std::pair<std::size_t, int>> ReportView::anchorPlace(const QString &name) const
{
    if (!m_layout.page() || !m_model || name.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const qulonglong row = normalisedAnchorName(name).toULongLong(&isNumber);
    if (!isNumber || row > m_model->size())
        return std::nullopt;
    // The footer rows share #0; the last one holds it.
    const std::size_t piece = m_layout.firstPieceOfRow(row == 0 ? m_layout.rowCount() - 1 : std::size_t(row));
    // Owns the document made for a piece not laid out, so it has to outlive the pointer used
    // below. A text position needs no layout.
    std::unique_ptr<QTextDocument> unlaid;
    const ReportLayout::Piece *laid = m_layout.cached(piece);
    const QTextDocument *document = laid ? laid->document.get() : (unlaid = m_layout.pieceDocument(piece)).get();
    const int position = anchorPosition(*document, name);
    if (position < 0)
        return std::nullopt;
    return std::pair{piece, position};
}

// Scrolls so that the anchor's line is at the view's top, and returns false when there is no such
// anchor. The row is revealed first, and the piece laid out, because a line has a place only after
// layout.
bool ReportView::positionToAnchor(const QString &name)
{
    const auto place = anchorPlace(name);
    if (!place)
        return false;
    revealRow(m_layout.rowOfPiece(place->first));
    const ReportLayout::Piece &laid = m_layout.laidOut(place->first);
    const QRectF line = lineRect(*laid.document, place->second);
    horizontalScrollBar()->setValue(0);
    // The sum is worked out before the call; laid must not be touched afterwards, as settling may
    // drop pieces.
    scrollToY(m_layout.positions().top(place->first) + line.top() - laid.top);
    return true;
}

// The anchor's line in viewport pixels. It gives nothing for a piece not laid out, rather than
// laying it out, since the method is const.
std::optional<QRect> ReportView::anchorLineRect(const QString &name) const
{
    const auto place = anchorPlace(name);
    const ReportLayout::Piece *laid = place ? m_layout.cached(place->first) : nullptr;
    if (!laid)
        return std::nullopt;
    const QRectF line = lineRect(*laid->document, place->second);
    const double top = m_layout.positions().top(place->first) - m_layout.top() - laid->top;
    return QRectF(line.left() - horizontalScrollBar()->value(), line.top() + top, line.width(), line.height())
        .toAlignedRect();
}

std::optional<QPoint> ReportView::linkCentre(const QString &address, int skip) const
{
    if (!m_layout.page())
        return std::nullopt;
    for (std::size_t piece = m_layout.topPiece(); piece < m_layout.pieceCount(); ++piece) {
        const double top = m_layout.positions().top(piece) - m_layout.top();
        if (m_layout.isHidden(piece))
            continue;
        const ReportLayout::Piece *laid = m_layout.cached(piece);
        // Pieces from here on are below the view or not laid out, so they have no place on screen
        // to give.
        if (top >= viewport()->height() || !laid)
            break;
        // Counts matches down: skip 0 returns the first fragment with this address, skip 2 the
        // third. The counter changes only on a match, as the address is compared first.
        for (QTextBlock block = laid->document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().anchorHref() == address && skip-- == 0) {
                    // One position past the fragment's start, which is inside the link and not on
                    // the border with the text before it. The point is centred on the line's
                    // height, not on the link's width.
                    const QRectF line = lineRect(*laid->document, it.fragment().position() + 1);
                    return QPoint(int(line.left()) - horizontalScrollBar()->value(),
                                  int(line.center().y() + top - laid->top));
                }
    }
    return std::nullopt;
}

void ReportView::selectAll()
{
    if (!m_layout.page())
        return;
    m_selectionAnchor = {0, 0};
    // The last piece may not be laid out and its length not known, so INT_MAX stands for its end;
    // painting and copying cut it to the real one.
    m_selectionEnd = {m_layout.pieceCount() - 1, INT_MAX};
    viewport()->update();
}

bool ReportView::hasSelection() const
{
    return m_selectionAnchor != m_selectionEnd;
}

// Tests for the exact ends that selectAll() sets. A drag over the whole page ends at a real text
// position and so is copied piece by piece.
bool ReportView::allSelected() const
{
    return m_layout.page() && std::min(m_selectionAnchor, m_selectionEnd) == TextPoint{0, 0}
        && std::max(m_selectionAnchor, m_selectionEnd) == TextPoint{m_layout.pieceCount() - 1, INT_MAX};
}

// The text of the whole report comes from the model; a partial selection is put together from the
// pieces, with the same cut at both ends as in paintEvent().
QString ReportView::selectedText() const
{
    if (!hasSelection())
        return {};
    if (allSelected())
        return fromUtf8(reportText());
    const TextPoint start = std::min(m_selectionAnchor, m_selectionEnd);
    const TextPoint end = std::max(m_selectionAnchor, m_selectionEnd);
    QString text;
    bool copiedAny = false;
    for (std::size_t piece = start.piece; piece <= end.piece; ++piece) {
        if (m_layout.isHidden(piece))
            continue; // a selection copies what the view shows
        // Pieces in the middle of a long selection may have been dropped. A document is made for
        // each in turn and freed at the end of its round, so few are held at once.
        std::unique_ptr<QTextDocument> unlaid;
        const ReportLayout::Piece *laid = m_layout.cached(piece);
        QTextDocument *document = laid ? laid->document.get() : (unlaid = m_layout.pieceDocument(piece)).get();
        const int last = document->characterCount() - 1;
        QTextCursor cursor(document);
        cursor.setPosition(piece == start.piece ? std::min(start.position, last) : 0);
        cursor.setPosition(piece == end.piece ? std::min(end.position, last) : last, QTextCursor::KeepAnchor);
        // Sets the flag and tests its old value, so the line break goes between pieces and not
        // before the first.
        if (std::exchange(copiedAny, true))
            text += u'\n';
        text += cursor.selection().toPlainText();
    }
    text.replace(QChar::Nbsp, u' ');
    return text;
}

// Offers the page both as HTML and as plain text. Returns null without a page; otherwise the
// caller owns the result, and copy() hands it on to the clipboard.
QMimeData *ReportView::wholePageMimeData() const
{
    if (!m_layout.page())
        return nullptr;
    return pageMimeData(m_layout.page()->html, fromUtf8(reportText()));
}

std::string ReportView::reportText() const
{
    return m_model ? tavrel::report_text(*m_model, m_projectPathText) : std::string();
}

void ReportView::copy() const
{
    // Without a selection the clipboard keeps what it holds.
    if (!hasSelection())
        return;
    if (allSelected()) {
        if (QMimeData *data = wholePageMimeData())
            QApplication::clipboard()->setMimeData(data);
        return;
    }
    QApplication::clipboard()->setText(selectedText());
}

// Puts the bar at the upper right, left of the scroll bar. In a view 800 wide with a frame of 1
// and a scroll bar of 16, the right edge is 783, and a bar 300 wide starts at 483. In a narrow
// view it starts at 0.
void ReportView::positionFindBar()
{
    const QSize size = m_findBar->sizeHint();
    const int right = width() - frameWidth() - verticalScrollBar()->width();
    m_findBar->setGeometry(std::max(0, right - size.width()), frameWidth(), size.width(), size.height());
}

void ReportView::openFindBar()
{
    if (!m_layout.page())
        return;
    // Has to come first: it gives the bar the height that the margin below is taken from.
    positionFindBar();
    // The bar takes a strip above the text rather than covering its top rows.
    setViewportMargins(0, m_findBar->height(), 0, 0);
    settle();
    m_findBar->open();
}

// The row of the match comes to the top, below the bar that stands over it.
void ReportView::showFindMatch()
{
    if (const std::optional<std::size_t> row = m_findBar->currentRow()) {
        positionToAnchor(rowAnchor(qint64(*row)));
        if (m_findBar->isOpen()) {
            // How far the bar reaches into the viewport; bottom() is the last pixel row, hence the
            // 1. With the bar's last row at 36 and the viewport starting at 37 nothing is covered,
            // and only the gap of 4 is left above the match.
            const int covered = std::max(0, m_findBar->geometry().bottom() + 1 - viewport()->geometry().top());
            scrollToY(std::max(0.0, m_layout.top() - covered - find_bar_gap));
        }
    }
    viewport()->update();
}

// The pieces of a row as a half-open range: first is included, end is not. The last row has no row
// after it, so its range ends with the page's pieces.
std::pair<std::size_t, std::size_t> ReportView::piecesOfRow(std::size_t row) const
{
    const std::size_t first = m_layout.firstPieceOfRow(row);
    const std::size_t end = row + 1 < m_layout.rowCount() ? m_layout.firstPieceOfRow(row + 1) : m_layout.pieceCount();
    return {first, end};
}

// Needs just the document's text, so it works for laid-out pieces and for documents made only to
// be read.
std::vector<ReportView::Link> ReportView::linksOf(std::size_t piece, const QTextDocument &document) const
{
    std::vector<Link> links;
    const std::size_t row = m_layout.rowOfPiece(piece);
    for (DocumentLink &link : documentLinks(document))
        links.push_back({piece, link.start, link.end, std::move(link.href), row, link.column,
                         spanText(document, link.start, link.end)});
    return links;
}

std::vector<ReportView::Link> ReportView::pieceLinks(std::size_t piece) const
{
    if (!m_layout.page() || piece >= m_layout.pieceCount())
        return {};
    // Must live until linksOf() has returned, since that reads the document made here.
    std::unique_ptr<QTextDocument> unlaid;
    const ReportLayout::Piece *laid = m_layout.cached(piece);
    return linksOf(piece, laid ? *laid->document : *(unlaid = m_layout.pieceDocument(piece)));
}

std::size_t ReportView::pieceOfEntry(std::size_t row, std::size_t entry) const
{
    return m_layout.pieces().pieceOfEntry(row, entry);
}

// The link's rectangle in viewport pixels, around all its lines if it is broken. It is empty when
// the piece is not laid out, so linkOnScreen() then says no.
QRect ReportView::linkRect(const Link &link) const
{
    const ReportLayout::Piece *laid = m_layout.page() ? m_layout.cached(link.piece) : nullptr;
    if (!laid)
        return {};
    QRectF united;
    for (const QRectF &line : spanRects(*laid->document, link.start, link.end))
        united |= line;
    return united.translated(-horizontalScrollBar()->value(),
                             m_layout.positions().top(link.piece) - m_layout.top() - laid->top)
        .toAlignedRect();
}

// The rectangle of a cell in viewport pixels, joined over the pieces that a long row is cut into.
// Pieces not laid out are left out, so it can cover only part of the cell. The header row has no
// cells here and gives an empty one.
QRect ReportView::cellRect(std::size_t row, int column) const
{
    if (!m_layout.page() || row == 0 || row >= m_layout.rowCount())
        return {};
    QRectF united;
    const auto [first, end] = piecesOfRow(row);
    for (std::size_t piece = first; piece < end; ++piece) {
        const ReportLayout::Piece *laid = m_layout.cached(piece);
        if (!laid)
            continue;
        const QTextDocument &document = *laid->document;
        const double top = m_layout.positions().top(piece) - m_layout.top() - laid->top;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QTextCursor at(laid->document.get());
            at.setPosition(block.position());
            const QTextTable *table = at.currentTable();
            // Leaves out text outside a table, other columns, and table rows above the last one.
            if (!table || table->cellAt(block.position()).column() != column
                || table->cellAt(block.position()).row() != table->rows() - 1)
                continue;
            united |= document.documentLayout()->blockBoundingRect(block).translated(-horizontalScrollBar()->value(),
                                                                                    top);
        }
    }
    return united.toAlignedRect();
}

std::optional<std::pair<std::size_t, int>> ReportView::cellAt(const QPoint &viewportPoint) const
{
    const std::optional<TextPoint> at = hitTest(viewportPoint, Qt::FuzzyHit);
    if (!at)
        return std::nullopt;
    QTextCursor cursor(m_layout.cached(at->piece)->document.get());
    cursor.setPosition(at->position);
    const QTextTable *table = cursor.currentTable();
    const std::size_t row = m_layout.rowOfPiece(at->piece);
    if (!table || row == 0)
        return std::nullopt;
    return std::pair{row, table->cellAt(at->position).column()};
}

// The top and bottom of a link in page pixels, laying out its piece if needed. With the piece at
// 900 and its extent starting at 8, a line at 58 in the document is at 950 in the page. Without
// lines both values are the piece's top.
std::pair<double, double> ReportView::linkPageSpan(const Link &link)
{
    const ReportLayout::Piece &laid = m_layout.laidOut(link.piece);
    const std::vector<QRectF> lines = spanRects(*laid.document, link.start, link.end);
    const double top = m_layout.positions().top(link.piece) - laid.top;
    if (lines.empty())
        return {top + laid.top, top + laid.top};
    return {top + lines.front().top(), top + lines.back().bottom()};
}

bool ReportView::linkOnScreen(const Link &link) const
{
    return linkRect(link).intersects(viewport()->rect());
}

// Finds the link to go to with Tab or Shift+Tab. It starts from the focused link if that is on
// screen, else from the view's upper or lower edge, and goes on piece by piece until it finds one
// or the page ends.
std::optional<ReportView::Link> ReportView::adjacentLink(bool next)
{
    if (!m_layout.page())
        return std::nullopt;
    const std::size_t count = m_layout.pieceCount();
    const bool fromFocused = m_focusedLink && m_focusedLink->piece < count && linkOnScreen(*m_focusedLink);
    const double viewTop = m_layout.top();
    const double viewBottom = viewTop + viewport()->height();
    std::size_t piece = fromFocused ? m_focusedLink->piece
        : next                      ? m_layout.topPiece()
                                    : m_layout.positions().rowAt(std::max(0.0, viewBottom - 1));
    for (bool first = true;; first = false) {
        if (m_layout.isHidden(piece)) {
            if (next ? piece + 1 >= count : piece == 0)
                return std::nullopt;
            piece = next ? piece + 1 : piece - 1;
            continue;
        }
        std::vector<Link> links = linksOf(piece, *m_layout.laidOut(piece).document);
        // Reversed for going back, so that the search below runs forward either way. With links A,
        // B, C and the focus on B, the list is C, B, A, and the one after B is A.
        if (!next)
            std::reverse(links.begin(), links.end());
        auto found = links.begin();
        if (first && fromFocused) {
            found = std::find(links.begin(), links.end(), *m_focusedLink);
            if (found != links.end())
                ++found;
        } else if (first) {
            // From the screen's edge: the first link whose line shows whole.
            found = std::find_if(links.begin(), links.end(), [&](const Link &link) {
                const auto [top, bottom] = linkPageSpan(link);
                // The half pixel allows for rounding, so that a link right at the edge still
                // counts as whole.
                return next ? top >= viewTop - 0.5 : bottom <= viewBottom + 0.5;
            });
        }
        if (found != links.end())
            return *found;
        // A piece with no further link is passed over; from the next one on, the first link in the
        // direction of travel is taken.
        if (next ? piece + 1 >= count : piece == 0)
            return std::nullopt;
        piece = next ? piece + 1 : piece - 1;
    }
}

void ReportView::scrollLinkIntoView(const Link &link)
{
    const auto [top, bottom] = linkPageSpan(link);
    const double viewHeight = viewport()->height();
    if (top < m_layout.top())
        scrollToY(top);
    else if (bottom > m_layout.top() + viewHeight)
        scrollToY(std::min(top, bottom - viewHeight));
    // Read after the scrolling above, which changes the rectangle and lays out the link's piece.
    const QRect shown = linkRect(link);
    if (shown.isEmpty())
        return;
    QScrollBar *horizontal = horizontalScrollBar();
    if (shown.left() < 0)
        horizontal->setValue(horizontal->value() + shown.left());
    else if (shown.right() >= viewport()->width())
        horizontal->setValue(horizontal->value() + std::min(shown.left(), shown.right() + 1 - viewport()->width()));
}

void ReportView::focusLink(const Link &link)
{
    m_focusedLink = link;
    scrollLinkIntoView(link);
    viewport()->update();
    // Comes last, when the link is at its final place on screen.
    announceFocusedLink(*this);
}

// Lets Tab walk through the page's links before leaving the view. True means the focus stayed
// here; past the last link the mark is dropped and the base class moves on to another widget.
bool ReportView::focusNextPrevChild(bool next)
{
    if (hasFocus()) {
        if (const std::optional<Link> link = adjacentLink(next)) {
            focusLink(*link);
            return true;
        }
        m_focusedLink.reset();
        viewport()->update();
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void ReportView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Tabbed into: the first link on screen, or the last one going back.
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (tabbed) {
        m_focusedLink = adjacentLink(event->reason() == Qt::TabFocusReason);
        if (m_focusedLink)
            scrollLinkIntoView(*m_focusedLink);
    }
    // Readers are told of the view's focus after this event; the link's
    // focus comes after that, so that the link is what they read.
    if (m_focusedLink)
        QTimer::singleShot(0, this, [this] { announceFocusedLink(*this); });
    viewport()->update();
}

void ReportView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Takes off the frame and the link's mark, both drawn only with focus. m_focusedLink is kept
    // for when the focus returns.
    viewport()->update();
}
