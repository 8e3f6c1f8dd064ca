#include "check/checked_go.h"

#include "check/table_of_contents.h"
#include "check/topic_facts.h"
#include "links/link_model.h"
#include "scan/fork_join.h"
#include "scan/large_pages.h"
#include "scan/text_decoding.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tavrel {

// The facts of every topic in one block whose slots the reading threads fill
// as they go: making them all beforehand would touch every page of the block
// on one thread before the reading starts.
class TopicFactsSlots
{
public:
    explicit TopicFactsSlots(std::size_t count)
        : memory(count * sizeof(TopicFacts)), slots(static_cast<TopicFacts *>(memory.data())), filled(count)
    {
    }
    TopicFactsSlots(const TopicFactsSlots &) = delete;
    TopicFactsSlots &operator=(const TopicFactsSlots &) = delete;
    ~TopicFactsSlots()
    {
        for (std::size_t topic = 0; topic < filled.size(); ++topic)
            if (filled[topic])
                std::destroy_at(slots + topic);
    }

    // Called from the reading threads, once for each topic.
    void fill(std::size_t topic, TopicFacts facts)
    {
        std::construct_at(slots + topic, std::move(facts));
        filled[topic] = 1;
    }

    // Every slot, after the reading: a topic that was not read has no facts.
    std::span<const TopicFacts> all()
    {
        for (std::size_t topic = 0; topic < filled.size(); ++topic)
            if (!filled[topic])
                fill(topic, {});
        return {slots, filled.size()};
    }
    // A slot, after all().
    const TopicFacts &operator[](std::size_t topic) const { return slots[topic]; }

private:
    LargeBlock memory;
    TopicFacts *slots;
    std::vector<std::uint8_t> filled; // a byte each, so that two threads can write side by side
};

namespace {

// Tells whether a second reading of a topic file found the text the first
// one did: eight bytes at a time in four lanes that do not wait for each
// other, so that the GO's reading threads hardly notice it.
std::uint64_t text_fingerprint(std::string_view text)
{
    constexpr std::uint64_t odd = 0x9E3779B97F4A7C15ull;
    const auto word_at = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        return word;
    };
    const auto mix = [](std::uint64_t lane, std::uint64_t word) {
        lane = (lane ^ word) * odd;
        return lane ^ (lane >> 29);
    };
    std::uint64_t a = text.size(), b = odd, c = odd * 3, d = odd * 5;
    std::size_t at = 0;
    for (; at + 32 <= text.size(); at += 32) {
        a = mix(a, word_at(at));
        b = mix(b, word_at(at + 8));
        c = mix(c, word_at(at + 16));
        d = mix(d, word_at(at + 24));
    }
    for (; at + 8 <= text.size(); at += 8)
        a = mix(a, word_at(at));
    std::uint64_t tail = 0;
    if (at < text.size())
        std::memcpy(&tail, text.data() + at, text.size() - at);
    return mix(mix(mix(mix(a, tail), b), c), d);
}

// What the GO read of each topic file when the facts are read after the
// report: the files it read (not those taken over) and their texts'
// fingerprints. The reading threads fill it side by side.
struct ReadByGo
{
    std::vector<std::uint8_t> read; // a byte each, so that two threads can write side by side
    std::vector<std::uint64_t> fingerprints;
};

// Reads the facts of the topic files the GO read, once its report shows, on
// two threads (the files are in the page cache by then). False when a file
// no longer holds the text the GO read, or cannot be read any more: its
// facts would not be those of the topic the report shows.
bool read_facts_after_report(const TopicTable &topics, std::string_view topics_root, const ReadByGo &read_by_go,
                             TopicFactsSlots &facts, const std::stop_token &stop)
{
    constexpr std::size_t files_per_turn = 64;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> same_texts{true};
    const auto read_files = [&] {
        std::string buffer;
        std::string scratch;
        for (std::size_t first; (first = next.fetch_add(files_per_turn)) < topics.size();)
            for (std::size_t topic = first; topic < std::min(first + files_per_turn, topics.size()); ++topic) {
                if (stop.stop_requested() || !same_texts)
                    return;
                if (!read_by_go.read[topic])
                    continue;
                const FileReadResult read = read_whole_file(topics.file_path(topic, topics_root), buffer);
                const std::string_view text =
                    read.ok ? decode_to_utf8(std::string_view(buffer.data(), read.size), scratch) : std::string_view();
                if (!read.ok || text_fingerprint(text) != read_by_go.fingerprints[topic]) {
                    same_texts = false;
                    return;
                }
                facts.fill(topic, read_topic_facts(text));
            }
    };
    fork_join(true, read_files, read_files);
    return same_texts;
}

} // namespace

FileReadResult add_ignore_file(const std::string &path, IgnoreList &ignored)
{
    std::string buffer;
    FileReadResult read = read_whole_file(path, buffer);
    if (!read.ok)
        return read;
    std::string scratch;
    for (std::string &glob : globs_in_ignore_file(decode_to_utf8(std::string_view(buffer.data(), read.size), scratch)))
        ignored.add(std::move(glob));
    return read;
}

CheckedGo run_checked_go(std::string_view folder_text, const GoProgress &progress, GoOptions options,
                         const CheckSettings &settings, IgnoreList ignored,
                         const std::optional<std::string> &ignore_file, const GoFunction &go, const GoBuilt &built,
                         const CheckedGo *earlier)
{
    // What the run was given, for a report shown first: a topic file that
    // changed between its two passes makes it start again in one pass.
    const std::optional<GoOptions> given_options = built ? std::optional(options) : std::nullopt;
    const std::optional<IgnoreList> given_ignored = built ? std::optional(ignored) : std::nullopt;
    const CheckedGo *const given_earlier = earlier;
    // The ignore globs apply to the first finding: the file is read before
    // the GO, though only a GO that built its results reports on it.
    const std::string ignore_path =
        ignore_file ? *ignore_file : path_in_project(make_project_paths(folder_text), ignore_file_name);
    const FileReadResult ignore_read = add_ignore_file(ignore_path, ignored);
    // An ignore file that is there but cannot be reached must not pass for
    // one that is not, or its globs would silently stop applying.
    const bool ignore_usable = ignore_read.ok || (ignore_read.missing && !ignore_file);

    // Topic files are read as XML too only for the checks that need it. A
    // caller that shows the report first gets it as soon as a GO alone
    // would make it: the facts are read in a second pass over the files
    // the GO read, after the report.
    const bool facts_needed = topic_facts_needed(settings);
    const bool facts_after_report = facts_needed && bool(built);
    std::shared_ptr<TopicFactsSlots> topic_facts;
    ReadByGo read_by_go;
    GoProgress checked_progress = progress;
    options.record_locations = true;
    // Topics are taken over from the earlier run only with all that the
    // checks need of them.
    if (earlier && (!earlier->outcome.kept || (facts_needed && !earlier->topic_facts)))
        earlier = nullptr;
    if (earlier)
        options.earlier = earlier->outcome.kept;
    if (facts_needed) {
        checked_progress.scanned = [&](const ProjectPaths &paths, std::size_t topic_count) {
            topic_facts = std::make_shared<TopicFactsSlots>(topic_count);
            if (facts_after_report) {
                read_by_go.read.assign(topic_count, 0);
                read_by_go.fingerprints.assign(topic_count, 0);
            }
            if (progress.scanned)
                progress.scanned(paths, topic_count);
        };
        if (facts_after_report)
            options.topic_text_read = [&](std::size_t topic, std::string_view text) {
                read_by_go.fingerprints[topic] = text_fingerprint(text);
                read_by_go.read[topic] = 1;
            };
        else
            options.topic_text_read = [&](std::size_t topic, std::string_view text) {
                topic_facts->fill(topic, read_topic_facts(text));
            };
        if (earlier)
            options.topic_taken_over = [&](std::size_t topic, std::size_t earlier_topic) {
                topic_facts->fill(topic, (*earlier->topic_facts)[earlier_topic]);
            };
    }
    // The table of contents is read while the scan and the topic files take
    // their threads; the earlier run's is taken over while the file has the
    // identity it had then, by the rule of the topic files.
    std::shared_ptr<const TableOfContents> contents;
    std::optional<FileIdentity> contents_identity;
    ForkedWork contents_read([&contents, &contents_identity, folder_text, earlier,
                              settling_time = options.settling_time](const std::stop_token &) {
        const std::string path = path_in_project(make_project_paths(folder_text), table_of_contents_path);
        const std::int64_t settled_before = file_clock_now() - std::int64_t(settling_time.count());
        const std::optional<FileIdentity> identity = file_identity(path);
        if (identity && earlier && earlier->contents && earlier->contents_identity == identity)
            contents = earlier->contents;
        else
            contents = std::make_shared<const TableOfContents>(read_table_of_contents(path));
        if (identity && identity->modified < settled_before && identity->changed < settled_before)
            contents_identity = identity;
    });
    const auto read_contents = [&]() -> const TableOfContents & {
        contents_read.join();
        return *contents;
    };
    const auto facts = [&] { return topic_facts ? topic_facts->all() : std::span<const TopicFacts>(); };

    // The checks that do not follow links start while the GO resolves them.
    CheckJob checks(settings, ignored, options.stop, earlier ? earlier->checks_kept : ChecksKept{},
                    file_clock_now() - std::int64_t(options.settling_time.count()));
    // The checks that do not follow links need the facts too, which are
    // read after the report when it comes first.
    if (ignore_usable && !facts_after_report)
        options.topics_read = [&](const GoOutcome &so_far, const TopicTable &topics, const std::stop_token &go_done) {
            checks.run_early({topics, nullptr, *so_far.locations, so_far.paths, read_contents(), *so_far.project_file,
                              facts()},
                             go_done);
        };
    CheckedGo checked;
    checked.outcome = go(folder_text, checked_progress, options);
    const GoOutcome &outcome = checked.outcome;
    if (outcome.status != GoStatus::report_built)
        return checked;
    if (built)
        built(outcome);
    if (options.stop.stop_requested())
        return checked; // a run that another replaces checks nothing
    read_contents();
    checked.contents = contents;
    checked.contents_identity = contents_identity;

    checked.ignore_path = ignore_path;
    checked.ignore_read = ignore_read;
    if (!ignore_usable)
        return checked;
    if (facts_after_report
        && !read_facts_after_report(outcome.model->topic_table(), outcome.paths.topics_root, read_by_go, *topic_facts,
                                    options.stop)) {
        if (options.stop.stop_requested())
            return checked;
        return run_checked_go(folder_text, {}, *given_options, settings, *given_ignored, ignore_file, go, {},
                              given_earlier);
    }
    const LinkModel &model = *outcome.model;
    std::optional<CheckResults> results = checks.finish({model.topic_table(), &model, *outcome.locations, outcome.paths,
                                                         read_contents(), *outcome.project_file, facts()},
                                                        [&] {
                                                            if (!options.keep_read)
                                                                topic_facts.reset();
                                                        });
    if (results)
        checked.results = std::make_shared<CheckResults>(std::move(*results));
    if (options.keep_read) {
        checked.topic_facts = std::move(topic_facts);
        checked.checks_kept = checks.kept();
    }
    return checked;
}

} // namespace tavrel
