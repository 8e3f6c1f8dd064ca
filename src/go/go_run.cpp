#include "go/go_run.h"

#include "links/link_model.h"
#include "report/page_fragments.h"
#include "scan/topic_inventory.h"
#include "scan/topic_scan.h"

#include <utility>

namespace tavrel {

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
    outcome.paths = make_project_paths(folder_text);
    TopicInventory inventory;
    if (auto failure = scan_project(inventory, outcome.paths)) {
        outcome.status = GoStatus::folder_unreadable;
        outcome.failure = ReadFailure{inventory.size(), std::move(failure->path), std::move(failure->reason)};
        return outcome;
    }
    outcome.topic_count = inventory.size();
    if (inventory.size() == 0) {
        outcome.status = GoStatus::no_topic_files;
        return outcome;
    }
    if (progress.scanned)
        progress.scanned(outcome.paths, inventory.size());

    auto locations = options.record_locations ? std::make_shared<TopicLocations>() : nullptr;
    outcome.failure = read_topic_files(inventory, outcome.paths.topics_root, locations.get());
    if (outcome.failure) {
        outcome.status = GoStatus::file_unreadable;
        return outcome;
    }
    outcome.locations = std::move(locations);

    auto model = std::make_shared<const LinkModel>(std::move(inventory));
    if (options.build_page)
        outcome.page = std::make_shared<const ReportPage>(
            build_report(*model, outcome.paths.project_path_text, progress.topic_reported));
    outcome.model = std::move(model);
    outcome.status = GoStatus::report_built;
    return outcome;
}

} // namespace tavrel
