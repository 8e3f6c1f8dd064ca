#pragma once

#include "report/report_page.h"
#include "scan/project_file.h"
#include "scan/project_paths.h"
#include "scan/topic_locations.h"
#include "scan/topic_reader.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>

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

struct GoOptions
{
    // Off when only the link model is wanted (checks).
    bool build_page = true;
    // On when findings must name a file, line and column (checks).
    bool record_locations = false;
    // Looked at between the stages and before each report row: a run that
    // another has replaced ends early.
    std::stop_token stop{};
    // Sees each topic file's decoded text as it is read (checks).
    TopicTextVisitor topic_text_read{};
    // Called once every topic file is read, on a thread of its own while the
    // GO goes on to the link model and the page, with the outcome so far
    // (paths, project file, locations) and the topics (checks that need no
    // resolved links start here). go_done stops when the GO has nothing left
    // to do; the GO ends once the call has returned.
    std::function<void(const GoOutcome &so_far, const TopicTable &topics, std::stop_token go_done)> topics_read{};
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

    // The failure's first line: "Sorry, failed to read file." and the like.
    std::string_view failure_message() const;
};

// One GO: derives the paths from the folder box text, reads the project file,
// scans the five topic folders and those the project file declares, reads every topic file, resolves the links and writes the report
// page. The window, tavrel-report and the benchmarks all run GO through here.
GoOutcome run_go(std::string_view folder_text, const GoProgress &progress = {}, const GoOptions &options = {});

} // namespace tavrel
