#pragma once

#include <QTextDocument>

// A text document that loads nothing its text names: images, style sheets
// and every other resource show as nothing, and no file or network address
// is touched. Every view and every printout of a page lays the page out in
// one of these, since a page can carry markup from topic files.
// Images are laid out by a handler of the document's own layout: keep that
// layout (no setDocumentLayout), and draw the document rather than a
// clone() or print() copy, which are plain documents again.
class InertTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit InertTextDocument(QObject *parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
