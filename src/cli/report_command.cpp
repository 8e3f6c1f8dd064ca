#include "cli/report_command.h"

#include "go/go_run.h"
#include "report/page_fragments.h"

#include <cerrno>
#include <ostream>
#include <system_error>

namespace tavrel {

namespace {

constexpr std::string_view usage_text =
    "usage: tavrel-report FOLDER\n"
    "Writes the links report of the HM7 project in FOLDER (the folder that holds\n"
    "the .hmxp file and the Topics folder) to standard output as HTML.\n";

int write_page(const ReportPage &page, std::ostream &out, std::ostream &err)
{
    errno = 0;
    out.write(page.html.data(), std::streamsize(page.html.size()));
    out.flush();
    if (out)
        return report_built;
    const int error = errno;
    err << "Sorry, failed to write the report to standard output";
    if (error != 0)
        err << ": " << std::generic_category().message(error);
    err << ".\n";
    return output_failed;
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

    const GoOutcome outcome = run_go(arguments[0]);
    switch (outcome.status) {
    case GoStatus::report_built:
        return write_page(*outcome.page, out, err);
    case GoStatus::no_topic_files:
        err << no_files_message << "\n\n" << no_files_hint << '\n';
        return no_topic_files;
    case GoStatus::file_unreadable:
        err << outcome.failure_message() << '\n' << outcome.failure->path << "\n(" << outcome.failure->reason << ")\n";
        return topic_file_unreadable;
    case GoStatus::lists_inconsistent:
        break;
    }
    err << "error creating lists\n";
    return topic_file_unreadable;
}

} // namespace tavrel
