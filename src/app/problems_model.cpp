#include "app/problems_model.h"

#include "check/checks.h"
#include "view/utf8_qstring.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>

namespace {

char foldedAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Letter case ignored for ASCII, the rest by code point: cheap enough to
// sort tens of thousands of rows on a click.
int compareIgnoringCase(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(foldedAscii(a[i]));
        const auto y = static_cast<unsigned char>(foldedAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Negative when a comes first in the column's ascending order. The most
// severe findings come first.
int compareIn(int column, const tavrel::Finding &a, const tavrel::Finding &b)
{
    switch (column) {
    case ProblemsModel::SeverityColumn:
        return int(b.severity) - int(a.severity);
    case ProblemsModel::CheckColumn:
        return compareIgnoringCase(tavrel::info(a.check).name, tavrel::info(b.check).name);
    case ProblemsModel::TopicColumn:
        return compareIgnoringCase(a.topic, b.topic);
    case ProblemsModel::MessageColumn:
        return compareIgnoringCase(a.message, b.message);
    case ProblemsModel::FileColumn:
        if (const int files = compareIgnoringCase(a.file, b.file))
            return files;
        if (a.position.line != b.position.line)
            return a.position.line < b.position.line ? -1 : 1;
        if (a.position.column != b.position.column)
            return a.position.column < b.position.column ? -1 : 1;
        return 0;
    default:
        return 0;
    }
}

QString fileAndLine(const tavrel::Finding &finding)
{
    QString text = fromUtf8(finding.file);
    if (finding.position.line > 0)
        text += u':' + QString::number(finding.position.line);
    return text;
}

} // namespace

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
    m_searchTexts.clear();
    sortFindings();
    filterRows();
    endResetModel();
}

void ProblemsModel::sortFindings()
{
    m_sorted.resize(m_results ? m_results->findings.size() : 0);
    std::iota(m_sorted.begin(), m_sorted.end(), 0);
    if (m_sortColumn < 0 || !m_results)
        return;
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [this](int a, int b) {
        const int compared = compareIn(m_sortColumn, m_results->findings[std::size_t(a)],
                                       m_results->findings[std::size_t(b)]);
        return m_sortOrder == Qt::AscendingOrder ? compared < 0 : compared > 0;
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
    return m_results->findings[std::size_t(m_rows[std::size_t(row)])];
}

void ProblemsModel::setSeverityShown(tavrel::Severity severity, bool shown)
{
    if (m_severityShown[std::size_t(severity)] == shown)
        return;
    m_severityShown[std::size_t(severity)] = shown;
    refilter();
}

void ProblemsModel::setCheckShown(std::optional<tavrel::Check> check)
{
    if (m_check == check)
        return;
    m_check = check;
    refilter();
}

void ProblemsModel::setFilterText(const QString &text)
{
    const QString folded = text.toCaseFolded();
    if (folded == m_filterText)
        return;
    m_filterText = folded;
    refilter();
}

bool ProblemsModel::passesFilter(int finding) const
{
    const tavrel::Finding &shown = m_results->findings[std::size_t(finding)];
    if (!m_severityShown[std::size_t(shown.severity)] || (m_check && shown.check != *m_check))
        return false;
    return m_filterText.isEmpty() || searchTexts()[std::size_t(finding)].contains(m_filterText);
}

const std::vector<QString> &ProblemsModel::searchTexts() const
{
    if (m_searchTexts.empty() && m_results) {
        m_searchTexts.reserve(m_results->findings.size());
        for (const tavrel::Finding &finding : m_results->findings)
            m_searchTexts.push_back(
                (fromUtf8(finding.topic) + u'\n' + fromUtf8(finding.message) + u'\n' + fromUtf8(finding.file))
                    .toCaseFolded());
    }
    return m_searchTexts;
}

void ProblemsModel::refilter()
{
    if (!m_results)
        return;
    beginResetModel();
    filterRows();
    endResetModel();
}

void ProblemsModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_results)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> kept;
    for (const QModelIndex &index : before)
        kept.push_back(m_rows[std::size_t(index.row())]);
    sortFindings();
    filterRows();
    // The current and selected rows stay on their findings.
    std::vector<int> rowOf(m_results->findings.size(), -1);
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        rowOf[std::size_t(m_rows[row])] = int(row);
    QModelIndexList after;
    for (std::size_t i = 0; i < kept.size(); ++i)
        after << index(rowOf[std::size_t(kept[i])], before[int(i)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ProblemsModel::rowCount(const QModelIndex &parent) const
{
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
            return fromUtf8(tavrel::info(shown.check).name);
        case TopicColumn:
            return fromUtf8(shown.topic);
        case MessageColumn:
            return fromUtf8(shown.message);
        case FileColumn:
            if (role == Qt::ToolTipRole)
                return fileAndLine(shown) + u':' + QString::number(shown.position.column);
            return fileAndLine(shown);
        default:
            return {};
        }
    }
    if (role == Qt::DecorationRole && index.column() == SeverityColumn)
        return m_severityIcons[std::size_t(shown.severity)];
    return {};
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
