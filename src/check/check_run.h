#pragma once

// What every check function works with: the run that collects its findings
// and the facts the checks share.

#include "check/checks.h"
#include "check/ignore_list.h"
#include "check/table_of_contents.h"
#include "check/toc_coverage_checks.h"
#include "check/topic_facts.h"
#include "links/link_model.h"
#include "scan/topic_locations.h"

#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tavrel {

// A text that a message shows in quotes.
struct Quoted
{
    std::string_view text;
};

inline void append_piece(std::string &out, std::string_view piece)
{
    out += piece;
}

inline void append_piece(std::string &out, Quoted quoted)
{
    out += '"';
    out += quoted.text;
    out += '"';
}

struct CheckRunImageFolder
{
    std::string written; // as the searchpath writes it; empty for the folders searched anyway
    bool exists = false;
    std::string path;    // the folder found, without a trailing separator
    std::string shown;   // as findings name it: relative to the project folder with "/"
    std::vector<std::string> image_names; // its files with an image's extension
};
struct CheckRunImageIndex
{
    std::vector<CheckRunImageFolder> folders; // each searchpath folder, the project folder, Baggage
    // Every file name in a folder that exists, case folded, to the names as they are.
    std::unordered_map<std::string, std::vector<std::string>> names;
};

// What several checks share, made once when the first asks for it; checks on
// two threads may ask at the same time.
struct SharedFacts
{
    std::once_flag entry_topics_once;
    std::vector<std::int32_t> entry_topics;
    std::once_flag listed_once;
    std::vector<bool> listed;
    std::once_flag images_once;
    std::optional<CheckRunImageIndex> images;
    std::once_flag unmatched_once;
    std::vector<Check> unmatched_checks;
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

// Ends a check part way when the job is asked to stop.
struct ChecksStopped
{};

// Collects findings, dropping those the settings turn off or the ignore list
// names, and gives the checks what they share.
class CheckRun
{
public:
    CheckRun(const CheckInput &input, const CheckSettings &settings, const IgnoreList &ignored, SharedFacts &shared,
             std::span<const std::string_view> topic_files, GatheredFindings &gathered, std::stop_token stop)
        : input(input), topics(input.topics), topic_files(topic_files), settings(settings), ignored(ignored),
          shared(shared), gathered(gathered), stop(std::move(stop))
    {
        batch.reserve(batch_size);
    }

    const CheckInput &input;
    const TopicTable &topics;
    std::span<const std::string_view> topic_files; // kept in the results' texts
    Check current = Check::broken_link; // the check whose function runs

    std::string_view file(std::size_t topic) const { return topic_files[topic]; }
    // For the checks that follow links, which run once they are resolved.
    const LinkModel &links() const { return *input.links; }

    // A finding's message and target, joined from pieces (Quoted ones in
    // quotes) in buffers that the next finding reuses: checks that find
    // thousands make no strings of their own.
    template <typename... Pieces>
    std::string_view message(const Pieces &...pieces)
    {
        return joined(message_buffer, pieces...);
    }
    template <typename... Pieces>
    std::string_view target(const Pieces &...pieces)
    {
        return joined(target_buffer, pieces...);
    }

    // Topic-wide findings stand at the title tag, or at the file's start without one.
    void add_topic_finding(std::size_t topic, std::string_view message,
                           std::optional<std::string_view> target = {},
                           std::optional<std::string_view> related = {})
    {
        const TextPosition title_tag = input.locations.title_tags[topic];
        add_at(topic, title_tag.line == 0 ? TextPosition{1, 1} : title_tag, message, target, related);
    }

    void add_at(std::size_t topic, TextPosition position, std::string_view message,
                std::optional<std::string_view> target = {}, std::optional<std::string_view> related = {})
    {
        add(std::int32_t(topic), topics.topic_id(topic), file(topic), position, message, target, related);
    }

    // A finding in a file that is no topic file (relative to the project folder).
    void add_in_file(std::string_view file, TextPosition position, std::string_view message,
                     std::optional<std::string_view> target = {})
    {
        add(no_topic, {}, file, position, message, target, std::nullopt);
    }

    // Topics with the facts of their XML, when it is well-formed.
    template <typename Visit>
    void for_each_topic_facts(const Visit &visit)
    {
        for (std::size_t topic = 0; topic < input.topic_facts.size(); ++topic) {
            end_if_stopped();
            if (input.topic_facts[topic].well_formed)
                visit(topic, input.topic_facts[topic]);
        }
    }

    // Throws ChecksStopped when the job is asked to stop: the checks call it
    // as they go, at least once a topic or finding.
    void end_if_stopped() const
    {
        if (stop.stop_requested())
            throw ChecksStopped{};
    }

    // Per topic entry of the table of contents: the first topic of its ID,
    // or no_topic.
    const std::vector<std::int32_t> &entry_topics()
    {
        std::call_once(shared.entry_topics_once,
                       [&] { shared.entry_topics = topics_of_entries(topics, input.contents); });
        return shared.entry_topics;
    }

    // Per first topic of an ID: whether the table of contents lists it.
    const std::vector<bool> &listed_in_contents()
    {
        std::call_once(shared.listed_once, [&] { shared.listed = first_topics_listed(topics, entry_topics()); });
        return shared.listed;
    }

    // Per unmatched link of the link model: which of the three link checks
    // it is for.
    const std::vector<Check> &unmatched_link_checks()
    {
        std::call_once(shared.unmatched_once, [&] { shared.unmatched_checks = classify_unmatched_links(); });
        return shared.unmatched_checks;
    }

    using ImageFolder = CheckRunImageFolder;
    using ImageIndex = CheckRunImageIndex;
    const ImageIndex &image_index()
    {
        std::call_once(shared.images_once, [&] { shared.images = make_image_index(); });
        return *shared.images;
    }

    // Where a topic link leads: its topic's first entry, or nothing.
    std::optional<std::size_t> link_target_topic(std::size_t topic, const PlacedTopicLink &link) const
    {
        if (link.href.empty())
            return std::size_t(topics.topic_index().first_of(topic));
        const std::int32_t target = topics.topic_index().find(link.href);
        return target == no_topic ? std::nullopt : std::optional(std::size_t(target));
    }

    // Runs one check, its findings marked as its own.
    void run(const CheckInfo &check)
    {
        current = check.check;
        check.find(*this);
    }

    // Hands over the last findings and, the run being over, their texts.
    void end()
    {
        hand_over();
        const std::lock_guard lock(gathered.lock);
        gathered.texts.push_back(std::move(texts));
    }

private:
    ImageIndex make_image_index() const;
    std::vector<Check> classify_unmatched_links() const;

    // Hands the findings made since the last time to the ones gathered.
    void hand_over()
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

    // Drops a finding that the ignore list names by its topic ID or target;
    // keeps the texts of the others.
    void add(std::int32_t topic_index, std::string_view topic, std::string_view file, TextPosition position,
             std::string_view message, std::optional<std::string_view> target,
             std::optional<std::string_view> related)
    {
        end_if_stopped();
        if ((!topic.empty() && ignored.matches(topic)) || (target && ignored.matches(*target)))
            return;
        const auto keep = [&](std::optional<std::string_view> text) {
            return text ? std::optional(texts.keep(*text)) : std::nullopt;
        };
        const bool topic_file = topic_index != no_topic;
        batch.push_back({current, *settings.level(current), topic_index, position, texts.keep(topic),
                         topic_file ? file : texts.keep(file), keep(target), keep(related), texts.keep(message)});
        if (batch.size() == batch_size)
            hand_over();
    }

    template <typename... Pieces>
    static std::string_view joined(std::string &buffer, const Pieces &...pieces)
    {
        buffer.clear();
        (append_piece(buffer, pieces), ...);
        return buffer;
    }

    static constexpr std::size_t batch_size = 256;

    const CheckSettings &settings;
    const IgnoreList &ignored;
    SharedFacts &shared;
    GatheredFindings &gathered;
    // Every text of this run's findings but the topic files' paths: a store
    // of its own, as one beside the other thread's would share a cache line
    // with it that both write at every finding.
    TextStore texts;
    std::vector<Finding> batch;
    std::string message_buffer;
    std::string target_buffer;
    std::stop_token stop;
};

} // namespace tavrel
