#pragma once

#include "check/check_registry.h"
#include "check/suggestions.h"
#include "check/topic_facts.h"
#include "links/link_model.h"
#include "scan/text_positions.h"
#include "scan/text_store.h"
#include "scan/topic_locations.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct TableOfContents;
struct ProjectFile;
struct ProjectPaths;
struct ImageIndex;
struct WebLinkOutcome;
class IgnoreList;

// A finding's texts are views: the CheckResults that holds the finding keeps them.
struct Finding
{
    Check check;
    Severity severity;
    std::int32_t topic_index; // the topic's inventory entry; -1 for the table of contents
    TextPosition position;
    std::string_view topic; // the topic ID; empty for the table of contents
    std::string_view file;  // relative to the project folder, with "/"
    // What the finding is about: the link target, the table of contents
    // href, the image, anchor, variable, URL or title.
    std::optional<std::string_view> target;
    std::optional<std::string_view> related; // the other file of a duplicate
    std::string_view message;
    std::optional<Suggestion> suggestion = {}; // a likely fix of the target
};

// A deque: the findings grow without moving what they hold, and are put in
// order in place.
using Findings = std::deque<Finding>;

struct CheckResults
{
    Findings findings; // grouped by file in report order, then by position
    std::size_t topic_count = 0;
    // Every topic file in report order, then the table of contents and the
    // project file if there are, then any other file a finding names.
    std::vector<std::string_view> checked_files;
    std::array<std::size_t, 3> counts{}; // per Severity
    // Holds the texts of the findings and the checked files.
    std::vector<TextStore> texts;
};

// The project-relative path of a topic file: "Topics/Snippets/abc.xml".
std::string topic_file_path(const TopicTable &topics, std::size_t topic);
void append_topic_file_path(std::string &path, const TopicTable &topics, std::size_t topic);

// What the checks look at: one GO's results and the project's other files.
struct CheckInput
{
    const TopicTable &topics;
    // Missing while the GO still resolves the links: only the checks that do
    // not follow links can run then.
    const LinkModel *links;
    const TopicLocations &locations;
    const ProjectPaths &paths;
    const TableOfContents &contents;
    const ProjectFile &project_file;
    // Per topic, from the same reading; empty leaves out what they tell.
    std::span<const TopicFacts> topic_facts;
};

// What one run's checks made that a later run may take over.
struct ChecksKept
{
    std::shared_ptr<const TopicSuggestions> topic_suggestions; // the likely fixes of broken links
    std::shared_ptr<const ImageIndex> image_index;
    std::shared_ptr<const ImageWalk> image_walk; // of the likely fixes of missing images
};

// The checks that settings turn on over what one GO read. Those that do not
// follow links can start early, on a thread of their own while the GO still
// resolves the links; the others follow, and then the findings are put in
// order. A finding is dropped when an ignore glob matches its topic ID or its
// target. Both parts must see the same input, bar the links; settings and
// ignored must outlive the job. A request of the job's stop token ends the
// check that runs at its next topic or finding, and the job with it.
class CheckJob
{
public:
    // Given what an earlier run's checks kept, the likely fixes of broken
    // links are taken over where its topics' IDs and titles are these, the
    // folders listed for images where their entries are as they were
    // (settled_before as walk_image_files takes it).
    CheckJob(const CheckSettings &settings, const IgnoreList &ignored, std::stop_token stop = {},
             ChecksKept earlier = {}, std::int64_t settled_before = 0);
    CheckJob(const CheckJob &) = delete;
    CheckJob &operator=(const CheckJob &) = delete;
    ~CheckJob();

    // Runs checks that do not follow links, one after another, until none
    // is left or between_checks is requested.
    void run_early(const CheckInput &input, const std::stop_token &between_checks);
    // Runs the checks not run yet, on two threads, and gives every finding in
    // report order; nothing when the job was stopped. facts_done, when
    // given, runs on a thread of its own once no check reads
    // input.topic_facts any more, while the findings are put in order:
    // freeing the facts there keeps that out of the time the caller waits.
    std::optional<CheckResults> finish(const CheckInput &input, const std::function<void()> &facts_done = {});
    // What the checks made for a later run; nothing of what no check asked
    // for. Asked once the job has finished.
    ChecksKept kept() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

// A text that a finding's message shows in quotes.
struct Quoted
{
    std::string_view text;
};

// Whether a text holds nothing but white space: a title or URL left blank.
inline bool is_blank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// What several checks share, made once; and the findings of all runs.
struct SharedFacts;
struct GatheredFindings;

// Ends a check part way when the job is asked to stop.
struct ChecksStopped
{};

// What a check function works with: the input, what several checks share,
// and the findings it adds, of which it drops those the settings turn off or
// the ignore list names.
class CheckRun
{
public:
    CheckRun(const CheckInput &input, const CheckSettings &settings, const IgnoreList &ignored, SharedFacts &shared,
             std::span<const std::string_view> topic_files, GatheredFindings &gathered, std::stop_token stop);

    const CheckInput &input;
    const TopicTable &topics;
    std::span<const std::string_view> topic_files; // kept in the results' texts
    Check current = Check::broken_link;            // the check whose function runs

    std::string_view file(std::size_t topic) const { return topic_files[topic]; }
    // For the checks that follow links, which run once they are resolved.
    const LinkModel &links() const { return *input.links; }

    // A finding's message and target, joined from pieces (Quoted ones in
    // quotes) in buffers that the next finding reuses: checks that find
    // thousands make no strings of their own.
    template<typename... Pieces>
    std::string_view message(const Pieces &...pieces)
    {
        return joined(message_buffer, pieces...);
    }
    template<typename... Pieces>
    std::string_view target(const Pieces &...pieces)
    {
        return joined(target_buffer, pieces...);
    }

    // Topic-wide findings stand at the title tag, or at the file's start without one.
    void add_topic_finding(std::size_t topic, std::string_view message, std::optional<std::string_view> target = {},
                           std::optional<std::string_view> related = {})
    {
        const TextPosition title_tag = input.locations.title_tags[topic];
        add_at(topic, title_tag.line == 0 ? TextPosition{1, 1} : title_tag, message, target, related);
    }

    void add_at(std::size_t topic, TextPosition position, std::string_view message,
                std::optional<std::string_view> target = {}, std::optional<std::string_view> related = {},
                std::optional<Suggestion> suggestion = {})
    {
        add(std::int32_t(topic), topics.topic_id(topic), file(topic), position, message, target, related, suggestion);
    }

    // A finding in a file that is no topic file (relative to the project folder).
    void add_in_file(std::string_view file, TextPosition position, std::string_view message,
                     std::optional<std::string_view> target = {})
    {
        add(no_topic, {}, file, position, message, target, std::nullopt);
    }

    // Topics with the facts of their XML, when it is well-formed.
    template<typename Visit>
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
    const std::vector<std::int32_t> &entry_topics();
    // Per first topic of an ID: whether the table of contents lists it.
    const std::vector<bool> &listed_in_contents();
    // Per unmatched link of the link model: which of the three link checks
    // it is for.
    const std::vector<Check> &unmatched_link_checks();
    const ImageIndex &image_index();
    // What the network said of a web link's URL, asked once for all the
    // checks that ask it; nothing for an empty URL or when the job was stopped.
    const WebLinkOutcome *web_outcome(std::string_view url);
    // Asked for by broken-link alone, which keeps what it asked in it.
    TopicSuggestions &topic_suggestions();
    const ImageSuggestions &image_suggestions();

    // Where a topic link leads: its topic's first entry, or nothing.
    std::optional<std::size_t> link_target_topic(std::size_t topic, const PlacedTopicLink &link) const;

    // Runs one check, its findings marked as its own.
    void run(const CheckInfo &check)
    {
        current = check.check;
        check.find(*this);
    }

    // Hands over the last findings and, the run being over, their texts.
    void end();

private:
    // Each distinct URL once; one that an ignore glob names would give
    // findings that are all dropped, so it is not asked for.
    void ask_about_web_links();

    // Hands the findings made since the last time to the ones gathered.
    void hand_over();

    // Drops a finding that the ignore list names by its topic ID or target;
    // keeps the texts of the others.
    void add(std::int32_t topic_index, std::string_view topic, std::string_view file, TextPosition position,
             std::string_view message, std::optional<std::string_view> target, std::optional<std::string_view> related,
             std::optional<Suggestion> suggestion = {});

    static void append_piece(std::string &out, std::string_view piece) { out += piece; }
    static void append_piece(std::string &out, Quoted quoted)
    {
        out += '"';
        out += quoted.text;
        out += '"';
    }
    template<typename... Pieces>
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
