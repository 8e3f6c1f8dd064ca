#include "view/report_view.h"

#include "links/link_model.h"
#include "report/report_page.h"
#include "report/report_text.h"
#include "view/html_viewer.h"
#include "view/inert_text_document.h"
#include "view/page_copy.h"
#include "view/page_search.h"
#include "view/report_pieces.h"
#include "view/topic_jump.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// Laid out pieces kept beyond the ones on screen.
constexpr std::size_t cached_piece_limit = 400;
constexpr std::size_t kept_around_screen = 100;
// Pixels between the find bar and the row of the match below it.
constexpr int find_bar_gap = 4;

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The rectangle of the line holding position, in document coordinates.
QRectF lineRect(const QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return blockRect;
    const double x = line.cursorToX(position - block.position());
    return {blockRect.left() + x, blockRect.top() + line.y(), 1.0, line.height()};
}

} // namespace

struct ReportView::Piece
{
    std::unique_ptr<QTextDocument> document;
    double top = 0; // where the piece begins in its document
    double height = 0;
};

ReportView::ReportView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("report_view"));
    setPageLook(*this);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("find_bar"));
    m_findBar->setAutoFillBackground(true);
    auto *findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(6, 4, 6, 4);
    findLayout->addWidget(new QLabel(QStringLiteral("Find:"), m_findBar));
    m_findEdit = new QLineEdit(m_findBar);
    m_findEdit->setObjectName(QStringLiteral("find_edit"));
    m_findEdit->setMinimumWidth(200);
    findLayout->addWidget(m_findEdit);
    m_findCount = new QLabel(m_findBar);
    m_findCount->setMinimumWidth(90);
    findLayout->addWidget(m_findCount);
    m_findBar->hide();
    m_findEdit->installEventFilter(this);
    connect(m_findEdit, &QLineEdit::textEdited, this, [this](const QString &text) { find(text); });
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { findNext(); });
}

ReportView::~ReportView() = default;

void ReportView::setPage(std::shared_ptr<const tavrel::ReportPage> page,
                         std::shared_ptr<const tavrel::LinkModel> model, std::string projectPathText)
{
    clearPage();
    if (!page || page->row_begin.size() < 2)
        return;
    m_page = std::move(page);
    m_model = std::move(model);
    m_projectPathText = std::move(projectPathText);
    m_cut = ReportPieces(*m_page);
    startLayout();
    m_y = 0;
    horizontalScrollBar()->setValue(0);
    settle();
    viewport()->update();
}

void ReportView::clearPage()
{
    m_page.reset();
    m_model.reset();
    m_projectPathText.clear();
    m_cut = {};
    m_pieces.clear();
    m_cachedPieces.clear();
    m_measured.clear();
    m_positions.assign({});
    m_selectionAnchor = m_selectionEnd = {};
    m_hoveredLink = {};
    m_findRows.clear();
    m_findCurrent = -1;
    m_y = 0;
    viewport()->update();
}

std::unique_ptr<QTextDocument> ReportView::pieceDocument(std::size_t piece) const
{
    auto document = std::make_unique<InertTextDocument>();
    prepare_for_resolution(*document, m_fontPixelsPerInch);
    document->setUndoRedoEnabled(false);
    document->setTextWidth(viewport()->width());
    document->setHtml(m_cut.html(*m_page, piece, m_fontPixelsPerInch));
    return document;
}

const ReportView::Piece *ReportView::cached(std::size_t piece) const
{
    return piece < m_pieces.size() ? m_pieces[piece].get() : nullptr;
}

ReportView::Piece &ReportView::laidOut(std::size_t piece)
{
    if (m_pieces[piece])
        return *m_pieces[piece];
    auto laid = std::make_unique<Piece>();
    laid->document = pieceDocument(piece);
    const ReportPieces::Extent extent = m_cut.extent(piece, *laid->document);
    laid->top = extent.top;
    laid->height = extent.height;
    m_contentWidth = std::max(m_contentWidth, laid->document->documentLayout()->documentSize().width());

    if (!m_measured[piece]) {
        m_measured[piece] = true;
        m_measuredTotal += laid->height;
        ++m_measuredCount;
        const double change = laid->height - m_positions.height(piece);
        // A piece above the top of the view pushes the view down with it, so
        // that what is on screen stays where it is.
        if (m_positions.top(piece) < m_y)
            m_y += change;
        m_positions.setHeight(piece, laid->height);
    }
    m_cachedPieces.push_back(piece);
    m_pieces[piece] = std::move(laid);
    return *m_pieces[piece];
}

void ReportView::startLayout()
{
    const std::size_t count = pieceCount();
    m_pieces.clear();
    m_pieces.resize(count);
    m_cachedPieces.clear();
    m_measured.assign(count, false);
    m_measuredTotal = 0;
    m_measuredCount = 0;
    m_estimateRefined = false;
    m_contentWidth = 0;
    m_layoutWidth = viewport()->width();
    m_hoveredLink = {};
    // Until rows are measured, each counts as three lines of text.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(font_pixels_for_points(default_font_points, m_fontPixelsPerInch));
    m_positions.assign(std::vector<double>(count, 3.0 * QFontMetricsF(font).lineSpacing()));
    verticalScrollBar()->setSingleStep(std::max(1, int(QFontMetricsF(font).lineSpacing())));
}

void ReportView::relayoutKeepingPlace()
{
    const std::size_t piece = topPiece();
    const double height = m_positions.height(piece);
    const double fraction = height > 0 ? (m_y - m_positions.top(piece)) / height : 0.0;
    startLayout();
    laidOut(piece);
    m_y = m_positions.top(piece) + fraction * m_positions.height(piece);
}

std::size_t ReportView::topPiece() const
{
    return m_positions.size() ? m_positions.rowAt(m_y) : 0;
}

std::size_t ReportView::topRow() const
{
    return m_cut.empty() ? 0 : m_cut.row(topPiece());
}

void ReportView::settle()
{
    if (!m_page || m_settling)
        return;
    m_settling = true;
    if (viewport()->width() != m_layoutWidth)
        relayoutKeepingPlace();
    const double viewHeight = viewport()->height();
    const std::size_t count = pieceCount();
    // Asked for the end: the end stays at the bottom while the pieces above it
    // are measured.
    const bool toEnd = m_y >= m_positions.total() - viewHeight;
    for (std::size_t round = 0; round < count + 2; ++round) {
        m_y = std::max(0.0, m_y);
        const std::size_t first = m_positions.rowAt(m_y);
        laidOut(first);
        if (m_positions.rowAt(std::max(0.0, m_y)) != first)
            continue; // the piece measured moved the top elsewhere
        std::size_t last = first;
        while (m_positions.top(last + 1) < m_y + viewHeight && last + 1 < count)
            laidOut(++last);
        if (!m_estimateRefined) {
            // The rows on screen give a better estimate for the others.
            m_estimateRefined = true;
            const double offset = m_y - m_positions.top(first);
            const double mean = m_measuredTotal / double(m_measuredCount);
            std::vector<double> heights(count);
            for (std::size_t piece = 0; piece < count; ++piece)
                heights[piece] = m_measured[piece] ? m_positions.height(piece) : mean;
            m_positions.assign(heights);
            m_y = m_positions.top(first) + offset;
        }
        const double lowest = std::max(0.0, m_positions.total() - viewHeight);
        if (m_y > lowest || (toEnd && m_y < lowest)) {
            m_y = lowest; // the end of the page stands at the bottom
            continue;
        }
        break;
    }
    m_y = std::max(0.0, m_y);

    // Still settling: the scroll bars' signals change nothing here.
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, int(std::ceil(std::max(0.0, m_positions.total() - viewHeight))));
    vertical->setPageStep(int(viewHeight));
    vertical->setValue(int(std::lround(m_y)));
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, int(std::ceil(m_contentWidth)) - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(20);
    dropFarPieces();
    m_settling = false;
}

void ReportView::dropFarPieces()
{
    if (m_cachedPieces.size() <= cached_piece_limit)
        return;
    const std::size_t first = topPiece();
    const std::size_t low = first > kept_around_screen ? first - kept_around_screen : 0;
    const std::size_t high = m_positions.rowAt(m_y + viewport()->height()) + kept_around_screen;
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

void ReportView::scrollToY(double y)
{
    m_y = y;
    settle();
    viewport()->update();
}

void ReportView::setFontPixelsPerInch(int fontPixelsPerInch)
{
    if (fontPixelsPerInch == m_fontPixelsPerInch)
        return;
    m_fontPixelsPerInch = fontPixelsPerInch;
    if (!m_page)
        return;
    m_selectionAnchor = m_selectionEnd = {};
    relayoutKeepingPlace();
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
    if (!m_settling) {
        const int value = verticalScrollBar()->value();
        if (value != int(std::lround(m_y)))
            m_y = value;
        settle();
    }
    viewport()->update();
}

QPointF ReportView::toPiece(std::size_t piece, const QPointF &viewportPoint) const
{
    return {viewportPoint.x() + horizontalScrollBar()->value(),
            viewportPoint.y() + m_y - m_positions.top(piece) + m_pieces[piece]->top};
}

void ReportView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Base));
    if (!m_page)
        return;
    const double viewHeight = viewport()->height();
    const int left = horizontalScrollBar()->value();
    const TextPoint selectionStart = std::min(m_selectionAnchor, m_selectionEnd);
    const TextPoint selectionEnd = std::max(m_selectionAnchor, m_selectionEnd);
    const std::size_t findRow = m_findCurrent >= 0 ? m_findRows[std::size_t(m_findCurrent)] : 0;

    for (std::size_t piece = topPiece(); piece < pieceCount(); ++piece) {
        const double top = m_positions.top(piece) - m_y;
        if (top >= viewHeight)
            break;
        const Piece &laid = laidOut(piece);
        QTextDocument &document = *laid.document;
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        context.clip = QRectF(left, laid.top + std::max(0.0, -top), viewport()->width(),
                              std::min(laid.height, viewHeight - top));

        if (selectionStart != selectionEnd && piece >= selectionStart.piece && piece <= selectionEnd.piece) {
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
        if (m_findCurrent >= 0 && m_cut.row(piece) == findRow && !m_findText.isEmpty()) {
            for (QTextCursor found = document.find(m_findText); !found.isNull();
                 found = document.find(m_findText, found)) {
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
            hovered.format.setForeground(Qt::red);
            context.selections.append(hovered);
        }

        painter.save();
        painter.translate(-left, top - laid.top);
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

std::optional<ReportView::TextPoint> ReportView::hitTest(const QPoint &viewportPoint,
                                                         Qt::HitTestAccuracy accuracy) const
{
    if (!m_page)
        return std::nullopt;
    const double y = std::clamp(m_y + viewportPoint.y(), 0.0, std::max(0.0, m_positions.total() - 1));
    const std::size_t piece = m_positions.rowAt(y);
    const Piece *laid = cached(piece);
    if (!laid)
        return std::nullopt;
    const QPointF point(viewportPoint.x() + horizontalScrollBar()->value(), y - m_positions.top(piece) + laid->top);
    const int position = laid->document->documentLayout()->hitTest(point, accuracy);
    if (position < 0)
        return std::nullopt;
    return TextPoint{piece, position};
}

QString ReportView::anchorAt(const QPoint &viewportPoint) const
{
    if (!m_page)
        return {};
    const std::size_t piece = m_positions.rowAt(m_y + viewportPoint.y());
    if (!cached(piece))
        return {};
    return m_pieces[piece]->document->documentLayout()->anchorAt(toPiece(piece, viewportPoint));
}

ReportView::LinkSpan ReportView::linkSpanAt(const QPoint &viewportPoint) const
{
    const QString href = anchorAt(viewportPoint);
    if (href.isEmpty())
        return {};
    const std::optional<TextPoint> at = hitTest(viewportPoint, Qt::FuzzyHit);
    if (!at)
        return {};
    const auto [start, end] = linkSpanAround(*m_pieces[at->piece]->document, at->position, href);
    return {at->piece, start, end};
}

void ReportView::showLinkUnderPointer(const QPoint &viewportPoint)
{
    const LinkSpan link = linkSpanAt(viewportPoint);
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
    const QString href = anchorAt(event->pos());
    if (href.isEmpty())
        return;
    emit linkMenuRequested(href, event->globalPos());
}

void ReportView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const std::optional<TextPoint> at = hitTest(point, Qt::FuzzyHit);
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    m_pressedAnchor = extend ? QString() : anchorAt(point);
    if (at) {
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
            scrollToY(m_y + point.y());
        else if (point.y() > viewport()->height())
            scrollToY(m_y + point.y() - viewport()->height());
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
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    // A click on a link that selected nothing activates it.
    if (!pressed.isEmpty() && !hasSelection() && anchorAt(event->position().toPoint()) == pressed)
        emit linkActivated(pressed);
}

void ReportView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const std::optional<TextPoint> at = hitTest(event->position().toPoint(), Qt::FuzzyHit);
    if (event->button() != Qt::LeftButton || !at)
        return;
    QTextCursor word(m_pieces[at->piece]->document.get());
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

void ReportView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Find) {
        openFindBar();
    } else if (event == QKeySequence::FindNext) {
        findNext();
    } else if (event == QKeySequence::FindPrevious) {
        findNext(true);
    } else {
        switch (event->key()) {
        case Qt::Key_Home:
            horizontalScrollBar()->setValue(0);
            scrollToY(0);
            break;
        case Qt::Key_End:
            scrollToY(m_positions.total());
            break;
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
            closeFindBar();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Enter on a link that the selection lies in activates it.
            const TextPoint start = std::min(m_selectionAnchor, m_selectionEnd);
            const TextPoint end = std::max(m_selectionAnchor, m_selectionEnd);
            if (hasSelection() && start.piece == end.piece && cached(start.piece)) {
                QTextCursor cursor(m_pieces[start.piece]->document.get());
                cursor.setPosition(start.position + 1);
                const QString href = cursor.charFormat().anchorHref();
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

std::optional<std::pair<std::size_t, int>> ReportView::anchorPlace(const QString &name) const
{
    if (!m_page || !m_model || name.isEmpty())
        return std::nullopt;
    const QString wanted = normalisedAnchorName(name);
    bool isNumber = false;
    const qulonglong row = wanted.toULongLong(&isNumber);
    if (!isNumber || row > m_model->size())
        return std::nullopt;
    // The footer rows share #0; the last one holds it.
    const std::size_t piece = m_cut.firstPieceOfRow(row == 0 ? m_cut.rowCount() - 1 : std::size_t(row));
    std::unique_ptr<QTextDocument> unlaid;
    const QTextDocument *document = cached(piece) ? m_pieces[piece]->document.get()
                                                  : (unlaid = pieceDocument(piece)).get();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            for (const QString &anchor : it.fragment().charFormat().anchorNames())
                if (normalisedAnchorName(anchor) == wanted)
                    return std::pair{piece, it.fragment().position()};
    return std::nullopt;
}

bool ReportView::positionToAnchor(const QString &name)
{
    const auto place = anchorPlace(name);
    if (!place)
        return false;
    const Piece &laid = laidOut(place->first);
    const QRectF line = lineRect(*laid.document, place->second);
    horizontalScrollBar()->setValue(0);
    scrollToY(m_positions.top(place->first) + line.top() - laid.top);
    return true;
}

std::optional<QRect> ReportView::anchorLineRect(const QString &name) const
{
    const auto place = anchorPlace(name);
    if (!place || !cached(place->first))
        return std::nullopt;
    const Piece &laid = *m_pieces[place->first];
    const QRectF line = lineRect(*laid.document, place->second);
    const double top = m_positions.top(place->first) - m_y - laid.top;
    return QRectF(line.left() - horizontalScrollBar()->value(), line.top() + top, line.width(), line.height())
        .toAlignedRect();
}

std::optional<QPoint> ReportView::linkCentre(const QString &address, int skip) const
{
    if (!m_page)
        return std::nullopt;
    for (std::size_t piece = topPiece(); piece < pieceCount(); ++piece) {
        const double top = m_positions.top(piece) - m_y;
        if (top >= viewport()->height() || !cached(piece))
            break;
        const Piece &laid = *m_pieces[piece];
        for (QTextBlock block = laid.document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().anchorHref() == address && skip-- == 0) {
                    const QRectF line = lineRect(*laid.document, it.fragment().position() + 1);
                    return QPoint(int(line.left()) - horizontalScrollBar()->value(),
                                  int(line.center().y() + top - laid.top));
                }
    }
    return std::nullopt;
}

void ReportView::selectAll()
{
    if (!m_page)
        return;
    m_selectionAnchor = {0, 0};
    m_selectionEnd = {pieceCount() - 1, INT_MAX};
    viewport()->update();
}

bool ReportView::hasSelection() const
{
    return m_selectionAnchor != m_selectionEnd;
}

bool ReportView::allSelected() const
{
    return m_page && std::min(m_selectionAnchor, m_selectionEnd) == TextPoint{0, 0}
        && std::max(m_selectionAnchor, m_selectionEnd) == TextPoint{pieceCount() - 1, INT_MAX};
}

QString ReportView::selectedText() const
{
    if (!hasSelection())
        return {};
    if (allSelected())
        return fromUtf8(tavrel::report_text(*m_model, m_projectPathText));
    const TextPoint start = std::min(m_selectionAnchor, m_selectionEnd);
    const TextPoint end = std::max(m_selectionAnchor, m_selectionEnd);
    QString text;
    for (std::size_t piece = start.piece; piece <= end.piece; ++piece) {
        std::unique_ptr<QTextDocument> unlaid;
        QTextDocument *document = cached(piece) ? m_pieces[piece]->document.get()
                                                : (unlaid = pieceDocument(piece)).get();
        const int last = document->characterCount() - 1;
        QTextCursor cursor(document);
        cursor.setPosition(piece == start.piece ? std::min(start.position, last) : 0);
        cursor.setPosition(piece == end.piece ? std::min(end.position, last) : last, QTextCursor::KeepAnchor);
        if (piece != start.piece)
            text += u'\n';
        text += cursor.selection().toPlainText();
    }
    text.replace(QChar::Nbsp, u' ');
    return text;
}

QMimeData *ReportView::wholePageMimeData() const
{
    if (!m_page)
        return nullptr;
    return page_mime_data(m_page->html, fromUtf8(tavrel::report_text(*m_model, m_projectPathText)));
}

void ReportView::copy() const
{
    if (!hasSelection())
        return;
    if (allSelected()) {
        if (QMimeData *data = wholePageMimeData())
            QApplication::clipboard()->setMimeData(data);
        return;
    }
    QApplication::clipboard()->setText(selectedText());
}

void ReportView::positionFindBar()
{
    const QSize size = m_findBar->sizeHint();
    const int right = width() - frameWidth() - verticalScrollBar()->width();
    m_findBar->setGeometry(std::max(0, right - size.width()), frameWidth(), size.width(), size.height());
}

void ReportView::openFindBar()
{
    if (!m_page)
        return;
    positionFindBar();
    m_findBar->show();
    m_findBar->raise();
    m_findEdit->setFocus(Qt::ShortcutFocusReason);
    m_findEdit->selectAll();
}

void ReportView::closeFindBar()
{
    if (!m_findBar->isVisible())
        return;
    m_findBar->hide();
    m_findCurrent = -1;
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

bool ReportView::findBarOpen() const
{
    return m_findBar->isVisible();
}

bool ReportView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_findEdit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            closeFindBar();
            return true;
        }
        if (key == QKeySequence::FindNext || key == QKeySequence::FindPrevious) {
            findNext(key == QKeySequence::FindPrevious);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers().testFlag(Qt::ShiftModifier)) {
            findNext(true);
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

int ReportView::find(const QString &text)
{
    if (m_findEdit->text() != text)
        m_findEdit->setText(text);
    m_findText = text;
    m_findRows = m_page && m_model ? rows_showing(*m_page, m_model->size(), text.toStdString())
                                   : std::vector<std::size_t>{};
    m_findCurrent = -1;
    if (!m_findRows.empty()) {
        // The first match from the row at the top of the view on.
        const std::size_t top = topRow();
        const auto from = std::lower_bound(m_findRows.begin(), m_findRows.end(), top);
        m_findCurrent = from == m_findRows.end() ? 0 : int(from - m_findRows.begin());
    }
    showFindMatch();
    return int(m_findRows.size());
}

void ReportView::findNext(bool backwards)
{
    if (m_findRows.empty()) {
        find(m_findEdit->text());
        return;
    }
    const int count = int(m_findRows.size());
    m_findCurrent = (m_findCurrent + (backwards ? count - 1 : 1)) % count;
    showFindMatch();
}

void ReportView::showFindMatch()
{
    m_findCount->setText(findStatus());
    if (m_findCurrent >= 0) {
        positionToAnchor(row_anchor(qint64(m_findRows[std::size_t(m_findCurrent)])));
        // The bar stands over the top of the view: the row goes below it.
        if (m_findBar->isVisible()) {
            const int covered = m_findBar->geometry().bottom() + 1 - viewport()->geometry().top();
            scrollToY(std::max(0.0, m_y - covered - find_bar_gap));
        }
    }
    viewport()->update();
}

QString ReportView::findStatus() const
{
    return QStringLiteral("%1 of %2").arg(m_findCurrent + 1).arg(m_findRows.size());
}
