/*
 * Presents the findings of a check run as a table that is sorted and filtered without moving the
 * findings themselves. m_sorted holds finding numbers in sort order, and m_rows those of them that
 * pass the filters, in the same order; a row number is turned into a finding through m_rows. New
 * results or a new sort order rebuild m_sorted and then m_rows, while a filter change rebuilds
 * m_rows alone. The folded search texts are built when a filter text first needs them and dropped
 * with the results. The free functions word suggestions and tooltips, for the preview as well as
 * for the cells.
 */
#include "app/problems_model.h"

#include "check/checks.h"
#include "scan/utf8_text.h"
#include "view/utf8_qstring.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include <algorithm>
#include <cstdint>
#include <array>
#include <numeric>
#include <string>
#include <string_view>

namespace {

// What a row sorts by in one column: a rank, then its text (letter case
// folded, then by code point) in a buffer shared by all rows, then two
// numbers.
struct SortKey
{
    // Compared before the text. The severity column sets it; for the others it stays 0 and decides
    // nothing.
    std::uint32_t rank = 0;
    // An offset and not a pointer, because the shared buffer may move while keys are still being
    // added.
    std::size_t offset = 0;
    std::size_t length = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// The most severe findings come first, each severity's by file; a file's
// findings by line and column.
std::string_view sortText(int column, const tavrel::Finding &finding, SortKey &key)
{
    switch (column) {
    case ProblemsModel::SeverityColumn:
        // Turns the severity round so that ascending order starts with the most severe: value 2
        // gets rank 0, value 0 gets rank 2. A severity above 2 would wrap to a huge unsigned rank.
        key.rank = 2 - std::uint32_t(finding.severity);
        key.first = finding.position.line;
        key.second = finding.position.column;
        return finding.file;
    // This column, the topic and the message leave both numbers at 0, so findings with the same
    // text fall back on report order.
    case ProblemsModel::CheckColumn:
        return tavrel::info(finding.check).name;
    case ProblemsModel::TopicColumn:
        return finding.topic;
    case ProblemsModel::MessageColumn:
        return finding.message;
    case ProblemsModel::FileColumn:
        key.first = finding.position.line;
        key.second = finding.position.column;
        return finding.file;
    default:
        return {};
    }
}

QString fileAndLine(const tavrel::Finding &finding)
{
    QString text = fromUtf8(finding.file);
    if (finding.position.line > 0)
        text += u':' + QString::number(finding.position.line);
    return text;
}

QString fileLineAndColumn(const tavrel::Finding &finding)
{
    return fileAndLine(finding) + u':' + QString::number(finding.position.column);
}

// A table cell holds no tab or line break.
QString tableCell(QString text)
{
    // One character becomes one space, so CR LF gives two. A tab or break left in would split the
    // cell when the line is pasted as a table.
    for (QChar &c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

} // namespace

// data() picks an icon by the severity's number, so their order here must match the enum's. The
// style comes from the application, which has to exist before the model.
ProblemsModel::ProblemsModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_severityIcons{QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation),
                      QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning),
                      QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical)}
{
}

ProblemsModel::~ProblemsModel() = default;

void ProblemsModel::setResults(std::shared_ptr<const tavrel::CheckResults> results)
{
    beginResetModel();
    m_results = std::move(results);
    // Must come before filterRows(): searchTexts() builds only when the list is empty, so old
    // texts would be matched against the new findings.
    m_searchTexts.clear();
    sortFindings();
    filterRows();
    endResetModel();
}

// The keys lie side by side so that the comparisons stay in the cache: the
// findings' own strings lie all over the heap, and at tens of thousands of
// findings fetching them is most of a sort's time.
void ProblemsModel::sortFindings()
{
    m_sorted.resize(m_results ? m_results->findings.size() : 0);
    // Starting from report order makes the outcome independent of the previous sort. With no sort
    // column this is already the final order.
    std::iota(m_sorted.begin(), m_sorted.end(), 0);
    if (m_sortColumn < 0 || !m_results)
        return;
    std::vector<SortKey> keys(m_sorted.size());
    std::string texts;
    // Keys are stored by finding number, not by place in m_sorted, so they stay put while the
    // numbers are sorted.
    for (std::size_t finding = 0; finding < keys.size(); ++finding) {
        SortKey &key = keys[finding];
        key.offset = texts.size();
        tavrel::append_folded(texts, sortText(m_sortColumn, m_results->findings[finding], key));
        // Measured in the buffer, since folding can change the length in bytes. With "Intro"
        // first, its key gets offset 0 and length 5, and the next text starts at 5.
        key.length = texts.size() - key.offset;
    }
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // Findings that compare equal stay in report order, either way.
    std::sort(m_sorted.begin(), m_sorted.end(), [&](int a, int b) {
        const SortKey &x = keys[std::size_t(a)];
        const SortKey &y = keys[std::size_t(b)];
        if (x.rank != y.rank)
            return ascending ? x.rank < y.rank : x.rank > y.rank;
        // The buffer is complete by now, so views into it hold. Comparing UTF-8 byte by byte gives
        // code point order.
        int compared = std::string_view(texts).substr(x.offset, x.length).compare(
            std::string_view(texts).substr(y.offset, y.length));
        if (compared == 0)
            compared = x.first != y.first ? (x.first < y.first ? -1 : 1)
                                          : (x.second != y.second ? (x.second < y.second ? -1 : 1) : 0);
        // std::sort is not stable, so the finding number settles ties. This stands before the
        // direction is applied, so a descending sort does not reverse them.
        if (compared == 0)
            return a < b;
        return ascending ? compared < 0 : compared > 0;
    });
}

void ProblemsModel::filterRows()
{
    m_rows.clear();
    for (const int finding : m_sorted)
        if (passesFilter(finding))
            m_rows.push_back(finding);
}

const tavrel::Finding &ProblemsModel::finding(int row) const
{
    // Nothing is checked here: callers need results and a row from 0 to rowCount() - 1.
    return m_results->findings[std::size_t(m_rows[std::size_t(row)])];
}

void ProblemsModel::setSeverityShown(tavrel::Severity severity, bool shown)
{
    // An unchanged setting must not reach refilter(): the model reset there makes views drop their
    // selection and current row.
    if (m_severityShown[std::size_t(severity)] == shown)
        return;
    m_severityShown[std::size_t(severity)] = shown;
    refilter();
}

void ProblemsModel::setCheckShown(std::optional<tavrel::Check> check)
{
    if (m_check == check)
        return;
    // An empty value lets the findings of all checks through.
    m_check = check;
    refilter();
}

void ProblemsModel::setFilterText(const QString &text)
{
    // Stored folded, like the texts it is searched in. Going from "intro" to "Intro" thus changes
    // nothing and causes no reset.
    std::string folded = tavrel::fold_case(text.toStdString());
    if (folded == m_filterText)
        return;
    m_filterText = std::move(folded);
    refilter();
}

bool ProblemsModel::passesFilter(int finding) const
{
    const tavrel::Finding &shown = m_results->findings[std::size_t(finding)];
    if (!m_severityShown[std::size_t(shown.severity)] || (m_check && shown.check != *m_check))
        return false;
    // The test for an empty filter comes first, so the search texts are not built before a filter
    // text needs them.
    return m_filterText.empty() || searchTexts()[std::size_t(finding)].find(m_filterText) != std::string::npos;
}

const std::vector<std::string> &ProblemsModel::searchTexts() const
{
    // Built for all findings at once, in their order, so that a finding's number is also the index
    // of its text.
    if (m_searchTexts.empty() && m_results) {
        m_searchTexts.reserve(m_results->findings.size());
        for (const tavrel::Finding &finding : m_results->findings) {
            std::string &text = m_searchTexts.emplace_back();
            for (const std::string_view part : {std::string_view(finding.topic), std::string_view(finding.message)}) {
                tavrel::append_folded(text, part);
                // The line break keeps a match from running across two fields: with topic "map"
                // and message "broken", typing "pb" finds nothing.
                text += '\n';
            }
            tavrel::append_folded(text, finding.file);
        }
    }
    return m_searchTexts;
}

void ProblemsModel::refilter()
{
    // Without results there are no rows to rebuild; the changed filter is kept and applies at the
    // next setResults().
    if (!m_results)
        return;
    beginResetModel();
    filterRows();
    endResetModel();
}

void ProblemsModel::sort(int column, Qt::SortOrder order)
{
    // Qt uses -1 for "no sort column"; such a call leaves the present order as it is.
    if (column < 0 || column >= ColumnCount)
        return;
    // Stored even when there are no results yet, so that setResults() sorts by them.
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_results)
        return;
    // Has to be emitted before the persistent indexes are read: selection models answer it by
    // turning their selection into such indexes, which then have to be in the list.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Row numbers lose their meaning once the rows are sorted again, so the finding behind each
    // index is noted first.
    std::vector<int> kept;
    for (const QModelIndex &index : before)
        kept.push_back(m_rows[std::size_t(index.row())]);
    sortFindings();
    filterRows();
    // The current and selected rows stay on their findings.
    std::vector<int> rowOf(m_results->findings.size(), -1);
    // Inverts m_rows: {2, 0} gives rowOf[2] = 0 and rowOf[0] = 1, and hidden findings stay at -1.
    // Sorting does not alter the filter, so a noted finding still has a row.
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        rowOf[std::size_t(m_rows[row])] = int(row);
    QModelIndexList after;
    // changePersistentIndexList() pairs the two lists by place, so the order of before is kept;
    // the column does not change.
    for (std::size_t i = 0; i < kept.size(); ++i)
        after << index(rowOf[std::size_t(kept[i])], before[int(i)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ProblemsModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children. Returning the count for a valid parent would make the table look
    // like an endless tree.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProblemsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProblemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const tavrel::Finding &shown = finding(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case SeverityColumn:
            return fromUtf8(tavrel::severity_name(shown.severity));
        case CheckColumn:
            if (role == Qt::ToolTipRole)
                return checkTooltip(shown.check);
            return fromUtf8(tavrel::info(shown.check).name);
        case TopicColumn:
            return fromUtf8(shown.topic);
        case MessageColumn:
            // The tooltip repeats the message and adds the suggestion with its reason on a line of
            // its own; the cell itself leaves the reason out.
            if (role == Qt::ToolTipRole && shown.suggestion)
                return messageWithSuggestion(shown) + u'\n' + suggestionText(shown, true);
            return messageWithSuggestion(shown);
        case FileColumn:
            if (role == Qt::ToolTipRole)
                return fileLineAndColumn(shown);
            return fileAndLine(shown);
        default:
            return {};
        }
    }
    if (role == Qt::DecorationRole && index.column() == SeverityColumn)
        return m_severityIcons[std::size_t(shown.severity)];
    return {};
}

QString ProblemsModel::rowAsTableLine(int row) const
{
    const tavrel::Finding &shown = finding(row);
    // Topic, message and file pass through tableCell(), because a tab inside one of them would
    // shift the fields after it.
    return QStringList{fromUtf8(tavrel::severity_name(shown.severity)), fromUtf8(tavrel::info(shown.check).name),
                       tableCell(fromUtf8(shown.topic)), tableCell(messageWithSuggestion(shown)),
                       tableCell(fileLineAndColumn(shown))}
        .join(u'\t');
}

QString suggestionText(const tavrel::Finding &finding, bool withReason)
{
    if (!finding.suggestion)
        return {};
    // Gives, for example, did you mean "setup.xml"? and, with the reason asked for, adds it in
    // brackets.
    QString text = QStringLiteral("did you mean \"") + fromUtf8(finding.suggestion->text) + QStringLiteral("\"?");
    if (withReason)
        text += QStringLiteral(" (") + fromUtf8(tavrel::suggestion_reason_text(finding.suggestion->reason)) + u')';
    return text;
}

QString messageWithSuggestion(const tavrel::Finding &finding)
{
    const QString message = fromUtf8(finding.message);
    // Without a suggestion the message stands alone; otherwise it reads like: no such topic (did
    // you mean "setup"?)
    return finding.suggestion ? message + QStringLiteral(" (") + suggestionText(finding, false) + u')' : message;
}

QString checkTooltip(tavrel::Check check)
{
    const tavrel::CheckInfo &about = tavrel::info(check);
    return fromUtf8(about.description) + u'\n' + fromUtf8(about.help);
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles go to the base class, which numbers the rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case SeverityColumn:
        return QStringLiteral("Severity");
    case CheckColumn:
        return QStringLiteral("Check");
    case TopicColumn:
        return QStringLiteral("Topic");
    case MessageColumn:
        return QStringLiteral("Message");
    case FileColumn:
        return QStringLiteral("File");
    default:
        return {};
    }
}
