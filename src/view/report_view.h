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
#include <utility>
#include <vector>

namespace tavrel {
class LinkModel;
struct ReportPage;
} // namespace tavrel

class FindBar;
class QMimeData;
class QVariantAnimation;
class QPainter;
class QTextDocument;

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

    // Which topic rows the view shows: all, those listed, or those that the
    // find text matches (all while it is empty). The others take no room on
    // screen; the page, COPY ALL, saving and printing stay whole. A hidden
    // row brought into view (a link, a jump, Back) shows all rows again.
    enum class RowsShown { all, listed, matchingFind };
    // listed: per topic row, from row 1; for RowsShown::listed. A list that
    // is not the page's, by its length, hides nothing.
    void showRows(RowsShown which, std::vector<bool> listed = {});
    RowsShown rowsShown() const { return m_rowsShown; }
    bool rowShown(std::size_t row) const;
    // The body rows on screen, in order, as readers get them: each one's
    // page row, and a page row's place among them (none while hidden).
    std::size_t shownBodyRowCount() const;
    std::size_t shownBodyRow(std::size_t index) const;
    std::optional<std::size_t> shownIndexOfRow(std::size_t row) const;
    // The topic rows on screen, of the page's topicCount.
    std::size_t shownTopicCount() const { return m_shownTopics; }
    std::size_t topicCount() const;

    // Find: the rows whose topic, links out or links in show the text.
    FindBar *findBar() const { return m_findBar; }
    // The visible text of the page's topic rows, made at first use.
    const RowTexts &rowTexts() const { return m_rowTexts.rows(); }
    void openFindBar();

    // The page's links, one at a time, for the keyboard and for assistive
    // technology. A link stands in a piece's document; its row is the page
    // row (1 the first topic) and its column the page column (1 the topic,
    // 2 links out, 3 links in).
    struct Link
    {
        std::size_t piece = 0;
        int start = -1;
        int end = -1;
        QString href;
        std::size_t row = 0;
        int column = -1;
        QString text; // as it reads
        bool operator==(const Link &other) const { return piece == other.piece && start == other.start; }
    };
    const tavrel::ReportPage *page() const { return m_layout.page().get(); }
    // The rows below the head row: the topics, then the totals, notes and
    // unmatched links.
    std::size_t bodyRowCount() const { return m_layout.page() ? m_layout.rowCount() - 1 : 0; }
    // The links of a piece, read from its laid out document or a fresh one.
    std::vector<Link> pieceLinks(std::size_t piece) const;
    // The piece that shows an entry of a row's cells, and the first entry
    // of each cell that a piece shows.
    std::size_t pieceOfEntry(std::size_t row, std::size_t entry) const;
    std::size_t firstEntry(std::size_t piece) const { return m_layout.pieces().firstEntry(piece); }
    // Where the link or cell shows, in viewport coordinates; empty while it
    // is not laid out.
    QRect linkRect(const Link &link) const;
    QRect cellRect(std::size_t row, int column) const;
    // The page row and column at a viewport point.
    std::optional<std::pair<std::size_t, int>> cellAt(const QPoint &viewportPoint) const;
    // The link that Tab moved to; Enter follows it.
    const std::optional<Link> &focusedLink() const { return m_focusedLink; }
    // Gives the link the keyboard focus within the view and scrolls it into view.
    void focusLink(const Link &link);
    // What a click on the link does.
    void followLink(const Link &link) { emit linkActivated(link.href); }

signals:
    void linkActivated(const QString &address);
    // The rows shown changed: by showRows, a new find text, or a hidden row
    // brought into view.
    void rowsShownChanged();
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
    // The menu of the focused link, for the keyboard's menu keys.
    void showFocusedLinkMenu();
    // Tab and Shift+Tab go from link to link, then on to the window's other
    // controls.
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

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
    std::pair<std::size_t, std::size_t> piecesOfRow(std::size_t row) const;
    std::vector<Link> linksOf(std::size_t piece, const QTextDocument &document) const;
    // The link Tab or Shift+Tab goes to: the next after the focused link
    // while it is on screen, else the first on screen or after it.
    std::optional<Link> adjacentLink(bool next);
    // Where the link stands in the page: its line's top and bottom.
    std::pair<double, double> linkPageSpan(const Link &link);
    bool linkOnScreen(const Link &link) const;
    void scrollLinkIntoView(const Link &link);
    void paintFocus(QPainter &painter);
    // Hides the pieces of the rows not shown.
    void applyRowsShown();
    // Shows every row when the row is hidden; whether it was.
    bool revealRow(std::size_t row);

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
    std::optional<Link> m_focusedLink;

    RowsShown m_rowsShown = RowsShown::all;
    std::vector<bool> m_listedRows;
    std::vector<std::size_t> m_shownBodyRows; // empty while every row shows
    std::size_t m_shownTopics = 0;

    FindBar *m_findBar;
    std::size_t m_flashRow = 0;
    QVariantAnimation *m_flash; // the band's strength, from 1 to 0
};
