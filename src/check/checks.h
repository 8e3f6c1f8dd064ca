#pragma once

#include "check/suggestions.h"
#include "scan/text_positions.h"
#include "scan/text_store.h"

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

class LinkModel;
class TopicTable;
struct TopicLocations;
struct TableOfContents;
struct ProjectFile;
struct ProjectPaths;
struct TopicFacts;
class IgnoreList;

// In rising order, so that "at or above" compares.
enum class Severity { note, warning, error };

enum class Check {
    broken_link,
    anchor_link,
    external_link,
    duplicate_topic,
    duplicate_topic_case,
    toc_missing_topic,
    toc_unreadable,
    orphan_topic,
    unlinked_topic,
    empty_title,
    link_limit,
    missing_image,
    image_case,
    image_folder_missing,
    unused_image,
    anchor_missing,
    empty_link,
    unused_anchor,
    toc_caption_differs,
    unfinished_topic,
    duplicate_title,
    unused_variable,
    conditional_text,
    web_link,
    http_link,
    help_context,
    empty_topic,
};
inline constexpr std::size_t check_count = std::size_t(Check::empty_topic) + 1;

class CheckRun;
class CheckSettings;

// Everything about one check, in one place: the options, every output
// format, the usage text and the README's table all come from these.
struct CheckInfo
{
    Check check;
    std::string_view name; // as the options and every output format spell it
    Severity severity;     // by default
    bool on_by_default;
    std::string_view description; // one line: what a finding means
    std::string_view help;        // what an author does about a finding
    void (*find)(CheckRun &run);  // adds the check's findings to the run
    bool reads_topic_xml = false; // needs CheckInput::topic_facts
    bool follows_links = false;   // needs CheckInput::links
};

// Whether a check that settings turn on needs the topic files read as XML.
bool topic_facts_needed(const CheckSettings &settings);

// Every check in the order of the enum.
std::span<const CheckInfo> all_checks();
const CheckInfo &info(Check check);
std::optional<Check> check_named(std::string_view name);
// The names of the levels: "note", "warning", "error".
std::string_view severity_name(Severity severity);
std::optional<Severity> severity_named(std::string_view name);
// "error", or "note, off" for a check that is off by default: the default
// column of the README's table.
std::string default_setting_text(const CheckInfo &check);

// Which checks run, and at which severity.
class CheckSettings
{
public:
    // The checks that are on by default, at their default severities.
    CheckSettings();

    std::optional<Severity> level(Check check) const { return levels[std::size_t(check)]; }
    void set_level(Check check, std::optional<Severity> severity) { levels[std::size_t(check)] = severity; }
    // On at its current or default severity.
    void turn_on(Check check);

private:
    std::array<std::optional<Severity>, check_count> levels; // nothing: off
};

// A target that names a topic of another help file: "other.chm::/topic.htm"
// or a help file itself (.chm, .hlp, .mshc, .hmxp, .hmxz; letter case ignored).
bool names_other_help_file(std::string_view target);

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
    CheckJob(const CheckSettings &settings, const IgnoreList &ignored, std::stop_token stop = {});
    CheckJob(const CheckJob &) = delete;
    CheckJob &operator=(const CheckJob &) = delete;
    ~CheckJob();

    // Runs checks that do not follow links, one after another, until none
    // is left or between_checks is requested.
    void run_early(const CheckInput &input, std::stop_token between_checks);
    // Runs the checks not run yet, on two threads, and gives every finding in
    // report order; nothing when the job was stopped. facts_done, when
    // given, runs on a thread of its own once no check reads
    // input.topic_facts any more, while the findings are put in order:
    // freeing the facts there keeps that out of the time the caller waits.
    std::optional<CheckResults> finish(const CheckInput &input, const std::function<void()> &facts_done = {});

private:
    struct State;
    std::unique_ptr<State> state;
};

// Whether a file name is an image's (.png .jpg .jpeg .gif .bmp .svg, letter
// case ignored): the files that unused-image counts.
bool is_image_file_name(std::string_view name);

// The image folders of the project that exist, as the image checks find
// them: each folder of the project file's searchpath, the project folder
// itself and Baggage, without a trailing separator.
std::vector<std::string> image_folders_found(const ProjectPaths &paths, const ProjectFile &project);

} // namespace tavrel
