/*
 * Builds an HTML report that lists each topic with the topics it links to and those that link to
 * it, then the totals and the unmatched links. build_report resolves the links once into
 * CrossReference, by way of TopicIdIndex, and prepares the repeated text in TopicEntries.
 * ReportWriter then runs twice over the same data, first into LengthCounter to learn the size,
 * then into PageText to write the page. CrossReference and ReportWriter hold references to the
 * inventory, which must stay in place and unchanged until the report is built.
 */
#include "report/cross_reference.h"

#include "report/page_fragments.h"
#include "report/page_memory.h"
#include "scan/topic_inventory.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrel {

namespace {

constexpr std::int32_t no_topic = -1;
constexpr std::string_view blank_target_text = "(blank)";

// Gives the length that append_decimal writes for the same number, which keeps the counting pass
// and the reserved sizes exact: 0 gives 1, 999 gives 3, 1000 gives 4.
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
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so to_chars has room for any
    // number.
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, std::size_t(end - digits));
}

// Topic IDs to the first topic of each. Open addressing keeps a look-up to
// a slot or two and one ID, where a node-based map chases pointers.
class TopicIdIndex
{
public:
    explicit TopicIdIndex(const std::vector<std::string> &ids);
    // The first topic whose ID equals id, or no_topic.
    std::int32_t find(std::string_view id) const { return slots[slot_of(id)].topic; }
    // The first topic whose ID equals that of topic.
    std::int32_t first_of(std::size_t topic) const { return first_of_id[topic]; }

private:
    struct Slot
    {
        std::uint32_t hash_bits = 0;
        std::int32_t topic = no_topic;
    };
    static std::size_t hash_of(std::string_view id) { return std::hash<std::string_view>{}(id); }
    // Kept in the slot to skip most unequal IDs; the low bits pick the slot.
    static std::uint32_t high_bits(std::size_t hash) { return std::uint32_t(std::uint64_t(hash) >> 32); }
    // The slot that holds id, or the empty slot where it belongs.
    std::size_t slot_of(std::string_view id) const;

    // A reference, not a copy: the slots hold only topic numbers, so a look-up reads the IDs in
    // the caller's vector, which must outlive the index.
    const std::vector<std::string> &ids;
    std::vector<Slot> slots;
    std::size_t mask = 0;
    std::vector<std::int32_t> first_of_id;
};

TopicIdIndex::TopicIdIndex(const std::vector<std::string> &ids_)
    : ids(ids_)
{
    // The table has at least twice as many slots as IDs, so half of it or more stays empty;
    // slot_of relies on that to end. Eight IDs fit 16 slots, nine need 18 and get 32.
    std::size_t capacity = 16;
    while (capacity < 2 * ids.size())
        capacity *= 2;
    slots.resize(capacity);
    mask = capacity - 1;
    first_of_id.resize(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Slot &slot = slots[slot_of(ids[i])];
        // Topics enter in list order and a taken slot is left alone, so a repeated ID keeps its
        // first topic: A, B, A gives first_of_id 0, 1, 0.
        if (slot.topic == no_topic)
            slot = {high_bits(hash_of(ids[i])), std::int32_t(i)};
        first_of_id[i] = slot.topic;
    }
}

std::size_t TopicIdIndex::slot_of(std::string_view id) const
{
    const std::size_t hash = hash_of(id);
    const std::uint32_t hash_bits = high_bits(hash);
    std::size_t at = hash & mask;
    // Steps past slots that hold other IDs until id or an empty slot turns up, going from the last
    // slot back to the first through the mask. The string comparison decides, as unequal IDs can
    // share their high bits.
    while (slots[at].topic != no_topic
           && (slots[at].hash_bits != hash_bits || ids[std::size_t(slots[at].topic)] != id))
        at = (at + 1) & mask;
    return at;
}

// Who links to whom, resolved once with hash look-ups that give the same
// answers as walking topic_list: a target names the first topic of its ID.
struct CrossReference
{
    explicit CrossReference(const TopicInventory &inventory);

    const TopicInventory &inventory;
    TopicIdIndex id_index;
    // For each link, in inventory order, the first topic whose ID equals its
    // target, or no_topic.
    std::vector<std::size_t> links_begin; // per topic, index into equal_id_topic
    // Holds the link lists of the topics end to end: link l of topic s is at links_begin[s] + l.
    std::vector<std::int32_t> equal_id_topic;
    // The topic a link names. The incoming side compares targets with IDs as
    // they are, so an empty target counts there for a topic whose ID is
    // empty, while the outgoing side never matches an empty target.
    std::int32_t named_topic(std::size_t link, std::string_view target) const
    {
        return target.empty() ? no_topic : equal_id_topic[link];
    }
    // For each first-of-ID topic, the topics with a link whose target equals
    // that ID, in list order, each once.
    std::vector<std::int32_t> linkers_begin;
    // The list for ID k runs from linkers_begin[k] up to, but not including, linkers_begin[k + 1].
    // It is empty for a topic that is not the first of its ID.
    std::vector<std::int32_t> linkers;
};

CrossReference::CrossReference(const TopicInventory &inventory_)
    : inventory(inventory_), id_index(inventory_.topic_list)
{
    const std::size_t count = inventory.size();

    equal_id_topic.reserve(std::size_t(inventory.links_found));
    links_begin.resize(count + 1);
    std::vector<std::int32_t> linker_counts(count + 1, 0);
    for (std::size_t s = 0; s < count; ++s) {
        links_begin[s] = equal_id_topic.size();
        for (const std::string_view target : inventory.link_lists[s])
            equal_id_topic.push_back(id_index.find(target));
    }
    links_begin[count] = equal_id_topic.size();

    // Count, then fill, the linking topics of each ID (compressed rows).
    auto for_each_linker = [&](auto &&visit) {
        for (std::size_t s = 0; s < count; ++s) {
            // Starts afresh for each topic, so only neighbouring links of one topic to the same ID
            // collapse: targets A, A, B, A visit A, B, A.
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
    // The counts were stored one place up, so the running sum gives the start of each list: 2, 0
    // and 3 visits for topics 0, 1 and 2 yield 0, 2, 2, 5.
    for (std::size_t k = 0; k < count; ++k)
        linkers_begin[k + 1] = linkers_begin[k] + linker_counts[k + 1];
    linkers.resize(std::size_t(linkers_begin[count]));
    // The next free place in each ID's list; a copy, because linkers_begin must keep the starts.
    std::vector<std::int32_t> fill(linkers_begin.begin(), linkers_begin.end() - 1);
    // A topic may appear twice in one ID's list when its links to it are not
    // adjacent; the cell's own check lists it once.
    for_each_linker([&](std::int32_t k, std::int32_t s) { linkers[std::size_t(fill[std::size_t(k)]++)] = s; });
}

// Every topic's numbered entry ("<b>row</b>  " and its reference), made once
// and kept end to end: a topic is listed in many cells, and copying one piece
// of text is far cheaper than gathering its parts from the inventory.
class TopicEntries
{
public:
    explicit TopicEntries(const TopicInventory &inventory);
    std::string_view numbered_entry(std::size_t topic) const
    {
        return std::string_view(text).substr(entry_begin[topic], entry_begin[topic + 1] - entry_begin[topic]);
    }
    // Folder, ID, and the ID linked under the title.
    std::string_view topic_reference(std::size_t topic) const
    {
        return std::string_view(text).substr(reference_begin[topic], entry_begin[topic + 1] - reference_begin[topic]);
    }

private:
    std::string text;
    // Both lists hold offsets into text. A reference is the tail of its entry, so the two end
    // together where the next entry begins.
    std::vector<std::size_t> entry_begin;
    std::vector<std::size_t> reference_begin;
};

TopicEntries::TopicEntries(const TopicInventory &inventory)
{
    const std::size_t count = inventory.size();
    // The markup of one entry without its variable parts, 28 characters. It must match the appends
    // below for the reserve to fit; the ID counts twice, as it is both shown and used as the href.
    constexpr std::size_t markup_size = std::string_view("<b></b>  <br><a href=\"\"></a>").size();
    std::size_t size = 0;
    for (std::size_t topic = 0; topic < count; ++topic)
        size += markup_size + decimal_digits(topic + 1) + inventory.folder_list[topic].size()
            + 2 * inventory.topic_list[topic].size() + inventory.title_list[topic].size();
    text.reserve(size);
    entry_begin.reserve(count + 1);
    reference_begin.reserve(count);
    for (std::size_t topic = 0; topic < count; ++topic) {
        entry_begin.push_back(text.size());
        text.append("<b>");
        append_decimal(text, topic + 1);
        text.append("</b>  ");
        reference_begin.push_back(text.size());
        const std::string &id = inventory.topic_list[topic];
        text.append(inventory.folder_list[topic])
            .append(id)
            .append("<br><a href=\"")
            .append(id)
            .append("\">")
            .append(inventory.title_list[topic])
            .append("</a>");
    }
    // A closing offset, so that numbered_entry and topic_reference can read topic + 1 for the last
    // topic too.
    entry_begin.push_back(text.size());
}

// Counts the page's length, so that the page is allocated once.
struct LengthCounter
{
    std::size_t size = 0;
    void append(std::string_view text) { size += text.size(); }
    void append_number(std::uint64_t number) { size += decimal_digits(number); }
};

// The sink of the writing pass. Its two methods must add as many characters as those of
// LengthCounter count, or the reserved size no longer fits the page.
struct PageText
{
    std::string &text;
    void append(std::string_view text_) { text.append(text_); }
    void append_number(std::uint64_t number) { append_decimal(text, number); }
};

// Writes the page into a sink: run once to count its length, and once to
// write it.
template<typename Sink>
class ReportWriter
{
public:
    ReportWriter(const CrossReference &xref, const TopicEntries &entries, Sink &page)
        : xref(xref), entries(entries), inventory(xref.inventory), page(page), listed_in_cell(inventory.size(), 0)
    {}

    void write(std::string_view project_path_text, const TopicProgress &on_topic);

private:
    // Entries of a cell are divided by rules.
    class CellEntries
    {
    public:
        explicit CellEntries(Sink &page) : page(page) {}
        // Called before an entry, not after it, so rules stand only between entries and an empty
        // cell gets none.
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
    static std::string_view target_text(std::string_view target)
    {
        return target.empty() ? blank_target_text : target;
    }
    // The callable keeps a view, so the characters behind it must live until the cell is written.
    auto text_cell(std::string_view text)
    {
        return [this, text] { page.append(text); };
    }
    // Raising the stamp forgets the topics noted for the previous cell without clearing the
    // vector. The vector starts at 0 and the stamp is raised before its first use, so nothing
    // counts as listed at the outset.
    void start_cell() { ++cell_stamp; }
    bool listed(std::int32_t first_topic) const { return listed_in_cell[std::size_t(first_topic)] == cell_stamp; }
    void note_listed(std::int32_t first_topic) { listed_in_cell[std::size_t(first_topic)] = cell_stamp; }

    const CrossReference &xref;
    const TopicEntries &entries;
    const TopicInventory &inventory;
    Sink &page;
    // Both totals grow as cells are written. Each pass has its own writer, so the second pass
    // counts from zero again.
    std::uint64_t outgoing_total = 0;
    std::uint64_t incoming_total = 0;
    // listed_in_cell[k] == cell_stamp: the topic of ID k is listed in the cell being made.
    std::vector<std::uint32_t> listed_in_cell;
    std::uint32_t cell_stamp = 0;
};

// Takes the topic's targets in order. A matched target is shown once, keyed by the first topic of
// its ID; unmatched ones are not checked for repeats, so a broken target used twice appears twice
// in red and counts twice.
template<typename Sink>
void ReportWriter<Sink>::write_outgoing_cell(std::size_t topic)
{
    start_cell();
    CellEntries cell(page);
    const auto targets = inventory.link_lists[topic];
    const std::size_t first_link = xref.links_begin[topic];
    for (std::size_t l = 0; l < targets.size(); ++l) {
        const std::int32_t k = xref.named_topic(first_link + l, targets[l]);
        if (k == no_topic) {
            const std::string_view text = target_text(targets[l]);
            if (text == inventory.topic_list[topic])
                continue;
            cell.next();
            page.append(red_entry_open_html);
            page.append(text);
            page.append(red_entry_close_html);
        } else {
            // A link to the topic itself, or to another topic with the same ID, is left out and
            // not counted.
            if (k == xref.id_index.first_of(topic) || listed(k))
                continue;
            note_listed(k);
            cell.next();
            page.append(entries.numbered_entry(std::size_t(k)));
        }
        ++outgoing_total;
    }
}

// Reads the linkers of the topic's ID, so topics that share an ID show the same incoming list.
// Sources are compared by the first topic of their ID: links from the topic's own ID drop out, and
// several sources with one ID give a single entry, with the number of the first one that links
// here.
template<typename Sink>
void ReportWriter<Sink>::collect_incoming_links(std::size_t topic)
{
    start_cell();
    CellEntries cell(page);
    const std::int32_t id = xref.id_index.first_of(topic);
    for (std::int32_t at = xref.linkers_begin[std::size_t(id)]; at < xref.linkers_begin[std::size_t(id) + 1]; ++at) {
        const std::int32_t source = xref.linkers[std::size_t(at)];
        const std::int32_t source_id = xref.id_index.first_of(std::size_t(source));
        if (source_id == id || listed(source_id))
            continue;
        note_listed(source_id);
        cell.next();
        page.append(entries.numbered_entry(std::size_t(source)));
        ++incoming_total;
    }
}

// Goes through the links of all topics once more and lists those that name no topic, each under
// the topic that holds it. Repeats are kept, and an empty target is shown as the blank text.
template<typename Sink>
void ReportWriter<Sink>::write_unmatched_links_html()
{
    CellEntries cell(page);
    for (std::size_t topic = 0; topic < inventory.size(); ++topic) {
        const auto targets = inventory.link_lists[topic];
        for (std::size_t l = 0; l < targets.size(); ++l) {
            if (xref.named_topic(xref.links_begin[topic] + l, targets[l]) != no_topic)
                continue;
            cell.next();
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

// Writes a row of rules and then the content row. The cells come as callables, so each one sends
// its output straight to the sink when its place in the row is reached. A negative row_index marks
// a row that belongs to no topic and shows a space in place of a number.
template<typename Sink>
template<typename TopicCell, typename OutgoingCell, typename IncomingCell>
void ReportWriter<Sink>::add_report_row(std::int64_t row_index, TopicCell &&write_topic,
                                        OutgoingCell &&write_outgoing, IncomingCell &&write_incoming)
{
    for (std::string_view piece :
         {rule_row_open_html, rule_html, rule_topic_cell_open_html, rule_html, rule_outgoing_cell_open_html,
          rule_html, rule_incoming_cell_open_html, rule_html, rule_row_close_html})
        page.append(piece);

    // Topic 0 becomes row 1 with the anchor name "#1"; an index of -1 gives 0, so the closing rows
    // share the name "#0".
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

// The topic rows must come before the closing rows: writing their cells adds up outgoing_total and
// incoming_total, which the first closing row prints.
template<typename Sink>
void ReportWriter<Sink>::write(std::string_view project_path_text, const TopicProgress &on_topic)
{
    append_header(project_path_text);
    page.append(table_start_html);
    append_head_row();

    for (std::size_t topic = 0; topic < inventory.size(); ++topic) {
        // An empty function is skipped; otherwise it gets the topic's number, counted from 1,
        // before the row is written.
        if (on_topic)
            on_topic(topic + 1);
        add_report_row(
            std::int64_t(topic), text_cell(entries.topic_reference(topic)), [&] { write_outgoing_cell(topic); },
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
    // Without topics the result is an empty string, not a page with an empty table.
    if (inventory.size() == 0)
        return {};
    const CrossReference xref(inventory);
    const TopicEntries entries(inventory);

    LengthCounter length;
    // The counting pass gets an empty progress function, so on_topic hears of each topic once, in
    // the writing pass.
    ReportWriter<LengthCounter>(xref, entries, length).write(project_path_text, {});

    std::string report_html;
    report_html.reserve(length.size);
    // Comes after the reserve, which fixes the block of memory, and before the first append writes
    // to it. The page must then fit length.size, as growing the string could move it to another
    // block.
    advise_large_pages(report_html.data(), report_html.capacity());
    PageText text{report_html};
    ReportWriter<PageText>(xref, entries, text).write(project_path_text, on_topic);
    return report_html;
}

} // namespace tavrel
