#include "view/page_links.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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

QTextCharFormat hoveredLinkFormat()
{
    QTextCharFormat format;
    format.setForeground(Qt::red);
    return format;
}

QString linkAtSelection(QTextDocument &document, int selectionStart)
{
    QTextCursor cursor(&document);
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
