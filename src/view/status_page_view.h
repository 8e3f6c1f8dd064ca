#pragma once

#include <QString>
#include <QTextBrowser>

#include "view/resolution_scaling.h"

// The view of the terms page and GO's status pages: one HTML page loaded
// from text, laid out at its own resolution font_pixels_per_inch. Links never
// navigate. It loads nothing that a page names (see InertTextDocument).
class StatusPageView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit StatusPageView(QWidget *parent = nullptr);

    // Replaces the document with the page, laid out at the current resolution,
    // shown from its top.
    void loadHtml(const QString &html);
    void clearPage();

    int fontPixelsPerInch() const { return m_fontPixelsPerInch; }
    // Takes effect at the next page load.
    void setFontPixelsPerInch(int fontPixelsPerInch) { m_fontPixelsPerInch = fontPixelsPerInch; }

protected:
    // The browser's own road to resources (sources, search paths) is closed
    // as well as the document's.
    QVariant loadResource(int type, const QUrl &name) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showLinkUnderPointer(const QPoint &position);

    int m_fontPixelsPerInch = base_font_pixels_per_inch;
};

// The frame, focus and colours that both page views share: black text on
// white, blue links.
void setPageLook(QAbstractScrollArea &view);
