#include "check/check_engine.h"

#include "check/ignore_list.h"
#include "check/image_index.h"
#include "check/link_checks.h"
#include "check/table_of_contents.h"
#include "check/toc_coverage_checks.h"
#include "check/web_link_checks.h"
#include "scan/fork_join.h"
#include "scan/project_file.h"
#include "scan/project_paths.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace tavrel {

// What several checks share, made once when the first asks for it; checks on
// two threads may ask at the same time.
struct SharedFacts
{
    std::once_flag entry_topics_once;
    std::vector<std::int32_t> entry_topics;
    std::once_flag listed_once;
    std::vector<bool> listed;
    ChecksKept earlier; // of an earlier run, when given
    std::int64_t settled_before = 0;
    std::once_flag images_once;
    std::shared_ptr<const ImageIndex> images;
    std::once_flag image_suggestions_once;
    std::optional<ImageSuggestions> image_suggestions;
    std::shared_ptr<const ImageWalk> image_walk;
    std::once_flag topic_suggestions_once;
    std::shared_ptr<TopicSuggestions> topic_suggestions;
    std::once_flag unmatched_once;
    std::vector<Check> unmatched_checks;
    // The distinct URLs of the web links and what the network said of each.
    std::once_flag web_once;
    std::unordered_map<std::string_view, std::size_t> web_url_places;
    std::vector<WebLinkOutcome> web_outcomes;
};

// Where a finding goes in report order: by file, then position, then
// check; findings of one check keep the order the check found them in, which
// their places in the gathered findings keep, however the threads took turns.
struct FindingOrder
{
    // The topic's place in the inventory; other files come after every topic
    // and are ranked once all findings are in (unranked_file until then).
    std::uint32_t file;
    std::uint32_t line;
    std::uint32_t column;
    Check check;
    std::uint32_t at; // the place in the gathered findings

    static constexpr std::uint32_t unranked_file = std::numeric_limits<std::uint32_t>::max();

    bool operator<(const FindingOrder &other) const
    {
        return std::tie(file, line, column, check, at)
            < std::tie(other.file, other.line, other.column, other.check, other.at);
    }
};

// The findings of both check threads, handed over in batches: one deque
// that grows without moving what it holds, their order keys and their counts
// by severity.
struct GatheredFindings
{
    std::mutex lock;
    Findings findings;
    std::vector<FindingOrder> order;
    std::array<std::size_t, 3> counts{};
    std::vector<TextStore> texts; // of every run that has ended
};

CheckRun::CheckRun(const CheckInput &input, const CheckSettings &settings, const IgnoreList &ignored,
                   SharedFacts &shared, std::span<const std::string_view> topic_files, GatheredFindings &gathered,
                   std::stop_token stop)
    : input(input)
    , topics(input.topics)
    , topic_files(topic_files)
    , settings(settings)
    , ignored(ignored)
    , shared(shared)
    , gathered(gathered)
    , stop(std::move(stop))
{
    batch.reserve(batch_size);
}

const std::vector<std::int32_t> &CheckRun::entry_topics()
{
    std::call_once(shared.entry_topics_once, [&] { shared.entry_topics = topics_of_entries(topics, input.contents); });
    return shared.entry_topics;
}

const std::vector<bool> &CheckRun::listed_in_contents()
{
    std::call_once(shared.listed_once, [&] { shared.listed = first_topics_listed(topics, entry_topics()); });
    return shared.listed;
}

const std::vector<Check> &CheckRun::unmatched_link_checks()
{
    std::call_once(shared.unmatched_once, [&] { shared.unmatched_checks = classify_unmatched_links(links()); });
    return shared.unmatched_checks;
}

const WebLinkOutcome *CheckRun::web_outcome(std::string_view url)
{
    std::call_once(shared.web_once, [&] { ask_about_web_links(); });
    const auto place = shared.web_url_places.find(url);
    if (place == shared.web_url_places.end() || place->second >= shared.web_outcomes.size())
        return nullptr;
    return &shared.web_outcomes[place->second];
}

void CheckRun::ask_about_web_links()
{
    std::vector<std::string> urls;
    const auto add = [&](std::string_view url) {
        if (!is_blank(url) && !ignored.matches(url) && shared.web_url_places.emplace(url, urls.size()).second)
            urls.emplace_back(url);
    };
    for (const TopicFacts &facts : input.topic_facts)
        for (const PlacedText &link : facts.web_links)
            add(link.text);
    for (const TableOfContentsWebLink &link : input.contents.web_links)
        add(link.href);
    shared.web_outcomes =
        settings.web_checker()->check(urls, settings.level(Check::web_fragment_missing).has_value(), stop);
    end_if_stopped();
}

const ImageIndex &CheckRun::image_index()
{
    std::call_once(shared.images_once, [&] {
        shared.images = std::make_shared<const ImageIndex>(
            make_image_index(input.paths, input.project_file, shared.earlier.image_index.get(), shared.settled_before));
    });
    return *shared.images;
}

TopicSuggestions &CheckRun::topic_suggestions()
{
    std::call_once(shared.topic_suggestions_once, [&] {
        const TopicSuggestions *earlier = shared.earlier.topic_suggestions.get();
        shared.topic_suggestions = earlier && TopicSuggestions::same_names(earlier->topic_table(), topics)
            ? std::make_shared<TopicSuggestions>(*earlier, topics)
            : std::make_shared<TopicSuggestions>(topics);
    });
    return *shared.topic_suggestions;
}

const ImageSuggestions &CheckRun::image_suggestions()
{
    std::call_once(shared.image_suggestions_once, [&] {
        shared.image_walk =
            walk_image_files(path_in_project(input.paths, ""), shared.earlier.image_walk.get(), shared.settled_before);
        shared.image_suggestions.emplace(image_index().names, shared.image_walk->images);
    });
    return *shared.image_suggestions;
}

std::optional<std::size_t> CheckRun::link_target_topic(std::size_t topic, const PlacedTopicLink &link) const
{
    if (link.href.empty())
        return std::size_t(topics.topic_index().first_of(topic));
    const std::int32_t target = topics.topic_index().find(link.href);
    return target == no_topic ? std::nullopt : std::optional(std::size_t(target));
}

void CheckRun::end()
{
    hand_over();
    const std::lock_guard lock(gathered.lock);
    gathered.texts.push_back(std::move(texts));
}

void CheckRun::hand_over()
{
    const std::lock_guard lock(gathered.lock);
    const auto first = std::uint32_t(gathered.findings.size());
    gathered.findings.insert(gathered.findings.end(), batch.begin(), batch.end());
    for (std::size_t at = 0; at < batch.size(); ++at) {
        const Finding &finding = batch[at];
        const std::uint32_t file =
            finding.topic_index == no_topic ? FindingOrder::unranked_file : std::uint32_t(finding.topic_index);
        gathered.order.push_back(
            {file, finding.position.line, finding.position.column, finding.check, first + std::uint32_t(at)});
        ++gathered.counts[std::size_t(finding.severity)];
    }
    batch.clear();
}

void CheckRun::add(std::int32_t topic_index, std::string_view topic, std::string_view file, TextPosition position,
                   std::string_view message, std::optional<std::string_view> target,
                   std::optional<std::string_view> related, std::optional<Suggestion> suggestion)
{
    end_if_stopped();
    if ((!topic.empty() && ignored.matches(topic)) || (target && ignored.matches(*target)))
        return;
    const auto keep = [&](std::optional<std::string_view> text) {
        return text ? std::optional(texts.keep(*text)) : std::nullopt;
    };
    const bool topic_file = topic_index != no_topic;
    if (suggestion)
        suggestion->text = texts.keep(suggestion->text);
    batch.push_back({current, *settings.level(current), topic_index, position, texts.keep(topic),
                     topic_file ? file : texts.keep(file), keep(target), keep(related), texts.keep(message),
                     suggestion});
    if (batch.size() == batch_size)
        hand_over();
}

void append_topic_file_path(std::string &path, const TopicTable &topics, std::size_t topic)
{
    path += "Topics/";
    for (const char c : topics.folder_prefix(topic))
        path += c == '\\' ? '/' : c;
    path.append(topics.file_name(topic));
}

std::string topic_file_path(const TopicTable &topics, std::size_t topic)
{
    std::string path;
    append_topic_file_path(path, topics, topic);
    return path;
}

namespace {

// Asks the processor to bring an object into the cache, where the compiler
// offers a way to.
template<typename T>
void fetch_soon(const T *object)
{
#if defined(__GNUC__)
    __builtin_prefetch(object);
    __builtin_prefetch(reinterpret_cast<const char *>(object) + sizeof(T) - 1);
#endif
}

// Puts items in a new order in place: the item at source_of(place) goes to
// place. Follows each cycle of the order, so every item moves once. Each
// move reads an item from anywhere in memory: the one a few moves on is
// fetched meanwhile.
template<typename Items, typename SourceOf>
void move_into_order(Items &items, const SourceOf &source_of)
{
    constexpr int fetched_ahead = 4;
    std::vector<bool> placed(items.size());
    for (std::size_t start = 0; start < items.size(); ++start) {
        if (placed[start])
            continue;
        std::size_t ahead = start;
        for (int step = 0; step < fetched_ahead; ++step)
            ahead = source_of(ahead);
        auto held = std::move(items[start]);
        for (std::size_t place = start;;) {
            placed[place] = true;
            ahead = source_of(ahead);
            fetch_soon(&items[ahead]);
            const std::size_t source = source_of(place);
            if (source == start) {
                items[place] = std::move(held);
                break;
            }
            items[place] = std::move(items[source]);
            place = source;
        }
    }
}

// Puts the findings in report order into results: files other than topic
// files come after them, the table of contents, the project file, then the
// others by name.
void put_in_order(GatheredFindings &gathered, const CheckInput &input, CheckResults &results)
{
    Findings &all = gathered.findings;
    const auto is_other_file = [&](const Finding &finding) {
        return finding.topic_index == no_topic && finding.file != table_of_contents_path
            && finding.file != input.project_file.name;
    };
    std::vector<std::string_view> other_files;
    for (const FindingOrder &order : gathered.order)
        if (order.file == FindingOrder::unranked_file && is_other_file(all[order.at]))
            other_files.push_back(all[order.at].file);
    std::sort(other_files.begin(), other_files.end());
    other_files.erase(std::unique(other_files.begin(), other_files.end()), other_files.end());
    const auto topic_count = std::uint32_t(input.topics.size());
    for (FindingOrder &order : gathered.order) {
        if (order.file != FindingOrder::unranked_file)
            continue;
        const Finding &finding = all[order.at];
        if (!is_other_file(finding)) {
            order.file = finding.file == table_of_contents_path ? topic_count : topic_count + 1;
        } else {
            const auto other_file = std::lower_bound(other_files.begin(), other_files.end(), finding.file);
            order.file = topic_count + 2 + std::uint32_t(other_file - other_files.begin());
        }
    }
    // The keys are sorted, then each finding moved once into its place:
    // sorting the findings themselves would move each many times.
    std::sort(gathered.order.begin(), gathered.order.end());
    move_into_order(all, [&](std::size_t place) { return std::size_t(gathered.order[place].at); });
    results.findings = std::move(all);
    results.counts = gathered.counts;
    results.checked_files.insert(results.checked_files.end(), other_files.begin(), other_files.end());
}

} // namespace

struct CheckJob::State
{
    static constexpr std::size_t other_files_expected = 1024;

    const CheckSettings &settings;
    const IgnoreList &ignored;
    SharedFacts shared;
    GatheredFindings gathered;
    CheckResults results;
    bool files_listed = false;
    // The checks that do not follow links, in table order, and how many of
    // them have been taken; those that do follow links.
    std::vector<const CheckInfo *> early;
    std::size_t early_taken = 0;
    std::vector<const CheckInfo *> following_links;
    std::stop_token stop;

    State(const CheckSettings &settings, const IgnoreList &ignored, std::stop_token stop, ChecksKept earlier,
          std::int64_t settled_before)
        : settings(settings)
        , ignored(ignored)
        , stop(std::move(stop))
    {
        shared.earlier = std::move(earlier);
        shared.settled_before = settled_before;
        for (const CheckInfo &check : all_checks())
            if (settings.level(check.check) && (!check.asks_network || settings.web_checker()))
                (check.follows_links ? following_links : early).push_back(&check);
        results.texts.resize(1); // the topic files' paths; each run's texts follow
    }

    // The topic files' paths, which every finding in a topic file names.
    std::span<const std::string_view> topic_files(const TopicTable &topics)
    {
        if (!files_listed) {
            files_listed = true;
            results.topic_count = topics.size();
            // Room for the table of contents, the project file and the other
            // files that findings name (images and their folders): growing a
            // list of every topic file once the checks are done costs its
            // copy in fresh memory.
            results.checked_files.reserve(topics.size() + 2 + other_files_expected);
            std::string path;
            for (std::size_t topic = 0; topic < topics.size(); ++topic) {
                path.clear();
                append_topic_file_path(path, topics, topic);
                results.checked_files.push_back(results.texts[0].keep(path));
            }
        }
        return std::span(results.checked_files).first(topics.size());
    }
};

CheckJob::CheckJob(const CheckSettings &settings, const IgnoreList &ignored, std::stop_token stop, ChecksKept earlier,
                   std::int64_t settled_before)
    : state(std::make_unique<State>(settings, ignored, std::move(stop), std::move(earlier), settled_before))
{
}

ChecksKept CheckJob::kept() const
{
    return {state->shared.topic_suggestions, state->shared.images, state->shared.image_walk};
}

CheckJob::~CheckJob() = default;

void CheckJob::run_early(const CheckInput &input, const std::stop_token &between_checks)
{
    State &job = *state;
    CheckRun run(input, job.settings, job.ignored, job.shared, job.topic_files(input.topics), job.gathered, job.stop);
    try {
        // The topics are all the suggestions for broken links need: made
        // here, they take none of the time the links' checks wait for.
        if (job.settings.level(Check::broken_link) && !between_checks.stop_requested())
            run.topic_suggestions();
        for (; job.early_taken < job.early.size() && !between_checks.stop_requested() && !job.stop.stop_requested();
             ++job.early_taken)
            run.run(*job.early[job.early_taken]);
    } catch (const ChecksStopped &) {
        // finish sees the same request and gives nothing
    }
    run.end();
}

std::optional<CheckResults> CheckJob::finish(const CheckInput &input, const std::function<void()> &facts_done)
{
    State &job = *state;
    if (job.stop.stop_requested())
        return std::nullopt;
    // The checks that follow links go first: most of them take long, and
    // the short ones left over keep the two threads' ends close.
    std::vector<const CheckInfo *> to_run = job.following_links;
    to_run.insert(to_run.end(), job.early.begin() + std::ptrdiff_t(job.early_taken), job.early.end());
    const std::span<const std::string_view> topic_files = job.topic_files(input.topics);
    // Two threads take the checks in turn, each the next one not taken yet.
    std::atomic<std::size_t> next_check = 0;
    const auto run_checks = [&] {
        CheckRun run(input, job.settings, job.ignored, job.shared, topic_files, job.gathered, job.stop);
        try {
            for (std::size_t taken; (taken = next_check++) < to_run.size();) {
                run.end_if_stopped();
                run.run(*to_run[taken]);
            }
        } catch (const ChecksStopped &) {
            // The other thread sees the same request at its next topic or finding.
        }
        run.end();
    };
    fork_join(true, run_checks, run_checks);
    if (job.stop.stop_requested())
        return std::nullopt;

    CheckResults &results = job.results;
    std::move(job.gathered.texts.begin(), job.gathered.texts.end(), std::back_inserter(results.texts));
    if (input.contents.state != TableOfContents::State::absent)
        results.checked_files.emplace_back(table_of_contents_path);
    if (input.project_file.state != ProjectFile::State::absent)
        results.checked_files.push_back(input.project_file.name);
    fork_join(
        bool(facts_done), [&] { put_in_order(job.gathered, input, results); },
        [&] {
            if (facts_done)
                facts_done();
        });
    return std::move(results);
}

} // namespace tavrel
