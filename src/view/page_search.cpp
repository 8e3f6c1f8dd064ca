#include "view/page_search.h"

#include "links/topic_lookup.h"
#include "report/report_page.h"
#include "scan/utf8_text.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <new>

namespace {

// Tags after which the text goes on in a line, box or cell of its own.
bool breaksLine(std::string_view tagName)
{
    static constexpr std::array<std::string_view, 16> names = {"br", "hr", "p",  "div", "tr", "td", "th", "li",
                                                               "table", "h1", "h2", "h3", "h4", "h5", "h6", "ul"};
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
        return std::equal(tagName.begin(), tagName.end(), name.begin(), name.end(),
                          [](char a, char b) { return tavrel::ascii_lower(a) == b; });
    });
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Appends text to the visible text, white space runs as one space and none
// at the start of a line.
void appendText(std::string &visible, std::string_view text)
{
    for (const char c : text) {
        if (!isSpace(c)) {
            visible += c;
        } else if (!visible.empty() && visible.back() != ' ' && visible.back() != '\n') {
            visible += ' ';
        }
    }
}

void appendLineBreak(std::string &visible)
{
    if (!visible.empty() && visible.back() == ' ')
        visible.pop_back();
    if (!visible.empty() && visible.back() != '\n')
        visible += '\n';
}

// The page writes "&nbsp;" where a cell shows a space; the reference decoder
// knows only numeric and XML references, and a reader or a find wants the
// space.
std::string spacedNonBreakingSpaces(std::string_view text)
{
    constexpr std::string_view nbsp = "&nbsp;";
    std::string spaced;
    spaced.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t found = text.find(nbsp); found != std::string_view::npos; found = text.find(nbsp, at)) {
        spaced.append(text.substr(at, found - at)).append(" ");
        at = found + nbsp.size();
    }
    spaced.append(text.substr(at));
    return spaced;
}

void appendVisibleText(std::string &visible, std::string_view html)
{
    std::size_t at = 0;
    while (at < html.size()) {
        // A "<" that starts no tag is text, as in a browser.
        std::size_t tag = html.find('<', at);
        while (tag != std::string_view::npos && tag + 1 < html.size() && !isLetter(html[tag + 1])
               && html[tag + 1] != '/' && html[tag + 1] != '!' && html[tag + 1] != '?')
            tag = html.find('<', tag + 1);
        if (tag == std::string_view::npos || tag + 1 >= html.size())
            tag = html.size();
        const std::string_view text = html.substr(at, tag - at);
        if (text.find('&') == std::string_view::npos)
            appendText(visible, text);
        else
            appendText(visible, tavrel::decode_character_references(spacedNonBreakingSpaces(text)));
        if (tag == html.size())
            break;
        if (html.substr(tag, 4) == "<!--") {
            const std::size_t end = html.find("-->", tag + 4);
            at = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const std::size_t nameBegin = tag + (html[tag + 1] == '/' ? 2 : 1);
        std::size_t nameEnd = nameBegin;
        while (nameEnd < html.size() && (isLetter(html[nameEnd]) || (html[nameEnd] >= '0' && html[nameEnd] <= '9')))
            ++nameEnd;
        if (breaksLine(html.substr(nameBegin, nameEnd - nameBegin)))
            appendLineBreak(visible);
        const std::size_t end = html.find('>', nameEnd);
        at = end == std::string_view::npos ? html.size() : end + 1;
    }
    if (!visible.empty() && visible.back() == ' ')
        visible.pop_back();
}

} // namespace

std::string visible_text(std::string_view html)
{
    std::string visible;
    appendVisibleText(visible, html);
    return visible;
}

RowTexts::RowTexts(const tavrel::ReportPage &page, std::size_t rowCount)
{
    rowCount = std::min(rowCount, page.row_begin.size() > 1 ? page.row_begin.size() - 2 : 0);
    m_text.reserve(page.html.size() / 4); // about what the markup leaves
    m_rowBegin.reserve(rowCount + 1);
    m_topicEnd.reserve(rowCount);
    for (std::size_t row = 1; row <= rowCount; ++row) {
        m_rowBegin.push_back(m_text.size());
        // The first cell holds the row's number.
        for (std::size_t cell = 1; cell < tavrel::ReportPage::cells_per_row; ++cell) {
            const std::size_t cellBegin = m_text.size();
            appendVisibleText(m_text, page.cell_entries(row, cell, 0, page.entry_count(row, cell)));
            if (cell == 1)
                m_topicEnd.push_back(m_text.size());
            if (m_text.size() > cellBegin)
                m_text += '\n';
        }
    }
    m_rowBegin.push_back(m_text.size());
}

std::string_view RowTexts::row(std::size_t row) const
{
    return std::string_view(m_text).substr(m_rowBegin[row - 1], m_rowBegin[row] - m_rowBegin[row - 1]);
}

std::string_view RowTexts::topicCell(std::size_t row) const
{
    return std::string_view(m_text).substr(m_rowBegin[row - 1], m_topicEnd[row - 1] - m_rowBegin[row - 1]);
}

std::string RowTexts::title(std::size_t row) const
{
    // Folder and ID are text without line breaks; the title's link follows them.
    const std::string_view cell = topicCell(row);
    const std::size_t lineEnd = cell.find('\n');
    std::string title(lineEnd == std::string_view::npos ? std::string_view() : cell.substr(lineEnd + 1));
    std::replace(title.begin(), title.end(), '\n', ' ');
    return title;
}

void PageRowTexts::setPage(std::shared_ptr<const tavrel::ReportPage> page, std::size_t rowCount)
{
    m_page = std::move(page);
    m_rowCount = rowCount;
    m_rows.reset();
    m_making = {};
    if (!m_page)
        return;
    // The task holds what it needs, so that dropping the page never waits.
    auto made = std::make_shared<std::promise<std::shared_ptr<const RowTexts>>>();
    m_making = made->get_future().share();
    QThreadPool::globalInstance()->start([made, page = m_page, rowCount] {
        try {
            made->set_value(std::make_shared<const RowTexts>(*page, rowCount));
        } catch (...) {
            made->set_exception(std::current_exception());
        }
    });
}

const RowTexts &PageRowTexts::rows() const
{
    static const RowTexts none;
    if (!m_page)
        return none;
    if (!m_rows) {
        try {
            m_rows = m_making.get();
        } catch (const std::bad_alloc &) {
            m_rows = std::make_shared<const RowTexts>(*m_page, m_rowCount); // once more, with the memory back
        }
        m_making = {};
    }
    return *m_rows;
}

std::vector<std::size_t> rows_showing(const RowTexts &rows, std::string_view text)
{
    std::vector<std::size_t> found;
    if (text.empty())
        return found;
    const tavrel::CaseIgnoringSearch search(text);
    for (std::size_t row = 1; row <= rows.rowCount(); ++row)
        if (search.found_in(rows.row(row)))
            found.push_back(row);
    return found;
}

std::vector<QTextCursor> spans_showing(QTextDocument &document, const QString &text)
{
    std::vector<QTextCursor> found;
    const tavrel::CaseIgnoringSearch search(text.toStdString());
    if (search.empty())
        return found;
    // A match stays within a block, as it stays within a line of the rows' texts.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString shown = block.text();
        shown.replace(QChar::Nbsp, u' '); // as the rows' texts show the page's spaces
        const std::string utf8 = shown.toStdString();
        // The UTF-16 place of a byte of utf8, counted on from the last one asked for.
        std::size_t countedBytes = 0;
        int countedUnits = 0;
        const auto unitsBefore = [&](std::size_t byte) {
            for (; countedBytes < byte; ++countedBytes)
                if (!tavrel::is_utf8_continuation(utf8[countedBytes]))
                    countedUnits += static_cast<unsigned char>(utf8[countedBytes]) >= 0xF0 ? 2 : 1; // a surrogate pair
            return countedUnits;
        };
        for (auto match = search.find_in(utf8); match; match = search.find_in(utf8, match->end)) {
            QTextCursor span(&document);
            span.setPosition(block.position() + unitsBefore(match->begin));
            span.setPosition(block.position() + unitsBefore(match->end), QTextCursor::KeepAnchor);
            found.push_back(std::move(span));
        }
    }
    return found;
}
