#include "scan/topic_reader.h"

#include "scan/file_reading.h"
#include "scan/project_paths.h"
#include "scan/text_decoding.h"
#include "scan/topic_locations.h"
#include "scan/topic_inventory.h"
#include "scan/topic_scan.h"
#include "scan/fork_join.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Where the link pattern next starts at or after from. Searching byte by
// byte was the reader's largest cost: 32 places at a time are ruled out by
// two bytes of the pattern that seldom stand three apart in a topic file
// (the "k" and "h" of `topiclink" href`), and the few places left are
// compared whole.
std::size_t find_link_pattern(std::string_view text, std::size_t from)
{
#if defined(__SSE2__)
    constexpr std::size_t first_probe = 14;
    constexpr std::size_t second_probe = 17;
    static_assert(link_pattern[first_probe] == 'k' && link_pattern[second_probe] == 'h');
    const __m128i first_byte = _mm_set1_epi8('k');
    const __m128i second_byte = _mm_set1_epi8('h');
    // One byte per place of the sixteen from places on: all ones where both probes match.
    const auto candidates_at = [&](std::size_t places) {
        const char *block = text.data() + places;
        const __m128i first_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + first_probe));
        const __m128i second_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + second_probe));
        return _mm_and_si128(_mm_cmpeq_epi8(first_bytes, first_byte), _mm_cmpeq_epi8(second_bytes, second_byte));
    };
    // The first candidate (one bit per place from places on) that is the pattern.
    const auto match_among = [&](std::size_t places, std::uint32_t candidates) {
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t at = places + std::size_t(std::countr_zero(candidates));
            if (text.substr(at, link_pattern.size()) == link_pattern)
                return at;
        }
        return std::string_view::npos;
    };
    for (; from + second_probe + 32 <= text.size(); from += 32) {
        const __m128i low = candidates_at(from);
        const __m128i high = candidates_at(from + 16);
        if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0)
            continue; // most steps: one test for both blocks
        const auto candidates = std::uint32_t(_mm_movemask_epi8(low)) | std::uint32_t(_mm_movemask_epi8(high)) << 16;
        if (const std::size_t at = match_among(from, candidates); at != std::string_view::npos)
            return at;
    }
    if (from + second_probe + 16 <= text.size()) {
        if (const std::size_t at = match_among(from, std::uint32_t(_mm_movemask_epi8(candidates_at(from))));
            at != std::string_view::npos)
            return at;
        from += 16;
    }
#endif
    return text.find(link_pattern, from);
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

// Reads one topic file into the chunk: its title, topic ID and targets (and
// locations), or nothing but the reason it could not be read. The decoded
// text goes to on_text.
std::optional<std::string> read_into_chunk(const std::string &path, std::string_view file_name, bool with_locations,
                                           const std::function<void(std::string_view)> &on_text, ReadChunk &chunk,
                                           std::string &buffer, std::string &scratch)
{
    const FileReadResult read = read_whole_file(path, buffer);
    if (!read.ok)
        return read.error;
    // Memory running out for a file's decoded text is a failed read too;
    // what the chunk holds of this topic is never added.
    try {
        const std::string_view text = decode_to_utf8(std::string_view(buffer.data(), read.size), scratch);
        chunk.link_counts.push_back(0);
        if (with_locations)
            chunk.titles.push_back(parse_located_topic_text(text, chunk));
        else
            chunk.titles.push_back(parse_topic_text(text, [&](std::string_view target) { chunk.add_target(target); }));
        chunk.topic_ids.push_back(topic_id_from_file_name(file_name));
        if (on_text)
            on_text(text);
    } catch (const std::bad_alloc &) {
        return "not enough memory for the file's text";
    }
    return std::nullopt;
}

void read_chunk(const TopicInventory &inventory, std::string_view topics_root, bool with_locations,
                const TopicTextVisitor &on_text, const std::stop_token &stop, ReadChunk &chunk, std::string &buffer,
                std::string &scratch)
{
    for (std::size_t i = chunk.begin; i < chunk.end; ++i) {
        if (stop.stop_requested())
            return; // the chunk is not wanted any more
        std::string path = inventory.file_path(i, topics_root);
        const auto on_file_text = on_text
            ? std::function<void(std::string_view)>([&](std::string_view text) { on_text(i, text); })
            : std::function<void(std::string_view)>();
        if (auto error =
                read_into_chunk(path, inventory.file_list[i], with_locations, on_file_text, chunk, buffer, scratch)) {
            chunk.failure = ReadFailure{i, std::move(path), std::move(*error)};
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

    // The link lists grow to their size at once: growing them by doubling
    // first touched twice their memory and copied every target's view.
    std::size_t links_read = 0;
    for (const ReadChunk &chunk : chunks)
        links_read += chunk.target_ends.size();
    inventory.reserve_more_links(links_read);
    if (locations) {
        locations->link_targets.reserve(links_read);
        locations->title_tags.reserve(inventory.size());
        locations->first_link.reserve(inventory.size() + 1);
    }
    for (ReadChunk &chunk : chunks) {
        add_chunk(chunk, inventory, locations);
        if (chunk.failure)
            return std::move(chunk.failure);
        chunk = {}; // its memory is no longer needed
    }
    return std::nullopt;
}

namespace {

// A topic folder's *.xml files in NTFS name order, and what reading them
// gave, a chunk of topics_per_chunk after another. The chunks count from
// the folder's first file.
struct ListedFolder
{
    std::vector<std::string> names;
    std::optional<ScanFailure> failure;
    std::vector<ReadChunk> chunks;
};

// What a thread does next: list a folder, read a chunk of a listed one, or
// nothing more.
struct FolderWork
{
    enum class Kind { list, read, done } kind = Kind::done;
    std::size_t folder = 0;
    std::size_t chunk = 0;
};

// Hands out the work of listing and reading the topic folders: every
// folder to list first, so that no thread waits for a listing while
// another could list, then the chunks of the folders listed, in the order
// they became ready. A thread waits only while nothing is ready and a
// folder is still being listed.
class FolderWorkList
{
public:
    explicit FolderWorkList(std::size_t folder_count)
        : folder_count(folder_count)
    {
    }

    FolderWork next(const std::stop_token &stop)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, stop,
                     [&] { return next_folder < folder_count || next_ready < ready.size() || listings_running == 0; });
        if (stop.stop_requested())
            return {};
        if (next_folder < folder_count) {
            ++listings_running;
            return {FolderWork::Kind::list, next_folder++, 0};
        }
        if (next_ready < ready.size() && !reading_not_wanted)
            return ready[next_ready++];
        return {};
    }
    // The folder's chunks are ready to read; none when it could not be
    // listed, which leaves every later chunk unread.
    void listed(std::size_t folder, std::size_t chunk_count, bool failed)
    {
        const std::lock_guard lock(mutex);
        --listings_running;
        reading_not_wanted = reading_not_wanted || failed;
        for (std::size_t chunk = 0; chunk < chunk_count; ++chunk)
            ready.push_back({FolderWork::Kind::read, folder, chunk});
        changed.notify_all();
    }

private:
    const std::size_t folder_count;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::size_t next_folder = 0;
    std::size_t listings_running = 0;
    std::vector<FolderWork> ready;
    std::size_t next_ready = 0;
    bool reading_not_wanted = false;
};

} // namespace

std::optional<ScanFailure> scan_and_read_project(TopicInventory &inventory, const ProjectPaths &paths,
                                                 std::optional<ReadFailure> &read_failure, std::stop_token stop)
{
    inventory.reset();
    read_failure.reset();
    if (!scan_can_start(paths))
        return std::nullopt;
    const std::vector<const TopicFolder *> folders = folders_to_scan(paths);
    std::vector<ListedFolder> listed(folders.size());
    FolderWorkList work(folders.size());

    const auto list_folder_files = [&](std::size_t folder) {
        ListedFolder &files = listed[folder];
        std::size_t chunk_count = 0;
        // However the listing ends, the other thread must not wait for it.
        struct Announce
        {
            FolderWorkList &work;
            std::size_t folder;
            const std::size_t &chunk_count;
            const ListedFolder &files;
            ~Announce() { work.listed(folder, chunk_count, files.failure.has_value()); }
        } announce{work, folder, chunk_count, files};
        if (stop.stop_requested())
            return;
        std::vector<std::string> names;
        files.failure = list_xml_entries(
            folders[folder]->folder, [&](std::string_view name) { names.emplace_back(name); }, stop);
        if (files.failure || stop.stop_requested())
            return;
        const std::vector<std::string_view> views(names.begin(), names.end());
        files.names.reserve(names.size());
        for (const std::uint32_t place : ntfs_name_order(views))
            files.names.push_back(std::move(names[place]));
        chunk_count = (files.names.size() + topics_per_chunk - 1) / topics_per_chunk;
        files.chunks.resize(chunk_count);
    };
    const auto read_folder_chunk = [&](std::size_t folder, std::size_t chunk_index, std::string &buffer,
                                       std::string &scratch) {
        ListedFolder &files = listed[folder];
        ReadChunk &chunk = files.chunks[chunk_index];
        chunk.begin = chunk_index * topics_per_chunk;
        chunk.end = std::min(chunk.begin + topics_per_chunk, files.names.size());
        const std::string &prefix = folders[folder]->folder_prefix;
        std::string path;
        for (std::size_t i = chunk.begin; i < chunk.end; ++i) {
            if (stop.stop_requested())
                return;
            path.assign(paths.topics_root).append(prefix).append(files.names[i]);
            if (auto error = read_into_chunk(path, files.names[i], false, {}, chunk, buffer, scratch)) {
                chunk.failure = ReadFailure{i, path, std::move(*error)};
                chunk.end = i;
                return;
            }
        }
    };
    const auto list_and_read = [&](const std::stop_token &ended) {
        std::string buffer;
        std::string scratch;
        for (FolderWork next; (next = work.next(ended)).kind != FolderWork::Kind::done && !stop.stop_requested();) {
            if (next.kind == FolderWork::Kind::list)
                list_folder_files(next.folder);
            else
                read_folder_chunk(next.folder, next.chunk, buffer, scratch);
        }
    };
    // The largest folder's listing and sort take one thread while the other
    // lists and reads the rest.
    fork_join(true, list_and_read, list_and_read);
    if (stop.stop_requested())
        return std::nullopt; // the caller sees the request

    // A folder that could not be listed: the inventory as the scan leaves it.
    for (std::size_t folder = 0; folder < folders.size(); ++folder) {
        if (!listed[folder].failure)
            continue;
        for (std::size_t before = 0; before < folder; ++before)
            for (std::string &name : listed[before].names)
                inventory.add_topic_file(std::move(name), folders[before]->folder_prefix);
        return std::move(listed[folder].failure);
    }

    // Then the reading, joined in topic order as read_topic_files joins it,
    // up to the first file that could not be read.
    std::size_t topic_count = 0;
    std::size_t links_read = 0;
    for (ListedFolder &files : listed) {
        for (ReadChunk &chunk : files.chunks) {
            links_read += chunk.target_ends.size();
            if (chunk.failure && !read_failure) {
                read_failure = std::move(chunk.failure);
                read_failure->index += topic_count;
            }
        }
        topic_count += files.names.size();
    }
    const std::size_t read_end = read_failure ? read_failure->index : topic_count;
    // The names and titles on this thread, the links on the other: each
    // fills lists of its own.
    const auto join_names_and_titles = [&] {
        inventory.topic_list.reserve(topic_count);
        inventory.file_list.reserve(topic_count);
        inventory.folder_list.reserve(topic_count);
        inventory.title_list.reserve(topic_count);
        std::size_t topic = 0;
        for (std::size_t folder = 0; folder < folders.size(); ++folder) {
            ListedFolder &files = listed[folder];
            for (std::size_t i = 0; i < files.names.size(); ++i, ++topic) {
                ReadChunk &chunk = files.chunks[i / topics_per_chunk];
                const std::size_t in_chunk = i % topics_per_chunk;
                const bool read = topic < read_end;
                inventory.topic_list.push_back(read ? std::move(chunk.topic_ids[in_chunk]) : files.names[i]);
                inventory.file_list.push_back(std::move(files.names[i]));
                inventory.folder_list.push_back(folders[folder]->folder_prefix);
                inventory.title_list.push_back(read ? std::move(chunk.titles[in_chunk]) : std::string());
            }
        }
    };
    const auto join_links = [&] {
        inventory.reserve_more_links(links_read);
        std::size_t topic = 0;
        for (ListedFolder &files : listed) {
            for (std::size_t c = 0; c < files.chunks.size(); ++c) {
                ReadChunk &chunk = files.chunks[c];
                const std::string_view targets = inventory.keep_link_text(std::move(chunk.targets));
                const std::size_t chunk_size = std::min(topics_per_chunk, files.names.size() - c * topics_per_chunk);
                std::size_t link = 0;
                for (std::size_t in_chunk = 0; in_chunk < chunk_size; ++in_chunk, ++topic) {
                    inventory.link_lists.add_list();
                    if (topic >= read_end)
                        continue;
                    for (const std::size_t end = link + chunk.link_counts[in_chunk]; link < end; ++link) {
                        const std::size_t begin = link == 0 ? 0 : chunk.target_ends[link - 1];
                        inventory.add_kept_link(topic, targets.substr(begin, chunk.target_ends[link] - begin));
                    }
                }
            }
        }
    };
    fork_join(topic_count >= topics_per_chunk, join_names_and_titles, join_links);
    return std::nullopt;
}

} // namespace tavrel
