#include "view/topic_names.h"

#include "links/link_model.h"
#include "view/page_search.h"
#include "view/utf8_qstring.h"

#include <algorithm>
#include <string>

std::optional<std::size_t> rowNamed(const tavrel::LinkModel &model, const RowTexts &rows, const QString &name)
{
    const std::string wanted = name.trimmed().toStdString();
    if (wanted.empty())
        return std::nullopt;
    const std::int32_t topic = model.topic_index().find_ignoring_case(wanted);
    if (topic != tavrel::no_topic)
        return std::size_t(topic) + 1;
    const std::string folded = tavrel::fold_case(wanted);
    for (std::size_t row = 1; row <= rows.rowCount(); ++row)
        if (tavrel::fold_case(rows.title(row)) == folded)
            return row;
    return std::nullopt;
}

QStringList topicNames(const tavrel::LinkModel &model, const RowTexts &rows)
{
    QStringList names;
    names.reserve(qsizetype(2 * rows.rowCount()));
    const auto &ids = model.inventory().topic_list;
    for (std::size_t row = 1; row <= rows.rowCount(); ++row) {
        if (row <= ids.size())
            names << fromUtf8(ids[row - 1]);
        const std::string title = rows.title(row);
        if (!title.empty())
            names << fromUtf8(title);
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) {
                  const int order = a.compare(b, Qt::CaseInsensitive);
                  return order != 0 ? order < 0 : a < b; // copies side by side, to be dropped
              });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
