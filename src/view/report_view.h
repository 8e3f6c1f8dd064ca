#pragma once

#include "view/navigation_history.h"
#include "view/page_search.h"
#include "view/report_layout.h"
#include "view/resolution_scaling.h"

#include <QAbstractScrollArea>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace tavrel {
class LinkModel;
struct ReportPage;
} // namespace tavrel

class FindBar;
class QMimeData;
class QVariantAnimation;

// The report view: shows a report page of any length at once, laying out
// only the pieces on screen (see ReportLayout). Links never navigate:
// activating one emits linkActivated.
class ReportView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ReportView(QWidget *parent = nullptr);
    ~ReportView() override;

    // Shows the page from its top. The model and project path give the
    // plain text of the whole page and the find.
    void setPage(std::shared_ptr<const tavrel::ReportPage> page, std::shared_ptr<const tavrel::LinkModel> model,
                 std::string projectPathText);
    void clearPage();

    int fontPixelsPerInch() const { return m_fontPixelsPerInch; }
    // Lays the page out at the new resolution; the row at the top stays there.
    void setFontPixelsPerInch(int fontPixelsPerInch);

    // Brings the line of the named anchor to the top as far as the page
    // allows and scrolls back to the left edge. The anchors are the rows'
    // "#N"; names compare ignoring case, one leading "#" dropped.
    bool positionToAnchor(const QString &name);
    // The line of the named anchor in viewport coordinates, once its row is
    // laid out (it is, while on screen).
    std::optional<QRect> anchorLineRect(const QString &name) const;
    // The centre of the skip-th link to the address among the rows on screen.
    std::optional<QPoint> linkCentre(const QString &address, int skip = 0) const;
    // The row at the top of the view: 0 is the header, N is row N.
    std::size_t topRow() const { return m_layout.topRow(); }
    // Where the view stands, and back there.
    ReportPlace place() const;
    void showPlace(const ReportPlace &place);
    // Marks the row for a moment with a band that fades out, painted over
    // the page: it is not part of the page, its copy or its printout.
    void flashRow(std::size_t row);
    // The row marked, while its band shows.
    std::optional<std::size_t> flashedRow() const;

    void selectAll();
    bool hasSelection() const;
    bool allSelected() const;
    QString selectedText() const;
    // What COPY ALL puts on the clipboard for the report: the page source as
    // HTML and the report as a plain-text table.
    QMimeData *wholePageMimeData() const;
    // The report as the plain-text table COPY ALL gives.
    std::string reportText() const;
    void copy() const;

    // Find: the rows whose topic, links out or links in show the text.
    FindBar *findBar() const { return m_findBar; }
    // The visible text of the page's topic rows, made at first use.
    const RowTexts &rowTexts() const { return m_rowTexts.rows(); }
    void openFindBar();

signals:
    void linkActivated(const QString &address);
    // The context menu was asked for over a link; nothing navigates.
    void linkMenuRequested(const QString &address, const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A character place in the page: a piece and a position in its document.
    struct TextPoint
    {
        std::size_t piece = 0;
        int position = 0;
        auto operator<=>(const TextPoint &) const = default;
    };
    struct LinkSpan
    {
        std::size_t piece = 0;
        int start = -1;
        int end = -1;
    };

    // Drops every layout: new page, width or resolution.
    void startLayout(bool keepingPlace);
    void settle(); // lays out what is on screen and fits the scroll bars
    void scrollToY(double y);
    QPointF toPiece(std::size_t piece, const QPointF &viewportPoint) const;
    std::optional<TextPoint> hitTest(const QPoint &viewportPoint, Qt::HitTestAccuracy accuracy) const;
    QString anchorAt(const QPoint &viewportPoint) const;
    LinkSpan linkSpanAt(const QPoint &viewportPoint) const;
    void showLinkUnderPointer(const QPoint &viewportPoint);
    std::optional<std::pair<std::size_t, int>> anchorPlace(const QString &name) const;
    void positionFindBar();
    void showFindMatch();

    ReportLayout m_layout;
    PageRowTexts m_rowTexts;
    std::shared_ptr<const tavrel::LinkModel> m_model;
    std::string m_projectPathText;
    int m_fontPixelsPerInch = base_font_pixels_per_inch;
    bool m_settling = false;

    TextPoint m_selectionAnchor;
    TextPoint m_selectionEnd;
    bool m_selecting = false;
    QString m_pressedAnchor;
    LinkSpan m_hoveredLink;

    FindBar *m_findBar;
    std::size_t m_flashRow = 0;
    QVariantAnimation *m_flash; // the band's strength, from 1 to 0
};
