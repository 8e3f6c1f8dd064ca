#include "view/inert_text_document.h"

#include <QAbstractTextDocumentLayout>
#include <QTextObjectInterface>

namespace {

// Lays out every image as an empty box of no size. Qt's own image handler
// opens the file an image names by itself when the document gives it no
// data, whatever loadResource says.
class EmptyImages : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &) override { return {0, 0}; }
    void drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &) override {}
};

} // namespace

InertTextDocument::InertTextDocument(QObject *parent)
    : QTextDocument(parent)
{
    documentLayout()->registerHandler(QTextFormat::ImageObject, new EmptyImages(this));
}

QVariant InertTextDocument::loadResource(int, const QUrl &)
{
    return {};
}

#include "inert_text_document.moc"
