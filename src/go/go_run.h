#pragma once

#include "report/report_page.h"
#include "scan/file_reading.h"
#include "scan/project_file.h"
#include "scan/project_paths.h"
#include "scan/text_store.h"
#include "scan/topic_locations.h"
#include "scan/topic_reader.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrel {

class LinkModel;
class TopicTable;
struct GoOutcome;

// How a GO run ended.
enum class GoStatus {
    report_built,
    no_topic_files,
    folder_unreadable, // a topic folder is there but could not be listed
    file_unreadable,   // a topic file, or the project file that is there, could not be read
    stopped,           // the options' stop token asked the run to end
};

struct GoProgress
{
    // After the scan found topic files, before they are read.
    std::function<void(const ProjectPaths &paths, std::size_t topic_count)> scanned;
    // Before each topic's report row is written.
    TopicProgress topic_reported;
    // After each topic file is read, with how many have been read so far;
    // called from the reading threads, so it must be safe to call from two.
    std::function<void(std::size_t topics_read)> topic_read;
};

// What a GO read from each topic file, with the file's identity from before
// it was read, so that a later GO over the same project reads again only
// the files that changed.
struct KeptRead
{
    std::string topics_root;
    std::shared_ptr<const TopicTable> topics;
    std::shared_ptr<const TopicLocations> locations; // when the GO recorded them
    // The model and page made of them (the page when the GO made one, for the
    // project path text it heads), taken over whole when no topic file changed.
    std::shared_ptr<const LinkModel> model;
    std::shared_ptr<const ReportPage> page;
    std::string project_path_text;
    // Per topic: the identity, nothing where none could be taken.
    std::vector<std::optional<FileIdentity>> identities;
    // Per topic: 0 where the file changed so shortly before its reading that
    // a later change might leave its times as they are; such a file is
    // always read again.
    std::vector<std::uint8_t> settled;
    // The topic folders the scan listed, in its order, and the identities
    // of their entries from before the listing when each had one that was
    // settled (else none): a later GO that finds each folder with the same
    // takes the listing over rather than listing the folders again.
    std::vector<std::string> listed_folders;
    std::vector<FileIdentity> folder_identities;
    // The topic of each file, by folder prefix and file name; shared by the
    // runs that found the same files.
    struct FileTopics
    {
        std::unordered_map<std::string_view, std::uint32_t> topic_of_file;
        TextStore keys;
    };
    std::shared_ptr<const FileTopics> file_topics;
};

// How the topic files stood against those of the earlier GO a run took
// over from. Files are named by folder prefix and file name, below Topics.
struct ReadChanges
{
    bool over_earlier = false; // false: every file was read
    // The topic folders' entries had the identities they had, and the
    // earlier GO's listing was taken over.
    bool listing_taken_over = false;
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::vector<std::string> changed; // read again and found changed
    // Per topic: the earlier GO's topic it was taken over from unread, or -1.
    std::vector<std::int32_t> earlier_topic;
    // The topics of the added and changed files.
    std::vector<std::uint32_t> changed_topics;
    std::size_t files_read = 0;
};

struct GoOptions
{
    // Off when only the link model is wanted (checks).
    bool build_page = true;
    // On when findings must name a file, line and column (checks).
    bool record_locations = false;
    // Looked at by the scan at each folder entry, by the reader before each
    // topic file, between the stages and before each report row, and by the
    // checks as they go: a run that another has replaced, or that the user
    // stops, ends soon.
    std::stop_token stop{};
    // Sees each topic file's decoded text as it is read (checks).
    TopicTextVisitor topic_text_read{};
    // Called once every topic file is read, on a thread of its own while the
    // GO goes on to the link model and the page, with the outcome so far
    // (paths, project file, locations) and the topics (checks that need no
    // resolved links start here). go_done stops when the GO has nothing left
    // to do; the GO ends once the call has returned.
    std::function<void(const GoOutcome &so_far, const TopicTable &topics, std::stop_token go_done)> topics_read{};
    // Keeps what this GO reads, in GoOutcome::kept, for a later GO.
    bool keep_read = false;
    // What an earlier GO kept: its topics whose files still have the
    // identity they had are taken over unread. Used when it read the same
    // Topics folder, and recorded locations if this GO records them. Where
    // every topic folder's entries are as they were, its listing is taken
    // over too; where the topic files are the same, its link model and page
    // are updated where the changed topics lead (each as a fresh GO would
    // make it).
    std::shared_ptr<const KeptRead> earlier{};
    // How long before the listing a file's times must lie for a later
    // change to change them: the coarsest file times (FAT) step by 2 s, and
    // file systems take their times from a clock that may lag the system's.
    // A file changed more recently is read again by the next GO.
    std::chrono::nanoseconds settling_time = std::chrono::seconds(3);
    // Called for each topic taken over from earlier, in place of
    // topic_text_read, with the earlier GO's topic.
    std::function<void(std::size_t topic, std::size_t earlier_topic)> topic_taken_over{};
};

struct GoOutcome
{
    GoStatus status = GoStatus::no_topic_files;
    ProjectPaths paths;
    std::size_t topic_count = 0; // topic files found by the scan
    std::optional<ReadFailure> failure; // with folder_unreadable and file_unreadable
    // With report_built; shared, so that a view can keep them while the
    // window goes on.
    std::shared_ptr<const LinkModel> model;
    std::shared_ptr<const ReportPage> page; // when the options asked for it
    std::shared_ptr<const TopicLocations> locations; // when the options asked for them
    std::shared_ptr<const ProjectFile> project_file;
    std::shared_ptr<const KeptRead> kept; // with report_built, when the options asked for it
    ReadChanges changes;                  // with report_built

    // The failure's first line: "Sorry, failed to read file." and the like.
    std::string_view failure_message() const;
};

// One GO: derives the paths from the folder box text, reads the project file,
// scans the five topic folders and those the project file declares, reads every topic file, resolves the links and writes the report
// page. The window, tavrel-report and the benchmarks all run GO through here.
GoOutcome run_go(std::string_view folder_text, const GoProgress &progress = {}, const GoOptions &options = {});

} // namespace tavrel
