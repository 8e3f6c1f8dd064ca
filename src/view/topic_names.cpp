#include "view/topic_names.h"

#include "links/link_model.h"
#include "view/page_search.h"
#include "view/utf8_qstring.h"

#include <algorithm>
#include <string>
#include <vector>

std::optional<std::size_t> rowNamed(const tavrel::LinkModel &model, const RowTexts &rows, const QString &name,
                                    std::size_t after)
{
    const std::string wanted = name.trimmed().toStdString();
    if (wanted.empty())
        return std::nullopt;
    const std::int32_t topic = model.topic_index().find_ignoring_case(wanted);
    if (topic != tavrel::no_topic)
        return std::size_t(topic) + 1;
    const std::string folded = tavrel::fold_case(wanted);
    const std::size_t count = rows.rowCount();
    for (std::size_t step = 1; step <= count; ++step) {
        const std::size_t row = (after + step - 1) % count + 1;
        if (tavrel::fold_case(rows.title(row)) == folded)
            return row;
    }
    return std::nullopt;
}

QStringList topicNames(const tavrel::LinkModel &model, const RowTexts &rows)
{
    // Sorted by their case-folded text, which orders them as a comparison
    // ignoring case does, folded once rather than at every comparison.
    struct Name
    {
        QString folded;
        QString text;
        bool operator<(const Name &other) const
        {
            return folded != other.folded ? folded < other.folded : text < other.text;
        }
    };
    std::vector<Name> names;
    names.reserve(2 * rows.rowCount());
    const auto add = [&](QString text) {
        QString folded = text.toCaseFolded();
        names.push_back({std::move(folded), std::move(text)});
    };
    const auto &ids = model.inventory().topic_list;
    for (std::size_t row = 1; row <= rows.rowCount(); ++row) {
        if (row <= ids.size())
            add(fromUtf8(ids[row - 1]));
        const std::string title = rows.title(row);
        if (!title.empty())
            add(fromUtf8(title));
    }
    std::sort(names.begin(), names.end());
    QStringList sorted;
    sorted.reserve(qsizetype(names.size()));
    for (Name &name : names)
        if (sorted.isEmpty() || sorted.constLast() != name.text) // copies lie side by side
            sorted << std::move(name.text);
    return sorted;
}
