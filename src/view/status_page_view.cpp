#include "view/status_page_view.h"

#include "view/inert_text_document.h"
#include "view/page_links.h"
#include "view/resolution_scaling.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

void setPageLook(QAbstractScrollArea &view)
{
    view.setFrameStyle(QFrame::Box | QFrame::Plain);
    view.setLineWidth(1);
    view.setFocusPolicy(Qt::ClickFocus);
    QPalette colours = view.palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Link, Qt::blue);
    colours.setColor(QPalette::LinkVisited, Qt::black);
    view.setPalette(colours);
}

StatusPageView::StatusPageView(QWidget *parent)
    : QTextBrowser(parent)
{
    setDocument(new InertTextDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setPageLook(*this);
    // Readers get the page's text through the text browser's own interface.
    setAccessibleName(QStringLiteral("Page"));
}

QVariant StatusPageView::loadResource(int, const QUrl &)
{
    return {};
}

void StatusPageView::mouseMoveEvent(QMouseEvent *event)
{
    QTextBrowser::mouseMoveEvent(event);
    showLinkUnderPointer(event->position().toPoint());
}

void StatusPageView::leaveEvent(QEvent *event)
{
    QTextBrowser::leaveEvent(event);
    setExtraSelections({});
}

void StatusPageView::showLinkUnderPointer(const QPoint &position)
{
    const QString href = anchorAt(position);
    if (href.isEmpty()) {
        if (!extraSelections().isEmpty())
            setExtraSelections({});
        return;
    }
    const auto [start, end] = linkSpanAround(*document(), cursorForPosition(position).position(), href);
    if (start < 0)
        return;
    QTextEdit::ExtraSelection hovered;
    hovered.cursor = QTextCursor(document());
    hovered.cursor.setPosition(start);
    hovered.cursor.setPosition(end, QTextCursor::KeepAnchor);
    hovered.format = hoveredLinkFormat();
    setExtraSelections({hovered});
}

void StatusPageView::loadHtml(const QString &html)
{
    prepareForResolution(*document(), m_fontPixelsPerInch);
    setExtraSelections({});
    // A long page would be laid out twice: once at the full width, and again
    // when its height brings up the vertical scroll bar. With the bar shown
    // from the start it is laid out once; on a short page the bar goes again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHtml(scale_style_lengths(html, m_fontPixelsPerInch));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void StatusPageView::clearPage()
{
    setExtraSelections({});
    clear();
}

void StatusPageView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QTextBrowser::mousePressEvent(event);
}
