#pragma once

#include <QHash>
#include <QString>
#include <QTextBrowser>

#include <utility>

#include "view/resolution_scaling.h"

class QPrinter;

// The report view: shows one HTML page loaded from text, laid out at its own
// resolution font_pixels_per_inch. Links never navigate: activating one
// emits linkActivated with the link's address and nothing else happens.
// It loads nothing that a page names (see InertTextDocument).
class THTMLViewer : public QTextBrowser
{
    Q_OBJECT

public:
    explicit THTMLViewer(QWidget *parent = nullptr);

    // Replaces the document with the page, laid out at the current resolution,
    // shown from its top.
    void loadHtml(const QString &html);
    void clearPage();

    int fontPixelsPerInch() const { return m_fontPixelsPerInch; }
    // Takes effect at the next page load.
    void setFontPixelsPerInch(int fontPixelsPerInch) { m_fontPixelsPerInch = fontPixelsPerInch; }
    double printScale() const { return m_printScale; }
    void setPrintScale(double scale); // kept between 0.25 and 4

    // Brings the line of the named anchor to the top as far as the page
    // allows and scrolls back to the left edge. Names compare ignoring case,
    // one leading "#" dropped on both sides.
    bool positionToAnchor(const QString &name);

signals:
    void linkActivated(const QString &address);

protected:
    // The browser's own road to resources (sources, search paths) is closed
    // as well as the document's.
    QVariant loadResource(int type, const QUrl &name) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showLinkUnderPointer(const QPoint &position);
    void registerAnchors();
    void activateAnchor();

    int m_fontPixelsPerInch = base_font_pixels_per_inch;
    double m_printScale = base_print_scale;
    QHash<QString, int> m_anchorPositions; // normalised name -> document position
    QString m_releasedAnchor;              // set while a mouse release is handled
    bool m_inMouseRelease = false;
    bool m_releaseWithShift = false;
};

// The frame, focus and colours that both page views share: black text on
// white, blue links.
void setPageLook(QAbstractScrollArea &view);

// The characters [start, end) of the link to href around position, within
// its block; -1, -1 when there is none.
std::pair<int, int> linkSpanAround(const QTextDocument &document, int position, const QString &href);

// Anchor names as the view registers them: upper-cased, one leading "#" removed.
QString normalisedAnchorName(QString name);
