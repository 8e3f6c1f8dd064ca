/*
 * Builds the report as one string, from header lines through topic lines and totals to the
 * unmatched links. The helpers append in place to the string that report_text owns: a numbered
 * topic is a number plus a topic, and a topic's title passes through the cell cleaning. Topic
 * indexes count from 0 in the model and from 1 in the text.
 */
#include "report/report_text.h"

#include "links/link_model.h"

namespace tavrel {

namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view entry_divider = "; ";

// Text from a topic file kept to one cell: references decoded, no line
// breaks or tabs.
void append_cell_text(std::string &text, std::string_view raw)
{
    // Decoding comes first because a numeric reference can itself stand for a tab or line break,
    // which would split the cell. Each such character becomes one space, so CR LF gives two.
    const std::string decoded = decode_character_references(raw);
    for (const char c : decoded)
        text += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
}

void append_topic(std::string &text, const LinkModel &model, std::size_t topic)
{
    text.append(model.folder_prefix(topic)).append(model.topic_id(topic));
    if (!model.title(topic).empty()) {
        text.append(" (");
        append_cell_text(text, model.title(topic));
        text += ')';
    }
}

void append_numbered_topic(std::string &text, const LinkModel &model, std::size_t topic)
{
    text.append(std::to_string(topic + 1)).append(" ");
    append_topic(text, model, topic);
}

} // namespace

std::string report_text(const LinkModel &model, std::string_view project_path_text)
{
    std::string text;
    text.append(project_path_text).append(line_end);
    text.append(std::to_string(model.size()))
        .append(" topics found - ")
        .append(std::to_string(model.links_found()))
        .append(" total links found")
        .append(line_end)
        .append(line_end);
    text.append("#\tthis topic\tcontains outgoing links to\tis the target of incoming links from").append(line_end);

    for (std::size_t topic = 0; topic < model.size(); ++topic) {
        text.append(std::to_string(topic + 1)).append("\t");
        append_topic(text, model, topic);
        text += '\t';
        // Empty before the first entry and "; " after it, so three entries get two dividers and a
        // topic without links leaves an empty cell.
        std::string_view divider;
        for (const OutgoingEntry &entry : model.outgoing(topic)) {
            text.append(divider);
            divider = entry_divider;
            // Tested before the cast below, since no_topic is a marker and not an index. The
            // target text then comes from the topic's own link list, at entry.link.
            if (entry.topic == no_topic) {
                text.append("(unmatched) ");
                append_cell_text(text, LinkModel::target_text(model.links(topic)[entry.link]));
            } else {
                append_numbered_topic(text, model, std::size_t(entry.topic));
            }
        }
        text += '\t';
        // Without this reset the incoming cell would start with "; " whenever the outgoing cell
        // had entries.
        divider = {};
        for (const std::int32_t source : model.incoming(topic)) {
            text.append(divider);
            divider = entry_divider;
            append_numbered_topic(text, model, std::size_t(source));
        }
        text.append(line_end);
    }

    // The two leading tabs skip the number and topic columns, so the totals stand under the
    // outgoing and incoming ones.
    text.append(line_end)
        .append("\t\t")
        .append(std::to_string(model.outgoing_total()))
        .append(" outgoing links\t")
        .append(std::to_string(model.incoming_total()))
        .append(" incoming links")
        .append(line_end)
        .append(line_end)
        .append("unmatched outgoing links:")
        .append(line_end);
    for (const UnmatchedLink &link : model.unmatched_links()) {
        text.append("(unmatched) ");
        append_cell_text(text, LinkModel::target_text(model.target_of(link)));
        text.append("\tin\t");
        append_numbered_topic(text, model, std::size_t(link.topic));
        text.append(line_end);
    }
    return text;
}

} // namespace tavrel
