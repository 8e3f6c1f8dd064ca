#pragma once

#include <QAbstractTableModel>

#include <vector>

namespace tavrel {
struct CheckResults;
struct WantedTopic;
} // namespace tavrel

// The broken links grouped by target, the target most topics link to
// first: one new topic, or one rename, mends every link of a row.
class WantedTopicsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { TargetColumn, TopicsColumn, LinksColumn, SuggestionColumn, ColumnCount };

    explicit WantedTopicsModel(QObject *parent = nullptr);
    ~WantedTopicsModel() override;

    // The results must outlive the model's use of them; null shows none.
    void setResults(const tavrel::CheckResults *results);
    const tavrel::WantedTopic &wanted(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<tavrel::WantedTopic> m_wanted;
};
