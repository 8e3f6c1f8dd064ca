#pragma once

#include <QTextCursor>

#include <cstddef>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTextDocument;
namespace tavrel {
struct ReportPage;
}

// The text a piece of a page shows: tags left out, character references
// decoded as a topic link's target is, and each run of white space one
// space. A line break, a rule or a new cell shows as a line feed, which no
// typed text holds, so that a match stays within one line.
std::string visible_text(std::string_view html);

// The visible text of the topic rows of a report page, cell by cell: the
// topic, links-out and links-in cells of each row, each as visible_text
// gives it, made once so that find and the jump box need not read the
// page's markup again.
class RowTexts
{
public:
    RowTexts() = default;
    // The rows 1 to rowCount of the page.
    RowTexts(const tavrel::ReportPage &page, std::size_t rowCount);

    std::size_t rowCount() const { return m_rowBegin.empty() ? 0 : m_rowBegin.size() - 1; }
    // The row's three cells, each on lines of its own. Rows count from 1.
    std::string_view row(std::size_t row) const;
    // The topic cell: folder and ID, then the title on the lines after.
    std::string_view topicCell(std::size_t row) const;
    // The title as the topic cell shows it, its line breaks as spaces.
    std::string title(std::size_t row) const;

private:
    std::string m_text;
    std::vector<std::size_t> m_rowBegin;  // per row, then the end
    std::vector<std::size_t> m_topicEnd; // per row
};

// The page's RowTexts, kept with the page. They are made off the window's
// thread as soon as the page is set, so that the first find or name typed
// in the jump box seldom waits for them; a page replaced meanwhile does not
// wait for its texts either.
class PageRowTexts
{
public:
    void setPage(std::shared_ptr<const tavrel::ReportPage> page, std::size_t rowCount);
    // Empty without a page; waits for the texts while they are being made.
    const RowTexts &rows() const;

private:
    std::shared_ptr<const tavrel::ReportPage> m_page;
    std::size_t m_rowCount = 0;
    mutable std::shared_future<std::shared_ptr<const RowTexts>> m_making;
    mutable std::shared_ptr<const RowTexts> m_rows;
};

// The row numbers, from 1, of the topic rows whose topic, links out or links
// in show the text, letter case ignored as the jump ignores it. Nothing for
// an empty text.
std::vector<std::size_t> rows_showing(const RowTexts &rows, std::string_view text);

// Where a laid-out piece of the page shows the text, letter case ignored as
// rows_showing ignores it: the spans a found row highlights, in order.
std::vector<QTextCursor> spans_showing(QTextDocument &document, const QString &text);
