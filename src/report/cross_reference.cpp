#include "report/cross_reference.h"

#include "report/page_fragments.h"
#include "scan/topic_inventory.h"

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
        for (const std::string &target : inventory.link_lists[s]) {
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

struct LengthCounter
{
    std::size_t size = 0;
    void append(std::string_view text) { size += text.size(); }
};

struct PageText
{
    std::string &text;
    void append(std::string_view text_) { text.append(text_); }
};

// Writes the page into a sink: run once to count its length, so that the
// page is allocated once, and once to write it.
template<typename Sink>
class ReportWriter
{
public:
    ReportWriter(const CrossReference &xref, Sink &page)
        : xref(xref), inventory(xref.inventory), page(page), listed_in_cell(inventory.size(), 0)
    {}

    void write(std::string_view project_path_text, const TopicProgress &on_topic);

private:
    void append_header(std::string_view project_path_text);
    void append_head_row();
    void add_report_row(std::int64_t row_index, std::string_view topic_text,
                        std::string_view outgoing_text, std::string_view incoming_text);
    void make_outgoing_cell(std::size_t topic, std::string &cell);
    void collect_incoming_links(std::size_t topic, std::string &cell);
    void make_unmatched_links_html(std::string &list) const;
    void append_topic_reference(std::string &text, std::size_t topic) const;
    void append_numbered_entry(std::string &text, std::size_t topic) const;
    static void append_entry_separator(std::string &cell);
    std::string_view target_text(const std::string &target) const
    {
        return target.empty() ? blank_target_text : std::string_view(target);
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
void ReportWriter<Sink>::append_topic_reference(std::string &text, std::size_t topic) const
{
    const std::string &id = inventory.topic_list[topic];
    text.append(inventory.folder_list[topic])
        .append(id)
        .append("<br><a href=\"")
        .append(id)
        .append("\">")
        .append(inventory.title_list[topic])
        .append("</a>");
}

template<typename Sink>
void ReportWriter<Sink>::append_numbered_entry(std::string &text, std::size_t topic) const
{
    text.append("<b>").append(std::to_string(topic + 1)).append("</b>  ");
    append_topic_reference(text, topic);
}

template<typename Sink>
void ReportWriter<Sink>::append_entry_separator(std::string &cell)
{
    if (!cell.empty())
        cell.append(rule_html);
}

template<typename Sink>
void ReportWriter<Sink>::make_outgoing_cell(std::size_t topic, std::string &cell)
{
    cell.clear();
    start_cell();
    const auto &targets = inventory.link_lists[topic];
    const std::size_t first_link = xref.links_begin[topic];
    for (std::size_t l = 0; l < targets.size(); ++l) {
        const std::int32_t k = xref.resolved[first_link + l];
        if (k == no_topic) {
            const std::string_view text = target_text(targets[l]);
            if (text == inventory.topic_list[topic])
                continue;
            append_entry_separator(cell);
            cell.append(red_entry_open_html).append(text).append(red_entry_close_html);
        } else {
            if (k == xref.first_of_id[topic] || listed(k))
                continue;
            note_listed(k);
            append_entry_separator(cell);
            append_numbered_entry(cell, std::size_t(k));
        }
        ++outgoing_total;
    }
}

template<typename Sink>
void ReportWriter<Sink>::collect_incoming_links(std::size_t topic, std::string &cell)
{
    cell.clear();
    start_cell();
    const std::int32_t id = xref.first_of_id[topic];
    for (std::int32_t at = xref.linkers_begin[std::size_t(id)]; at < xref.linkers_begin[std::size_t(id) + 1]; ++at) {
        const std::int32_t source = xref.linkers[std::size_t(at)];
        const std::int32_t source_id = xref.first_of_id[std::size_t(source)];
        if (source_id == id || listed(source_id))
            continue;
        note_listed(source_id);
        append_entry_separator(cell);
        append_numbered_entry(cell, std::size_t(source));
        ++incoming_total;
    }
}

template<typename Sink>
void ReportWriter<Sink>::make_unmatched_links_html(std::string &list) const
{
    list.clear();
    for (std::size_t topic = 0; topic < inventory.size(); ++topic) {
        const auto &targets = inventory.link_lists[topic];
        for (std::size_t l = 0; l < targets.size(); ++l) {
            if (xref.resolved[xref.links_begin[topic] + l] != no_topic)
                continue;
            append_entry_separator(list);
            list.append("link to: &nbsp;<i>")
                .append(target_text(targets[l]))
                .append("</i> &nbsp;in<br><b>")
                .append(std::to_string(topic + 1))
                .append("</b>  <a href=\"")
                .append(inventory.topic_list[topic])
                .append("\">")
                .append(inventory.title_list[topic])
                .append("</a>");
        }
    }
}

template<typename Sink>
void ReportWriter<Sink>::add_report_row(std::int64_t row_index, std::string_view topic_text,
                                        std::string_view outgoing_text, std::string_view incoming_text)
{
    for (std::string_view piece :
         {rule_row_open_html, rule_html, rule_topic_cell_open_html, rule_html, rule_outgoing_cell_open_html,
          rule_html, rule_incoming_cell_open_html, rule_html, rule_row_close_html})
        page.append(piece);

    const std::string row_number = std::to_string(row_index + 1);
    page.append(row_open_html);
    page.append("<a name=\"#");
    page.append(row_number);
    page.append("\"></a>");
    if (row_index >= 0) {
        page.append("<b>");
        page.append(row_number);
        page.append("</b>");
    } else {
        page.append("&nbsp;");
    }
    page.append(topic_cell_open_html);
    page.append(topic_text);
    page.append(outgoing_cell_open_html);
    page.append(outgoing_text);
    page.append(incoming_cell_open_html);
    page.append(incoming_text);
    page.append(row_close_html);
}

template<typename Sink>
void ReportWriter<Sink>::append_header(std::string_view project_path_text)
{
    page.append("<P><b>");
    page.append(project_path_text);
    page.append("</b><br><br> <b>");
    page.append(std::to_string(inventory.size()));
    page.append("</b> &nbsp;topics found &nbsp; &nbsp; &nbsp; - &nbsp; &nbsp; &nbsp; <b>");
    page.append(std::to_string(inventory.links_found));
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

    std::string topic_text;
    std::string outgoing_text;
    std::string incoming_text;
    for (std::size_t topic = 0; topic < inventory.size(); ++topic) {
        if (on_topic)
            on_topic(topic + 1);
        make_outgoing_cell(topic, outgoing_text);
        collect_incoming_links(topic, incoming_text);
        topic_text.clear();
        append_topic_reference(topic_text, topic);
        add_report_row(std::int64_t(topic), topic_text, outgoing_text, incoming_text);
    }

    constexpr std::string_view space = "&nbsp;";
    add_report_row(-1, space, "<b>" + std::to_string(outgoing_total) + "</b>&nbsp; outgoing links",
                   "<b>" + std::to_string(incoming_total) + "</b>&nbsp; incoming links");
    add_report_row(-1, space,
                   "Multiple outgoing links in a topic to the same target topic are shown only once.<br><br>"
                   "Links to anchors in the same topic are not shown.",
                   space);
    std::string unmatched_links_html;
    make_unmatched_links_html(unmatched_links_html);
    const std::string unmatched_note =
        "unmatched outgoing links, showing " + std::string(red_entry_open_html) + "like this"
        + std::string(red_entry_close_html)
        + " in the list:<br><br>external topic file links (to CHM), empty anchor links to the same topic, broken "
          "links<br><br>These make up the difference in number between outgoing and incoming links.";
    add_report_row(-1, unmatched_note, unmatched_links_html, space);
    add_report_row(-1, space, space, space);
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
    PageText text{report_html};
    ReportWriter<PageText>(xref, text).write(project_path_text, on_topic);
    return report_html;
}

} // namespace tavrel
