#pragma once

#include <functional>
#include <iosfwd>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace tavrel {

enum ReportExitCode : int {
    report_built = 0,
    wrong_usage = 1,
    no_topic_files = 2,
    topic_file_unreadable = 3,
    output_failed = 4,
    findings_at_fail_level = 5, // --check found something at or above --fail-on
    run_failed = 6,             // anything else that ended the run, memory running out included
};

struct GoOutcome;

// Catches Ctrl+C and SIGTERM from the call on and gives the token they stop:
// --watch asks for it as it starts to watch, so that they end it with exit
// code 0. A test hands in a token of its own.
using CatchEndSignals = std::function<std::stop_token()>;

// tavrel-report FOLDER: one GO run without a window. The report page goes to
// out byte for byte; messages go to err. With --check among the arguments it
// runs the checks instead (check_command.h).
int run_report_command(std::span<const std::string> arguments, std::ostream &out, std::ostream &err,
                       const CatchEndSignals &catch_end_signals = {});

// The usage text of --help, both forms.
extern const std::string report_usage_text;

// Writes text to standard output (out) whole, so that an end never leaves
// half a line; false with the reason on err, the text named as what.
bool write_whole(std::string_view text, std::string_view what, std::ostream &out, std::ostream &err);

// Writes the usage text of --help to out: report_built, or output_failed
// with the reason on err.
int write_usage(std::ostream &out, std::ostream &err);

// Says on err why a GO run built no report, and gives the exit code for it.
int report_go_failure(const GoOutcome &outcome, std::ostream &err);

} // namespace tavrel
