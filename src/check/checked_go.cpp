#include "check/checked_go.h"

#include "check/table_of_contents.h"
#include "check/topic_facts.h"
#include "scan/large_pages.h"
#include "scan/text_decoding.h"

#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tavrel {

namespace {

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

private:
    LargeBlock memory;
    TopicFacts *slots;
    std::vector<std::uint8_t> filled; // a byte each, so that two threads can write side by side
};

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
                         const std::optional<std::string> &ignore_file, const GoFunction &go,
                         const GoBuilt &built)
{
    // Topic files are read as XML too only for the checks that need it.
    std::optional<TopicFactsSlots> topic_facts;
    GoProgress checked_progress = progress;
    options.record_locations = true;
    if (topic_facts_needed(settings)) {
        checked_progress.scanned = [&](const ProjectPaths &paths, std::size_t topic_count) {
            topic_facts.emplace(topic_count);
            if (progress.scanned)
                progress.scanned(paths, topic_count);
        };
        options.topic_text_read = [&](std::size_t topic, std::string_view text) {
            topic_facts->fill(topic, read_topic_facts(text));
        };
    }
    // The table of contents is read while the scan and the topic files take their threads.
    std::future<TableOfContents> contents_read = std::async(std::launch::async, [folder_text] {
        return read_table_of_contents(path_in_project(make_project_paths(folder_text), table_of_contents_path));
    });
    CheckedGo checked;
    checked.outcome = go(folder_text, checked_progress, options);
    const GoOutcome &outcome = checked.outcome;
    if (outcome.status != GoStatus::report_built)
        return checked;
    if (built)
        built(outcome);
    if (options.stop.stop_requested())
        return checked; // a run that another replaces checks nothing

    checked.ignore_path = ignore_file ? *ignore_file : path_in_project(outcome.paths, ignore_file_name);
    checked.ignore_read = add_ignore_file(checked.ignore_path, ignored);
    if (!checked.ignore_read.ok && (!checked.ignore_read.missing || ignore_file))
        return checked;

    const TableOfContents contents = contents_read.get();
    checked.results = std::make_shared<CheckResults>(run_checks(
        {*outcome.model, *outcome.locations, outcome.paths, contents, *outcome.project_file,
         topic_facts ? topic_facts->all() : std::span<const TopicFacts>()},
        settings, ignored, [&topic_facts] { topic_facts.reset(); }));
    return checked;
}

} // namespace tavrel
