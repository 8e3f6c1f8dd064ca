#include "view/page_printer.h"

#include "view/inert_text_document.h"
#include "view/resolution_scaling.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextCursor>
#include <QTextTable>

#include <cmath>

namespace {

constexpr double print_margin_mm = 20.0;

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

} // namespace

QString printing_failed_message(const QPrinter &printer)
{
    const QString destination = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    return QStringLiteral("Printing failed.\r\r") + destination;
}

bool print_page(const QString &html, QPrinter &printer, int fontPixelsPerInch, double printScale, int first, int last)
{
    InertTextDocument document;
    prepare_for_resolution(document, fontPixelsPerInch);
    document.setHtml(scale_style_lengths(html, fontPixelsPerInch));
    removeBackgrounds(document.rootFrame());
    document.setDocumentMargin(0);

    printer.setDocName(QString());
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(print_margin_mm, print_margin_mm, print_margin_mm, print_margin_mm),
                           QPageLayout::Millimeter);

    const double layoutPixelsPerInch = std::lround(fontPixelsPerInch * printScale);
    const double devicePerLayout = printer.resolution() / layoutPixelsPerInch;
    const QRectF paintRect = printer.pageLayout().paintRectPixels(printer.resolution());
    const QSizeF pageSize(paintRect.width() / devicePerLayout, paintRect.height() / devicePerLayout);
    document.setPageSize(pageSize);

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const int pageCount = document.pageCount();
    for (int page = first; page <= std::min(last, pageCount); ++page) {
        if (page > first) {
            printer.newPage();
            QCoreApplication::processEvents();
        }
        painter.save();
        painter.scale(devicePerLayout, devicePerLayout);
        const QRectF pageArea(0, (page - 1) * pageSize.height(), pageSize.width(), pageSize.height());
        painter.translate(0, -pageArea.top());
        painter.setClipRect(pageArea);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = pageArea;
        context.palette.setColor(QPalette::Text, Qt::black);
        context.palette.setColor(QPalette::Link, Qt::blue);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return painter.end();
}
