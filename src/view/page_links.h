#pragma once

#include <QRectF>
#include <QString>
#include <QTextCharFormat>

#include <utility>
#include <vector>

class QTextDocument;

// How the two page views treat the links and anchors of a page, in one
// place: links never navigate, the link under the pointer turns red, Enter
// activates the link the keyboard selection lies in, and anchors are found
// by name ignoring case.

// The characters [start, end) of the link to href around position, within
// its block; -1, -1 when there is none.
std::pair<int, int> linkSpanAround(const QTextDocument &document, int position, const QString &href);

// The look of the link under the pointer, drawn over the page without changing it.
QTextCharFormat hoveredLinkFormat();

// The address of the link that a keyboard selection starting at
// selectionStart lies in; empty when it lies in none.
QString linkAtSelection(QTextDocument &document, int selectionStart);

// Anchor names as the views compare them: upper-cased, one leading "#" removed.
QString normalisedAnchorName(QString name);

// Where the named anchor stands in the document, the name compared as
// normalisedAnchorName does; -1 when it is not there.
int anchorPosition(const QTextDocument &document, const QString &name);

// A link of a document: its characters [start, end), its address and the
// table column it stands in (-1 outside a table).
struct DocumentLink
{
    int start = -1;
    int end = -1;
    QString href;
    int column = -1;
};

// The links of a document in reading order; the fragments of one link
// (a title with bold words) make one link.
std::vector<DocumentLink> documentLinks(const QTextDocument &document);

// The rectangles, in document coordinates, of the lines that the characters
// [start, end) stand on, each as wide as the characters: a link that wraps
// has one per line.
std::vector<QRectF> spanRects(const QTextDocument &document, int start, int end);

// The characters [start, end) as they read: no-break spaces as spaces.
QString spanText(const QTextDocument &document, int start, int end);
