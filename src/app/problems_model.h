#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
struct CheckResults;
struct Finding;
enum class Check;
enum class Severity;
} // namespace tavrel

// What a check finds and what an author does about it, from the check table.
QString checkTooltip(tavrel::Check check);
// The likely fix of a finding as the list and the preview say it, empty
// without one: 'did you mean "X"?', with the reason: '... (the name decoded)'.
QString suggestionText(const tavrel::Finding &finding, bool withReason);
// The message, with the likely fix at its end as the text format writes it.
QString messageWithSuggestion(const tavrel::Finding &finding);

// The findings of one check run as a table, read in place. Sorting and
// filtering keep lists of finding numbers rather than going through a proxy
// model: at tens of thousands of findings a proxy's per-row bookkeeping is
// what the user would wait for.
class ProblemsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { SeverityColumn, CheckColumn, TopicColumn, MessageColumn, FileColumn, ColumnCount };

    explicit ProblemsModel(QObject *parent = nullptr);
    ~ProblemsModel() override;

    // Shows the findings in report order with no filter but the ones set;
    // null shows none.
    void setResults(std::shared_ptr<const tavrel::CheckResults> results);
    const tavrel::CheckResults *results() const { return m_results.get(); }

    // The finding a row shows.
    const tavrel::Finding &finding(int row) const;

    // Rows of the severities shown, of the one check (or every check) and
    // whose topic, message or file holds the text, letter case ignored.
    void setSeverityShown(tavrel::Severity severity, bool shown);
    bool severityShown(tavrel::Severity severity) const { return m_severityShown[std::size_t(severity)]; }
    void setCheckShown(std::optional<tavrel::Check> check);
    void setFilterText(const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A row whole, as a line of a tab-separated table: severity, check,
    // topic, message, file:line:column.
    QString rowAsTableLine(int row) const;
    // The sort of a new panel: by severity, then file and line.
    static constexpr int defaultSortColumn = SeverityColumn;

    // A stable sort: findings that compare equal stay in report order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    bool passesFilter(int finding) const;
    // Every finding in the sorted order, then the rows the filter passes:
    // filtering keeps that order.
    void sortFindings();
    void filterRows();
    void refilter();
    const std::vector<std::string> &searchTexts() const;

    std::shared_ptr<const tavrel::CheckResults> m_results;
    std::vector<int> m_sorted; // every finding, in the sorted order
    std::vector<int> m_rows;           // the findings the filter passes, in that order
    std::array<bool, 3> m_severityShown{true, true, true};
    std::optional<tavrel::Check> m_check;
    std::string m_filterText; // letter case folded, UTF-8
    // Topic, message and file of each finding, letter case folded; made when
    // a text filter first needs them.
    mutable std::vector<std::string> m_searchTexts;
    int m_sortColumn = defaultSortColumn; // -1: report order
    std::array<QIcon, 3> m_severityIcons; // per Severity
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
