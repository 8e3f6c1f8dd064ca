#pragma once

#include "view/report_pieces.h"
#include "view/resolution_scaling.h"
#include "view/row_positions.h"

#include <QAbstractScrollArea>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
class LinkModel;
struct ReportPage;
} // namespace tavrel

class QLabel;
class QLineEdit;
class QMimeData;
class QTextDocument;

// The report view: shows a report page of any length at once. The page is
// cut into pieces along its rows (the header with the head row, then one
// piece per row pair, a very long row pair cut into shares of its entries);
// only the pieces on screen are laid out, each in a small document of its
// own, and a few hundred of them stay cached. Pieces not laid out yet stand
// at an estimated height that is corrected when they are. Links never
// navigate: activating one emits linkActivated.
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
    std::size_t topRow() const;

    void selectAll();
    bool hasSelection() const;
    bool allSelected() const;
    QString selectedText() const;
    // What COPY ALL puts on the clipboard for the report: the page source as
    // HTML and the report as a plain-text table.
    QMimeData *wholePageMimeData() const;
    void copy() const;

    // Find: the rows whose topic, links out or links in show the text.
    void openFindBar();
    void closeFindBar();
    bool findBarOpen() const;
    // Searches afresh for the text and shows the first match; the count of matches.
    int find(const QString &text);
    void findNext(bool backwards = false);
    QString findStatus() const; // "n of m"
    QLineEdit *findEdit() const { return m_findEdit; }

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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Piece;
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

    std::size_t pieceCount() const { return m_cut.size(); }
    std::size_t topPiece() const;
    std::unique_ptr<QTextDocument> pieceDocument(std::size_t piece) const;
    Piece &laidOut(std::size_t piece);
    const Piece *cached(std::size_t piece) const;
    void startLayout(); // drops every layout: new page, width or resolution
    void relayoutKeepingPlace();
    void settle();      // lays out what is on screen and fits the scroll bars
    void scrollToY(double y);
    void dropFarPieces();
    QPointF toPiece(std::size_t piece, const QPointF &viewportPoint) const;
    std::optional<TextPoint> hitTest(const QPoint &viewportPoint, Qt::HitTestAccuracy accuracy) const;
    QString anchorAt(const QPoint &viewportPoint) const;
    LinkSpan linkSpanAt(const QPoint &viewportPoint) const;
    void showLinkUnderPointer(const QPoint &viewportPoint);
    std::optional<std::pair<std::size_t, int>> anchorPlace(const QString &name) const;
    void positionFindBar();
    void showFindMatch();

    std::shared_ptr<const tavrel::ReportPage> m_page;
    std::shared_ptr<const tavrel::LinkModel> m_model;
    std::string m_projectPathText;
    ReportPieces m_cut;
    int m_fontPixelsPerInch = base_font_pixels_per_inch;

    RowPositions m_positions;
    std::vector<bool> m_measured; // for the current width and resolution
    std::vector<std::unique_ptr<Piece>> m_pieces;
    std::vector<std::size_t> m_cachedPieces;
    double m_measuredTotal = 0;
    std::size_t m_measuredCount = 0;
    bool m_estimateRefined = false;
    double m_y = 0; // the page position at the top of the viewport
    int m_layoutWidth = -1;
    double m_contentWidth = 0;
    bool m_settling = false;

    TextPoint m_selectionAnchor;
    TextPoint m_selectionEnd;
    bool m_selecting = false;
    QString m_pressedAnchor;
    LinkSpan m_hoveredLink;

    QWidget *m_findBar = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_findCount = nullptr;
    QString m_findText;
    std::vector<std::size_t> m_findRows; // row numbers
    int m_findCurrent = -1;
};
