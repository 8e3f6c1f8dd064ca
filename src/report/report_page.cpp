#include "report/report_page.h"

#include "links/link_model.h"

#include "report/html_text.h"
#include "report/page_fragments.h"
#include "report/report_rows.h"
#include "scan/fork_join.h"
#include "scan/large_pages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrel {

namespace {

// Zero counts as one digit, as to_chars writes it: 0 gives 1, 9 gives 1 and 1000 gives 4. The
// counting pass relies on this agreeing with what PageText writes.
std::size_t decimal_digits(std::uint64_t number)
{
    std::size_t digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

void append_decimal(std::string &text, std::uint64_t number)
{
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, std::size_t(end - digits));
}

// Every topic's numbered entry ("<b>row</b>  " and its reference), made once
// and kept end to end: a topic is listed in many cells, and copying one piece
// of text is far cheaper than gathering its parts from the inventory.
class TopicEntries
{
public:
    // With wanted, only the entries of the topics it marks are made; the
    // others are empty.
    explicit TopicEntries(const LinkModel &model, const std::vector<std::uint8_t> *wanted = nullptr);
    std::string_view numbered_entry(std::size_t topic) const
    {
        return std::string_view(text).substr(entry_begin[topic], entry_begin[topic + 1] - entry_begin[topic]);
    }
    // Folder, ID, and the title linked to the ID.
    std::string_view topic_reference(std::size_t topic) const
    {
        return std::string_view(text).substr(reference_begin[topic], entry_begin[topic + 1] - reference_begin[topic]);
    }
    // The title linked to the ID: the end of the topic reference.
    std::string_view title_link(std::size_t topic) const
    {
        return std::string_view(text).substr(link_begin[topic], entry_begin[topic + 1] - link_begin[topic]);
    }

private:
    std::string text;
    // Has one more element than there are topics: the last is the end of text, so that topic + 1
    // is a valid index for the last topic too.
    std::vector<std::size_t> entry_begin;
    std::vector<std::size_t> reference_begin;
    std::vector<std::size_t> link_begin;
};

TopicEntries::TopicEntries(const LinkModel &model, const std::vector<std::uint8_t> *wanted)
{
    const TopicInventory &inventory = model.inventory();
    const std::size_t count = inventory.size();
    constexpr std::size_t markup_size = std::string_view("<b></b>  <br><a href=\"\"></a>").size();
    const auto made = [&](std::size_t topic) { return !wanted || (*wanted)[topic]; };
    std::size_t size = 0;
    for (std::size_t topic = 0; topic < count; ++topic)
        if (made(topic))
            size += markup_size + decimal_digits(topic + 1) + inventory.folder_list[topic].size()
                + 2 * inventory.topic_list[topic].size() + inventory.title_list[topic].size();
    text.reserve(size); // exact unless the texts need references
    entry_begin.reserve(count + 1);
    reference_begin.reserve(count);
    link_begin.reserve(count);
    for (std::size_t topic = 0; topic < count; ++topic) {
        entry_begin.push_back(text.size());
        if (!made(topic)) {
            reference_begin.push_back(text.size());
            link_begin.push_back(text.size());
            continue;
        }
        text.append("<b>");
        append_decimal(text, topic + 1);
        text.append("</b>  ");
        reference_begin.push_back(text.size());
        const std::string &id = inventory.topic_list[topic];
        append_html_text(text, inventory.folder_list[topic]);
        append_html_text(text, id);
        text.append("<br>");
        link_begin.push_back(text.size());
        text.append("<a href=\"");
        append_html_attribute(text, id);
        text.append("\">");
        append_title_html(text, inventory.title_list[topic]);
        text.append("</a>");
    }
    entry_begin.push_back(text.size());
}

// The marks of where tables, rows and cells begin, for a writer that keeps
// none of those places.
struct KeepsNoPlaces
{
    void start_table() {}
    void start_row() {}
    void start_content_row() {}
    void start_cell() {}
    void end_cell() {}
    void start_entry_after_rule() {}
};

// The decimal digits of number, written into digits.
std::string_view decimal_text(std::uint64_t number, std::array<char, 20> &digits)
{
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    return std::string_view(digits.data(), std::size_t(end - digits.data()));
}

// Counts the page's length, so that the page is allocated once.
struct LengthCounter : KeepsNoPlaces
{
    std::size_t size = 0;
    std::string escaped;
    void append(std::string_view text) { size += text.size(); }
    void append_text(std::string_view text)
    {
        escaped.clear();
        append_html_text(escaped, text);
        size += escaped.size();
    }
    void append_number(std::uint64_t number) { size += decimal_digits(number); }
};

// The escaped text and the numbers of a writer that appends plain text.
template<typename Writer>
struct AppendsText
{
    std::string escaped;

    void append_text(std::string_view text)
    {
        escaped.clear();
        append_html_text(escaped, text);
        static_cast<Writer &>(*this).append(escaped);
    }
    void append_number(std::uint64_t number)
    {
        std::array<char, 20> digits;
        static_cast<Writer &>(*this).append(decimal_text(number, digits));
    }
};

// Records the rows' places as in ReportPage, for a writer whose member at
// is where its next text goes.
template<typename Writer>
struct RecordsPlaces
{
    std::size_t table_begin = 0;
    std::vector<std::size_t> row_begin;
    std::vector<std::uint32_t> row_parts;
    std::vector<std::uint32_t> entry_rules;
    std::vector<std::uint32_t> cell_first_rule;

    std::size_t next_place() const { return static_cast<const Writer &>(*this).at; }
    void start_table() { table_begin = next_place(); }
    void start_row() { row_begin.push_back(next_place()); }
    void start_content_row() { row_parts.push_back(offset_in_row()); }
    void start_cell()
    {
        row_parts.push_back(offset_in_row());
        cell_first_rule.push_back(std::uint32_t(entry_rules.size()));
    }
    void end_cell() { row_parts.push_back(offset_in_row()); }
    void start_entry_after_rule() { entry_rules.push_back(offset_in_row()); }

    std::uint32_t offset_in_row() const
    {
        const std::size_t offset = next_place() - row_begin.back();
        if (offset > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("a report row is too long");
        return std::uint32_t(offset);
    }
};

// Writes its share of the page into the page's buffer, sized beforehand,
// from a given place on.
struct PageText : AppendsText<PageText>, RecordsPlaces<PageText>
{
    PageText(char *buffer, std::size_t at)
        : buffer(buffer)
        , at(at)
    {
    }

    char *buffer;
    std::size_t at; // where the next text goes

    void append(std::string_view text)
    {
        std::memcpy(buffer + at, text.data(), text.size());
        at += text.size();
    }
};

// Writes a page that grows as it goes, most of it rows taken over whole
// from an earlier page of the same topics.
struct GrowingPageText : AppendsText<GrowingPageText>, RecordsPlaces<GrowingPageText>
{
    explicit GrowingPageText(std::string &html)
        : html(html)
    {
    }

    std::string &html;
    std::size_t at = 0;

    void append(std::string_view text)
    {
        html.append(text);
        at = html.size();
    }
    // Rows [first, last) of the earlier page, with their places.
    void take_rows(const ReportPage &earlier, std::size_t first, std::size_t last)
    {
        if (first == last)
            return;
        const std::size_t begin = earlier.row_begin[first];
        const auto shift = std::ptrdiff_t(html.size()) - std::ptrdiff_t(begin);
        append(std::string_view(earlier.html).substr(begin, earlier.row_begin[last] - begin));
        for (std::size_t row = first; row < last; ++row)
            row_begin.push_back(std::size_t(std::ptrdiff_t(earlier.row_begin[row]) + shift));
        const auto parts = earlier.row_parts.begin();
        row_parts.insert(row_parts.end(), parts + std::ptrdiff_t(first * ReportPage::parts_per_row),
                         parts + std::ptrdiff_t(last * ReportPage::parts_per_row));
        const std::uint32_t first_rule = earlier.cell_first_rule[first * ReportPage::cells_per_row];
        const std::uint32_t end_rule = earlier.cell_first_rule[last * ReportPage::cells_per_row];
        const auto rule_shift = std::int64_t(entry_rules.size()) - std::int64_t(first_rule);
        for (std::size_t cell = first * ReportPage::cells_per_row; cell < last * ReportPage::cells_per_row; ++cell)
            cell_first_rule.push_back(std::uint32_t(std::int64_t(earlier.cell_first_rule[cell]) + rule_shift));
        entry_rules.insert(entry_rules.end(), earlier.entry_rules.begin() + first_rule,
                           earlier.entry_rules.begin() + end_rule);
    }
};

// The row model's writer of the page's rows into a sink.
template<typename Sink>
class PageRows
{
public:
    PageRows(Sink &page, const TopicEntries &entries)
        : page(page)
        , entries(entries)
    {
    }

    void start_head_row() { page.start_row(); }
    void start_row()
    {
        page.start_row();
        page.append(markup.rule_row);
    }
    void end_row() { page.append(markup.row_close); }
    void start_cell(std::size_t column)
    {
        if (column == 0)
            page.start_content_row();
        page.append(markup.cell_open[column]);
        page.start_cell();
    }
    void end_cell(std::size_t) { page.end_cell(); }

    void heading(const ReportColumn &column)
    {
        page.append("&nbsp;<br>");
        if (column.content == ReportColumn::Content::row_number) {
            page.append(column.heading);
        } else {
            page.append("<b><i>");
            page.append(column.heading);
            page.append(":</i></b>");
        }
        page.append("<br>&nbsp;");
    }
    void row_number(std::uint64_t number)
    {
        page.append("<a name=\"");
        page.append(row_anchor_name(number));
        page.append("\"></a>");
        if (number > 0) {
            page.append("<b>");
            page.append_number(number);
            page.append("</b>");
        } else {
            blank();
        }
    }
    void topic(std::size_t topic) { page.append(entries.topic_reference(topic)); }
    void numbered_topic(std::size_t topic) { page.append(entries.numbered_entry(topic)); }
    void unmatched_target(std::string_view target_text)
    {
        page.append(red_entry_open_html);
        page.append_text(target_text);
        page.append(red_entry_close_html);
    }
    void total(std::uint64_t count, std::string_view label)
    {
        page.append("<b>");
        page.append_number(count);
        page.append("</b>&nbsp; ");
        page.append(label);
    }
    void blank() { page.append("&nbsp;"); }
    void entry_divider()
    {
        page.start_entry_after_rule();
        page.append(rule_html);
    }

private:
    Sink &page;
    const TopicEntries &entries;
    const ReportTableMarkup &markup = report_table_markup();
};

// Ends the writing of a page into a stream that failed.
struct StreamFailed
{};

// Writes the page into a sink: run once to count its length, and once to
// write it; or once into a stream.
template<typename Sink>
class ReportWriter
{
public:
    ReportWriter(const LinkModel &model, const TopicEntries &entries, Sink &page)
        : model(model)
        , entries(entries)
        , page(page)
        , rows(page, entries)
    {}

    // The page is the start, the topic rows, and the end; shares of it can
    // be written apart.
    void write_start(std::string_view project_path_text);
    void write_topic_rows(std::size_t first, std::size_t last, const TopicProgress &on_topic);
    void write_end();
    // write_end with the unmatched links' cell written by write_unmatched.
    template<typename UnmatchedWriter>
    void write_end(UnmatchedWriter &&write_unmatched);
    PageRows<Sink> &row_writer() { return rows; }
    // An entry of the unmatched links' cell.
    void write_unmatched_link(const UnmatchedLink &link);

private:
    void append_header(std::string_view project_path_text);
    void write_unmatched_links();

    const LinkModel &model;
    const TopicEntries &entries;
    Sink &page;
    PageRows<Sink> rows;
};

template<typename Sink>
void ReportWriter<Sink>::write_unmatched_links()
{
    write_entries(rows, model.unmatched_links(), [&](const UnmatchedLink &link) { write_unmatched_link(link); });
}

template<typename Sink>
void ReportWriter<Sink>::write_unmatched_link(const UnmatchedLink &link)
{
    const auto topic = std::size_t(link.topic);
    page.append("link to: &nbsp;<i>");
    page.append_text(LinkModel::target_text(model.target_of(link)));
    page.append("</i> &nbsp;in<br><b>");
    page.append_number(topic + 1);
    page.append("</b>  ");
    page.append(entries.title_link(topic));
}

template<typename Sink>
void ReportWriter<Sink>::append_header(std::string_view project_path_text)
{
    page.append("<P><b>");
    page.append_text(project_path_text);
    page.append("</b><br><br> <b>");
    page.append_number(model.size());
    page.append("</b> &nbsp;topics found &nbsp; &nbsp; &nbsp; - &nbsp; &nbsp; &nbsp; <b>");
    page.append_number(model.links_found());
    page.append("</b> &nbsp;total links found");
    page.append(R"(<br><br><SPAN STYLE="COLOR:#0000FF;"><SPAN STYLE="FONT-SIZE:20pt;"><B>)"
                "\u2022"
                "</B></SPAN> This text is in HTML format and can be pasted into a scratch HM7 topic which will "
                "create working editor links to the listed topics (Ctrl+click).</SPAN>");
    page.append("<br><br>Click the COPY ALL button to copy the formatted text. Pasting it into the HM7 topic is "
                "very slow but works (tested in HM7.2.0).");
    page.append(R"(<br><br><SPAN STYLE="COLOR:#0000FF;">Clicking the blue links here jumps to the relevant topic )"
                "in the list.</SPAN> Or use the JUMP TO TOPIC button.");
    page.append("<br><br>This panel will resize and reformat for more space. Click the ZOOM buttons to change the "
                "text size (it will be slow to reformat).");
    page.append(" Click on the list to enable scrolling with the mouse wheel and arrow keys. Click the PRINT "
                "button to print your results.");
    page.append("<br><br>See also the notes at the bottom of the list (use End key, Home key).<br>&nbsp;</P>");
}

template<typename Sink>
void ReportWriter<Sink>::write_start(std::string_view project_path_text)
{
    append_header(project_path_text);
    page.start_table();
    page.append(report_table_markup().table_start);
    write_head_row(rows);
}

template<typename Sink>
void ReportWriter<Sink>::write_topic_rows(std::size_t first, std::size_t last, const TopicProgress &on_topic)
{
    for (std::size_t topic = first; topic < last; ++topic) {
        if (on_topic)
            on_topic(topic + 1);
        write_topic_row(model, topic, rows);
    }
}

template<typename Sink>
void ReportWriter<Sink>::write_end()
{
    write_end([&] { write_unmatched_links(); });
}

template<typename Sink>
template<typename UnmatchedWriter>
void ReportWriter<Sink>::write_end(UnmatchedWriter &&write_unmatched)
{
    using Content = ReportColumn::Content;
    write_totals_row(model, rows);
    write_footer_row(rows, [&](const ReportColumn &column) {
        if (column.content == Content::outgoing)
            page.append("Multiple outgoing links in a topic to the same target topic are shown only once.<br><br>"
                        "Links to anchors in the same topic are not shown.");
        else
            rows.blank();
    });
    write_footer_row(rows, [&](const ReportColumn &column) {
        if (column.content == Content::topic) {
            page.append("unmatched outgoing links, showing ");
            page.append(red_entry_open_html);
            page.append("like this");
            page.append(red_entry_close_html);
            page.append(" in the list:<br><br>external topic file links (to CHM), empty anchor links to the same "
                        "topic, broken links<br><br>These make up the difference in number between outgoing and "
                        "incoming links.");
        } else if (column.content == Content::outgoing) {
            write_unmatched();
        } else {
            rows.blank();
        }
    });
    write_footer_row(rows, [&](const ReportColumn &) { rows.blank(); });
    page.start_row();
    page.append(table_end_html);
}

} // namespace

namespace {

// Below this many topics the page is written on one thread: a second would
// cost more than it saves.
constexpr std::size_t topics_for_two_threads = 1000;

// Ends the second share's writing when the first's has failed.
struct ShareAbandoned
{};

} // namespace

ReportPage build_report(const LinkModel &model, std::string_view project_path_text, const TopicProgress &on_topic)
{
    ReportPage report;
    if (model.size() == 0)
        return report;
    const TopicEntries entries(model);

    // The page is written in two shares, side by side where there are two
    // cores: the start and the first half of the topic rows, then the other
    // half and the end. Both shares are counted first, so that the page is
    // allocated once, then both written in their places.
    const std::size_t topic_count = model.size();
    const bool two_threads = topic_count >= topics_for_two_threads && second_core_available();
    const std::size_t split = topic_count / 2;

    std::size_t first_length = 0;
    std::size_t second_length = 0;
    PageText second_text{nullptr, 0};
    const auto count_first_share = [&] {
        LengthCounter length;
        ReportWriter<LengthCounter> counter(model, entries, length);
        counter.write_start(project_path_text);
        counter.write_topic_rows(0, split, {});
        first_length = length.size;
    };
    const auto count_second_share = [&] {
        LengthCounter length;
        ReportWriter<LengthCounter> counter(model, entries, length);
        counter.write_topic_rows(split, topic_count, {});
        counter.write_end();
        second_length = length.size;
    };
    fork_join(two_threads, count_first_share, count_second_share);

    report.html.reserve(first_length + second_length);
    advise_large_pages(report.html.data(), report.html.capacity());
    report.html.resize(first_length + second_length);

    PageText first_text{report.html.data(), 0};
    const auto write_first_share = [&] {
        first_text.row_begin.reserve(split + 1);
        ReportWriter<PageText> writer(model, entries, first_text);
        writer.write_start(project_path_text);
        writer.write_topic_rows(0, split, on_topic);
    };
    // On one thread the second share's rows are reported as they are
    // written; beside the first share, once both are written.
    const auto write_second_share = [&](std::stop_token first_failed) {
        second_text = PageText{report.html.data(), first_length};
        second_text.row_begin.reserve(topic_count - split + 5);
        ReportWriter<PageText> writer(model, entries, second_text);
        if (two_threads)
            writer.write_topic_rows(split, topic_count, [&](std::size_t) {
                if (first_failed.stop_requested())
                    throw ShareAbandoned{};
            });
        else
            writer.write_topic_rows(split, topic_count, on_topic);
        writer.write_end();
    };
    fork_join(two_threads, write_first_share, write_second_share);
    if (two_threads && on_topic)
        for (std::size_t topic = split; topic < topic_count; ++topic)
            on_topic(topic + 1);

    report.table_begin = first_text.table_begin;
    report.row_begin = std::move(first_text.row_begin);
    report.row_begin.insert(report.row_begin.end(), second_text.row_begin.begin(), second_text.row_begin.end());
    report.row_parts = std::move(first_text.row_parts);
    report.row_parts.insert(report.row_parts.end(), second_text.row_parts.begin(), second_text.row_parts.end());
    const auto first_rules = std::uint32_t(first_text.entry_rules.size());
    report.entry_rules = std::move(first_text.entry_rules);
    report.entry_rules.insert(report.entry_rules.end(), second_text.entry_rules.begin(), second_text.entry_rules.end());
    report.cell_first_rule = std::move(first_text.cell_first_rule);
    for (const std::uint32_t rule : second_text.cell_first_rule)
        report.cell_first_rule.push_back(first_rules + rule);
    report.cell_first_rule.push_back(std::uint32_t(report.entry_rules.size()));
    return report;
}

namespace {

// Whether a topic's entry (folder, ID, title) reads otherwise in model than
// in earlier, per topic; nothing when none does.
std::vector<std::uint8_t> changed_entries(const LinkModel &earlier, const LinkModel &model)
{
    std::vector<std::uint8_t> changed(model.size(), 0);
    bool any = false;
    for (std::size_t topic = 0; topic < model.size(); ++topic)
        if (model.title(topic) != earlier.title(topic) || model.topic_id(topic) != earlier.topic_id(topic)
            || model.folder_prefix(topic) != earlier.folder_prefix(topic)) {
            changed[topic] = 1;
            any = true;
        }
    if (!any)
        changed.clear();
    return changed;
}

// Whether a topic's row reads otherwise in model than in earlier: its row
// is made of its own entry, the entries of the topics it lists, and the
// texts of its unmatched targets.
bool row_changed(const LinkModel &earlier, const LinkModel &model, std::size_t topic,
                 const std::vector<std::uint8_t> &changed_entries)
{
    const auto outgoing = model.outgoing(topic);
    const auto outgoing_before = earlier.outgoing(topic);
    const auto incoming = model.incoming(topic);
    const auto incoming_before = earlier.incoming(topic);
    if (outgoing.size() != outgoing_before.size()
        || !std::equal(incoming.begin(), incoming.end(), incoming_before.begin(), incoming_before.end()))
        return true;
    for (std::size_t at = 0; at < outgoing.size(); ++at) {
        const OutgoingEntry &entry = outgoing[at];
        const OutgoingEntry &before = outgoing_before[at];
        if (entry.topic != before.topic)
            return true;
        if (entry.topic == no_topic && model.links(topic)[entry.link] != earlier.links(topic)[before.link])
            return true;
    }
    if (changed_entries.empty())
        return false;
    if (changed_entries[topic])
        return true;
    for (const OutgoingEntry &entry : outgoing)
        if (entry.topic != no_topic && changed_entries[std::size_t(entry.topic)])
            return true;
    for (const std::int32_t source : incoming)
        if (changed_entries[std::size_t(source)])
            return true;
    return false;
}

// The column that lists the unmatched links after the topics.
std::size_t unmatched_links_column()
{
    for (std::size_t column = 0; column < report_columns.size(); ++column)
        if (report_columns[column].content == ReportColumn::Content::outgoing)
            return column;
    return 0;
}

// Which of a model's unmatched links read as in an earlier model of the
// same topics: those of a topic whose entry reads as before and whose
// unmatched targets are the same, in the same order.
class TopicUnmatchedRuns
{
public:
    TopicUnmatchedRuns(const LinkModel &earlier, const LinkModel &model,
                       const std::vector<std::uint8_t> &changed_entries)
        : taken(model.size(), 0)
        , earlier_at(model.unmatched_links().size(), -1)
    {
        const auto links = model.unmatched_links();
        const auto before = earlier.unmatched_links();
        std::size_t b = 0;
        for (std::size_t at = 0; at < links.size();) {
            const std::int32_t topic = links[at].topic;
            std::size_t end = at;
            while (end < links.size() && links[end].topic == topic)
                ++end;
            while (b < before.size() && before[b].topic < topic)
                ++b;
            std::size_t b_end = b;
            while (b_end < before.size() && before[b_end].topic == topic)
                ++b_end;
            bool same = end - at == b_end - b && (changed_entries.empty() || !changed_entries[std::size_t(topic)]);
            for (std::size_t k = 0; same && k < end - at; ++k)
                same = LinkModel::target_text(model.target_of(links[at + k]))
                    == LinkModel::target_text(earlier.target_of(before[b + k]));
            if (same) {
                taken[std::size_t(topic)] = 1;
                for (std::size_t k = 0; k < end - at; ++k)
                    earlier_at[at + k] = std::int64_t(b + k);
            }
            at = end;
            b = b_end;
        }
    }

    bool taken_over(std::size_t topic) const { return taken[topic] != 0; }
    // The earlier entry of a model's unmatched link, when it reads the same.
    std::optional<std::size_t> earlier_entry(std::size_t link) const
    {
        if (earlier_at[link] < 0)
            return std::nullopt;
        return std::size_t(earlier_at[link]);
    }

private:
    std::vector<std::uint8_t> taken;
    std::vector<std::int64_t> earlier_at;
};

} // namespace

ReportPage updated_report(const ReportPage &earlier_page, const LinkModel &earlier_model, const LinkModel &model,
                          std::string_view project_path_text, const TopicProgress &on_topic)
{
    const std::size_t topic_count = model.size();
    // The head row, the topic rows, four rows after them and the table end.
    if (topic_count == 0 || topic_count != earlier_model.size() || earlier_page.row_begin.size() != topic_count + 6)
        return build_report(model, project_path_text, on_topic);
    const std::vector<std::uint8_t> entries_changed = changed_entries(earlier_model, model);
    std::vector<std::uint8_t> rows_changed(topic_count, 0);
    for (std::size_t topic = 0; topic < topic_count; ++topic)
        rows_changed[topic] = row_changed(earlier_model, model, topic, entries_changed) ? 1 : 0;
    const TopicUnmatchedRuns unmatched(earlier_model, model, entries_changed);
    // Only the entries of the topics that rows and unmatched links written
    // anew list are needed.
    std::vector<std::uint8_t> wanted(topic_count, 0);
    for (std::size_t topic = 0; topic < topic_count; ++topic) {
        if (!rows_changed[topic])
            continue;
        wanted[topic] = 1;
        for (const OutgoingEntry &entry : model.outgoing(topic))
            if (entry.topic != no_topic)
                wanted[std::size_t(entry.topic)] = 1;
        for (const std::int32_t source : model.incoming(topic))
            wanted[std::size_t(source)] = 1;
    }
    for (const UnmatchedLink &link : model.unmatched_links())
        if (!unmatched.taken_over(std::size_t(link.topic)))
            wanted[std::size_t(link.topic)] = 1;
    const TopicEntries entries(model, &wanted);

    ReportPage report;
    report.html.reserve(earlier_page.html.size() + earlier_page.html.size() / 64);
    advise_large_pages(report.html.data(), report.html.capacity());
    GrowingPageText text(report.html);
    text.row_begin.reserve(earlier_page.row_begin.size());
    text.row_parts.reserve(earlier_page.row_parts.size());
    text.entry_rules.reserve(earlier_page.entry_rules.size());
    text.cell_first_rule.reserve(earlier_page.cell_first_rule.size());
    ReportWriter<GrowingPageText> writer(model, entries, text);
    writer.write_start(project_path_text);
    // Runs of rows that read as before are taken over whole.
    std::size_t taken_from = 0; // the first topic of the run not yet taken
    for (std::size_t topic = 0; topic < topic_count; ++topic) {
        if (on_topic)
            on_topic(topic + 1);
        if (!rows_changed[topic])
            continue;
        text.take_rows(earlier_page, taken_from + 1, topic + 1);
        writer.write_topic_rows(topic, topic + 1, {});
        taken_from = topic + 1;
    }
    text.take_rows(earlier_page, taken_from + 1, topic_count + 1);
    // The unmatched links of a topic whose entry and targets read as
    // before are taken over from the earlier cell.
    writer.write_end([&] {
        const std::size_t row = topic_count + 3;
        const std::size_t cell = unmatched_links_column();
        const auto links = model.unmatched_links();
        for (std::size_t at = 0; at < links.size(); ++at) {
            if (at > 0)
                writer.row_writer().entry_divider();
            const auto earlier_entry = unmatched.earlier_entry(at);
            if (!earlier_entry) {
                writer.write_unmatched_link(links[at]);
                continue;
            }
            std::string_view entry = earlier_page.cell_entries(row, cell, *earlier_entry, *earlier_entry + 1);
            if (*earlier_entry > 0)
                entry.remove_prefix(rule_html.size());
            text.append(entry);
        }
    });

    report.table_begin = text.table_begin;
    report.row_begin = std::move(text.row_begin);
    report.row_parts = std::move(text.row_parts);
    report.entry_rules = std::move(text.entry_rules);
    report.cell_first_rule = std::move(text.cell_first_rule);
    report.cell_first_rule.push_back(std::uint32_t(report.entry_rules.size()));
    return report;
}

// What the row holds ahead of its content: the rule row, or nothing for the head row. Like the
// other views, it points into html and is valid while that stays unchanged.
std::string_view ReportPage::rule_row(std::size_t at) const
{
    return std::string_view(html).substr(row_begin[at], part(at, 0) - row_begin[at]);
}

// The markup around the cells' contents. Tag 0 opens the first cell, tags 1 to 3 lead from one
// cell to the next, and tag 4 closes the row; its end is the next row's beginning, which the end
// mark supplies for the last row.
std::string_view ReportPage::cell_tag(std::size_t at, std::size_t tag) const
{
    const std::size_t begin = tag == 0 ? part(at, 0) : part(at, 2 * tag);
    const std::size_t end = tag == cells_per_row ? row_begin[at + 1] : part(at, 2 * tag + 1);
    return std::string_view(html).substr(begin, end - begin);
}

// One more than the rules in the cell: first-rule indexes 13 and 15 mean two rules and three
// entries. A cell without any entry also gives 1, as it has no rule either.
std::size_t ReportPage::entry_count(std::size_t at, std::size_t cell) const
{
    const std::size_t index = at * cells_per_row + cell;
    return cell_first_rule[index + 1] - cell_first_rule[index] + 1;
}

// Entry 0 begins at the cell's content, a later one at the rule before it, and an index past the
// last entry gives the cell's end. With the cell's first rule at index 13, entry 2 begins at
// entry_rules[14].
std::size_t ReportPage::entry_begin(std::size_t at, std::size_t cell, std::size_t entry) const
{
    if (entry == 0)
        return part(at, 1 + 2 * cell);
    if (entry >= entry_count(at, cell))
        return part(at, 2 + 2 * cell);
    return row_begin[at] + entry_rules[cell_first_rule[at * cells_per_row + cell] + entry - 1];
}

// The entries from first up to but not including last. A range that begins at a later entry than 0
// starts with that entry's rule, and one in which last is not above first is empty.
std::string_view ReportPage::cell_entries(std::size_t at, std::size_t cell, std::size_t first, std::size_t last) const
{
    const std::size_t begin = entry_begin(at, cell, first);
    const std::size_t end = entry_begin(at, cell, std::max(first, last));
    return std::string_view(html).substr(begin, end - begin);
}

namespace {

// Hands its text on to a stream in pieces of a megabyte: a large page is
// then never in memory, nor its pages touched for the first time.
class StreamedText : public AppendsText<StreamedText>, public KeepsNoPlaces
{
public:
    explicit StreamedText(std::ostream &out)
        : out(out)
        , buffer(new char[piece_size])
    {
    }

    void append(std::string_view text)
    {
        if (piece_size - at < text.size()) {
            flush();
            if (text.size() > piece_size) {
                write(text.data(), text.size());
                return;
            }
        }
        std::memcpy(buffer.get() + at, text.data(), text.size());
        at += text.size();
    }
    void flush()
    {
        write(buffer.get(), at);
        at = 0;
    }
    // Text written elsewhere, passed on whole rather than copied piece by piece.
    void pass_on(std::string_view text)
    {
        flush();
        write(text.data(), text.size());
    }

private:
    static constexpr std::size_t piece_size = std::size_t(1) << 20;

    void write(const char *data, std::size_t size)
    {
        if (!out.write(data, std::streamsize(size)))
            throw StreamFailed{};
    }

    std::ostream &out;
    std::unique_ptr<char[]> buffer;
    std::size_t at = 0;
};

// Rows written into memory by the second thread of write_report, for the
// first to pass on in their place.
struct BlockText : KeepsNoPlaces
{
    std::string text;

    void append(std::string_view more) { text.append(more); }
    void append_text(std::string_view more) { append_html_text(text, more); }
    void append_number(std::uint64_t number)
    {
        std::array<char, 20> digits;
        append(decimal_text(number, digits));
    }
};

// The streamed page's rows go in blocks of this many, every second block
// written by the second thread.
constexpr std::size_t rows_per_block = 256;

// Blocks of rows handed from the thread that writes them to the one that
// passes them on, in order. At most two wait at a time, so that the page is
// never held whole; their buffers go back to the writer to be used again.
class BlockHandover
{
public:
    // False when stopped before there was room.
    bool hand_over(std::string block, const std::stop_token &stop)
    {
        std::unique_lock lock(mutex);
        if (!changed.wait(lock, stop, [&] { return ready.size() < blocks_waiting; }))
            return false;
        ready.push_back(std::move(block));
        changed.notify_all();
        return true;
    }
    // The next block, or nothing when stopped before it came.
    std::optional<std::string> take(const std::stop_token &stop)
    {
        std::unique_lock lock(mutex);
        if (!changed.wait(lock, stop, [&] { return !ready.empty(); }))
            return std::nullopt;
        std::string block = std::move(ready.front());
        ready.pop_front();
        changed.notify_all();
        return block;
    }
    void give_back(std::string buffer)
    {
        const std::lock_guard lock(mutex);
        spare.push_back(std::move(buffer));
    }
    // An empty buffer, one given back where there is one.
    std::string empty_buffer()
    {
        const std::lock_guard lock(mutex);
        std::string buffer;
        if (!spare.empty()) {
            buffer = std::move(spare.back());
            spare.pop_back();
        }
        buffer.clear();
        return buffer;
    }

private:
    static constexpr std::size_t blocks_waiting = 2;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<std::string> ready;
    std::vector<std::string> spare;
};

// Writes the topic rows on two threads: this one writes the even blocks
// straight into the stream and passes the odd ones, which the other thread
// writes into memory, on between them.
void stream_rows_on_two_threads(const LinkModel &model, const TopicEntries &entries, StreamedText &text,
                                ReportWriter<StreamedText> &writer)
{
    const std::size_t block_count = (model.size() + rows_per_block - 1) / rows_per_block;
    const auto block_end = [&](std::size_t block) { return std::min((block + 1) * rows_per_block, model.size()); };
    BlockHandover handover;
    const auto write_even_blocks = [&](const std::stop_token &other_failed) {
        for (std::size_t block = 0; block < block_count; ++block) {
            if (block % 2 == 0) {
                writer.write_topic_rows(block * rows_per_block, block_end(block), {});
                continue;
            }
            std::optional<std::string> rows = handover.take(other_failed);
            if (!rows)
                return; // the other thread's failure reaches the caller at the join
            text.pass_on(*rows);
            handover.give_back(std::move(*rows));
        }
    };
    const auto write_odd_blocks = [&](const std::stop_token &first_ended) {
        BlockText block_text;
        ReportWriter<BlockText> block_writer(model, entries, block_text);
        for (std::size_t block = 1; block < block_count; block += 2) {
            block_text.text = handover.empty_buffer();
            block_writer.write_topic_rows(block * rows_per_block, block_end(block), {});
            if (!handover.hand_over(std::move(block_text.text), first_ended))
                return;
        }
    };
    fork_join(true, write_even_blocks, write_odd_blocks);
}

} // namespace

bool write_report(const LinkModel &model, std::string_view project_path_text, std::ostream &out)
{
    if (model.size() == 0)
        return bool(out);
    const TopicEntries entries(model);
    StreamedText text(out);
    ReportWriter<StreamedText> writer(model, entries, text);
    try {
        writer.write_start(project_path_text);
        // Writing the rows is most of the page's time; the stream takes them
        // in order either way.
        if (model.size() >= topics_for_two_threads && second_core_available())
            stream_rows_on_two_threads(model, entries, text, writer);
        else
            writer.write_topic_rows(0, model.size(), {});
        writer.write_end();
        text.flush();
    } catch (const StreamFailed &) {
        return false;
    }
    return bool(out.flush());
}

} // namespace tavrel
