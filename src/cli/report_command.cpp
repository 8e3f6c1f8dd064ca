/*
 * Turns the arguments of one command-line run into text on two streams and an exit code.
 * run_report_command is the way in: it wraps run_command, which sends a lone help flag to
 * write_usage, hands a line with --check to run_check_command, and otherwise takes its single
 * argument as the folder of a GO run. The outcome of that run goes either to report_go_failure or
 * to write_page, and is then parked in a process-wide pointer instead of being freed. Reports and
 * help go to out, messages and usage errors to err. The usage text is put together once from the
 * lists of checks and output formats, so that it follows them.
 */
#include "cli/report_command.h"

#include "check/checks.h"
#include "check/finding_output.h"
#include "check/visible_escapes.h"
#include "cli/check_command.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "report/page_fragments.h"
#include "scan/file_writing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <ostream>

namespace tavrel {

namespace {

// The outcome of the last report written, left for the system to free as
// the process ends: freeing its hundred thousand blocks one by one took
// 6 ms of a 20,000-topic report, and 20 ms of one of 50,000, after the
// page was out. A later report in the same process frees the one before.
std::atomic<const GoOutcome *> outcome_left_to_exit{nullptr};

void leave_to_exit(std::unique_ptr<const GoOutcome> outcome)
{
    // The swap is atomic, so two reports ending at once each delete a different outcome. On the
    // first call the old pointer is null, and deleting null does nothing.
    delete outcome_left_to_exit.exchange(outcome.release());
}

int write_page(const GoOutcome &outcome, std::ostream &out, std::ostream &err)
{
    // Cleared because a successful call need not reset errno: a value left over from the GO run
    // would otherwise be given as the reason for a failed write.
    errno = 0;
    if (write_report(*outcome.model, outcome.paths.project_path_text, out))
        return report_built;
    err << described_failure("report", "standard output", error_text(errno));
    return output_failed;
}

} // namespace

// Succeeds only if the stream is still good after the flush. A stream that had already failed on
// entry takes no text and gives false as well.
bool write_whole(std::string_view text, std::string_view what, std::ostream &out, std::ostream &err)
{
    errno = 0;
    out << text;
    // A buffered stream can accept the text and fail only when it passes it on, so the flush has
    // to come before the test.
    out.flush();
    if (out)
        return true;
    err << described_failure(what, "standard output", error_text(errno));
    return false;
}

int write_usage(std::ostream &out, std::ostream &err)
{
    return write_whole(report_usage_text, "usage", out, err) ? report_built : output_failed;
}

namespace {

// "  name (severity), name (severity, off), ..." wrapped before 80 columns.
std::string check_list_text()
{
    std::string text;
    std::size_t line_length = 0;
    const auto checks = all_checks();
    for (std::size_t i = 0; i < checks.size(); ++i) {
        // The comma or full stop is part of the item, so it counts towards the width and never
        // starts a line.
        const std::string item = std::string(checks[i].name) + " (" + default_setting_text(checks[i]) + ")"
            + (i + 1 < checks.size() ? "," : ".");
        // The 1 is the space before the item. At a line length of 60, an item of 17 characters
        // gives 78 and stays; one of 18 gives 79 and moves to the next line. The first test keeps
        // an overlong item from leaving an empty line before it: it is put on a line of its own,
        // unsplit.
        if (line_length > 0 && line_length + 1 + item.size() > 78) {
            text += '\n';
            line_length = 0;
        }
        text += line_length == 0 ? "  " : " ";
        text += item;
        // Adds the same indent or space that was just written, so it must choose by the line
        // length from before this item.
        line_length += (line_length == 0 ? 2 : 1) + item.size();
    }
    return text + '\n';
}

// "text|json|...", as --format takes them.
std::string format_names_text()
{
    std::string text;
    for (const OutputFormatInfo &format : all_output_formats())
        text += (text.empty() ? "" : "|") + std::string(format.name);
    return text;
}

// "text, json": the formats that --watch writes.
std::string watch_format_names_text()
{
    std::string text;
    // Formats without write_update are skipped, so the separator depends on whether any name is in
    // the text yet, not on the position in the list.
    for (const OutputFormatInfo &format : all_output_formats())
        if (format.write_update)
            text += (text.empty() ? "" : ", ") + std::string(format.name);
    return text;
}

// "  name    description" a line, the names in one column.
std::string format_list_text()
{
    // The width must be known before the first line is written. With names of 4 and 8 characters
    // it is 8: the short name gets 8 + 2 - 4 = 6 spaces, the long one 2. No name exceeds the
    // width, so the unsigned subtraction cannot wrap.
    std::size_t width = 0;
    for (const OutputFormatInfo &format : all_output_formats())
        width = std::max(width, format.name.size());
    std::string text;
    for (const OutputFormatInfo &format : all_output_formats())
        text += "  " + std::string(format.name) + std::string(width + 2 - format.name.size(), ' ')
            + std::string(format.description) + "\n";
    return text;
}

} // namespace

// Built during static initialization, so the list functions called here must not rely on globals
// of other source files being set up. The default format shown is the first in the list, which
// therefore must not be empty.
const std::string report_usage_text = std::string(
    "usage: tavrel-report FOLDER\n"
    "       tavrel-report --check [OPTIONS] FOLDER\n"
    "\n"
    "Writes the links report of the HM7 project in FOLDER (the folder that holds\n"
    "the .hmxp file and the Topics folder) to standard output as HTML.\n"
    "\n"
    "With --check it reports findings instead, like a compiler:\n")
    + check_list_text() +
    "\n"
    "Output formats:\n"
    + format_list_text() +
    "\n"
    "Options of --check:\n"
    "  --format " + format_names_text() + "\n"
    "                                  output format (default " + std::string(all_output_formats().front().name) + ")\n"
    "  --output FILE                   write to FILE instead of standard output\n"
    "  --fail-on error|warning|note|never\n"
    "                                  exit with 5 on a finding at or above this\n"
    "                                  severity (default error)\n"
    "  --only CHECK[,CHECK]            run only these checks (repeatable)\n"
    "  --all                           run every check, those off by default too\n"
    "  --severity CHECK=LEVEL          LEVEL error|warning|note, or off (repeatable);\n"
    "                                  turns the check on unless --only leaves it out\n"
    "  --ignore GLOB                   drop findings whose topic ID or target matches\n"
    "                                  GLOB (\"*\" any text, \"?\" one character; repeatable)\n"
    "  --ignore-file FILE              globs, one a line, \"#\" comments; without it\n"
    "                                  FOLDER/.tavrelignore is read when present\n"
    "  --baseline FILE                 report only findings that FILE does not hold,\n"
    "                                  and say which of its findings are gone\n"
    "  --write-baseline FILE           record the findings in FILE (JSON) and exit 0\n"
    "  --watch                         after the findings, wait for changes to the\n"
    "                                  project and print the findings that appear\n"
    "                                  (\"+ \") and go (\"- \") and a summary, until\n"
    "                                  Ctrl+C (exit 0); formats " + watch_format_names_text() + "\n"
    "  --web                           check web links over the network as well\n"
    "  --web-fragments                 look for each link's #fragment on its page\n"
    "  --web-cache FILE                the web cache (default in the user's cache folder)\n"
    "  --web-max-age DAYS              ask again for pages older than DAYS (default 1)\n"
    "  --web-timeout SECONDS           give a request up after SECONDS (default 20)\n"
    "  --web-accept CODES              statuses that pass, e.g. 200-299,403\n"
    "                                  (default 200-299)\n"
    "  --web-host-limit N              requests at a time to one host (default 2)\n"
    "  --web-total-limit N             requests at a time in all (default 32)\n"
    "\n"
    "Exit codes: 0 report written or no finding at or above --fail-on; 1 wrong\n"
    "usage; 2 no topic files; 3 a topic file or folder, the project file or the\n"
    "ignore file could not be read; 4 the output could not be written;\n"
    "5 findings at or above --fail-on; 6 the run failed otherwise (memory ran out).\n";

// Relies on run_go filling in outcome.failure whenever it sets one of the two unreadable statuses,
// since it is dereferenced unchecked. Both share exit code 3; the message tells them apart.
int report_go_failure(const GoOutcome &outcome, std::ostream &err)
{
    switch (outcome.status) {
    case GoStatus::report_built:
        break;
    case GoStatus::no_topic_files:
        err << no_files_message << "\n\n" << no_files_hint << '\n';
        return no_topic_files;
    case GoStatus::file_unreadable:
    case GoStatus::folder_unreadable:
        // The path holds the project's names, which may hold anything.
        err << outcome.failure_message() << '\n' << visible(outcome.failure->path) << "\n("
            << visible(outcome.failure->reason) << ")\n";
        return topic_file_unreadable;
    case GoStatus::stopped: // the command gives its run no stop token
        break;
    }
    return report_built;
}

namespace {

// The order of the tests matters: a help flag counts only when alone, while --check is found at
// any position, before the number of arguments is looked at.
int run_command(std::span<const std::string> arguments, std::ostream &out, std::ostream &err,
                const CatchEndSignals &catch_end_signals)
{
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h"))
        return write_usage(out, err);
    if (std::find(arguments.begin(), arguments.end(), "--check") != arguments.end())
        return run_check_command(arguments, out, err, catch_end_signals);
    if (arguments.size() != 1) {
        err << report_usage_text;
        return wrong_usage;
    }

    // The page goes out as it is written: the command never holds it whole.
    GoOptions options;
    // Without this, run_go would build a page and keep it in the outcome; write_page needs only
    // the model and the project path.
    options.build_page = false;
    // Held on the heap so that leave_to_exit can take it over without copying. A failed run
    // returns before that and frees it in the usual way.
    auto outcome = std::make_unique<const GoOutcome>(run_go(arguments[0], {}, options));
    if (outcome->status != GoStatus::report_built)
        return report_go_failure(*outcome, err);
    // The page is written, and its exit code kept, before the outcome is given away: write_page
    // reads the model through it.
    const int written = write_page(*outcome, out, err);
    leave_to_exit(std::move(outcome));
    return written;
}

} // namespace

int run_report_command(std::span<const std::string> arguments, std::ostream &out, std::ostream &err,
                       const CatchEndSignals &catch_end_signals)
{
    // Whatever a run throws ends it with a message and an exit code, never
    // with an abort.
    try {
        return run_command(arguments, out, err, catch_end_signals);
    } catch (const std::bad_alloc &) {
        err << "Sorry, not enough memory.\n";
    } catch (const std::exception &error) {
        err << "Sorry, the run failed: " << error.what() << "\n";
    } catch (...) {
        err << "Sorry, the run failed.\n";
    }
    return run_failed;
}

} // namespace tavrel
