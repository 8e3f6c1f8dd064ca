#include "go/go_run.h"

#include "links/link_model.h"
#include "report/page_fragments.h"
#include "scan/topic_inventory.h"
#include "scan/topic_scan.h"
#include "scan/fork_join.h"

#include <atomic>
#include <stop_token>
#include <utility>

namespace tavrel {

namespace {

// Ends the report writing when the run is asked to stop.
struct StopWriting
{};

// Stops a stop source however the scope ends.
struct StopAtEnd
{
    std::stop_source &source;
    ~StopAtEnd() { source.request_stop(); }
};

} // namespace

std::string_view GoOutcome::failure_message() const
{
    switch (status) {
    case GoStatus::folder_unreadable: return folder_failure_message;
    case GoStatus::file_unreadable: return file_failure_message;
    default: return {};
    }
}

GoOutcome run_go(std::string_view folder_text, const GoProgress &progress, const GoOptions &options)
{
    GoOutcome outcome;
    const auto stopped = [&] {
        if (!options.stop.stop_requested())
            return false;
        outcome.status = GoStatus::stopped;
        return true;
    };
    outcome.paths = make_project_paths(folder_text);
    auto project_file = std::make_shared<ProjectFile>(read_project_file(outcome.paths));
    // The project file names topic folders: without it topics would be
    // missing and their links shown as broken.
    if (project_file->state == ProjectFile::State::unreadable) {
        outcome.status = GoStatus::file_unreadable;
        outcome.failure = ReadFailure{0, path_in_project(outcome.paths, project_file->name), project_file->error};
        outcome.project_file = std::move(project_file);
        return outcome;
    }
    outcome.paths.declared_topic_folders = declared_topic_folders(outcome.paths, *project_file);
    outcome.project_file = std::move(project_file);
    TopicInventory inventory;
    if (auto failure = scan_project(inventory, outcome.paths, options.stop)) {
        outcome.status = GoStatus::folder_unreadable;
        outcome.failure = ReadFailure{inventory.size(), std::move(failure->path), std::move(failure->reason)};
        return outcome;
    }
    outcome.topic_count = inventory.size();
    // A scan that was stopped may have found nothing yet.
    if (stopped())
        return outcome;
    if (inventory.size() == 0) {
        outcome.status = GoStatus::no_topic_files;
        return outcome;
    }
    if (progress.scanned)
        progress.scanned(outcome.paths, inventory.size());

    auto locations = options.record_locations ? std::make_shared<TopicLocations>() : nullptr;
    std::atomic<std::size_t> topics_read{0};
    TopicTextVisitor on_text = options.topic_text_read;
    if (progress.topic_read)
        on_text = [&](std::size_t topic, std::string_view text) {
            if (options.topic_text_read)
                options.topic_text_read(topic, text);
            progress.topic_read(++topics_read);
        };
    outcome.failure = read_topic_files(inventory, outcome.paths.topics_root, locations.get(), on_text, options.stop);
    if (outcome.failure) {
        outcome.status = GoStatus::file_unreadable;
        return outcome;
    }
    if (stopped())
        return outcome;
    outcome.locations = std::move(locations);

    const auto topics = std::make_shared<const TopicTable>(std::move(inventory));
    std::shared_ptr<const LinkModel> model;
    std::shared_ptr<const ReportPage> page;
    bool page_stopped = false;
    std::stop_source go_done;
    const auto tell_topics_read = [&] {
        if (options.topics_read)
            options.topics_read(outcome, *topics, go_done.get_token());
    };
    const auto build_model_and_page = [&] {
        const StopAtEnd done_at_end{go_done};
        model = std::make_shared<const LinkModel>(topics);
        if (!options.build_page)
            return;
        const TopicProgress on_topic = [&](std::size_t row) {
            if (options.stop.stop_requested())
                throw StopWriting{};
            if (progress.topic_reported)
                progress.topic_reported(row);
        };
        try {
            page = std::make_shared<const ReportPage>(build_report(*model, outcome.paths.project_path_text, on_topic));
        } catch (const StopWriting &) {
            page_stopped = true;
        }
    };
    fork_join(bool(options.topics_read), build_model_and_page, tell_topics_read);
    if (page_stopped) {
        outcome.status = GoStatus::stopped;
        return outcome;
    }
    outcome.page = std::move(page);
    outcome.model = std::move(model);
    outcome.status = GoStatus::report_built;
    return outcome;
}

} // namespace tavrel
