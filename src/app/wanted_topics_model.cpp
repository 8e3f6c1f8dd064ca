/*
 * Serves a table of wanted topics to Qt's views, one row for each entry of a vector built from a
 * run's findings. setResults replaces the whole vector, and the row count, the cells and wanted
 * read from it. A reference got from wanted holds only until the next setResults.
 */
#include "app/wanted_topics_model.h"

#include "check/checks.h"
#include "check/wanted_topics.h"
#include "view/utf8_qstring.h"

WantedTopicsModel::WantedTopicsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

WantedTopicsModel::~WantedTopicsModel() = default;

void WantedTopicsModel::setResults(const tavrel::CheckResults *results)
{
    // Views drop their indexes and selection at the reset, as a row of the old list means nothing
    // in the new one.
    beginResetModel();
    m_wanted = results ? tavrel::wanted_topics(results->findings) : std::vector<tavrel::WantedTopic>();
    endResetModel();
}

// The row is not checked: it must be at least 0 and below rowCount().
const tavrel::WantedTopic &WantedTopicsModel::wanted(int row) const
{
    return m_wanted[std::size_t(row)];
}

int WantedTopicsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_wanted.size());
}

int WantedTopicsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WantedTopicsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const tavrel::WantedTopic &shown = wanted(index.row());
    if (role == Qt::TextAlignmentRole && (index.column() == TopicsColumn || index.column() == LinksColumn))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // From here on the cell's text and its tool tip share one switch; they differ only in the
    // suggestion column.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case TargetColumn:
        return fromUtf8(shown.target);
    case TopicsColumn:
        return qulonglong(shown.linking_topics);
    case LinksColumn:
        return qulonglong(shown.links);
    case SuggestionColumn:
        if (!shown.suggestion)
            return {};
        // The tool tip gives the reason for the suggestion, the cell the suggestion itself.
        if (role == Qt::ToolTipRole)
            return fromUtf8(tavrel::suggestion_reason_text(shown.suggestion->reason));
        return fromUtf8(shown.suggestion->text);
    default:
        return {};
    }
}

QVariant WantedTopicsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TargetColumn:
        return QStringLiteral("Wanted topic");
    case TopicsColumn:
        return QStringLiteral("Topics linking");
    case LinksColumn:
        return QStringLiteral("Links");
    case SuggestionColumn:
        return QStringLiteral("Did you mean");
    default:
        return {};
    }
}
