#include "view/html_viewer.h"

#include "view/inert_text_document.h"
#include "view/resolution_scaling.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

// The characters of the link to href around position, within its block.
std::pair<int, int> linkSpanAround(const QTextDocument &document, int position, const QString &href)
{
    const QTextBlock block = document.findBlock(position);
    int start = -1;
    int end = -1;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const bool inLink = fragment.charFormat().isAnchor() && fragment.charFormat().anchorHref() == href;
        if (inLink && start < 0)
            start = fragment.position();
        if (inLink)
            end = fragment.position() + fragment.length();
        if (!inLink && start >= 0) {
            if (end >= position)
                break;
            start = end = -1;
        }
    }
    return {start, end};
}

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

QString normalisedAnchorName(QString name)
{
    if (name.startsWith(u'#'))
        name.remove(0, 1);
    return name.toUpper();
}

THTMLViewer::THTMLViewer(QWidget *parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("html_viewer"));
    setDocument(new InertTextDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setPageLook(*this);

    connect(this, &QTextBrowser::anchorClicked, this, [this] { activateAnchor(); });
}

QVariant THTMLViewer::loadResource(int, const QUrl &)
{
    return {};
}

void THTMLViewer::mouseMoveEvent(QMouseEvent *event)
{
    QTextBrowser::mouseMoveEvent(event);
    showLinkUnderPointer(event->position().toPoint());
}

void THTMLViewer::leaveEvent(QEvent *event)
{
    QTextBrowser::leaveEvent(event);
    setExtraSelections({});
}

// The link under the pointer turns red, drawn over the document without
// changing it.
void THTMLViewer::showLinkUnderPointer(const QPoint &position)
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
    hovered.format.setForeground(Qt::red);
    setExtraSelections({hovered});
}

void THTMLViewer::setPrintScale(double scale)
{
    m_printScale = std::clamp(scale, 0.25, 4.0);
}

void THTMLViewer::loadHtml(const QString &html)
{
    prepare_for_resolution(*document(), m_fontPixelsPerInch);
    setExtraSelections({});
    // A long page would be laid out twice: once at the full width, and again
    // when its height brings up the vertical scroll bar. With the bar shown
    // from the start it is laid out once; on a short page the bar goes again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHtml(scale_style_lengths(html, m_fontPixelsPerInch));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    registerAnchors();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void THTMLViewer::clearPage()
{
    setExtraSelections({});
    clear();
    m_anchorPositions.clear();
}

void THTMLViewer::registerAnchors()
{
    m_anchorPositions.clear();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isAnchor())
                continue;
            for (const QString &name : format.anchorNames())
                m_anchorPositions.insert(normalisedAnchorName(name), fragment.fragment().position());
        }
    }
}

bool THTMLViewer::positionToAnchor(const QString &name)
{
    if (name.isEmpty())
        return false;
    const auto found = m_anchorPositions.constFind(normalisedAnchorName(name));
    if (found == m_anchorPositions.constEnd())
        return false;
    QTextCursor cursor(document());
    cursor.setPosition(*found);
    const int lineTop = cursorRect(cursor).top() + verticalScrollBar()->value();
    verticalScrollBar()->setValue(lineTop); // the scroll bar keeps it within the page
    horizontalScrollBar()->setValue(0);
    return true;
}

void THTMLViewer::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QTextBrowser::mousePressEvent(event);
}

void THTMLViewer::mouseReleaseEvent(QMouseEvent *event)
{
    // The browser decides whether this release activates a link; the address
    // is taken from the document as written, not from a URL made of it.
    m_releasedAnchor = anchorAt(event->position().toPoint());
    m_releaseWithShift = event->modifiers().testFlag(Qt::ShiftModifier);
    m_inMouseRelease = true;
    QTextBrowser::mouseReleaseEvent(event);
    m_inMouseRelease = false;
}

void THTMLViewer::activateAnchor()
{
    QString address;
    if (m_inMouseRelease) {
        if (m_releaseWithShift) // Shift-click extends the selection
            return;
        address = m_releasedAnchor;
    } else {
        // Enter on a link that has the keyboard focus: the cursor selects it.
        QTextCursor cursor = textCursor();
        cursor.setPosition(cursor.selectionStart() + 1);
        address = cursor.charFormat().anchorHref();
    }
    emit linkActivated(address);
}
