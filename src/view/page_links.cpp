/*
 * Finds links and anchors by walking a laid-out document's blocks and their fragments, and turns
 * character spans into rectangles or text. Positions are document-wide character offsets and spans
 * are half-open, so a span from linkSpanAround() or documentLinks() can go straight to spanRects()
 * or spanText(). The document is only read, and positions hold only until its text changes.
 */
#include "view/page_links.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>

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
            // One block can hold several links to the same address. With runs [5, 9) and [20, 26)
            // and position 22, the first ends too early and is dropped, and the second is
            // returned.
            if (end >= position)
                break;
            start = end = -1;
        }
    }
    return {start, end};
}

QTextCharFormat hoveredLinkFormat()
{
    QTextCharFormat format;
    format.setForeground(Qt::red);
    return format;
}

QString linkAtSelection(QTextDocument &document, int selectionStart)
{
    QTextCursor cursor(&document);
    // charFormat() describes the character before the cursor, so the cursor must stand one past
    // the selection's first character: a start of 10 needs 11.
    cursor.setPosition(selectionStart + 1);
    return cursor.charFormat().anchorHref();
}

QString normalisedAnchorName(QString name)
{
    if (name.startsWith(u'#'))
        name.remove(0, 1);
    return name.toUpper();
}

int anchorPosition(const QTextDocument &document, const QString &name)
{
    const QString wanted = normalisedAnchorName(name);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            for (const QString &anchor : it.fragment().charFormat().anchorNames())
                if (normalisedAnchorName(anchor) == wanted)
                    return it.fragment().position();
    return -1;
}

std::vector<DocumentLink> documentLinks(const QTextDocument &document)
{
    std::vector<DocumentLink> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        bool continues = false; // the last link found goes on in this fragment
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            // An anchor may carry only a name and no address; it is no link, and it ends the run
            // before it.
            if (!fragment.charFormat().isAnchor() || href.isEmpty()) {
                continues = false;
                continue;
            }
            // A link with a bold word comes as several fragments: [4, 8) and [8, 12) with one
            // address become [4, 12). Links that touch and share an address merge as well, while a
            // new block starts a new link.
            if (continues && links.back().href == href) {
                links.back().end = fragment.position() + fragment.length();
                continue;
            }
            int column = -1;
            // QTextCursor takes only a non-const document; the cursor is used just to look up the
            // table.
            QTextCursor at(const_cast<QTextDocument *>(&document));
            at.setPosition(fragment.position());
            if (const QTextTable *table = at.currentTable())
                column = table->cellAt(fragment.position()).column();
            links.push_back({fragment.position(), fragment.position() + fragment.length(), href, column});
            continues = true;
        }
    }
    return links;
}

std::vector<QRectF> spanRects(const QTextDocument &document, int start, int end)
{
    std::vector<QRectF> rects;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        for (int index = 0; index < layout->lineCount(); ++index) {
            const QTextLine line = layout->lineAt(index);
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            // Cuts the span to this line. For [12, 30) and a line holding [10, 25), that leaves
            // [12, 25); lines outside the span come out empty and are skipped.
            const int from = std::max(start, lineStart);
            const int to = std::min(end, lineEnd);
            if (from >= to)
                continue;
            // cursorToX() counts from the start of the block, not of the document.
            const double left = line.cursorToX(from - block.position());
            const double right = line.cursorToX(to - block.position());
            // In right-to-left text the span's end lies left of its start, hence the smaller x and
            // the absolute width.
            rects.emplace_back(blockRect.left() + std::min(left, right), blockRect.top() + line.y(),
                               std::abs(right - left), line.height());
        }
    }
    return rects;
}

QString spanText(const QTextDocument &document, int start, int end)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // selectedText() marks a break between blocks with U+2029 rather than a newline, and that
    // character stays in the result.
    return cursor.selectedText().replace(QChar::Nbsp, u' ');
}
