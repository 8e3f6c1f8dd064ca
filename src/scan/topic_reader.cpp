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
#include <memory>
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
std::optional<std::string> read_into_chunk(const std::string &path, std::string_view file_name,
                                           bool with_locations, const std::function<void(std::string_view)> &on_text,
                                           ReadChunk &chunk, std::string &buffer, std::string &scratch)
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
        const auto on_file_text = on_text ? std::function<void(std::string_view)>(
                                                [&](std::string_view text) { on_text(i, text); })
                                          : std::function<void(std::string_view)>();
        if (auto error = read_into_chunk(path, inventory.file_list[i], with_locations, on_file_text, chunk, buffer,
                                         scratch)) {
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

// The listing hands its files to the reading in runs of this many.
constexpr std::size_t files_per_listed_run = 64;

// Files of one topic folder in the order the listing found them, and what
// reading them gave.
struct ListedRun
{
    std::size_t folder = 0; // in folders_to_scan
    std::vector<std::string> names;
    ReadChunk read;
    std::vector<std::pair<std::size_t, std::string>> failures; // place and reason
    // Once joined: the targets' text kept by the inventory, and per place
    // its first link (and the end).
    std::string_view kept_targets;
    std::vector<std::size_t> first_link;
};

// The runs from the thread that lists to the threads that read, in the
// order they were listed.
class ListedRuns
{
public:
    void publish(std::unique_ptr<ListedRun> run)
    {
        const std::lock_guard lock(mutex);
        runs.push_back(std::move(run));
        changed.notify_one();
    }
    void end_listing()
    {
        const std::lock_guard lock(mutex);
        listing_ended = true;
        changed.notify_all();
    }
    // The next run to read; none once every run is taken and the listing has
    // ended, or at once when the reading is not wanted any more.
    ListedRun *next_to_read(const std::stop_token &stop)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, stop, [&] { return next < runs.size() || listing_ended; });
        if (stop.stop_requested() || next == runs.size())
            return nullptr;
        return runs[next++].get();
    }
    // Every run; only once the listing has ended.
    const std::vector<std::unique_ptr<ListedRun>> &all() const { return runs; }

private:
    std::mutex mutex;
    std::condition_variable_any changed;
    std::vector<std::unique_ptr<ListedRun>> runs;
    std::size_t next = 0;
    bool listing_ended = false;
};

// Ends the listing however the listing thread leaves it, so that the
// reading threads never wait for runs that will not come.
struct ListingEnd
{
    ListedRuns &runs;
    ~ListingEnd() { runs.end_listing(); }
};

// A file of a folder's listing: its run and its place there.
struct ListedFile
{
    ListedRun *run;
    std::size_t place;
    const std::string &name() const { return run->names[place]; }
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
    const auto file_path = [&](const ListedFile &file) {
        std::string path;
        const std::string &prefix = folders[file.run->folder]->folder_prefix;
        path.reserve(paths.topics_root.size() + prefix.size() + file.name().size());
        return path.append(paths.topics_root).append(prefix).append(file.name());
    };

    ListedRuns runs;
    std::stop_source reading_not_wanted; // a folder could not be listed
    const auto read_runs = [&](const std::stop_token &ended) {
        std::string buffer;
        std::string scratch;
        const auto wanted = [&] {
            return !stop.stop_requested() && !ended.stop_requested() && !reading_not_wanted.stop_requested();
        };
        while (ListedRun *run = wanted() ? runs.next_to_read(reading_not_wanted.get_token()) : nullptr) {
            for (std::size_t place = 0; place < run->names.size() && wanted(); ++place)
                if (auto error = read_into_chunk(file_path({run, place}), run->names[place], false, {}, run->read,
                                                 buffer, scratch))
                    run->failures.emplace_back(place, std::move(*error));
        }
    };
    std::optional<ScanFailure> scan_failure;
    std::size_t folders_listed = 0;
    // Per folder, its files in NTFS name order.
    std::vector<std::vector<ListedFile>> sorted(folders.size());
    const auto list_sort_and_read = [&](const std::stop_token &ended) {
        {
            const ListingEnd listing_end{runs};
            for (; folders_listed < folders.size() && !stop.stop_requested(); ++folders_listed) {
                auto run = std::make_unique<ListedRun>();
                run->folder = folders_listed;
                scan_failure = list_xml_entries(
                    folders[folders_listed]->folder,
                    [&](std::string_view name) {
                        run->names.emplace_back(name);
                        if (run->names.size() == files_per_listed_run) {
                            runs.publish(std::move(run));
                            run = std::make_unique<ListedRun>();
                            run->folder = folders_listed;
                        }
                    },
                    stop);
                if (scan_failure) {
                    reading_not_wanted.request_stop();
                    break;
                }
                if (!run->names.empty())
                    runs.publish(std::move(run));
            }
        }
        // The other thread reads meanwhile.
        std::vector<std::vector<ListedFile>> listed(folders.size());
        for (const std::unique_ptr<ListedRun> &run : runs.all())
            for (std::size_t place = 0; place < run->names.size(); ++place)
                listed[run->folder].push_back({run.get(), place});
        for (std::size_t folder = 0; folder < folders_listed; ++folder) {
            std::vector<std::string_view> names;
            names.reserve(listed[folder].size());
            for (const ListedFile &file : listed[folder])
                names.push_back(file.name());
            sorted[folder].reserve(names.size());
            for (const std::uint32_t place : ntfs_name_order(names))
                sorted[folder].push_back(listed[folder][place]);
        }
        read_runs(ended);
    };
    fork_join(true, list_sort_and_read, read_runs);
    if (stop.stop_requested())
        return std::nullopt; // the caller sees the request

    const std::vector<std::unique_ptr<ListedRun>> &all_runs = runs.all();
    const bool some_file_failed =
        std::any_of(all_runs.begin(), all_runs.end(), [](const auto &run) { return !run->failures.empty(); });
    const bool join_reads = !scan_failure && !some_file_failed;
    if (join_reads) {
        std::size_t links_read = 0;
        for (const std::unique_ptr<ListedRun> &run : all_runs)
            links_read += run->read.target_ends.size();
        inventory.reserve_more_links(links_read);
        for (const std::unique_ptr<ListedRun> &run : all_runs) {
            run->kept_targets = inventory.keep_link_text(std::move(run->read.targets));
            run->first_link.reserve(run->names.size() + 1);
            run->first_link.push_back(0);
            for (const std::size_t count : run->read.link_counts)
                run->first_link.push_back(run->first_link.back() + count);
        }
    }
    // The topics in the order the scan lists them, with what was read of
    // them; a failure is that of the first file in this order.
    for (std::size_t folder = 0; folder < folders_listed; ++folder) {
        for (const ListedFile &file : sorted[folder]) {
            const std::size_t topic = inventory.size();
            ListedRun &run = *file.run;
            if (some_file_failed && !read_failure) {
                const auto failed = std::find_if(run.failures.begin(), run.failures.end(),
                                                 [&](const auto &failure) { return failure.first == file.place; });
                if (failed != run.failures.end())
                    read_failure = ReadFailure{topic, file_path(file), failed->second};
            }
            inventory.add_topic_file(std::move(run.names[file.place]), folders[folder]->folder_prefix);
            if (!join_reads)
                continue;
            const ReadChunk &read = run.read;
            for (std::size_t link = run.first_link[file.place]; link < run.first_link[file.place + 1]; ++link) {
                const std::size_t begin = link == 0 ? 0 : read.target_ends[link - 1];
                inventory.add_kept_link(topic, run.kept_targets.substr(begin, read.target_ends[link] - begin));
            }
            inventory.set_title(topic, std::move(run.read.titles[file.place]));
            inventory.set_topic_id(topic, std::move(run.read.topic_ids[file.place]));
        }
    }
    if (scan_failure)
        read_failure.reset();
    return scan_failure;
}

} // namespace tavrel
