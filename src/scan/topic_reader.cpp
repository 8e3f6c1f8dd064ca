#include "scan/topic_reader.h"

#include "scan/file_reading.h"
#include "scan/text_decoding.h"
#include "scan/topic_locations.h"
#include "scan/topic_inventory.h"
#include "scan/topic_scan.h"
#include "scan/fork_join.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <vector>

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
    // Every ".xml" starts at a dot: the text between dots is copied whole.
    for (std::size_t i = 0; i < file_name.size();) {
        const std::size_t dot = std::min(file_name.find('.', i), file_name.size());
        id.append(file_name.substr(i, dot - i));
        if (dot == file_name.size())
            break;
        if (is_xml_extension(file_name.substr(dot, xml_extension.size()))) {
            i = dot + xml_extension.size();
        } else {
            id += '.';
            i = dot + 1;
        }
    }
    return id;
}

namespace {

// Files are read in runs of this many topics, handed out to the threads one
// run at a time, so that both stay busy to the end.
constexpr std::size_t topics_per_chunk = 64;

// What reading a run of topics gives, kept apart until it joins the inventory
// in topic order.
struct ReadChunk
{
    std::size_t begin = 0;
    std::size_t end = 0; // the topics read, up to a failure
    std::vector<std::string> titles;
    std::vector<std::string> topic_ids;
    std::vector<char> targets;            // every link target, end to end; kept by the inventory
    std::vector<std::size_t> target_ends; // per link, into targets
    std::vector<std::size_t> link_counts; // per topic
    // With locations.
    std::vector<TextPosition> title_tags;
    std::vector<TextPosition> target_positions;
    std::vector<bool> links_cut;
    std::optional<ReadFailure> failure;

    void add_target(std::string_view target)
    {
        targets.insert(targets.end(), target.begin(), target.end());
        target_ends.push_back(targets.size());
        ++link_counts.back();
    }
};

// Parses one topic file's text, recording where its parts stand.
std::string parse_located_topic_text(std::string_view text, ReadChunk &chunk)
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
            chunk.add_target(target);
            chunk.target_positions.push_back(counter.position_of(quote));
        },
        landmarks);
    count_title_tag();
    chunk.title_tags.push_back(*title_tag);
    chunk.links_cut.push_back(landmarks.links_cut);
    return title;
}

void read_chunk(const TopicInventory &inventory, std::string_view topics_root, bool with_locations,
                const TopicTextVisitor &on_text, const std::stop_token &stop, ReadChunk &chunk, std::string &buffer,
                std::string &scratch)
{
    for (std::size_t i = chunk.begin; i < chunk.end; ++i) {
        if (stop.stop_requested())
            return; // the chunk is not wanted any more
        std::string path = inventory.file_path(i, topics_root);

        const FileReadResult read = read_whole_file(path, buffer);
        if (!read.ok) {
            chunk.failure = ReadFailure{i, std::move(path), read.error};
            chunk.end = i;
            return;
        }
        // Memory running out for a file's decoded text is a failed read too;
        // what the chunk holds of this topic is never added.
        try {
            const std::string_view text = decode_to_utf8(std::string_view(buffer.data(), read.size), scratch);
            chunk.link_counts.push_back(0);
            if (with_locations)
                chunk.titles.push_back(parse_located_topic_text(text, chunk));
            else
                chunk.titles.push_back(
                    parse_topic_text(text, [&](std::string_view target) { chunk.add_target(target); }));
            chunk.topic_ids.push_back(topic_id_from_file_name(inventory.file_list[i]));
            if (on_text)
                on_text(i, text);
        } catch (const std::bad_alloc &) {
            chunk.failure = ReadFailure{i, std::move(path), "not enough memory for the file's text"};
            chunk.end = i;
            return;
        }
    }
}

// Adds what a chunk read to the inventory and the locations, topic by topic.
void add_chunk(ReadChunk &chunk, TopicInventory &inventory, TopicLocations *locations)
{
    const std::string_view targets = inventory.keep_link_text(std::move(chunk.targets));
    std::size_t link = 0;
    for (std::size_t i = chunk.begin; i < chunk.end; ++i) {
        const std::size_t in_chunk = i - chunk.begin;
        const std::size_t first_link = link;
        for (const std::size_t end = link + chunk.link_counts[in_chunk]; link < end; ++link) {
            const std::size_t begin = link == 0 ? 0 : chunk.target_ends[link - 1];
            inventory.add_kept_link(i, targets.substr(begin, chunk.target_ends[link] - begin));
        }
        inventory.set_title(i, std::move(chunk.titles[in_chunk]));
        if (locations) {
            locations->title_tags.push_back(chunk.title_tags[in_chunk]);
            locations->link_targets.insert(locations->link_targets.end(),
                                           chunk.target_positions.begin() + std::ptrdiff_t(first_link),
                                           chunk.target_positions.begin() + std::ptrdiff_t(link));
            locations->first_link.push_back(locations->link_targets.size());
            locations->links_cut.push_back(chunk.links_cut[in_chunk]);
        }
        inventory.set_topic_id(i, std::move(chunk.topic_ids[in_chunk]));
    }
}

} // namespace

std::optional<ReadFailure> read_topic_files(TopicInventory &inventory, std::string_view topics_root,
                                            TopicLocations *locations, const TopicTextVisitor &on_text,
                                            std::stop_token stop)
{
    if (locations) {
        *locations = {};
        locations->first_link.push_back(0);
    }
    const std::size_t chunk_count = (inventory.size() + topics_per_chunk - 1) / topics_per_chunk;
    std::vector<ReadChunk> chunks(chunk_count);
    std::atomic<std::size_t> next_chunk{0};
    std::atomic<bool> failed{false};
    // Reads chunks until none is left, one could not be read whole or a stop
    // is requested: the chunks behind a failure are not needed.
    const auto read_chunks = [&] {
        std::string buffer;
        std::string scratch;
        try {
            for (std::size_t c; !failed && !stop.stop_requested() && (c = next_chunk++) < chunk_count;) {
                ReadChunk &chunk = chunks[c];
                chunk.begin = c * topics_per_chunk;
                chunk.end = std::min(chunk.begin + topics_per_chunk, inventory.size());
                read_chunk(inventory, topics_root, locations != nullptr, on_text, stop, chunk, buffer, scratch);
                if (chunk.failure)
                    failed = true;
            }
        } catch (...) {
            failed = true;
            throw;
        }
    };
    // Reading and parsing take both cores when there are two.
    fork_join(chunk_count > 1, read_chunks, read_chunks);
    if (stop.stop_requested())
        return std::nullopt; // what was read is not wanted any more

    for (ReadChunk &chunk : chunks) {
        add_chunk(chunk, inventory, locations);
        if (chunk.failure)
            return std::move(chunk.failure);
        chunk = {}; // its memory is no longer needed
    }
    return std::nullopt;
}

} // namespace tavrel
