#include "cli/report_command.h"

#include "report/cross_reference.h"
#include "report/page_fragments.h"
#include "scan/project_paths.h"
#include "scan/topic_inventory.h"
#include "scan/topic_reader.h"
#include "scan/topic_scan.h"

#include <ostream>

namespace tavrel {

namespace {

constexpr std::string_view usage_text =
    "usage: tavrel-report FOLDER\n"
    "Writes the links report of the HM7 project in FOLDER (the folder that holds\n"
    "the .hmxp file and the Topics folder) to standard output as HTML.\n";

// A topic folder or file that could not be read: its page as text, then the
// system's reason.
int report_failure(std::ostream &err, std::string_view page, std::string_view reason)
{
    err << status_page_as_plain_text(page) << '\n' << "(" << reason << ")\n";
    return topic_file_unreadable;
}

} // namespace

int run_report_command(std::span<const std::string> arguments, std::ostream &out, std::ostream &err)
{
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << usage_text;
        return report_built;
    }
    if (arguments.size() != 1) {
        err << usage_text;
        return wrong_usage;
    }

    const ProjectPaths paths = make_project_paths(arguments[0]);
    TopicInventory inventory;
    if (const auto failure = scan_project(inventory, paths))
        return report_failure(err, folder_failure_html(failure->path), failure->reason);
    if (inventory.size() == 0) {
        err << status_page_as_plain_text(no_files_html) << '\n';
        return no_topic_files;
    }
    if (const auto failure = read_topic_files(inventory, paths.topics_root))
        return report_failure(err, read_failure_html(failure->path), failure->reason);
    const std::string report_html = build_report(inventory, paths.project_path_text);
    out.write(report_html.data(), std::streamsize(report_html.size()));
    out.flush();
    return out ? report_built : output_failed;
}

} // namespace tavrel
