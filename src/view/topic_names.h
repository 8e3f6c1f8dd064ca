#pragma once

#include <QCompleter>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

namespace tavrel {
class LinkModel;
}
class RowTexts;

// The row of the topic a name in the jump box means: the first topic of that
// ID, else the first whose title, as the report shows it, is the name;
// letter case ignored in both, white space around the name too. Titles are
// looked for from the row after `after` on, then from the top.
std::optional<std::size_t> rowNamed(const tavrel::LinkModel &model, const RowTexts &rows, const QString &name,
                                    std::size_t after = 0);

struct TopicName
{
    QString folded; // letter case folded as the jump folds it
    QString text;
};
// What the jump box offers while a name is typed: every topic's ID and
// title, each once, sorted by their folded text.
std::vector<TopicName> topicNames(const tavrel::LinkModel &model, const RowTexts &rows);

// The jump box's completion: the names that begin with the text typed,
// letter case ignored as the jump ignores it, so that a name offered is a
// name found.
class TopicNameCompleter : public QCompleter
{
public:
    TopicNameCompleter(std::vector<TopicName> names, QObject *parent);

    QStringList splitPath(const QString &path) const override;
    QString pathFromIndex(const QModelIndex &index) const override;
};
