#include "scan/topic_reader.h"

#include "scan/file_reading.h"
#include "scan/text_decoding.h"
#include "scan/topic_locations.h"
#include "scan/topic_inventory.h"
#include "scan/topic_scan.h"

#include <algorithm>
#include <functional>
#include <new>

namespace tavrel {

namespace {

constexpr std::string_view opening_title_start = "<title";
constexpr std::string_view closing_title_tag = "</title>";
constexpr std::string_view link_pattern = "type=\"topiclink\" href=\"";

bool is_tag_white_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Position just behind the opening title tag: the first "<title" followed by
// ">" or white space, ending at the next ">".
std::optional<std::size_t> find_title_start(std::string_view text)
{
    for (std::size_t at = text.find(opening_title_start); at != std::string_view::npos;
         at = text.find(opening_title_start, at + 1)) {
        const std::size_t next = at + opening_title_start.size();
        if (next >= text.size())
            return std::nullopt;
        if (text[next] == '>' || is_tag_white_space(text[next])) {
            const std::size_t tag_end = text.find('>', next);
            if (tag_end == std::string_view::npos)
                return std::nullopt;
            return tag_end + 1;
        }
    }
    return std::nullopt;
}

const std::boyer_moore_horspool_searcher<std::string_view::const_iterator> link_searcher(
    link_pattern.begin(), link_pattern.end());

std::size_t find_link_pattern(std::string_view text, std::size_t from)
{
    const auto hit = std::search(text.begin() + from, text.end(), link_searcher);
    return hit == text.end() ? std::string_view::npos : std::size_t(hit - text.begin());
}

// The one reading rule behind both parse_topic_text forms. on_link gets each
// target and the offset of its opening quote.
template <typename OnLink>
std::string walk_topic_text(std::string_view text, const OnLink &on_link, TopicTextLandmarks *landmarks)
{
    text = text.substr(0, text.find('\0'));
    std::string title;
    std::string scratch;

    std::size_t position = 0;
    if (const auto title_start = find_title_start(text)) {
        position = *title_start;
        if (landmarks)
            landmarks->title_tag = text.rfind(opening_title_start, position);
        const std::size_t title_end = text.find(closing_title_tag, position);
        if (title_end != std::string_view::npos)
            title = normalize_line_breaks(text.substr(position, title_end - position));
    }

    std::size_t handled = 0;
    for (; handled < max_links_per_file; ++handled) {
        const std::size_t hit = find_link_pattern(text, position);
        if (hit == std::string_view::npos)
            break;
        position = hit + link_pattern.size();
        const std::size_t quote = text.find('"', position);
        if (quote == std::string_view::npos)
            break; // no later pattern can follow either
        // The next search starts at the target's first character.
        on_link(normalize_line_breaks(text.substr(position, quote - position), scratch), position - 1);
    }
    if (landmarks && handled == max_links_per_file)
        landmarks->links_cut = find_link_pattern(text, position) != std::string_view::npos;
    return title;
}

} // namespace

std::string parse_topic_text(std::string_view text, const LinkVisitor &on_link)
{
    return walk_topic_text(text, [&](std::string_view target, std::size_t) { on_link(target); }, nullptr);
}

std::string parse_topic_text(std::string_view text, const LocatedLinkVisitor &on_link, TopicTextLandmarks &landmarks)
{
    landmarks = {};
    return walk_topic_text(text, on_link, &landmarks);
}

std::string topic_id_from_file_name(std::string_view file_name)
{
    std::string id;
    id.reserve(file_name.size());
    for (std::size_t i = 0; i < file_name.size();) {
        if (is_xml_extension(file_name.substr(i, xml_extension.size()))) {
            i += xml_extension.size();
        } else {
            id += file_name[i];
            ++i;
        }
    }
    return id;
}

namespace {

// Parses one topic file's text into entry topic, recording where its parts stand.
std::string parse_located_topic_text(std::string_view text, std::size_t topic, TopicInventory &inventory,
                                     TopicLocations &locations)
{
    // The title tag stands in front of every link the reader takes, so the
    // offsets arrive in ascending order, as the counter needs them.
    TextPositionCounter counter(text);
    TopicTextLandmarks landmarks;
    std::optional<TextPosition> title_tag;
    const auto count_title_tag = [&] {
        if (!title_tag)
            title_tag = landmarks.title_tag ? counter.position_of(*landmarks.title_tag) : TextPosition{};
    };
    std::string title = parse_topic_text(
        text,
        [&](std::string_view target, std::size_t quote) {
            count_title_tag();
            inventory.add_link(topic, target);
            locations.link_targets.push_back(counter.position_of(quote));
        },
        landmarks);
    count_title_tag();
    locations.title_tags.push_back(*title_tag);
    locations.first_link.push_back(locations.link_targets.size());
    locations.links_cut.push_back(landmarks.links_cut);
    return title;
}

} // namespace

std::optional<ReadFailure> read_topic_files(TopicInventory &inventory, std::string_view topics_root,
                                            TopicLocations *locations)
{
    std::string buffer;
    std::string scratch;
    if (locations) {
        *locations = {};
        locations->first_link.push_back(0);
    }
    for (std::size_t i = 0; i < inventory.size(); ++i) {
        std::string path = inventory.file_path(i, topics_root);

        const FileReadResult read = read_whole_file(path, buffer);
        if (!read.ok)
            return ReadFailure{i, std::move(path), read.error};

        // Memory running out for a file's decoded text is a failed read too.
        try {
            const std::string_view text = decode_to_utf8(std::string_view(buffer.data(), read.size), scratch);
            if (locations) {
                inventory.set_title(i, parse_located_topic_text(text, i, inventory, *locations));
                locations->file_names.push_back(inventory.file_list[i]);
            } else {
                const auto add_link = [&](std::string_view target) { inventory.add_link(i, target); };
                inventory.set_title(i, parse_topic_text(text, add_link));
            }
        } catch (const std::bad_alloc &) {
            return ReadFailure{i, std::move(path), "not enough memory for the file's text"};
        }
        inventory.set_topic_id(i, topic_id_from_file_name(inventory.file_list[i]));
    }
    return std::nullopt;
}

} // namespace tavrel
