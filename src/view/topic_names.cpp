/*
 * Finds the report row that a typed name means, and supplies the completions offered for such
 * names. rowNamed asks the model's ID index first and walks the titles only when that fails;
 * topicNames gathers the same IDs and titles into one sorted list. TopicNameCompleter searches
 * that list by its folded text but hands back the text as written. What is typed and what is
 * listed must be folded by the same rule, and the list must stay sorted by the folded text, or the
 * completer's search misses names.
 */
#include "view/topic_names.h"

#include "links/link_model.h"
#include "view/page_search.h"
#include "view/utf8_qstring.h"

#include <QAbstractListModel>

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
    // The index counts topics from 0 and the page counts rows from 1, so topic 4 is row 5.
    if (topic != tavrel::no_topic)
        return std::size_t(topic) + 1;
    const std::size_t count = rows.rowCount();
    for (std::size_t step = 1; step <= count; ++step) {
        // Row after itself is tried last: with 5 rows and after = 3 the order is 4, 5, 1, 2, 3.
        // With no rows the loop is not entered, so the remainder is never taken by zero.
        const std::size_t row = (after + step - 1) % count + 1;
        if (tavrel::equal_ignoring_case(rows.title(row), wanted))
            return row;
    }
    return std::nullopt;
}

std::vector<TopicName> topicNames(const tavrel::LinkModel &model, const RowTexts &rows)
{
    std::vector<TopicName> names;
    names.reserve(2 * rows.rowCount());
    std::string folded;
    const auto add = [&](std::string_view text) {
        folded.clear();
        tavrel::append_folded(folded, text);
        names.push_back({fromUtf8(folded), fromUtf8(text)});
    };
    const auto &ids = model.inventory().topic_list;
    for (std::size_t row = 1; row <= rows.rowCount(); ++row) {
        if (row <= ids.size())
            add(ids[row - 1]);
        const std::string title = rows.title(row);
        if (!title.empty())
            add(title);
    }
    // In the order of QString's comparison, which the completer's search of
    // a sorted model uses.
    std::sort(names.begin(), names.end(), [](const TopicName &a, const TopicName &b) {
        // The text breaks ties between equal foldings, which brings identical texts together for
        // the removal below. "Abc" and "abc" fold alike but differ as texts, so both stay.
        return a.folded != b.folded ? a.folded < b.folded : a.text < b.text;
    });
    // Copies lie side by side.
    names.erase(std::unique(names.begin(), names.end(),
                            [](const TopicName &a, const TopicName &b) { return a.text == b.text; }),
                names.end());
    return names;
}

namespace {

// The names, shown as they are and completed by their folded text.
class TopicNameModel : public QAbstractListModel
{
public:
    static constexpr int folded_role = Qt::UserRole;

    TopicNameModel(std::vector<TopicName> names, QObject *parent)
        : QAbstractListModel(parent)
        , m_names(std::move(names))
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_names.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const TopicName &name = m_names[std::size_t(index.row())];
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return name.text;
        if (role == folded_role)
            return name.folded;
        return {};
    }

private:
    std::vector<TopicName> m_names;
};

} // namespace

TopicNameCompleter::TopicNameCompleter(std::vector<TopicName> names, QObject *parent)
    : QCompleter(parent)
{
    // The completer is the model's parent and so deletes it.
    setModel(new TopicNameModel(std::move(names), this));
    setCompletionRole(TopicNameModel::folded_role);
    // The folding is done here, so the completer compares as it finds.
    setCaseSensitivity(Qt::CaseSensitive);
    setModelSorting(QCompleter::CaseSensitivelySortedModel);
}

QStringList TopicNameCompleter::splitPath(const QString &path) const
{
    // A single element makes the completer match one level of a flat list.
    return {caseFolded(path)};
}

QString TopicNameCompleter::pathFromIndex(const QModelIndex &index) const
{
    // Without this the completer would insert the text of the completion role, which is the folded
    // one.
    return index.data(Qt::DisplayRole).toString();
}
