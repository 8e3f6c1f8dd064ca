/*
 * Presents the report view to screen readers as a table whose cells hold links, built on Qt's
 * accessibility interfaces. The table makes a cell when it is first asked for, and a cell makes a
 * link in the same way; both are registered in Qt's cache and remembered by id. Ownership runs
 * downwards: the table deletes its cells, and a cell deletes its links. Texts come from the page's
 * markup, while rectangles, focus and the set of shown rows come from the view. Cells stand for
 * places among the shown rows, so announcePageChange has to follow a change of rows, and
 * installReportAccessibility has to run before the view's interface is first asked for.
 */
#include "view/report_accessible.h"

#include "report/report_page.h"
#include "view/page_search.h"
#include "view/report_view.h"
#include "view/utf8_qstring.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The text a part of the page shows.
QString shownText(std::string_view html)
{
    return fromUtf8(visible_text(html));
}

// The report's columns as a reader sees them: the page's second to fourth
// (the first holds the row number, which is the row's description).
constexpr int column_count = int(tavrel::ReportPage::cells_per_row) - 1;

// Row and cell count as the page does: row 0 is the heading row and cell 0 the row number, so
// callers with a table column add one. The line feeds that visible_text puts between lines are
// kept here; callers wanting one line simplify the result.
QString shownCellText(const tavrel::ReportPage &page, std::size_t row, std::size_t cell)
{
    return shownText(page.cell_entries(row, cell, 0, page.entry_count(row, cell)));
}

// Moves a rectangle from viewport to screen coordinates. An empty one becomes a default QRect, so
// that something not shown has no screen position.
QRect toGlobal(const ReportView &view, const QRect &viewportRect)
{
    if (viewportRect.isEmpty())
        return {};
    return viewportRect.translated(view.viewport()->mapToGlobal(QPoint(0, 0)));
}

// One link in a cell. It keeps its own copy of the link, which is what it compares with the view's
// focused link and hands back to the view for geometry and actions. No QObject stands behind it,
// so its validity rests on the view pointer, which turns null when the view is destroyed.
class ReportLinkAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ReportLinkAccessible(ReportView *view, ReportView::Link link) : m_view(view), m_link(std::move(link)) {}

    bool isValid() const override { return m_view; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // Defined after ReportTableAccessible, whose complete type it needs.
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_view)
            return {};
        if (t == QAccessible::Name)
            return m_link.text;
        if (t == QAccessible::Description)
            return m_link.href; // the topic ID it leads to
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return m_view ? toGlobal(*m_view, m_view->linkRect(m_link)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.linked = true;
        state.readOnly = true;
        // The view may remember a focused link while another widget has the keyboard, so both
        // conditions are needed.
        state.focused = m_view && m_view->hasFocus() && m_view->focusedLink() == m_link;
        // linkRect is in viewport coordinates, hence the test against the viewport's own
        // rectangle; a link scrolled out of it counts as invisible and offscreen.
        state.invisible = m_view && !m_view->linkRect(m_link).intersects(m_view->viewport()->rect());
        state.offscreen = state.invisible;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the action interface lies at another address
        // than the object, and a void pointer to the object itself would be read wrongly.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
    }
    void doAction(const QString &name) override
    {
        if (!m_view)
            return;
        if (name == pressAction()) {
            m_view->followLink(m_link);
        } else if (name == setFocusAction()) {
            // The window comes first and the widget next, because state() reports the link as
            // focused only while the view has the keyboard focus.
            m_view->activateWindow();
            m_view->setFocus(Qt::OtherFocusReason);
            m_view->focusLink(m_link);
        }
    }

private:
    QPointer<ReportView> m_view;
    ReportView::Link m_link;
};

// One body cell. m_row is a place among the rows the view shows, not a page row, and m_column
// counts from 0 without the row number's column, so the page's cell is m_column + 1. What it reads
// from the page is cached for its lifetime and never refreshed; the table drops its cells when the
// rows change.
class ReportCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    ReportCellAccessible(ReportView *view, int row, int column) : m_view(view), m_row(row), m_column(column) {}
    ~ReportCellAccessible() override
    {
        // An id of 0 belongs to a link that nobody asked for, so there is nothing to delete.
        for (const QAccessible::Id id : m_linkIds)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    // The child that is the link, made if it is not there yet; null when the
    // cell holds no such link.
    QAccessibleInterface *linkChild(const ReportView::Link &link) const
    {
        // firstLinkOf searches m_linkEntries, so the entries must be read before the index is
        // worked out.
        readLinkEntries();
        const std::vector<ReportView::Link> &inPiece = piecesLinks(link.piece);
        const auto found = std::find(inPiece.begin(), inPiece.end(), link);
        if (found == inPiece.end())
            return nullptr;
        // The index in the cell is the number of links before the piece plus the place within it:
        // with 12 links before the piece, its third link is child 12 + 2 = 14.
        return child(int(firstLinkOf(link.piece) + std::size_t(found - inPiece.begin())));
    }

    // A cell made for a longer list becomes invalid once the view shows too few rows to reach its
    // place.
    bool isValid() const override { return m_view && std::size_t(m_row) < m_view->shownBodyRowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int index = 0; index < childCount(); ++index)
            if (QAccessibleInterface *link = child(index); link->rect().contains(x, y))
                return link;
        return nullptr;
    }
    QAccessibleInterface *parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    QAccessibleInterface *child(int index) const override
    {
        // Also gives m_linkIds its size, which the access by index below relies on.
        readLinkEntries();
        if (index < 0 || std::size_t(index) >= m_linkEntries.size())
            return nullptr;
        // A reference, so that the id registered below is stored in its slot and the next call
        // returns the same interface.
        QAccessible::Id &id = m_linkIds[std::size_t(index)];
        if (!id) {
            // The link is read from the one piece that shows its entry.
            const std::size_t piece = m_view->pieceOfEntry(pageRow(), m_linkEntries[std::size_t(index)]);
            const std::vector<ReportView::Link> &inPiece = piecesLinks(piece);
            // The reverse of the sum in linkChild: child 14 with 12 links before the piece is
            // number 2 within it. Should the index be below the piece's first link, the unsigned
            // result wraps to a huge number and the check below refuses it.
            const std::size_t inPieceIndex = std::size_t(index) - firstLinkOf(piece);
            // The entries are counted in the markup but the links come from the view. Where the
            // two disagree the id stays 0, so a later call tries again.
            if (inPieceIndex >= inPiece.size())
                return nullptr;
            id = QAccessible::registerAccessibleInterface(new ReportLinkAccessible(m_view, inPiece[inPieceIndex]));
        }
        return QAccessible::accessibleInterface(id);
    }
    int childCount() const override
    {
        readLinkEntries();
        return int(m_linkEntries.size());
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        readLinkEntries();
        // Only links already made have an id, and the others cannot be the child asked about.
        const auto found = std::find_if(m_linkIds.begin(), m_linkIds.end(), [&](QAccessible::Id id) {
            return id && QAccessible::accessibleInterface(id) == child;
        });
        return found == m_linkIds.end() ? -1 : int(found - m_linkIds.begin());
    }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return shownCellText(*m_view->page(), pageRow(), std::size_t(m_column) + 1);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return m_view ? toGlobal(*m_view, m_view->cellRect(pageRow(), m_column + 1)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = rect().isEmpty();
        state.offscreen = state.invisible;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override { return false; }
    // Headings are not offered as cells; their texts come from the table's columnDescription and
    // rowDescription.
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // The row's place among those the view shows is its index here.
    std::size_t pageRow() const { return m_view->shownBodyRow(std::size_t(m_row)); }
    // Which entry of the cell each link stands in, read from the page
    // without laying it out: a cell can hold tens of thousands.
    void readLinkEntries() const
    {
        // An invalid cell leaves the flag unset, so the entries can still be read if its place is
        // shown later.
        if (m_linkEntriesRead || !isValid())
            return;
        // A flag of its own is needed because an empty list may also mean a cell without links,
        // which should not be scanned again.
        m_linkEntriesRead = true;
        const tavrel::ReportPage &page = *m_view->page();
        const std::size_t cell = std::size_t(m_column) + 1;
        const std::size_t count = page.entry_count(pageRow(), cell);
        constexpr std::string_view link_start = "<a href=\"";
        for (std::size_t entry = 0; entry < count; ++entry) {
            const std::string_view html = page.cell_entries(pageRow(), cell, entry, entry + 1);
            // An entry is noted once per link in it: one link in entry 0, two in entry 1 and one
            // in entry 3 give 0, 1, 1, 3. The list is therefore in ascending order, as firstLinkOf
            // requires.
            for (std::size_t at = html.find(link_start); at != std::string_view::npos; at = html.find(link_start, at + 1))
                m_linkEntries.push_back(entry);
        }
        // Same length as m_linkEntries, so that one index serves both; 0 marks a link not made
        // yet.
        m_linkIds.assign(m_linkEntries.size(), 0);
    }
    // The links of this cell that a piece shows; the last piece asked for is kept.
    const std::vector<ReportView::Link> &piecesLinks(std::size_t piece) const
    {
        // Asking for another piece overwrites the list, so a reference returned earlier then shows
        // the new piece's links.
        if (m_linksPiece != piece) {
            m_linksPiece = piece;
            m_pieceLinks.clear();
            for (ReportView::Link &link : m_view->pieceLinks(piece))
                if (link.column == m_column + 1)
                    m_pieceLinks.push_back(std::move(link));
        }
        return m_pieceLinks;
    }
    // The index in the cell of the first link a piece shows.
    std::size_t firstLinkOf(std::size_t piece) const
    {
        // Counts the links in entries before the piece's first one: with entries 0, 1, 1, 3 a
        // piece starting at entry 1 gives 1, and one starting at entry 2 gives 3.
        return std::size_t(std::lower_bound(m_linkEntries.begin(), m_linkEntries.end(), m_view->firstEntry(piece))
                           - m_linkEntries.begin());
    }

    QPointer<ReportView> m_view;
    int m_row;
    int m_column;
    mutable bool m_linkEntriesRead = false;
    mutable std::vector<std::size_t> m_linkEntries;
    mutable std::vector<QAccessible::Id> m_linkIds;
    // SIZE_MAX stands for no piece read yet.
    mutable std::size_t m_linksPiece = SIZE_MAX;
    mutable std::vector<ReportView::Link> m_pieceLinks;
};

// The view as a table of its shown body rows. The heading row and the row numbers are no children
// of it but serve as descriptions. A cell pointer obtained here is good only until dropCells runs.
class ReportTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit ReportTableAccessible(ReportView *view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~ReportTableAccessible() override { dropCells(); }

    // The cast holds because the factory makes this interface only for a ReportView.
    ReportView *view() const { return static_cast<ReportView *>(widget()); }

    ReportCellAccessible *cell(int row, int column) const
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        // Places are numbered row by row: with three columns, row 2 and column 1 give 2 * 3 + 1 =
        // 7. A new key starts with id 0, meaning not made, and the reference stays valid even if
        // the map grows.
        QAccessible::Id &id = m_cells[std::size_t(row) * column_count + std::size_t(column)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new ReportCellAccessible(view(), row, column));
        return static_cast<ReportCellAccessible *>(QAccessible::accessibleInterface(id));
    }

    // The cell of a page row, when the view shows the row.
    ReportCellAccessible *cellOfRow(std::size_t row, int column) const
    {
        const std::optional<std::size_t> index = view()->shownIndexOfRow(row);
        return index ? cell(int(*index), column) : nullptr;
    }

    void dropCells()
    {
        // Deleting a cell deletes its links too, through its destructor. The map must be emptied
        // afterwards, or cell() would look up ids that no longer exist.
        for (const auto &[index, id] : m_cells)
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    QString text(QAccessible::Text t) const override
    {
        // The page's header: the project, the topics and links found.
        if (t == QAccessible::Description && view()->page()) {
            const tavrel::ReportPage &page = *view()->page();
            // Everything in the markup before the table, with its line breaks folded into spaces.
            return shownText(std::string_view(page.html).substr(0, page.table_begin)).simplified();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }
    int childCount() const override { return rowCount() * columnCount(); }
    QAccessibleInterface *child(int index) const override
    {
        // Undoes the numbering of cell(): index 7 with three columns is row 2, column 1. An index
        // past the end gives a row that cell() refuses.
        return index < 0 ? nullptr : cell(index / column_count, index % column_count);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *found = dynamic_cast<const ReportCellAccessible *>(child);
        // A cell of another view's table is a cell as well, so its parent has to be compared.
        if (!found || found->parent() != this)
            return -1;
        return found->rowIndex() * column_count + found->columnIndex();
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const auto place = view()->cellAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        // The view answers in the page's numbering, where column 0 is the row number, which has no
        // cell here.
        if (!place || place->second < 1)
            return nullptr;
        return cellOfRow(place->first, place->second - 1);
    }
    QAccessibleInterface *focusChild() const override
    {
        if (!view()->hasFocus() || !view()->focusedLink())
            return nullptr;
        // Returns the link itself, a grandchild of the table, and makes its cell and the link if
        // they are not there yet.
        const ReportView::Link &link = *view()->focusedLink();
        ReportCellAccessible *holder = cellOfRow(link.row, link.column - 1);
        return holder ? holder->linkChild(link) : nullptr;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override { return cell(row, column); }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override
    {
        if (!view()->page() || column < 0 || column >= columnCount())
            return {};
        // Page row 0 holds the column headings.
        return shownCellText(*view()->page(), 0, std::size_t(column) + 1).simplified();
    }
    QString rowDescription(int row) const override
    {
        if (!view()->page() || row < 0 || row >= rowCount())
            return {};
        return shownCellText(*view()->page(), view()->shownBodyRow(std::size_t(row)), 0).simplified();
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    // Without a page there are no columns, so childCount is 0 and cell() returns null.
    int columnCount() const override { return view()->page() ? column_count : 0; }
    int rowCount() const override { return int(view()->shownBodyRowCount()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Qt calls this when a table model change is announced, such as the one from
    // announcePageChange.
    void modelChange(QAccessibleTableModelChangeEvent *) override { dropCells(); }

private:
    // Cells by row * column_count + column, registered with Qt's cache.
    mutable std::unordered_map<std::size_t, QAccessible::Id> m_cells;
};

QAccessibleInterface *ReportLinkAccessible::parent() const
{
    if (!m_view)
        return nullptr;
    // The cell is looked up through the view by page row rather than stored, so the answer is null
    // when the view does not show the row.
    auto *table = dynamic_cast<ReportTableAccessible *>(QAccessible::queryAccessibleInterface(m_view));
    return table ? table->cellOfRow(m_link.row, m_link.column - 1) : nullptr;
}

// Null tells Qt that this factory does not serve the class, and it goes on looking. A table
// returned here passes to Qt, which keeps and deletes it.
QAccessibleInterface *reportAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ReportView") && object && object->isWidgetType())
        return new ReportTableAccessible(static_cast<ReportView *>(object));
    return nullptr;
}

} // namespace

void installReportAccessibility()
{
    // The static initialiser runs once however often this is called, so the factory is not
    // installed twice; the comma supplies a value because installFactory returns none.
    static const bool installed = (QAccessible::installFactory(reportAccessibleFactory), true);
    (void)installed;
}

void announceFocusedLink(ReportView &view)
{
    // Returns before focusChild, which would make a cell and a link that no reader wants.
    if (!QAccessible::isActive() || !view.hasFocus())
        return;
    auto *table = dynamic_cast<ReportTableAccessible *>(QAccessible::queryAccessibleInterface(&view));
    if (QAccessibleInterface *link = table ? table->focusChild() : nullptr) {
        // The event names the link's own interface, so that the reader speaks the link rather than
        // the whole view.
        QAccessibleEvent event(link, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

// To be called once the view shows its new rows: a reader may ask for cells as soon as the event
// arrives, and those would otherwise be made for the old rows.
void announcePageChange(ReportView &view)
{
    // The cells stand for rows by their places: without a reader to tell,
    // those made for the rows before go all the same.
    if (auto *table = dynamic_cast<ReportTableAccessible *>(QAccessible::queryAccessibleInterface(&view)))
        table->dropCells();
    if (!QAccessible::isActive())
        return;
    // A reset covers the whole table, so no changed rows or columns need to be named.
    QAccessibleTableModelChangeEvent event(&view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}
