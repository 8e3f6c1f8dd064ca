#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace tavrel {

enum ReportExitCode : int {
    report_built = 0,
    wrong_usage = 1,
    no_topic_files = 2,
    topic_file_unreadable = 3,
    output_failed = 4,
};

// tavrel-report FOLDER: one GO run without a window. The report page goes to
// out byte for byte; messages go to err.
int run_report_command(std::span<const std::string> arguments, std::ostream &out, std::ostream &err);

} // namespace tavrel
