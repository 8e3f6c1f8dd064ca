#include "view/page_printer.h"

#include "report/report_page.h"
#include "view/inert_text_document.h"
#include "view/report_pieces.h"
#include "view/resolution_scaling.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>

namespace {

constexpr double print_margin_mm = 20.0;
// Waiting events are handled at most this often while sheets fill.
constexpr qint64 event_interval_ms = 30;

void clearTextBackground(QTextDocument *document, const QTextTableCell &cell, const QBrush &background)
{
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        for (auto fragmentIt = it.currentBlock().begin(); !fragmentIt.atEnd(); ++fragmentIt) {
            const QTextFragment fragment = fragmentIt.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.background() != background)
                continue;
            format.clearBackground();
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

void removeBackgrounds(QTextFrame *frame)
{
    QTextFrameFormat frameFormat = frame->frameFormat();
    frameFormat.clearBackground();
    frame->setFrameFormat(frameFormat);
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextCharFormat cellFormat = cell.format();
                const QBrush cellBackground = cellFormat.background();
                cellFormat.clearBackground();
                cell.setFormat(cellFormat);
                // The cell's text carries the cell's background too.
                if (cellBackground.style() != Qt::NoBrush)
                    clearTextBackground(table->document(), cell, cellBackground);
            }
    }
    for (QTextFrame *child : frame->childFrames())
        removeBackgrounds(child);
}

// A page text loaded for the paper: at the print resolution, without
// backgrounds, as wide as a sheet.
void loadForPaper(InertTextDocument &document, const QString &html, int fontPixelsPerInch, double sheetWidth)
{
    prepareForResolution(document, fontPixelsPerInch);
    document.setUndoRedoEnabled(false);
    document.setHtml(html);
    // One edit, so that the document is laid out once rather than after
    // every cell's change.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    removeBackgrounds(document.rootFrame());
    edit.endEditBlock();
    document.setDocumentMargin(0);
    document.setTextWidth(sheetWidth);
}

// The part of a laid-out document to print.
using Extent = ReportPieces::Extent;

// Fills the sheets of a print job from top to bottom with parts of laid-out
// documents, in layout pixels.
class SheetWriter
{
public:
    SheetWriter(QPrinter &printer, int fontPixelsPerInch, double printScale, int first, int last,
                const PrintProgress &progress)
        : m_printer(printer)
        , m_first(first)
        , m_last(last)
        , m_progress(progress)
    {
        printer.setDocName(QString());
        printer.setFullPage(false);
        printer.setPageMargins(QMarginsF(print_margin_mm, print_margin_mm, print_margin_mm, print_margin_mm),
                               QPageLayout::Millimeter);
        const double layoutPixelsPerInch = std::lround(fontPixelsPerInch * printScale);
        m_devicePerLayout = printer.resolution() / layoutPixelsPerInch;
        const QRectF paintRect = printer.pageLayout().paintRectPixels(printer.resolution());
        m_sheet = QSizeF(paintRect.width() / m_devicePerLayout, paintRect.height() / m_devicePerLayout);
        m_sinceEvents.start();
    }

    bool begin() { return m_painter.begin(&m_printer); }
    double sheetWidth() const { return m_sheet.width(); }
    // Whether the sheets to print are all drawn, or the job is to stop.
    bool done() const { return m_stopped || m_sheetNumber > m_last; }

    // A stopped job is cancelled where the printer can cancel it; a file it
    // was writing is removed rather than left looking complete.
    PrintOutcome finish()
    {
        if (!m_stopped)
            return m_painter.end() ? PrintOutcome::printed : PrintOutcome::failed;
        m_printer.abort();
        m_painter.end();
        if (!m_printer.outputFileName().isEmpty())
            QFile::remove(m_printer.outputFileName());
        return PrintOutcome::stopped;
    }

    // Adds the part of the document that measure gives below what the sheet
    // holds; printedShare is the share of the page printed once it is added.
    // A part that fits on a sheet starts a new one when it does not fit on
    // this; a taller one is laid out again in sheets and split between
    // lines, as the document splits its pages.
    void add(QTextDocument &document, const std::function<Extent(const QTextDocument &)> &measure,
             double printedShare)
    {
        const double shareBefore = m_share;
        Extent extent = measure(document);
        if (extent.height <= m_sheet.height() - m_y) {
            draw(document, extent.top, extent.height);
        } else if (extent.height <= m_sheet.height()) {
            nextSheet();
            draw(document, extent.top, extent.height);
        } else {
            if (m_y > 0)
                nextSheet();
            document.setPageSize(m_sheet);
            extent = measure(document);
            const double bottom = extent.top + extent.height;
            const int firstPage = int(extent.top / m_sheet.height());
            for (int page = firstPage; page * m_sheet.height() < bottom && !done(); ++page) {
                if (page > firstPage)
                    nextSheet();
                const double pageTop = page * m_sheet.height();
                m_share = shareBefore + (printedShare - shareBefore) * (pageTop - extent.top) / extent.height;
                m_y = std::max(0.0, extent.top - pageTop);
                const double from = std::max(extent.top, pageTop);
                draw(document, from, std::min(bottom, pageTop + m_sheet.height()) - from);
            }
        }
        m_share = printedShare;
    }

private:
    void nextSheet()
    {
        ++m_sheetNumber;
        m_y = 0;
    }

    bool inRange() const { return m_sheetNumber >= m_first && m_sheetNumber <= m_last; }

    // Draws document lines [top, top + height) at the sheet's fill line.
    void draw(QTextDocument &document, double top, double height)
    {
        if (inRange()) {
            if (m_startedSheet != m_sheetNumber) {
                if (m_startedSheet > 0)
                    m_printer.newPage();
                m_startedSheet = m_sheetNumber;
                if (m_progress.sheetStarted)
                    m_progress.sheetStarted(m_sheetNumber, m_share);
            }
            m_painter.save();
            m_painter.scale(m_devicePerLayout, m_devicePerLayout);
            m_painter.translate(0, m_y - top);
            const QRectF area(0, top, m_sheet.width(), height);
            m_painter.setClipRect(area);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = area;
            context.palette.setColor(QPalette::Text, Qt::black);
            context.palette.setColor(QPalette::Link, Qt::blue);
            document.documentLayout()->draw(&m_painter, context);
            m_painter.restore();
        }
        m_y += height;
        handleWaitingEvents();
    }

    void handleWaitingEvents()
    {
        if (m_sinceEvents.elapsed() < event_interval_ms)
            return;
        QCoreApplication::processEvents();
        m_sinceEvents.restart();
        if (m_progress.stopRequested && m_progress.stopRequested())
            m_stopped = true;
    }

    QPrinter &m_printer;
    QPainter m_painter;
    const int m_first;
    const int m_last;
    const PrintProgress &m_progress;
    double m_devicePerLayout = 1;
    QSizeF m_sheet;          // the area within the margins
    int m_sheetNumber = 1;   // the sheet being filled
    int m_startedSheet = 0;  // the last sheet begun on the printer
    double m_y = 0;          // how far the sheet is filled
    double m_share = 0;      // of the page, printed before the part being added
    bool m_stopped = false;
    QElapsedTimer m_sinceEvents;
};

} // namespace

QString printingFailedMessage(const QPrinter &printer)
{
    const QString destination = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    return QStringLiteral("Printing failed.\r\r") + destination;
}

PrintOutcome printPage(const QString &html, QPrinter &printer, int fontPixelsPerInch, double printScale,
                        const PrintProgress &progress, int first, int last)
{
    SheetWriter sheets(printer, fontPixelsPerInch, printScale, first, last, progress);
    InertTextDocument document;
    loadForPaper(document, scale_style_lengths(html, fontPixelsPerInch), fontPixelsPerInch, sheets.sheetWidth());
    if (!sheets.begin())
        return PrintOutcome::failed;
    sheets.add(
        document,
        [](const QTextDocument &laid) {
            return Extent{0, laid.documentLayout()->documentSize().height()};
        },
        1.0);
    return sheets.finish();
}

PrintOutcome printReport(const tavrel::ReportPage &page, QPrinter &printer, int fontPixelsPerInch,
                          double printScale, const PrintProgress &progress, int first, int last)
{
    SheetWriter sheets(printer, fontPixelsPerInch, printScale, first, last, progress);
    if (!sheets.begin())
        return PrintOutcome::failed;
    const ReportPieces pieces(page);
    for (std::size_t piece = 0; piece < pieces.size() && !sheets.done(); ++piece) {
        InertTextDocument document;
        loadForPaper(document, pieces.html(page, piece, fontPixelsPerInch, sheets.sheetWidth()), fontPixelsPerInch,
                     sheets.sheetWidth());
        sheets.add(document, [&](const QTextDocument &laid) { return pieces.extent(piece, laid); },
                   double(piece + 1) / double(pieces.size()));
    }
    return sheets.finish();
}
