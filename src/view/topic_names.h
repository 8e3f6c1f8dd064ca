#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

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

// What the jump box offers while a name is typed: every topic's ID and
// title, each once, sorted ignoring letter case as the completion searches.
QStringList topicNames(const tavrel::LinkModel &model, const RowTexts &rows);
