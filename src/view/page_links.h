#pragma once

#include <QString>
#include <QTextCharFormat>

#include <utility>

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
