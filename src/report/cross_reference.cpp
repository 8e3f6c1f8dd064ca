#include "report/cross_reference.h"

#include "report/page_fragments.h"
#include "report/page_memory.h"
#include "scan/topic_inventory.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel {

namespace {

constexpr std::int32_t no_topic = -1;
constexpr std::string_view blank_target_text = "(blank)";

// Who links to whom, resolved once with hash look-ups that give the same
// answers as walking topic_list: a target names the first topic of its ID.
struct CrossReference
{
    explicit CrossReference(const TopicInventory &inventory);

    const TopicInventory &inventory;
    // For each topic, the first topic with the same ID.
    std::vector<std::int32_t> first_of_id;
    // For each link, in inventory order, the topic it names, or no_topic.
    std::vector<std::size_t> links_begin; // per topic, index into resolved
    std::vector<std::int32_t> resolved;
    // For each first-of-ID topic, the topics with a link whose target equals
    // that ID, in list order, each once.
    std::vector<std::int32_t> linkers_begin;
    std::vector<std::int32_t> linkers;
};

CrossReference::CrossReference(const TopicInventory &inventory_)
    : inventory(inventory_)
{
    const std::size_t count = inventory.size();
    std::unordered_map<std::string_view, std::int32_t> first_index;
    first_index.reserve(count);
    first_of_id.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        first_of_id[i] = first_index.try_emplace(inventory.topic_list[i], std::int32_t(i)).first->second;

    // The incoming side compares targets with IDs as they are, so an empty
    // target counts there for a topic whose ID is empty, while the outgoing
    // side never matches an empty target.
    std::vector<std::int32_t> equal_id_topic;
    equal_id_topic.reserve(std::size_t(inventory.links_found));
    links_begin.resize(count + 1);
    resolved.reserve(std::size_t(inventory.links_found));
    std::vector<std::int32_t> linker_counts(count + 1, 0);
    for (std::size_t s = 0; s < count; ++s) {
        links_begin[s] = resolved.size();
        for (const std::string_view target : inventory.link_lists[s]) {
            const auto found = first_index.find(target);
            const std::int32_t k = found == first_index.end() ? no_topic : found->second;
            equal_id_topic.push_back(k);
            resolved.push_back(target.empty() ? no_topic : k);
        }
    }
    links_begin[count] = resolved.size();

    // Count, then fill, the linking topics of each ID (compressed rows).
    auto for_each_linker = [&](auto &&visit) {
        for (std::size_t s = 0; s < count; ++s) {
            std::int32_t previous = no_topic;
            for (std::size_t l = links_begin[s]; l < links_begin[s + 1]; ++l) {
                const std::int32_t k = equal_id_topic[l];
                if (k != no_topic && k != previous)
                    visit(k, std::int32_t(s));
                previous = k;
            }
        }
    };
    for_each_linker([&](std::int32_t k, std::int32_t) { ++linker_counts[std::size_t(k) + 1]; });
    linkers_begin.assign(count + 1, 0);
    for (std::size_t k = 0; k < count; ++k)
        linkers_begin[k + 1] = linkers_begin[k] + linker_counts[k + 1];
    linkers.resize(std::size_t(linkers_begin[count]));
    std::vector<std::int32_t> fill(linkers_begin.begin(), linkers_begin.end() - 1);
    // A topic may appear twice in one ID's list when its links to it are not
    // adjacent; the cell's own check lists it once.
    for_each_linker([&](std::int32_t k, std::int32_t s) { linkers[std::size_t(fill[std::size_t(k)]++)] = s; });
}

// Counts the page's length, so that the page is allocated once.
struct LengthCounter
{
    std::size_t size = 0;
    void append(std::string_view text) { size += text.size(); }
    void append_number(std::uint64_t number)
    {
        do {
            ++size;
            number /= 10;
        } while (number != 0);
    }
};

struct PageText
{
    std::string &text;
    void append(std::string_view text_) { text.append(text_); }
    void append_number(std::uint64_t number)
    {
        char digits[20];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        text.append(digits, std::size_t(end - digits));
    }
};

// Writes the page into a sink: run once to count its length, and once to
// write it.
template<typename Sink>
class ReportWriter
{
public:
    ReportWriter(const CrossReference &xref, Sink &page)
        : xref(xref), inventory(xref.inventory), page(page), listed_in_cell(inventory.size(), 0)
    {}

    void write(std::string_view project_path_text, const TopicProgress &on_topic);

private:
    // Entries of a cell are divided by rules.
    class CellEntries
    {
    public:
        explicit CellEntries(Sink &page) : page(page) {}
        void next()
        {
            if (!first)
                page.append(rule_html);
            first = false;
        }

    private:
        Sink &page;
        bool first = true;
    };

    void append_header(std::string_view project_path_text);
    void append_head_row();
    template<typename TopicCell, typename OutgoingCell, typename IncomingCell>
    void add_report_row(std::int64_t row_index, TopicCell &&write_topic, OutgoingCell &&write_outgoing,
                        IncomingCell &&write_incoming);
    void write_outgoing_cell(std::size_t topic);
    void collect_incoming_links(std::size_t topic);
    void write_unmatched_links_html();
    void append_topic_reference(std::size_t topic);
    void append_numbered_entry(std::size_t topic);
    static std::string_view target_text(std::string_view target)
    {
        return target.empty() ? blank_target_text : target;
    }
    auto text_cell(std::string_view text)
    {
        return [this, text] { page.append(text); };
    }
    void start_cell() { ++cell_stamp; }
    bool listed(std::int32_t first_topic) const { return listed_in_cell[std::size_t(first_topic)] == cell_stamp; }
    void note_listed(std::int32_t first_topic) { listed_in_cell[std::size_t(first_topic)] = cell_stamp; }

    const CrossReference &xref;
    const TopicInventory &inventory;
    Sink &page;
    std::uint64_t outgoing_total = 0;
    std::uint64_t incoming_total = 0;
    // listed_in_cell[k] == cell_stamp: the topic of ID k is listed in the cell being made.
    std::vector<std::uint32_t> listed_in_cell;
    std::uint32_t cell_stamp = 0;
};

template<typename Sink>
void ReportWriter<Sink>::append_topic_reference(std::size_t topic)
{
    const std::string &id = inventory.topic_list[topic];
    page.append(inventory.folder_list[topic]);
    page.append(id);
    page.append("<br><a href=\"");
    page.append(id);
    page.append("\">");
    page.append(inventory.title_list[topic]);
    page.append("</a>");
}

template<typename Sink>
void ReportWriter<Sink>::append_numbered_entry(std::size_t topic)
{
    page.append("<b>");
    page.append_number(topic + 1);
    page.append("</b>  ");
    append_topic_reference(topic);
}

template<typename Sink>
void ReportWriter<Sink>::write_outgoing_cell(std::size_t topic)
{
    start_cell();
    CellEntries entries(page);
    const auto targets = inventory.link_lists[topic];
    const std::size_t first_link = xref.links_begin[topic];
    for (std::size_t l = 0; l < targets.size(); ++l) {
        const std::int32_t k = xref.resolved[first_link + l];
        if (k == no_topic) {
            const std::string_view text = target_text(targets[l]);
            if (text == inventory.topic_list[topic])
                continue;
            entries.next();
            page.append(red_entry_open_html);
            page.append(text);
            page.append(red_entry_close_html);
        } else {
            if (k == xref.first_of_id[topic] || listed(k))
                continue;
            note_listed(k);
            entries.next();
            append_numbered_entry(std::size_t(k));
        }
        ++outgoing_total;
    }
}

template<typename Sink>
void ReportWriter<Sink>::collect_incoming_links(std::size_t topic)
{
    start_cell();
    CellEntries entries(page);
    const std::int32_t id = xref.first_of_id[topic];
    for (std::int32_t at = xref.linkers_begin[std::size_t(id)]; at < xref.linkers_begin[std::size_t(id) + 1]; ++at) {
        const std::int32_t source = xref.linkers[std::size_t(at)];
        const std::int32_t source_id = xref.first_of_id[std::size_t(source)];
        if (source_id == id || listed(source_id))
            continue;
        note_listed(source_id);
        entries.next();
        append_numbered_entry(std::size_t(source));
        ++incoming_total;
    }
}

template<typename Sink>
void ReportWriter<Sink>::write_unmatched_links_html()
{
    CellEntries entries(page);
    for (std::size_t topic = 0; topic < inventory.size(); ++topic) {
        const auto targets = inventory.link_lists[topic];
        for (std::size_t l = 0; l < targets.size(); ++l) {
            if (xref.resolved[xref.links_begin[topic] + l] != no_topic)
                continue;
            entries.next();
            page.append("link to: &nbsp;<i>");
            page.append(target_text(targets[l]));
            page.append("</i> &nbsp;in<br><b>");
            page.append_number(topic + 1);
            page.append("</b>  <a href=\"");
            page.append(inventory.topic_list[topic]);
            page.append("\">");
            page.append(inventory.title_list[topic]);
            page.append("</a>");
        }
    }
}

template<typename Sink>
template<typename TopicCell, typename OutgoingCell, typename IncomingCell>
void ReportWriter<Sink>::add_report_row(std::int64_t row_index, TopicCell &&write_topic,
                                        OutgoingCell &&write_outgoing, IncomingCell &&write_incoming)
{
    for (std::string_view piece :
         {rule_row_open_html, rule_html, rule_topic_cell_open_html, rule_html, rule_outgoing_cell_open_html,
          rule_html, rule_incoming_cell_open_html, rule_html, rule_row_close_html})
        page.append(piece);

    const std::uint64_t row_number = std::uint64_t(row_index + 1);
    page.append(row_open_html);
    page.append("<a name=\"#");
    page.append_number(row_number);
    page.append("\"></a>");
    if (row_index >= 0) {
        page.append("<b>");
        page.append_number(row_number);
        page.append("</b>");
    } else {
        page.append("&nbsp;");
    }
    page.append(topic_cell_open_html);
    write_topic();
    page.append(outgoing_cell_open_html);
    write_outgoing();
    page.append(incoming_cell_open_html);
    write_incoming();
    page.append(row_close_html);
}

template<typename Sink>
void ReportWriter<Sink>::append_header(std::string_view project_path_text)
{
    page.append("<P><b>");
    page.append(project_path_text);
    page.append("</b><br><br> <b>");
    page.append_number(inventory.size());
    page.append("</b> &nbsp;topics found &nbsp; &nbsp; &nbsp; - &nbsp; &nbsp; &nbsp; <b>");
    page.append_number(std::uint64_t(inventory.links_found));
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
void ReportWriter<Sink>::append_head_row()
{
    page.append(row_open_html);
    page.append("&nbsp;<br>#<br>&nbsp;");
    page.append(topic_cell_open_html);
    page.append("&nbsp;<br><b><i>this topic:</i></b><br>&nbsp;");
    page.append(outgoing_cell_open_html);
    page.append("&nbsp;<br><b><i>contains outgoing links to:</i></b><br>&nbsp;");
    page.append(incoming_cell_open_html);
    page.append("&nbsp;<br><b><i>is the target of incoming links from:</i></b><br>&nbsp;");
    page.append(row_close_html);
}

template<typename Sink>
void ReportWriter<Sink>::write(std::string_view project_path_text, const TopicProgress &on_topic)
{
    append_header(project_path_text);
    page.append(table_start_html);
    append_head_row();

    for (std::size_t topic = 0; topic < inventory.size(); ++topic) {
        if (on_topic)
            on_topic(topic + 1);
        add_report_row(
            std::int64_t(topic), [&] { append_topic_reference(topic); }, [&] { write_outgoing_cell(topic); },
            [&] { collect_incoming_links(topic); });
    }

    constexpr std::string_view space = "&nbsp;";
    add_report_row(
        -1, text_cell(space),
        [&] {
            page.append("<b>");
            page.append_number(outgoing_total);
            page.append("</b>&nbsp; outgoing links");
        },
        [&] {
            page.append("<b>");
            page.append_number(incoming_total);
            page.append("</b>&nbsp; incoming links");
        });
    add_report_row(-1, text_cell(space),
                   text_cell("Multiple outgoing links in a topic to the same target topic are shown only once.<br><br>"
                             "Links to anchors in the same topic are not shown."),
                   text_cell(space));
    add_report_row(
        -1,
        [&] {
            page.append("unmatched outgoing links, showing ");
            page.append(red_entry_open_html);
            page.append("like this");
            page.append(red_entry_close_html);
            page.append(" in the list:<br><br>external topic file links (to CHM), empty anchor links to the same "
                        "topic, broken links<br><br>These make up the difference in number between outgoing and "
                        "incoming links.");
        },
        [&] { write_unmatched_links_html(); }, text_cell(space));
    add_report_row(-1, text_cell(space), text_cell(space), text_cell(space));
    page.append(table_end_html);
}

} // namespace

std::string build_report(const TopicInventory &inventory, std::string_view project_path_text,
                         const TopicProgress &on_topic)
{
    if (inventory.size() == 0)
        return {};
    const CrossReference xref(inventory);

    LengthCounter length;
    ReportWriter<LengthCounter>(xref, length).write(project_path_text, {});

    std::string report_html;
    report_html.reserve(length.size);
    advise_large_pages(report_html.data(), report_html.capacity());
    PageText text{report_html};
    ReportWriter<PageText>(xref, text).write(project_path_text, on_topic);
    return report_html;
}

} // namespace tavrel
