/*
 * Runs a configurable set of checks over the scanned topics, table of contents and project file of
 * a help project and gives their findings in one fixed report order. A constexpr table names each
 * check, its default severity and its function; the function gets a CheckRun, through which it
 * reads the input and adds findings, while facts that several checks need are worked out once in
 * SharedFacts. CheckJob splits the enabled checks by whether they need the resolved links:
 * run_early takes those that do not, finish runs the rest on two threads. Each CheckRun hands over
 * its findings in batches under a lock, and finish then sorts them. A stop request ends a check by
 * an exception, and finish gives nothing.
 */
#include "check/checks.h"

#include "check/ignore_list.h"
#include "check/table_of_contents.h"
#include "check/topic_facts.h"
#include "check/web_link_checks.h"
#include "links/link_model.h"
#include "scan/file_reading.h"
#include "scan/folder_case.h"
#include "scan/project_file.h"
#include "scan/project_paths.h"
#include "scan/topic_locations.h"
#include "scan/topic_reader.h"
#include "scan/two_threads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace tavrel {

namespace {

// severity_name and severity_named turn a Severity into its name and back by position, so the
// names must stand in the order of the enum's values.
constexpr std::array<std::string_view, 3> severity_names = {"note", "warning", "error"};

// A text that a message shows in quotes.
struct Quoted
{
    std::string_view text;
};

// The overload is chosen for each piece when joined() expands its arguments: plain text is
// appended as it is, a Quoted piece gets quotation marks around it.
void append_piece(std::string &out, std::string_view piece)
{
    out += piece;
}

// With the topic ID intro, the pieces "topic " and Quoted{id} become: topic "intro". The text goes
// in unchanged.
void append_piece(std::string &out, Quoted quoted)
{
    out += '"';
    out += quoted.text;
    out += '"';
}

bool starts_with_ignoring_case(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && equal_ignoring_ascii_case(text.substr(0, start.size()), start);
}

// An empty text counts as blank too, as no character other than white space is found in it.
bool is_blank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The part of a path behind its last "/" or "\".
std::string_view bare_file_name(std::string_view path)
{
    // Both separators count on every platform, since a topic may write either: "img\a.png" and
    // "img/a.png" both give "a.png", and a name without a separator is returned whole.
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

} // namespace

// Judges by the end of the name alone, letter case ignored, and does not look at the disk;
// make_image_index tests separately that a name belongs to a file.
bool is_image_file_name(std::string_view name)
{
    static constexpr std::array<std::string_view, 6> extensions = {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".svg"};
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](std::string_view extension) { return ends_with_ignoring_ascii_case(name, extension); });
}

// One image folder as the checks see it. A searchpath entry that was not found stays in the index
// with exists false, which is how find_missing_image_folders learns of it; path and shown are then
// empty. It stands outside CheckRun because SharedFacts, defined before that class, holds the
// index.
struct CheckRunImageFolder
{
    std::string written; // as the searchpath writes it; empty for the folders searched anyway
    bool exists = false;
    std::string path;    // the folder found, without a trailing separator
    std::string shown;   // as findings name it: relative to the project folder with "/"
    std::vector<std::string> image_names; // its files with an image's extension
};
// Serves two kinds of lookup: a bare image name is looked up in names, while a name with folders
// in it is tried below each of the folders in turn. The names cover every regular file, whatever
// its extension, so an image of an unlisted type can still be found; image_names holds only the
// listed types.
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
    // Each flag guards the members that follow it, up to the next flag. They are written only
    // inside call_once and read only after it has returned, so reading takes no lock. When the
    // function called throws, the flag stays unset and the next caller runs it again.
    std::once_flag entry_topics_once;
    std::vector<std::int32_t> entry_topics;
    std::once_flag listed_once;
    std::vector<bool> listed;
    std::once_flag images_once;
    std::optional<CheckRunImageIndex> images;
    std::once_flag unmatched_once;
    std::vector<Check> unmatched_checks;
    // The distinct URLs of the web links and what the network said of each.
    std::once_flag web_once;
    // The keys are views into the topic facts and the table of contents of the input, so that
    // input must outlive this map. The value is the URL's place in the list sent to the web
    // checker, and so also in web_outcomes.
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
    // Still the finding's place after the keys are sorted; put_in_order reads it to learn which
    // finding belongs where.
    std::uint32_t at; // the place in the gathered findings

    static constexpr std::uint32_t unranked_file = std::numeric_limits<std::uint32_t>::max();

    // As the place comes last and differs for every finding, no two keys are equal, and std::sort
    // gives one fixed result although it is not stable.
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
    // Taken by hand_over and end while runs are at work. The sorting in finish goes without it,
    // since both runs have ended by then.
    std::mutex lock;
    Findings findings;
    // Grows together with findings, one key for each, so that before sorting order[i].at is i.
    // put_in_order needs the places to be a complete permutation.
    std::vector<FindingOrder> order;
    // Indexed by the value of Severity.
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
    // Keeps references to everything but the span and the stop token, so the input, settings,
    // ignore list, shared facts and gathered findings must outlive the run. A run belongs to one
    // thread: its batch, buffers and texts have no lock.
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
    // Set by run() before a check starts. add() marks findings with it and takes their severity
    // from it, and functions that serve several checks read it to know which of them is wanted.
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
        // The result is a view into message_buffer and is overwritten by the next call of
        // message(). Pass it to an add function, which keeps a copy of it, before making another.
        return joined(message_buffer, pieces...);
    }
    // Has a buffer of its own, because a finding's message and its joined target are both in use
    // at once when they are passed to add_at.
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
        // With no_topic, add() keeps its own copy of the path, and put_in_order gives the file its
        // rank. The topic ID is empty, so only the target can make the ignore list drop such a
        // finding.
        add(no_topic, {}, file, position, message, target, std::nullopt);
    }

    // Topics with the facts of their XML, when it is well-formed.
    template <typename Visit>
    void for_each_topic_facts(const Visit &visit)
    {
        // Counts by the facts, not by the topics: when no facts were gathered, nothing is visited.
        // The place in the list is the topic's index, so facts and topics must stand in the same
        // order.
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
        // The exception unwinds out of the check's function and is caught around the loops in
        // run_early and finish, so that the checks need no return value for being stopped.
        if (stop.stop_requested())
            throw ChecksStopped{};
    }

    // Per topic entry of the table of contents: the first topic of its ID,
    // or no_topic.
    const std::vector<std::int32_t> &entry_topics()
    {
        // One value is added for every entry, also for those without a topic, so that a place in
        // this list is the same place in contents.topic_entries. The checks walk both with one
        // index.
        std::call_once(shared.entry_topics_once, [&] {
            shared.entry_topics.reserve(input.contents.topic_entries.size());
            for (const TableOfContentsEntry &entry : input.contents.topic_entries)
                shared.entry_topics.push_back(topics.topic_index().find(entry.href));
        });
        return shared.entry_topics;
    }

    // Per first topic of an ID: whether the table of contents lists it.
    const std::vector<bool> &listed_in_contents()
    {
        // Calling entry_topics() inside is possible because it waits on a different flag. Only the
        // first topic of an ID gets its bit set, so a caller has to ask with first_of(topic):
        // asked directly, a second file with the same ID would look unlisted.
        std::call_once(shared.listed_once, [&] {
            shared.listed.resize(topics.size());
            for (const std::int32_t topic : entry_topics())
                if (topic != no_topic)
                    shared.listed[std::size_t(topic)] = true;
        });
        return shared.listed;
    }

    // Per unmatched link of the link model: which of the three link checks
    // it is for.
    const std::vector<Check> &unmatched_link_checks()
    {
        // The list runs parallel to links().unmatched_links(). The three link checks may run on
        // either thread, and each picks its own part of it.
        std::call_once(shared.unmatched_once, [&] { shared.unmatched_checks = classify_unmatched_links(); });
        return shared.unmatched_checks;
    }

    // What the network said of a web link's URL, asked once for all the
    // checks that ask it; nothing for an empty URL or when the job was stopped.
    const WebLinkOutcome *web_outcome(std::string_view url)
    {
        // The first caller waits for the network here, and a check on the other thread that asks
        // meanwhile waits for the same answers.
        std::call_once(shared.web_once, [&] { ask_about_web_links(); });
        const auto place = shared.web_url_places.find(url);
        // A URL is absent when it is blank or named by the ignore list. The size test covers a
        // result list that is shorter than the list of URLs.
        if (place == shared.web_url_places.end() || place->second >= shared.web_outcomes.size())
            return nullptr;
        return &shared.web_outcomes[place->second];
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
        // An empty href means the topic itself. first_of then leads to the first file with its ID,
        // as find does for a written href, so both kinds of link name the same topic for the same
        // ID.
        if (link.href.empty())
            return std::size_t(topics.topic_index().first_of(topic));
        const std::int32_t target = topics.topic_index().find(link.href);
        return target == no_topic ? std::nullopt : std::optional(std::size_t(target));
    }

    // Runs one check, its findings marked as its own.
    void run(const CheckInfo &check)
    {
        // Must come before the call, because every finding takes its check and severity from it.
        // The check has to be turned on in the settings: add() reads its level without testing
        // that there is one.
        current = check.check;
        check.find(*this);
    }

    // Hands over the last findings and, the run being over, their texts.
    void end()
    {
        // Call this once after the last check, also when the run was stopped. Without it the
        // findings of the last, partly filled batch would be lost.
        hand_over();
        const std::lock_guard lock(gathered.lock);
        // Findings hold views into this store, so it has to live on with them once the run is
        // gone. The lock is taken anew because hand_over has already released it.
        gathered.texts.push_back(std::move(texts));
    }

private:
    ImageIndex make_image_index() const;

    // Each distinct URL once; one that an ignore glob names would give
    // findings that are all dropped, so it is not asked for.
    void ask_about_web_links()
    {
        std::vector<std::string> urls;
        const auto add = [&](std::string_view url) {
            // The tests run before emplace, so an unwanted URL never gets a place. The place is
            // the length of urls before the URL is appended: the first gets 0, the next new one 1,
            // and a repeat fails to insert and is not appended, which keeps map and list in step.
            if (!is_blank(url) && !ignored.matches(url) && shared.web_url_places.emplace(url, urls.size()).second)
                urls.emplace_back(url);
        };
        for (const TopicFacts &facts : input.topic_facts)
            for (const PlacedText &link : facts.web_links)
                add(link.text);
        for (const TableOfContentsWebLink &link : input.contents.web_links)
            add(link.href);
        // Fragments are asked about only when the check for them is turned on. The checker is used
        // without a test, which holds because State takes network checks only when the settings
        // have one.
        shared.web_outcomes = settings.web_checker()->check(
            urls, settings.level(Check::web_fragment_missing).has_value(), stop);
        // Throwing inside call_once leaves the flag unset, so answers cut short by a stop are
        // never taken as complete; another caller comes here again and ends the same way.
        end_if_stopped();
    }

    std::vector<Check> classify_unmatched_links() const;

    // Hands the findings made since the last time to the ones gathered.
    void hand_over()
    {
        const std::lock_guard lock(gathered.lock);
        // The batch's places start behind what is already gathered. With 512 findings there, the
        // batch entry at 3 becomes place 515. It has to be read under the lock and before the
        // insert, or the other thread's findings would shift it.
        const auto first = std::uint32_t(gathered.findings.size());
        gathered.findings.insert(gathered.findings.end(), batch.begin(), batch.end());
        for (std::size_t at = 0; at < batch.size(); ++at) {
            const Finding &finding = batch[at];
            // A topic's index serves directly as its rank. Any other file has to wait, as its rank
            // depends on the names of all the files that turn up.
            const std::uint32_t file =
                finding.topic_index == no_topic ? FindingOrder::unranked_file : std::uint32_t(finding.topic_index);
            gathered.order.push_back(
                {file, finding.position.line, finding.position.column, finding.check, first + std::uint32_t(at)});
            ++gathered.counts[std::size_t(finding.severity)];
        }
        // Empties the batch but leaves its reserved room, which the next findings fill again.
        batch.clear();
    }

    // Drops a finding that the ignore list names by its topic ID or target;
    // keeps the texts of the others.
    void add(std::int32_t topic_index, std::string_view topic, std::string_view file, TextPosition position,
             std::string_view message, std::optional<std::string_view> target,
             std::optional<std::string_view> related)
    {
        end_if_stopped();
        // Tested before any text is kept, so a dropped finding costs no memory and is not counted.
        // An empty topic ID is not offered to the ignore list, and a finding without a target is
        // judged by its topic alone.
        if ((!topic.empty() && ignored.matches(topic)) || (target && ignored.matches(*target)))
            return;
        const auto keep = [&](std::optional<std::string_view> text) {
            return text ? std::optional(texts.keep(*text)) : std::nullopt;
        };
        // The path of a topic file already stands in the results' first text store and is shared
        // by all findings in that file; any other path is copied into this run's store.
        const bool topic_file = topic_index != no_topic;
        batch.push_back({current, *settings.level(current), topic_index, position, texts.keep(topic),
                         topic_file ? file : texts.keep(file), keep(target), keep(related), texts.keep(message)});
        // Handing over at exactly this size keeps the batch within the room reserved for it.
        if (batch.size() == batch_size)
            hand_over();
    }

    template <typename... Pieces>
    static std::string_view joined(std::string &buffer, const Pieces &...pieces)
    {
        // Clearing keeps the buffer's memory, so after a few findings the joining seldom
        // allocates. The fold then appends the pieces from left to right.
        buffer.clear();
        (append_piece(buffer, pieces), ...);
        return buffer;
    }

    // The number of findings that one taking of the lock pays for. A larger batch means fewer
    // turns at the lock, but more findings held by each run.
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

namespace {

// Recognises both kinds of path on every platform: a leading slash or backslash, or a drive letter
// with a colon. Setting bit 0x20 turns an ASCII capital into its small letter, so one range covers
// "C:" and "c:".
bool is_absolute_path(std::string_view path)
{
    return path.starts_with('/') || path.starts_with('\\')
        || (path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z'));
}

// Asks only whether a regular file stands at the path; the extension plays no part. The error
// argument makes a path that cannot be examined count as no file instead of throwing.
bool is_image_file(const std::string &path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path_from_utf8(path), error);
}

// How many folders below the top a relative path ends that starts depth
// folders below it, its ".." counted back; nothing when a ".." climbs above
// the top.
std::optional<std::size_t> depth_below_top(std::string_view path, std::size_t depth = 0)
{
    while (!path.empty()) {
        // Without another separator the part reaches to the end of the path. The min below is
        // needed for that last part, where end + 1 would lie beyond the end.
        const std::size_t end = std::min(path.find_first_of("/\\"), path.size());
        const std::string_view part = path.substr(0, end);
        path.remove_prefix(std::min(end + 1, path.size()));
        // From depth 1, "../img/a.png" goes to 0, then 1, then 2 and is accepted, while
        // "../../a.png" would go below 0 and gives nothing. The test is made at each step, so a
        // path that climbs out and comes back in is refused as well.
        if (part == "..") {
            if (depth == 0)
                return std::nullopt;
            // Empty parts, as in "a//b", and "." leave the depth as it is.
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    return depth;
}

// The folders searched for images beside those of the searchpath.
constexpr std::array<std::string_view, 2> folders_searched_for_images = {".", "Baggage"};

// Gives the folder without a trailing separator, because make_image_index cuts its length and one
// separator more off the paths below it. A root of a single character keeps its separator, as it
// would otherwise be empty.
std::string project_folder_of(const ProjectPaths &paths)
{
    std::string project_folder = path_in_project(paths, "");
    if (project_folder.ends_with(path_separator) && project_folder.size() > 1)
        project_folder.pop_back();
    return project_folder;
}

// The image folder a searchpath entry names, when it exists; a folder
// outside the project is taken as written.
std::optional<std::string> find_image_folder(const std::string &project_folder, const std::string &written)
{
    // A path from the root or a drive is only tested for being a folder; any other is looked up
    // below the project folder by FolderCaseLookup.
    if (is_absolute_path(written))
        return is_folder(written) ? std::optional(written) : std::nullopt;
    return FolderCaseLookup().find(project_folder, written);
}

} // namespace

std::vector<std::string> image_folders_found(const ProjectPaths &paths, const ProjectFile &project)
{
    // Lists the searchpath folders first, in their order, then the folders searched anyway.
    // Entries that do not exist are left out, and a folder named twice stands in the list twice.
    const std::string project_folder = project_folder_of(paths);
    std::vector<std::string> folders;
    const auto add_folder = [&](const std::string &written) {
        if (auto found = find_image_folder(project_folder, written))
            folders.push_back(std::move(*found));
    };
    for (const std::string &written : project.image_folders)
        add_folder(written);
    for (const std::string_view written : folders_searched_for_images)
        add_folder(std::string(written));
    return folders;
}

CheckRun::ImageIndex CheckRun::make_image_index() const
{
    ImageIndex index;
    const std::string project_folder = project_folder_of(input.paths);
    std::unordered_set<std::string> listed_folders;
    // The flag tells a folder the project asks for from one that is searched anyway. Only the
    // former keeps its written name, and only the former stays in the index when it is missing, so
    // nobody is told of a missing Baggage folder they never named.
    const auto add_folder = [&](const std::string &written, bool from_search_path) {
        ImageFolder folder;
        const bool absolute = is_absolute_path(written);
        const auto found = find_image_folder(project_folder, written);
        folder.written = from_search_path ? written : std::string();
        folder.exists = found.has_value();
        if (found) {
            folder.path = *found;
            // Callers join names with a separator of their own, so those at the end are removed,
            // but a path that is nothing but the root stays as it is.
            while (folder.path.size() > 1 && (folder.path.ends_with('/') || folder.path.ends_with('\\')))
                folder.path.pop_back();
            // With the project folder "/work/help", the folder "/work/help/Baggage" is shown as
            // "Baggage". The project folder itself is shorter than the place where the cut begins;
            // min then gives an empty text where substr would throw. A folder written as an
            // absolute path stays absolute, by which look_up_image recognises it.
            folder.shown = absolute ? folder.path : folder.path.substr(std::min(folder.path.size(), project_folder.size() + 1));
            for (char &c : folder.shown)
                c = c == '\\' ? '/' : c;
        }
        // A folder named twice is listed once.
        std::error_code error;
        // Folders are compared by their canonical path with letter case folded, so "Baggage" and
        // "./Baggage" are one. A repeated folder still gets its entry in the index but with no
        // image names, so that its unused images are not reported twice.
        if (found
            && listed_folders
                   .insert(fold_case(utf8_from_path(std::filesystem::weakly_canonical(path_from_utf8(folder.path), error))))
                   .second) {
            list_folder(folder.path, [&](std::string_view name) {
                if (!is_image_file(folder.path + path_separator + std::string(name)))
                    return; // a folder is no image, whatever its name
                // Several names can share one folded key: "Logo.png" in one folder and "logo.png"
                // in another both stand under "logo.png". The names are kept in their own letter
                // case so that look_up_image can tell an exact match from one in other case.
                index.names[fold_case(name)].emplace_back(name);
                if (is_image_file_name(name))
                    folder.image_names.emplace_back(name);
            });
            // Folder listings have no promised order; sorting makes the order in which unused
            // images are found the same in every run.
            std::sort(folder.image_names.begin(), folder.image_names.end());
        }
        if (from_search_path || folder.exists)
            index.folders.push_back(std::move(folder));
    };
    for (const std::string &written : input.project_file.image_folders)
        add_folder(written, true);
    for (const std::string_view written : folders_searched_for_images)
        add_folder(std::string(written), false);
    return index;
}

namespace {

// Which of the three link checks an unmatched link is for.
Check unmatched_link_check(std::string_view raw_target, std::string_view decoded_target)
{
    // The empty target is recognised in the raw text, while the help file test needs the decoded
    // one: a "::" written as character references is seen only after decoding.
    if (raw_target.empty())
        return Check::anchor_link;
    return names_other_help_file(decoded_target) ? Check::external_link : Check::broken_link;
}

} // namespace

std::vector<Check> CheckRun::classify_unmatched_links() const
{
    std::vector<Check> checks;
    // One entry is added for every unmatched link, in the link model's order, which lets
    // find_unmatched_links use the same index in both lists.
    checks.reserve(links().unmatched_links().size());
    // One buffer serves all links; each decoded target is used up before the next one is decoded.
    std::string decoded;
    for (const UnmatchedLink &link : links().unmatched_links()) {
        const std::string_view raw_target = links().target_of(link);
        checks.push_back(unmatched_link_check(raw_target, decode_character_references(raw_target, decoded)));
    }
    return checks;
}

namespace {

// Serves broken-link, anchor-link and external-link: each run of it reports only the links
// classified for the check that is running, so together the three report every unmatched link at
// most once.
void find_unmatched_links(CheckRun &run)
{
    const std::vector<Check> &checks = run.unmatched_link_checks();
    const std::span<const UnmatchedLink> unmatched = run.links().unmatched_links();
    std::string decoded;
    for (std::size_t at = 0; at < unmatched.size(); ++at) {
        const Check check = checks[at];
        if (check != run.current)
            continue;
        const UnmatchedLink &link = unmatched[at];
        // The target may be a view into the decoding buffer, which the next link overwrites. Both
        // uses of it, in the message and as the finding's target, come before that.
        const std::string_view target = decode_character_references(run.links().target_of(link), decoded);
        const std::string_view message = check == Check::anchor_link
            ? "link with an empty target (an anchor in the same topic)"
            : check == Check::external_link ? run.message("link to ", Quoted{target}, " leads to another help file")
                                            : run.message("link to ", Quoted{target}, " matches no topic");
        const auto topic = std::size_t(link.topic);
        // The unmatched link holds its place among the topic's links, from which its position in
        // the file is read.
        run.add_at(topic, run.input.locations.links_of(topic)[link.link], message, target);
    }
}

// first_of gives the first topic with the same ID. If topics 0, 3 and 5 share one, then 3 and 5
// each get a finding that names the file of topic 0, and topic 0 gets none.
void find_duplicate_topics(CheckRun &run)
{
    const TopicIdIndex &index = run.topics.topic_index();
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic) {
        const auto first = std::size_t(index.first_of(topic));
        if (first != topic)
            run.add_topic_finding(topic,
                                  run.message("topic ID ", Quoted{run.topics.topic_id(topic)}, " is also the ID of ",
                                              run.file(first), "; links reach only that file"),
                                  std::nullopt, run.file(first));
    }
}

void find_duplicate_topics_by_case(CheckRun &run)
{
    // Only the first topic of each exact ID takes part; exact repeats are left to
    // find_duplicate_topics. Of "Intro" and "intro", the later one is reported and names the
    // earlier.
    const TopicIdIndex &index = run.topics.topic_index();
    // The folded IDs stand in one store, not in a string each.
    TextStore folded_ids;
    // Reused for every ID, so it cannot serve as the map's key. The key is the copy in folded_ids,
    // which must live as long as the map that views it.
    std::string folded;
    std::unordered_map<std::string_view, std::size_t> first_of_folded_id;
    first_of_folded_id.reserve(run.topics.size());
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic) {
        if (std::size_t(index.first_of(topic)) != topic)
            continue;
        folded.clear();
        append_folded(folded, run.topics.topic_id(topic));
        // try_emplace leaves an existing entry alone, so a third spelling is also compared with
        // the first topic, not with the second.
        const auto [entry, added] = first_of_folded_id.try_emplace(folded_ids.keep(folded), topic);
        if (added)
            continue;
        const std::size_t other = entry->second;
        run.add_topic_finding(topic,
                              run.message("topic ID ", Quoted{run.topics.topic_id(topic)},
                                          " differs only in letter case from ", Quoted{run.topics.topic_id(other)},
                                          " of ", run.file(other)),
                              std::nullopt, run.file(other));
    }
}

// Works on the list that entry_topics() made, whose places match the entries of the table of
// contents, so the entry's position and href can be read at the same index.
void find_missing_toc_topics(CheckRun &run)
{
    const std::vector<std::int32_t> &entry_topics = run.entry_topics();
    for (std::size_t at = 0; at < entry_topics.size(); ++at) {
        if (entry_topics[at] != no_topic)
            continue;
        const TableOfContentsEntry &entry = run.input.contents.topic_entries[at];
        // The ignore list can name the missing href, as it is given as the target.
        run.add_in_file(std::string(table_of_contents_path), entry.position,
                        run.message("table of contents entry ", Quoted{entry.href}, " names no topic"), entry.href);
    }
}

void find_unreadable_toc(CheckRun &run)
{
    const TableOfContents &contents = run.input.contents;
    if (contents.state == TableOfContents::State::unreadable)
        run.add_in_file(std::string(table_of_contents_path),
                        contents.error_position.line == 0 ? TextPosition{1, 1} : contents.error_position,
                        "the table of contents cannot be read: " + contents.error);
}

// A topic is reported only when three things hold: no other topic links to it, it lies in the
// Topics folder itself, which its empty folder prefix shows, and the table of contents does not
// list its ID. Without a table of contents nothing is listed, and the message says so.
void find_orphans(CheckRun &run)
{
    const bool has_contents = run.input.contents.state == TableOfContents::State::read;
    const std::vector<bool> &listed = run.listed_in_contents();
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic) {
        const std::string_view id = run.topics.topic_id(topic);
        if (run.links().incoming(topic).empty() && run.topics.folder_prefix(topic).empty()
            && !listed[std::size_t(run.topics.topic_index().first_of(topic))])
            run.add_topic_finding(
                topic, has_contents
                           ? run.message("topic ", Quoted{id},
                                         " is not in the table of contents and no other topic links to it")
                           : run.message("no other topic links to topic ", Quoted{id},
                                         " and the project has no table of contents"));
    }
}

// Wider than the orphan check: neither the table of contents nor the topic's folder is looked at,
// so an orphan is reported by both checks when both are on.
void find_unlinked_topics(CheckRun &run)
{
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic)
        if (run.links().incoming(topic).empty())
            run.add_topic_finding(topic,
                                  run.message("no other topic links to topic ", Quoted{run.topics.topic_id(topic)}));
}

void find_empty_titles(CheckRun &run)
{
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic)
        if (is_blank(run.topics.title(topic)))
            run.add_topic_finding(topic, run.message("topic ", Quoted{run.topics.topic_id(topic)}, " has no title"));
}

// Links beyond the limit are not in the model, so counts for such a topic are incomplete. The
// number in the message comes from the same constant as the limit.
void find_cut_links(CheckRun &run)
{
    for (std::size_t topic = 0; topic < run.topics.size(); ++topic)
        if (run.input.locations.links_cut[topic])
            run.add_topic_finding(topic, run.message("topic ", Quoted{run.topics.topic_id(topic)}, " has more than ",
                                                     std::to_string(max_links_per_file),
                                                     " topic links; the report counts only the first ",
                                                     std::to_string(max_links_per_file)));
}

// The three outcomes for an image. find_images picks one of the last two, so that each image leads
// to a finding of at most one of the two image checks.
enum class ImageLookup { found, other_case, missing };

// An image is looked for in every image folder, letter case ignored; a
// name with folders in it below each of them, never outside the project
// folder (nor, for a folder outside it, above that folder).
ImageLookup look_up_image(CheckRun &run, std::string_view src, std::string *other_case)
{
    // A name without folders is settled by the index alone, without touching the disk again.
    // "Logo.png" is found when some folder has that very name; if only "logo.png" is there, the
    // answer is other_case, with the first name listed under the folded key.
    const CheckRun::ImageIndex &index = run.image_index();
    if (src.find_first_of("/\\") == std::string_view::npos) {
        const auto found = index.names.find(fold_case(src));
        if (found == index.names.end())
            return ImageLookup::missing;
        if (std::find(found->second.begin(), found->second.end(), src) != found->second.end())
            return ImageLookup::found;
        *other_case = found->second.front();
        return ImageLookup::other_case;
    }
    // Kept while the search goes on: an exact match in a later folder must win over a match in
    // other case in an earlier one, so the loop cannot return at the first of these.
    std::optional<std::string> case_match;
    // For "img/Logo.PNG" this is 4: "img/" is looked up as the folder, and "Logo.PNG" is compared
    // with the names in it.
    const std::size_t name_begin = src.find_last_of("/\\") + 1;
    FolderCaseLookup folders_ignoring_case;
    for (const CheckRun::ImageFolder &folder : index.folders) {
        if (!folder.exists)
            continue;
        // The project folder is the top; a folder outside it is its own.
        const std::size_t folder_depth = is_absolute_path(folder.shown) ? 0 : depth_below_top(folder.shown).value_or(0);
        // The depth allows ".." as far as the project folder and no further. Below "Baggage", at
        // depth 1, "../a.png" leads into the project folder and is tried; below the project folder
        // itself, at depth 0, the same name is skipped.
        if (!depth_below_top(src, folder_depth))
            continue;
        std::string path = folder.path + path_separator;
        // The topic may use either separator; the path asked for on disk needs the platform's own.
        for (const char c : src)
            path += c == '/' || c == '\\' ? path_separator : c;
        if (is_image_file(path))
            return ImageLookup::found;
        // The first match in other case is the one shown. Later folders are still tried for an
        // exact match, but no longer listed.
        if (case_match)
            continue;
        const auto parent = folders_ignoring_case.find(folder.path, src.substr(0, name_begin));
        if (!parent)
            continue;
        const std::string folded = fold_case(src.substr(name_begin));
        list_folder(*parent, [&](std::string_view name) {
            // Names are compared folded, and the disk is asked only for those that match, so that
            // a folder with the image's name does not count. The listing goes on after a match,
            // hence the test of case_match.
            if (!case_match && fold_case(name) == folded && is_image_file(*parent + path_separator + std::string(name))) {
                // Built relative to the image folder as shown: "Baggage", the part of the parent
                // behind the image folder's path, such as "img", and the name give
                // "Baggage/img/logo.png". An image folder shown as empty adds no leading slash.
                std::string shown = (folder.shown.empty() ? "" : folder.shown + "/")
                    + parent->substr(std::min(parent->size(), folder.path.size() + 1));
                for (char &c : shown)
                    c = c == '\\' ? '/' : c;
                // Adds a slash only where there is something before the name that does not end
                // with one already.
                case_match = (shown.empty() || shown.ends_with('/') ? shown : shown + "/") + std::string(name);
            }
        });
    }
    if (!case_match)
        return ImageLookup::missing;
    *other_case = *case_match;
    return ImageLookup::other_case;
}

// Both image checks go through here, and each looks up every image again and keeps the outcome it
// wants. What they share is the index, not the single answers.
void find_images(CheckRun &run, ImageLookup wanted)
{
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedText &image : facts.images) {
            std::string other_case;
            if (look_up_image(run, image.text, &other_case) != wanted)
                continue;
            if (wanted == ImageLookup::missing)
                run.add_at(topic, image.position, run.message("image ", Quoted{image.text}, " is in no image folder"),
                           image.text);
            else
                run.add_at(topic, image.position,
                           run.message("image ", Quoted{image.text}, " is found only as ", Quoted{other_case},
                                       ", in another letter case"),
                           image.text);
        }
    });
}

void find_missing_images(CheckRun &run)
{
    find_images(run, ImageLookup::missing);
}

void find_images_in_other_case(CheckRun &run)
{
    find_images(run, ImageLookup::other_case);
}

void find_missing_image_folders(CheckRun &run)
{
    // Folders searched anyway have an empty written name and are never reported. All findings
    // stand at the one position of the searchpath in the project file, and the target tells them
    // apart.
    for (const CheckRun::ImageFolder &folder : run.image_index().folders)
        if (!folder.exists && !folder.written.empty())
            run.add_in_file(run.input.project_file.name, run.input.project_file.image_folders_position,
                            run.message("image folder ", Quoted{folder.written}, " does not exist"), folder.written);
}

void find_unused_images(CheckRun &run)
{
    // Images are compared by bare file name, letter case folded: a topic that shows "img/Logo.png"
    // makes every "logo.png" count as shown, in whichever folder it lies.
    std::unordered_set<std::string> shown;
    // Goes over the facts directly and not through for_each_topic_facts, so that images recorded
    // for a topic that is not well-formed count as shown too.
    for (const TopicFacts &facts : run.input.topic_facts)
        for (const PlacedText &image : facts.images)
            shown.insert(fold_case(bare_file_name(image.text)));
    for (const CheckRun::ImageFolder &folder : run.image_index().folders) {
        for (const std::string &name : folder.image_names) {
            // Only names with an image's extension are in image_names, so other files lying in
            // these folders are not reported.
            if (shown.contains(fold_case(name)))
                continue;
            const std::string file = folder.shown.empty() ? name : folder.shown + "/" + name;
            run.add_in_file(file, {1, 1}, run.message("image ", Quoted{name}, " is shown by no topic"), name);
        }
    }
}

void find_missing_anchors(CheckRun &run)
{
    // Every anchor with its topic, sorted once to be looked up: a search
    // through the target's anchors for each link would take links times
    // anchors.
    using TopicAnchor = std::pair<std::size_t, std::string_view>;
    // The views point into the topic facts, which do not change while the checks run. Pairs sort
    // by topic first and then by anchor, the order that binary_search below relies on.
    std::vector<TopicAnchor> anchors;
    for (std::size_t topic = 0; topic < run.input.topic_facts.size(); ++topic) {
        run.end_if_stopped();
        // Anchors are taken from every topic, also from one whose XML is not well-formed; only the
        // links are limited to well-formed topics.
        for (const PlacedText &anchor : run.input.topic_facts[topic].anchors)
            anchors.emplace_back(topic, anchor.text);
    }
    std::sort(anchors.begin(), anchors.end());
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedTopicLink &link : facts.topic_links) {
            if (link.anchor.empty())
                continue;
            // A link with an empty target gives its own topic, so a link to an anchor on the same
            // page is looked up here like the rest. Anchor names are compared exactly, letter case
            // included.
            const auto target = run.link_target_topic(topic, link);
            if (!target || *target >= run.input.topic_facts.size())
                continue; // a broken link
            if (std::binary_search(anchors.begin(), anchors.end(), TopicAnchor{*target, link.anchor}))
                continue;
            const std::string_view target_id = run.topics.topic_id(*target);
            run.add_at(topic, link.position,
                       run.message("link to anchor ", Quoted{link.anchor}, " of topic ", Quoted{target_id},
                                   ": the topic has no such anchor"),
                       run.target(target_id, "#", link.anchor));
        }
    });
}

void find_empty_links(CheckRun &run)
{
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedTopicLink &link : facts.topic_links)
            if (link.href.empty() && link.anchor.empty())
                run.add_at(topic, link.position, "topic link that leads nowhere: no target and no anchor");
    });
}

void find_unused_anchors(CheckRun &run)
{
    // The anchors that a link or a table of contents entry names, with the
    // first topic of its ID, sorted to be looked up.
    using NamedAnchor = std::pair<std::size_t, std::string_view>;
    // Gathered completely before any anchor is judged, since a link in the last topic may lead to
    // an anchor in the first.
    std::vector<NamedAnchor> used;
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedTopicLink &link : facts.topic_links)
            if (!link.anchor.empty())
                if (const auto target = run.link_target_topic(topic, link))
                    used.emplace_back(*target, link.anchor);
    });
    const std::vector<std::int32_t> &entry_topics = run.entry_topics();
    for (std::size_t at = 0; at < entry_topics.size(); ++at)
        if (const std::string_view anchor = run.input.contents.topic_entries[at].anchor;
            entry_topics[at] != no_topic && !anchor.empty())
            used.emplace_back(std::size_t(entry_topics[at]), anchor);
    std::sort(used.begin(), used.end());
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        // Links were recorded under the first topic of an ID, so the anchors of a second file with
        // that ID have to be looked up there as well. Its anchor then counts as used when a link
        // names it for that ID.
        const auto first = std::size_t(run.topics.topic_index().first_of(topic));
        for (const PlacedText &anchor : facts.anchors)
            if (!anchor.text.empty() && !std::binary_search(used.begin(), used.end(), NamedAnchor{first, anchor.text}))
                run.add_at(topic, anchor.position, run.message("no link leads to anchor ", Quoted{anchor.text}),
                           anchor.text);
    });
}

void find_differing_toc_captions(CheckRun &run)
{
    const std::vector<std::int32_t> &entry_topics = run.entry_topics();
    for (std::size_t at = 0; at < entry_topics.size(); ++at) {
        const TableOfContentsEntry &entry = run.input.contents.topic_entries[at];
        const std::int32_t topic = entry_topics[at];
        // The second test covers topics without facts, as when none were gathered. A title is
        // compared only when the topic is well-formed, since the facts of any other topic may be
        // incomplete.
        if (topic == no_topic || std::size_t(topic) >= run.input.topic_facts.size())
            continue;
        const TopicFacts &facts = run.input.topic_facts[std::size_t(topic)];
        if (facts.well_formed && facts.title != entry.caption)
            run.add_in_file(std::string(table_of_contents_path), entry.position,
                            run.message("table of contents caption ", Quoted{entry.caption}, " differs from the title ",
                                        Quoted{facts.title}, " of topic ", Quoted{entry.href}),
                            entry.href);
    }
}

void find_unfinished_topics(CheckRun &run)
{
    // Must be asked with the first topic of the ID, as only that one is marked as listed. The
    // status is given as the target, so the ignore list can exempt a whole status.
    const std::vector<bool> &listed = run.listed_in_contents();
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        if (!facts.status.empty() && listed[std::size_t(run.topics.topic_index().first_of(topic))])
            run.add_topic_finding(topic,
                                  run.message("topic ", Quoted{run.topics.topic_id(topic)}, " is marked ",
                                              Quoted{facts.status}, " but the table of contents lists it"),
                                  facts.status);
    });
}

void find_duplicate_titles(CheckRun &run)
{
    // The keys are views of the titles in the facts. Titles are compared exactly, and every later
    // topic with a title points to the first that had it: the third of three names the first, not
    // the second.
    std::unordered_map<std::string_view, std::size_t> first_with_title;
    first_with_title.reserve(run.input.topic_facts.size());
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        // Without this, all topics with no title would be reported as sharing one;
        // find_empty_titles deals with them.
        if (facts.title.empty())
            return;
        const auto [entry, added] = first_with_title.try_emplace(facts.title, topic);
        if (!added) {
            const std::size_t other = entry->second;
            run.add_topic_finding(topic,
                                  run.message("title ", Quoted{facts.title}, " is also the title of topic ",
                                              Quoted{run.topics.topic_id(other)}, " (", run.file(other), ")"),
                                  facts.title, run.file(other));
        }
    });
}

void find_unused_variables(CheckRun &run)
{
    const ProjectFile &project = run.input.project_file;
    if (project.variables.empty())
        return;
    // Starts from a copy of the uses in the table of contents, as the input is const, and adds
    // those in the project file's own text and in the topics.
    std::vector<std::string> uses = run.input.contents.variable_uses;
    collect_variable_uses(project.text, uses);
    for (const TopicFacts &facts : run.input.topic_facts)
        uses.insert(uses.end(), facts.variable_uses.begin(), facts.variable_uses.end());
    const std::unordered_set<std::string> used(uses.begin(), uses.end());
    for (const ProjectFileEntry &variable : project.variables) {
        std::string name = variable.text;
        // The uses are looked up in capitals, so the variable "Version" is sought as "VERSION".
        // Only a to z are changed, where 32 is the distance to the capital; other bytes, such as
        // those of UTF-8 letters, stay as they are.
        for (char &c : name)
            c = c >= 'a' && c <= 'z' ? char(c - 32) : c;
        if (!used.contains(name))
            run.add_in_file(project.name, variable.position,
                            run.message("variable ", Quoted{variable.text}, " is used nowhere"), variable.text);
    }
}

void find_unbalanced_conditions(CheckRun &run)
{
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        // A stack of the conditions not yet closed. For IF, ELSE, END, END the IF is pushed, the
        // ELSE accepted as something is open, the first END pops the IF, and the second finds
        // nothing open and is reported.
        std::vector<const PlacedText *> open;
        for (const PlacedText &condition : facts.conditions) {
            if (condition.text == "IF" || condition.text == "IFNOT") {
                // The pointers into facts.conditions stay good, since the facts are const and
                // outlive the visit.
                open.push_back(&condition);
            } else if (condition.text == "ELSE" && open.empty()) {
                run.add_at(topic, condition.position, "conditional text ELSE without IF", condition.text);
            } else if (condition.text == "END") {
                if (open.empty())
                    run.add_at(topic, condition.position, "conditional text END without IF", condition.text);
                else
                    open.pop_back();
            }
        }
        // What is left was never closed. It is reported at the opening condition, the outermost
        // first, as the stack is read from its bottom.
        for (const PlacedText *condition : open)
            run.add_at(topic, condition->position, "conditional text " + condition->text + " without END",
                       condition->text);
    });
}

// The host of an absolute URL, or empty.
std::string_view url_host(std::string_view url)
{
    // After "://", the rest "me@localhost:8080/a" is cut to "me@localhost:8080", then to
    // "localhost:8080" behind the "@", then to "localhost" before the colon. The path has to go
    // first, or an "@" or a colon in it would be taken for part of the host.
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos)
        return {};
    std::string_view rest = url.substr(scheme_end + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    if (rest.starts_with('['))
        return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

bool is_local_host(std::string_view url)
{
    // The host alone is compared, so "localhost" as part of a path or of a longer host name does
    // not count. An IPv6 host keeps its brackets, as url_host returns it with them.
    const std::string host = fold_case(url_host(url));
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

void find_bad_web_links(CheckRun &run)
{
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedText &link : facts.web_links) {
            // A link gets at most one finding, and the order decides which: a blank URL may
            // consist of spaces and would otherwise be reported as holding a space.
            if (is_blank(link.text))
                run.add_at(topic, link.position, "web link with an empty URL", link.text);
            else if (is_local_host(link.text))
                run.add_at(topic, link.position,
                           run.message("web link to ", Quoted{link.text}, " leads to the author's own computer"),
                           link.text);
            else if (link.text.find_first_of(" \t\r\n") != std::string::npos)
                run.add_at(topic, link.position, run.message("web link ", Quoted{link.text}, " holds a space"),
                           link.text);
        }
    });
}

void find_plain_http_links(CheckRun &run)
{
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedText &link : facts.web_links)
            if (starts_with_ignoring_case(link.text, "http://") && !is_local_host(link.text))
                run.add_at(topic, link.position,
                           run.message("web link ", Quoted{link.text}, " uses http://, not https://"), link.text);
    });
}

// The findings of the check that runs among the outcomes of the web links.
void find_web_link_outcomes(CheckRun &run)
{
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedText &link : facts.web_links)
            if (const WebLinkOutcome *outcome = run.web_outcome(link.text))
                if (const auto message = web_link_message(run.current, link.text, *outcome))
                    run.add_at(topic, link.position, *message, link.text);
    });
    for (const TableOfContentsWebLink &link : run.input.contents.web_links)
        if (const WebLinkOutcome *outcome = run.web_outcome(link.href))
            if (const auto message = web_link_message(run.current, link.href, *outcome))
                run.add_in_file(table_of_contents_path, link.position, *message, link.href);
}

void find_help_context_faults(CheckRun &run)
{
    // One number can lead to two findings, once because its topic is unknown and once because it
    // was given before. Each repeat is compared with the first entry of that value, whose topic
    // the message names.
    const ProjectFile &project = run.input.project_file;
    std::unordered_map<std::string_view, const HelpContextNumber *> first_with_value;
    for (const HelpContextNumber &number : project.help_context_numbers) {
        if (run.topics.topic_index().find(number.topic) == no_topic)
            run.add_in_file(project.name, number.position,
                            run.message("help context number ", number.value, " names no topic: ",
                                        Quoted{number.topic}),
                            number.topic);
        const auto [entry, added] = first_with_value.try_emplace(number.value, &number);
        if (!added)
            run.add_in_file(project.name, number.position,
                            run.message("help context number ", number.value, " of topic ", Quoted{number.topic},
                                        " is also that of topic ", Quoted{entry->second->topic}),
                            number.topic);
    }
}

void find_empty_topics(CheckRun &run)
{
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        if (!facts.body_has_content)
            run.add_topic_finding(
                topic, run.message("topic ", Quoted{run.topics.topic_id(topic)}, " has no text and no image"));
    });
}

// Asks the processor to bring an object into the cache, where the compiler
// offers a way to.
template <typename T>
void fetch_soon(const T *object)
{
#if defined(__GNUC__)
    // Asks for the first and the last byte, since an object may reach over the border of a cache
    // line. This is only a hint: leaving it out changes the speed and not the result, and
    // elsewhere the function does nothing.
    __builtin_prefetch(object);
    __builtin_prefetch(reinterpret_cast<const char *>(object) + sizeof(T) - 1);
#endif
}

// Puts items in a new order in place: the item at source_of(place) goes to
// place. Follows each cycle of the order, so every item moves once. Each
// move reads an item from anywhere in memory: the one a few moves on is
// fetched meanwhile.
template <typename Items, typename SourceOf>
void move_into_order(Items &items, const SourceOf &source_of)
{
    constexpr int fetched_ahead = 4;
    // source_of must be a permutation of the places, or a cycle would never come back to its
    // start. For the sources 2, 0, 1 the items a, b, c become c, a, b: a is held, c goes to 0, b
    // to 2, and the held a to 1.
    std::vector<bool> placed(items.size());
    for (std::size_t start = 0; start < items.size(); ++start) {
        if (placed[start])
            continue;
        std::size_t ahead = start;
        // Runs ahead along the same cycle, so that the item fetched in one step is the one read
        // four steps later. In a short cycle it simply goes round, which does no harm.
        for (int step = 0; step < fetched_ahead; ++step)
            ahead = source_of(ahead);
        auto held = std::move(items[start]);
        for (std::size_t place = start;;) {
            placed[place] = true;
            ahead = source_of(ahead);
            fetch_soon(&items[ahead]);
            const std::size_t source = source_of(place);
            // The cycle is closed: the item that belongs here stood at the start, which has been
            // overwritten since, so the held one is used.
            if (source == start) {
                items[place] = std::move(held);
                break;
            }
            items[place] = std::move(items[source]);
            place = source;
        }
    }
}

// Each entry gives the check, its name, severity, whether it is on by default, two texts and its
// function, then whether it reads topic XML, follows links and asks the network; flags left out
// are false. These flags decide what has to be gathered and when the check runs, so a function
// that calls links() must have the second one set.
constexpr std::array<CheckInfo, check_count> check_table = {{
    {Check::broken_link, "broken-link", Severity::error, true, "A topic link whose target names no topic.",
     "Change the target to the topic ID of an existing topic (letter case counts), or add the missing topic.",
     find_unmatched_links, false, true},
    {Check::anchor_link, "anchor-link", Severity::note, false,
     "A topic link with an empty target: an anchor in the same topic.",
     "An empty target stays in the same topic; give the topic ID if another topic was meant.",
     find_unmatched_links, false, true},
    {Check::external_link, "external-link", Severity::note, false,
     "A topic link to a topic of another help file (\"::\" or a help file's extension).",
     "Links into other help files cannot be checked here; make sure that help file ships with this one.",
     find_unmatched_links, false, true},
    {Check::duplicate_topic, "duplicate-topic", Severity::error, true,
     "Two topic files with the same topic ID; links reach only the first.",
     "Rename one of the two topic files so that every topic ID is unique.",
     find_duplicate_topics},
    {Check::duplicate_topic_case, "duplicate-topic-case", Severity::warning, true,
     "Two topic IDs that differ only in letter case.",
     "Rename one of the topics: IDs that differ only in letter case clash on file systems and web servers that ignore case.",
     find_duplicate_topics_by_case},
    {Check::toc_missing_topic, "toc-missing-topic", Severity::error, true,
     "A table of contents entry whose href names no topic.",
     "Point the entry at an existing topic ID, or remove it from the table of contents.",
     find_missing_toc_topics},
    {Check::toc_unreadable, "toc-unreadable", Severity::error, true,
     "Maps/table_of_contents.xml exists but cannot be read or is not well-formed XML.",
     "Make Maps/table_of_contents.xml readable and well-formed again, for example by saving the project in HM7.",
     find_unreadable_toc},
    {Check::orphan_topic, "orphan-topic", Severity::warning, true,
     "A topic of the Topics folder itself that the table of contents does not list and no other topic links to.",
     "Add the topic to the table of contents or link to it from another topic, or remove it when it is no longer needed.",
     find_orphans, false, true},
    {Check::unlinked_topic, "unlinked-topic", Severity::note, true, "A topic that no other topic links to.",
     "Link to the topic from another topic when readers should reach it other than through the table of contents.",
     find_unlinked_topics, false, true},
    {Check::empty_title, "empty-title", Severity::warning, true, "A topic file with no title.",
     "Give the topic a title in HM7.",
     find_empty_titles},
    {Check::link_limit, "link-limit", Severity::warning, true,
     "A topic with more than 500 topic links; the report counts only the first 500.",
     "Split the topic or move some of its links to another topic; links past the 500th are not counted in the report.",
     find_cut_links},
    {Check::missing_image, "missing-image", Severity::error, true,
     "An image that is in none of the image folders (letter case ignored).",
     "Put the image file into one of the image folders of the project's search path, or correct the image's file name.",
     find_missing_images, true},
    {Check::image_case, "image-case", Severity::warning, true,
     "An image found only under a name in another letter case.",
     "Write the image's file name in the letter case of the file, so that the help works where letter case counts.",
     find_images_in_other_case, true},
    {Check::image_folder_missing, "image-folder-missing", Severity::warning, true,
     "An image folder of the project file's search path that does not exist.",
     "Create the folder, or remove it from the image search path in the project's settings.",
     find_missing_image_folders},
    {Check::unused_image, "unused-image", Severity::note, true, "An image file in an image folder that no topic shows.",
     "Remove the image file when no topic needs it, or show it in the topic it was meant for.",
     find_unused_images, true},
    {Check::anchor_missing, "anchor-missing", Severity::error, true,
     "A topic link to an anchor that its target topic does not have.",
     "Add the anchor to the target topic, or link to an anchor that it has.",
     find_missing_anchors, true},
    {Check::empty_link, "empty-link", Severity::warning, true, "A topic link with neither a target nor an anchor.",
     "Give the link a target topic or an anchor, or remove the link.",
     find_empty_links, true},
    {Check::unused_anchor, "unused-anchor", Severity::note, true,
     "An anchor that no topic link and no table of contents entry leads to.",
     "Remove the anchor when nothing needs it, or link to it where readers should land on it.",
     find_unused_anchors, true},
    {Check::toc_caption_differs, "toc-caption-differs", Severity::note, true,
     "A table of contents caption that differs from its topic's title.",
     "Make the table of contents caption and the topic's title the same, unless the difference is meant.",
     find_differing_toc_captions, true},
    {Check::unfinished_topic, "unfinished-topic", Severity::warning, true,
     "A topic with a status (\"Needs Review\" and the like) that the table of contents lists.",
     "Finish the topic and clear its status, or take it out of the table of contents before publishing.",
     find_unfinished_topics, true},
    {Check::duplicate_title, "duplicate-title", Severity::warning, true,
     "A topic whose title is also an earlier topic's.",
     "Give each topic a title of its own, so that readers can tell them apart in search results and the index.",
     find_duplicate_titles, true},
    {Check::unused_variable, "unused-variable", Severity::note, true,
     "A project variable that no topic, the table of contents or the project file uses.",
     "Remove the variable from the project when nothing uses it.",
     find_unused_variables, true},
    {Check::conditional_text, "conditional-text", Severity::error, true,
     "Conditional text that is not closed: IF or IFNOT without END, END or ELSE without IF.",
     "Close every IF or IFNOT with an END, and remove an END or ELSE that has no IF.",
     find_unbalanced_conditions, true},
    {Check::web_link, "web-link", Severity::warning, true,
     "A web link to localhost or 127.0.0.1, with an empty URL, or with a space in its URL.",
     "Point the link at the published address: localhost, an empty URL or a URL with spaces does not work for readers.",
     find_bad_web_links, true},
    {Check::http_link, "http-link", Severity::note, true, "A web link with http:// where https:// may be meant.",
     "Use https:// when the site offers it.",
     find_plain_http_links, true},
    {Check::help_context, "help-context", Severity::warning, true,
     "A help context number given twice, or one that names no topic.",
     "Give every help context number once, to a topic of the project.",
     find_help_context_faults},
    {Check::empty_topic, "empty-topic", Severity::note, true, "A topic whose body has no text and no image.",
     "Write the topic's text, or remove the topic when it is not needed.",
     find_empty_topics, true},
    {Check::web_link_broken, "web-link-broken", Severity::error, true,
     "With --web: a web link whose page does not answer, or answers with an error (404 and the like).",
     "Correct the link's URL, or remove the link when the page is gone.",
     find_web_link_outcomes, true, false, true},
    {Check::web_link_redirected, "web-link-redirected", Severity::note, true,
     "With --web: a web link whose page has moved permanently (301, 308).",
     "Change the link's URL to the address the page has moved to.",
     find_web_link_outcomes, true, false, true},
    {Check::web_link_unchecked, "web-link-unchecked", Severity::note, true,
     "With --web: a web link that could not be checked (the site kept asking to wait, or no http or https URL).",
     "Check the link by hand, or run the check again later.",
     find_web_link_outcomes, true, false, true},
    {Check::web_fragment_missing, "web-fragment-missing", Severity::warning, false,
     "With --web-fragments: a web link whose #fragment names no element of its HTML page.",
     "Correct the fragment, or link to the page without it.",
     find_web_link_outcomes, true, false, true},
}};

// info() and the levels of CheckSettings index by the enum's value, so an entry out of order would
// give one check the texts and severity of another. The assertion below turns that into a build
// error.
constexpr bool table_in_enum_order()
{
    for (std::size_t i = 0; i < check_table.size(); ++i)
        if (std::size_t(check_table[i].check) != i)
            return false;
    return true;
}
static_assert(table_in_enum_order(), "the check table lists the checks in the order of the enum");

} // namespace

std::span<const CheckInfo> all_checks()
{
    return check_table;
}

const CheckInfo &info(Check check)
{
    return check_table[std::size_t(check)];
}

std::optional<Check> check_named(std::string_view name)
{
    // A name that no check has gives nothing, and the comparison minds letter case.
    for (const CheckInfo &entry : check_table)
        if (entry.name == name)
            return entry.check;
    return std::nullopt;
}

std::string_view severity_name(Severity severity)
{
    return severity_names[std::size_t(severity)];
}

std::optional<Severity> severity_named(std::string_view name)
{
    for (std::size_t i = 0; i < severity_names.size(); ++i)
        if (severity_names[i] == name)
            return Severity(i);
    return std::nullopt;
}

std::string default_setting_text(const CheckInfo &check)
{
    // Gives "error" for broken-link and "note, off" for anchor-link.
    return std::string(severity_name(check.severity)) + (check.on_by_default ? "" : ", off");
}

bool topic_facts_needed(const CheckSettings &settings)
{
    // One enabled check that reads topic XML is enough. With none, the facts can be left out, and
    // the checks that use them visit no topic.
    return std::any_of(check_table.begin(), check_table.end(),
                       [&](const CheckInfo &check) { return check.reads_topic_xml && settings.level(check.check); });
}

CheckSettings::CheckSettings()
{
    for (const CheckInfo &entry : check_table)
        if (entry.on_by_default && !entry.asks_network)
            levels[std::size_t(entry.check)] = entry.severity;
}

void CheckSettings::turn_on(Check check)
{
    // A level that is already set is kept, so turning a check on does not undo a severity chosen
    // for it before.
    if (!levels[std::size_t(check)])
        levels[std::size_t(check)] = info(check).severity;
}

bool names_other_help_file(std::string_view target)
{
    static constexpr std::array<std::string_view, 5> help_file_extensions = {".chm", ".hlp", ".mshc", ".hmxp",
                                                                             ".hmxz"};
    // Either sign is enough: "::" anywhere, as in "other.chm::/start", or one of the extensions at
    // the end, in any letter case.
    if (target.find("::") != std::string_view::npos)
        return true;
    return std::any_of(help_file_extensions.begin(), help_file_extensions.end(),
                       [&](std::string_view extension) { return ends_with_ignoring_ascii_case(target, extension); });
}

// Appends without clearing, so the caller decides what stands before and can reuse one buffer. The
// folder prefix has to bring its own separator at the end: "Guide\" with the file a.xml gives
// "Topics/Guide/a.xml".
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

// Puts the findings in report order into results: files other than topic
// files come after them, the table of contents, the project file, then the
// others by name.
void put_in_order(GatheredFindings &gathered, const CheckInput &input, CheckResults &results)
{
    Findings &all = gathered.findings;
    // True for files such as images, which have no fixed rank. The table of contents and the
    // project file are recognised by their path and get theirs below.
    const auto is_other_file = [&](const Finding &finding) {
        return finding.topic_index == no_topic && finding.file != table_of_contents_path
            && finding.file != input.project_file.name;
    };
    // Sorted and freed of repeats first, because the rank of such a file is its place in this list
    // and is known only once all of them are in it.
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
            // With 100 topics, whose ranks are 0 to 99, the table of contents gets 100, the
            // project file 101, and the other files 102 and up. The second of these by name has
            // the place 1 and so gets 103.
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
    // Moving the deque hands over the findings themselves, after which nothing may be read through
    // all any more.
    results.findings = std::move(all);
    results.counts = gathered.counts;
    // The names are added in the order of their ranks, so the list of checked files ends in the
    // same order as the findings.
    results.checked_files.insert(results.checked_files.end(), other_files.begin(), other_files.end());
}

} // namespace

struct CheckJob::State
{
    static constexpr std::size_t other_files_expected = 1024;

    // Held by reference, so the settings and the ignore list must outlive the job.
    const CheckSettings &settings;
    const IgnoreList &ignored;
    SharedFacts shared;
    GatheredFindings gathered;
    CheckResults results;
    bool files_listed = false;
    // The checks that do not follow links, in table order, and how many of
    // them have been taken; those that do follow links.
    std::vector<const CheckInfo *> early;
    // Raised only after a check has run to its end. finish goes on from here, so that no early
    // check is run twice or left out.
    std::size_t early_taken = 0;
    std::vector<const CheckInfo *> following_links;
    std::stop_token stop;

    State(const CheckSettings &settings, const IgnoreList &ignored, std::stop_token stop)
        : settings(settings), ignored(ignored), stop(std::move(stop))
    {
        for (const CheckInfo &check : check_table)
            if (settings.level(check.check) && (!check.asks_network || settings.web_checker()))
                (check.follows_links ? following_links : early).push_back(&check);
        results.texts.resize(1); // the topic files' paths; each run's texts follow
    }

    // The topic files' paths, which every finding in a topic file names.
    std::span<const std::string_view> topic_files(const TopicTable &topics)
    {
        // Both run_early and finish come here, but the paths are made only once. Later calls must
        // come with the same topics, as the paths are not made again.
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
        // A view of the list's memory: the runs must be done with it before finish appends more
        // files, as growing could move the list.
        return std::span(results.checked_files).first(topics.size());
    }
};

CheckJob::CheckJob(const CheckSettings &settings, const IgnoreList &ignored, std::stop_token stop)
    : state(std::make_unique<State>(settings, ignored, std::move(stop)))
{
}

CheckJob::~CheckJob() = default;

// Can be called several times before finish, and the input needs no link model yet. A request
// through between_checks lets the check at work end and leaves the rest to later, while one
// through the job's own token breaks it off.
void CheckJob::run_early(const CheckInput &input, std::stop_token between_checks)
{
    State &job = *state;
    CheckRun run(input, job.settings, job.ignored, job.shared, job.topic_files(input.topics), job.gathered, job.stop);
    try {
        for (; job.early_taken < job.early.size() && !between_checks.stop_requested() && !job.stop.stop_requested();
             ++job.early_taken)
            run.run(*job.early[job.early_taken]);
    } catch (const ChecksStopped &) {
        // finish sees the same request and gives nothing
    }
    // Done also when the checks were stopped, so that what this run found and its texts reach the
    // gathered findings together.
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
    // Adds only the early checks that run_early has not taken.
    to_run.insert(to_run.end(), job.early.begin() + std::ptrdiff_t(job.early_taken), job.early.end());
    // Called before the threads start, because it may fill the list of files, which has no lock;
    // the threads only read it.
    const std::span<const std::string_view> topic_files = job.topic_files(input.topics);
    // Two threads take the checks in turn, each the next one not taken yet.
    std::atomic<std::size_t> next_check = 0;
    run_on_two_threads(true, [&](bool) {
        CheckRun run(input, job.settings, job.ignored, job.shared, topic_files, job.gathered, job.stop);
        try {
            // The increment is atomic, so each check goes to one thread only. A thread whose
            // number is past the end is done.
            for (std::size_t taken; (taken = next_check++) < to_run.size();) {
                run.end_if_stopped();
                run.run(*to_run[taken]);
            }
        } catch (const ChecksStopped &) {
            // The other thread sees the same request at its next topic or finding.
        }
        run.end();
    });
    // The findings gathered so far are incomplete, so nothing is given instead of a partial
    // result.
    if (job.stop.stop_requested())
        return std::nullopt;

    CheckResults &results = job.results;
    // The stores join the topic files' paths, which stay first, so that the results own every text
    // their findings view.
    std::move(job.gathered.texts.begin(), job.gathered.texts.end(), std::back_inserter(results.texts));
    // The order of these two matches the ranks in put_in_order, which appends the remaining files
    // behind them. A file that exists but could not be read is listed as well.
    if (input.contents.state != TableOfContents::State::absent)
        results.checked_files.emplace_back(table_of_contents_path);
    if (input.project_file.state != ProjectFile::State::absent)
        results.checked_files.push_back(input.project_file.name);
    // Sorting needs nothing from facts_done, so the caller's function can run beside it. It must
    // not touch the findings or the results meanwhile, as no lock is taken here.
    run_on_two_threads(bool(facts_done), [&](bool second) {
        if (!second)
            put_in_order(job.gathered, input, results);
        else if (facts_done)
            facts_done();
    });
    // Moves the results out of the job, so finish can be used once for each job.
    return std::move(results);
}

} // namespace tavrel
