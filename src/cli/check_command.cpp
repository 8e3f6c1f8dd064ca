/*
 * Turns the command line of a check into a CheckCommand, refuses wrong usage before the run
 * starts, and then either checks the project once or goes on checking it after changes. Parsing
 * reports problems by throwing, and run_check_command alone catches them; from there on, failures
 * travel as exit codes, with report_built meaning "go on". The single run reads the old baseline,
 * writes the new one, leaves the known findings out and writes the rest, and that order matters
 * because the steps share one CheckResults. The watch keeps one ProjectSession across its runs and
 * writes an update after each run that gave findings.
 */
#include "cli/check_command.h"

#include "check/baseline.h"
#include "check/checked_go.h"
#include "check/checks.h"
#include "check/finding_output.h"
#include "check/ignore_list.h"
#include "check/project_session.h"
#include "check/table_of_contents.h"
#include "check/visible_escapes.h"
#include "check/written_files.h"
#include "report/page_fragments.h"
#include "cli/report_command.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "scan/file_reading.h"
#include "scan/file_writing.h"
#include "scan/folder_watch.h"
#include "scan/project_file.h"
#include "scan/utf8_text.h"
#include "web/http_client.h"
#include "web/web_link_checker.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <ostream>
#include <string_view>
#include <system_error>
#include <vector>

namespace tavrel {

namespace {

struct CheckCommand
{
    std::string folder;
    // Never null: it starts at the first known format, and parsing replaces it only with a format
    // that was found.
    const OutputFormatInfo *format = &all_output_formats().front();
    // Without it the findings go to standard output.
    std::optional<std::string> output_path;
    std::optional<Severity> fail_on = Severity::error; // nothing: never
    CheckSettings settings;
    IgnoreList ignored;
    // Set only by --ignore-file. A missing file is then wrong usage, while a missing ignore file
    // that nobody named is no failure.
    std::optional<std::string> ignore_file;
    std::optional<std::string> baseline_path;
    std::optional<std::string> write_baseline_path;
    bool watch = false;
    // --web and its options; web_options.cache_path is the default cache
    // unless --web-cache names one.
    bool web = false;
    WebCheckOptions web_options;
    std::optional<std::string> web_cache_path;
};

// Thrown by the parsing functions; run_check_command prints the problem, then the usage text, and
// returns wrong_usage.
struct UsageError
{
    std::string problem;
};

// --help among the check's options.
struct HelpAsked
{
};

// The parts are views into text, so text must outlive them. Empty parts are kept: "a,,b" gives
// "a", "" and "b".
std::vector<std::string_view> split_at_commas(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (std::size_t comma; (comma = text.find(',')) != std::string_view::npos; text.remove_prefix(comma + 1))
        parts.push_back(text.substr(0, comma));
    // What follows the last comma, or the whole text when there is none, so the result holds at
    // least one part.
    parts.push_back(text);
    return parts;
}

// A number of the options' own, at least least ("1.5"; whole: "2"); wanted
// says which in the message.
double number_value(std::string_view option, std::string_view text, double least, bool whole, std::string_view wanted)
{
    double number = 0;
    // Reading must end exactly at the end of the text, so "1.5x" is refused. from_chars also reads
    // "inf" and "nan", which is why the number must be finite. The upper limit of 1e9 keeps the
    // callers' conversions in range: 1e9 days are 8.64e13 seconds, which a long long holds.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)
        || number < least || (whole && number != std::floor(number)) || number > 1e9)
        throw UsageError{std::string(option) + " needs " + std::string(wanted) + ", not \"" + std::string(text) + "\""};
    return number;
}

// The web checks follow --web: without it none runs, so that nothing is
// asked; with it those on by default run, and --web-fragments adds the
// fragments. A web check named in --only or --severity needs --web.
void settle_web_checks(CheckCommand &command, bool fragments, const std::vector<Check> &only,
                       const std::vector<std::pair<Check, std::optional<Severity>>> &severities)
{
    if (!command.web) {
        for (const Check check : only)
            if (info(check).asks_network)
                throw UsageError{std::string(info(check).name) + " needs --web"};
        // A web check set to "off" is let through without --web, since it asks for nothing.
        for (const auto &[check, severity] : severities)
            if (info(check).asks_network && severity)
                throw UsageError{std::string(info(check).name) + " needs --web"};
        // Parsing calls this function last, so this also takes back the web checks that --all
        // turned on.
        for (const CheckInfo &check : all_checks())
            if (check.asks_network)
                command.settings.set_level(check.check, std::nullopt);
        return;
    }
    // With --only the list alone decides which web checks run, so the defaults are not added to
    // it.
    if (only.empty())
        for (const CheckInfo &check : all_checks())
            if (check.asks_network && check.on_by_default)
                command.settings.turn_on(check.check);
    // An --only list without the fragment check wins over --web-fragments: the option is then
    // accepted but turns nothing on.
    const bool left_out =
        !only.empty() && std::find(only.begin(), only.end(), Check::web_fragment_missing) == only.end();
    if (fragments && !left_out)
        command.settings.turn_on(Check::web_fragment_missing);
}

// Turns an unknown name into a usage error, so --only and --severity report it in the same words.
Check named_check(std::string_view name)
{
    if (const auto check = check_named(name))
        return *check;
    throw UsageError{"unknown check \"" + std::string(name) + "\""};
}

// Reads the options; "--name value" and "--name=value" both work.
CheckCommand parse_arguments(std::span<const std::string> arguments)
{
    CheckCommand command;
    // These are collected first and applied after the loop, so the order of the options on the
    // command line does not change which checks run.
    std::vector<Check> only;
    bool all = false;
    std::vector<std::pair<Check, std::optional<Severity>>> severities;
    bool has_folder = false;
    bool web_fragments = false;
    std::optional<std::string> web_option; // the first web option given

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument == "--check")
            continue;
        // Thrown at once, so --help works without a FOLDER; a wrong option that stands before it
        // is still reported first.
        if (argument == "--help" || argument == "-h")
            throw HelpAsked{};
        // Whatever does not begin with "-" is the folder, an empty argument included, and so is
        // "-" alone.
        if (argument.substr(0, 1) != "-" || argument == "-") {
            if (has_folder)
                throw UsageError{"more than one FOLDER"};
            command.folder = argument;
            has_folder = true;
            continue;
        }
        // The split is at the first "=", so "--severity=CHECK=LEVEL" gives the option "--severity"
        // and the value "CHECK=LEVEL", which is split again below.
        std::optional<std::string_view> attached_value;
        if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
            attached_value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        // Gives the attached value or else takes the next argument, even one that begins with "-".
        // Taking it moves i on, so each option may call this only once.
        const auto value = [&]() -> std::string_view {
            if (attached_value)
                return *attached_value;
            if (i + 1 >= arguments.size())
                throw UsageError{std::string(argument) + " needs a value"};
            return arguments[++i];
        };

        // Only noted here, because --web may still follow; whether it was given is looked at after
        // the loop.
        if (argument.starts_with("--web-") && !web_option)
            web_option = std::string(argument);
        WebCheckOptions &web = command.web_options;
        if (argument == "--all" || argument == "--watch" || argument == "--web" || argument == "--web-fragments") {
            // An empty attached value counts too: "--all=" is refused just as "--all=yes" is.
            if (attached_value)
                throw UsageError{std::string(argument) + " takes no value"};
            if (argument == "--all")
                all = true;
            else if (argument == "--watch")
                command.watch = true;
            else if (argument == "--web")
                command.web = true;
            else
                web_fragments = true;
        } else if (argument == "--web-cache") {
            command.web_cache_path = std::string(value());
        } else if (argument == "--web-max-age") {
            // Days become whole seconds: "0.5" gives 43200.
            web.max_age = std::chrono::seconds(
                std::llround(number_value(argument, value(), 0, false, "a number of days, 0 or more") * 86400));
        } else if (argument == "--web-timeout") {
            // Seconds become whole milliseconds, "1.5" giving 1500, and the result is kept at 1 or
            // more so that rounding cannot make it 0.
            const double seconds = number_value(argument, value(), 0.001, false, "a number of seconds above 0");
            web.timeout = std::chrono::milliseconds(std::max(1LL, std::llround(seconds * 1000)));
        } else if (argument == "--web-accept") {
            const std::string_view codes = value();
            const auto ranges = parse_status_ranges(codes);
            if (!ranges)
                throw UsageError{"--web-accept needs status codes such as 200-299,403, not \"" + std::string(codes)
                                 + "\""};
            web.accepted = *ranges;
        } else if (argument == "--web-host-limit") {
            // number_value has already refused fractions and numbers below 1 or above 1e9, so the
            // cast loses nothing.
            web.per_host = std::size_t(number_value(argument, value(), 1, true, "a whole number, 1 or more"));
        } else if (argument == "--web-total-limit") {
            web.in_all = std::size_t(number_value(argument, value(), 1, true, "a whole number, 1 or more"));
        } else if (argument == "--format") {
            const std::string_view name = value();
            const auto format = output_format_named(name);
            if (!format)
                throw UsageError{"unknown format \"" + std::string(name) + "\""};
            command.format = format;
        } else if (argument == "--output") {
            command.output_path = std::string(value());
        } else if (argument == "--fail-on") {
            const std::string_view level = value();
            // "never" is no severity, so it leaves fail_on empty just as an unknown word does;
            // only the comparison with the text tells the two apart.
            command.fail_on = severity_named(level);
            if (!command.fail_on && level != "never")
                throw UsageError{"unknown --fail-on level \"" + std::string(level) + "\""};
        } else if (argument == "--only") {
            // A repeated --only adds to the list rather than replacing it.
            for (const std::string_view name : split_at_commas(value()))
                only.push_back(named_check(name));
        } else if (argument == "--severity") {
            const std::string_view setting = value();
            const std::size_t equals = setting.find('=');
            if (equals == std::string_view::npos)
                throw UsageError{"--severity needs CHECK=LEVEL"};
            const std::string_view level = setting.substr(equals + 1);
            // "off" stays an empty severity, which later switches the check off.
            const auto severity = severity_named(level);
            if (!severity && level != "off")
                throw UsageError{"unknown severity \"" + std::string(level) + "\""};
            severities.emplace_back(named_check(setting.substr(0, equals)), severity);
        } else if (argument == "--ignore") {
            command.ignored.add(std::string(value()));
        } else if (argument == "--ignore-file") {
            command.ignore_file = std::string(value());
        } else if (argument == "--baseline") {
            command.baseline_path = std::string(value());
        } else if (argument == "--write-baseline") {
            command.write_baseline_path = std::string(value());
        } else {
            throw UsageError{"unknown option " + std::string(argument)};
        }
    }
    if (!has_folder)
        throw UsageError{"no FOLDER"};
    if (web_option && !command.web)
        throw UsageError{*web_option + " needs --web"};
    // Each change would ask the network again, and the watch's end would
    // wait for the requests under way.
    if (command.watch && command.web)
        throw UsageError{"--watch cannot be used with --web"};

    // --only clears every level before it turns its own checks on, and it wins over --all when
    // both are given.
    if (!only.empty()) {
        for (const CheckInfo &check : all_checks())
            command.settings.set_level(check.check, std::nullopt);
        for (const Check check : only)
            command.settings.turn_on(check);
    } else if (all) {
        for (const CheckInfo &check : all_checks())
            command.settings.turn_on(check.check);
    }
    // Applied after --only and --all, so a level given for one check overrides what those set, and
    // in the order given.
    for (const auto &[check, severity] : severities) {
        // Under --only, a level for a check outside the list is passed over, since setting it
        // would bring that check back. "off" may be applied, as the check is off already.
        const bool left_out = !only.empty() && std::find(only.begin(), only.end(), check) == only.end();
        if (!left_out || !severity)
            command.settings.set_level(check, severity);
    }
    // Must come last: without --web it switches off web checks that the steps above may have
    // turned on.
    settle_web_checks(command, web_fragments, only, severities);
    return command;
}

void say_read_failure(std::string_view path, std::string_view reason, std::ostream &err)
{
    err << file_failure_message << '\n' << visible(path) << "\n(" << visible(reason) << ")\n";
}

// A file that cannot be read and one that cannot be parsed both give nothing, with the reason in
// error.
std::optional<Baseline> read_baseline(const std::string &path, std::string &error)
{
    std::string buffer;
    const FileReadResult read = read_whole_file(path, buffer);
    if (!read.ok) {
        error = read.error;
        return std::nullopt;
    }
    // read.size, not the length of the buffer, says how much of it is the file's text.
    return parse_baseline(std::string_view(buffer.data(), read.size), error);
}

// False when the file could not be written; the caller then returns output_failed.
bool write_baseline(const std::string &path, const Baseline &baseline, std::ostream &err)
{
    return write_file_replacing(
        path, "baseline", [&](std::ostream &file) { file << baseline_json(baseline); }, err);
}

// Keeps only the findings the baseline does not hold, and says on err how
// many it held and which of its findings are gone, so that it can shrink.
// The comparison keeps the known and gone findings for the output.
BaselineComparison leave_out_baseline(CheckResults &results, const Baseline &baseline, std::string_view path,
                                      std::ostream &err)
{
    // The findings are moved into the comparison and only the new ones come back. The known ones
    // live on in the returned comparison, which the caller must keep until the output is written.
    BaselineComparison comparison = compare_with_baseline(std::move(results.findings), baseline);
    results.findings = std::move(comparison.new_findings);
    // Counted anew from what is left, because --fail-on looks at these counts: known findings must
    // not fail the run.
    results.counts = {};
    for (const Finding &finding : results.findings)
        ++results.counts[std::size_t(finding.severity)];
    // Each entry carries how often its finding is gone, so entries of 2 and 1 make 3 gone, though
    // only two lines are listed below.
    std::size_t gone = 0;
    for (const auto &entry : comparison.gone)
        gone += entry.second;
    const std::size_t known = comparison.known_findings.size();
    // Nothing matched and nothing is gone, so there is nothing to say on err.
    if (known == 0 && gone == 0)
        return comparison;
    err << "tavrel-report: baseline " << path << ": " << known << " known finding"
        << (known == 1 ? "" : "s") << " left out, " << gone << " gone"
        << (gone == 0 ? "" : " (--write-baseline records the findings anew)") << "\n";
    for (const auto &[identity, count] : comparison.gone) {
        const auto &[check, file, subject] = identity;
        err << "  gone: " << visible(file) << ": " << check << (subject.empty() ? "" : " \"" + visible(subject) + "\"")
            << (count > 1 ? " (" + std::to_string(count) + " times)" : "") << "\n";
    }
    return comparison;
}

// Writes to the file of --output or to standard output, and gives report_built or output_failed.
int write_output(const CheckCommand &command, const FindingsToWrite &findings, std::ostream &out, std::ostream &err)
{
    if (command.output_path) {
        const auto write = [&](std::ostream &file) { command.format->write(findings, file); };
        return write_file_replacing(*command.output_path, "findings", write, err) ? report_built : output_failed;
    }
    // Cleared first, so that the reason given below does not come from an earlier, unrelated
    // failure.
    errno = 0;
    command.format->write(findings, out);
    // Buffered text may fail only when it is flushed, so the stream is tested after this.
    out.flush();
    if (out)
        return report_built;
    err << described_failure("findings", "standard output", error_text(errno));
    return output_failed;
}

// Why the files to write are wrong usage: one that the project uses or the
// check reads, or both outputs in one file. The baseline read may be
// written anew; the findings may not go over it. --watch writes its
// updates to standard output only, in a format that can grow by them.
std::optional<std::string> misplaced_output(const CheckCommand &command)
{
    if (command.watch) {
        if (command.output_path || command.baseline_path || command.write_baseline_path)
            return "--watch writes to standard output and takes no --output, --baseline or --write-baseline";
        // A format that cannot grow by updates leaves write_update empty.
        if (!command.format->write_update)
            return "--watch cannot write the " + std::string(command.format->name) + " format";
    }
    if (command.output_path && command.write_baseline_path
        && name_one_file(*command.output_path, *command.write_baseline_path))
        return "--output and --write-baseline name one file (\"" + *command.output_path + "\")";
    const std::string projects[] = {command.folder};
    for (const auto &[option, path] :
         {std::pair{"--output", command.output_path}, std::pair{"--write-baseline", command.write_baseline_path},
          std::pair{"--web-cache", command.web_cache_path}}) {
        if (!path)
            continue;
        // Built anew for each option, because the baseline to read is off limits for --output
        // only.
        std::vector<std::string> other_inputs;
        if (command.ignore_file)
            other_inputs.push_back(*command.ignore_file);
        // Compared as a string_view, since option is a plain character pointer and == would
        // compare addresses.
        if (command.baseline_path && std::string_view(option) == "--output")
            other_inputs.push_back(*command.baseline_path);
        if (const auto input = project_file_at(*path, projects, other_inputs))
            return std::string(option) + " \"" + *path + "\" names a file that the check reads (\"" + *input + "\")";
    }
    return std::nullopt;
}

// Says why a run gave no findings and gives the exit code for it, or
// report_built when it gave them.
int say_run_failure(const CheckedGo &checked, const CheckCommand &command, std::ostream &err)
{
    const GoOutcome &outcome = checked.outcome;
    // Comes before the ignore file is looked at: when the GO itself failed, its own message and
    // exit code count.
    if (outcome.status != GoStatus::report_built)
        return report_go_failure(outcome, err);
    const std::string &ignore_path = checked.ignore_path;
    const FileReadResult &ignore_read = checked.ignore_read;
    // A file that is there but cannot be read fails the run even when --ignore-file did not name
    // it; going on would show findings the user meant to ignore.
    if (!ignore_read.ok && !ignore_read.missing) {
        say_read_failure(ignore_path, ignore_read.error, err);
        return topic_file_unreadable;
    }
    if (!ignore_read.ok && command.ignore_file) {
        err << "tavrel-report: cannot read the ignore file \"" << visible(ignore_path) << "\" (" << ignore_read.error
            << ")\n";
        return wrong_usage;
    }
    return report_built;
}

// Changes are gathered this long before a run follows them: a save of many
// files, or a checkout, gives one run.
constexpr std::chrono::milliseconds changes_gathered{300};

// The pointers lead into results.findings, so they hold only while results lives and its findings
// are not changed.
std::vector<const Finding *> every_finding(const CheckResults &results)
{
    std::vector<const Finding *> findings;
    for (const Finding &finding : results.findings)
        findings.push_back(&finding);
    return findings;
}

// --watch: the check, then a run after each change of the project, each
// read only where the project changed. A run that fails says why and
// waits for the next change; a project folder that is gone ends the watch.
int run_watch(const CheckCommand &command, std::ostream &out, std::ostream &err,
              const CatchEndSignals &catch_end_signals)
{
    // Without a function to call, the token is an empty one that never reports a stop.
    const std::stop_token end = catch_end_signals ? catch_end_signals() : std::stop_token();
    // Made before each run, so that a change while it runs wakes the next.
    auto watch = std::make_unique<FolderWatch>(folders_project_uses(command.folder));
    // Shared by all the watches made in this run, so the message appears once at most, even though
    // the watch is replaced after each change.
    bool polling_said = false;
    const auto say_polling = [&] {
        if (polling_said || watch->polling_reason().empty())
            return;
        err << "tavrel-report: " << watch->polling_reason() << "; the folders are compared every "
            << FolderWatch::default_polling_interval.count() << " seconds instead\n";
        polling_said = true;
    };
    ProjectSession session;
    const auto run = [&] {
        // command.ignored is passed as it is, not moved, because every further run needs it again.
        return session.run(command.folder, {}, GoOptions{.build_page = false, .stop = end}, command.settings,
                           command.ignored, command.ignore_file);
    };
    const ProjectSession::Run first = run();
    // Asked before the run's outcome is looked at, so that a run cut short by the signal ends
    // normally instead of being reported as a failure.
    if (end.stop_requested())
        return report_built;
    // A failed first run ends the command; only failures of later runs wait for the next change.
    if (const int failed = say_run_failure(*first.checked, command, err); failed != report_built)
        return failed;
    const CheckResults &results = *first.checked->results;
    std::ostringstream text;
    if (command.format->name == "json") { // every line of the output one object
        // The first output is written as an update too: all findings count as added, none as
        // removed, and 0 files as changed.
        const std::vector<const Finding *> findings = every_finding(results);
        command.format->write_update({findings, {}, results.counts, results.topic_count, 0}, text);
    } else
        command.format->write({results, command.settings, command.folder}, text);
    if (!write_whole(text.str(), "findings", out, err))
        return output_failed;
    say_polling();

    while (watch->wait_for_changes(changes_gathered, end)) {
        // The old watch is replaced rather than kept, since the change may have altered the set of
        // folders, for example by declaring another topic folder in the project file.
        watch = std::make_unique<FolderWatch>(folders_project_uses(command.folder));
        say_polling();
        const ProjectSession::Run next = run();
        if (end.stop_requested())
            break;
        if (!next.checked->results) {
            if (!is_folder(path_in_project(make_project_paths(command.folder), ""))) {
                err << "tavrel-report: the project folder is gone: " << visible(command.folder) << "\n";
                return no_topic_files;
            }
            // The exit code is dropped on purpose: a file caught half saved should not end the
            // watch.
            say_run_failure(*next.checked, command, err); // the next change runs again
            continue;
        }
        const CheckResults &now = *next.checked->results;
        const ReadChanges &changes = next.checked->outcome.changes;
        // Without a comparison from the session, every finding of this run is given as added and
        // none as removed.
        const FindingChanges findings = next.findings.value_or(FindingChanges{every_finding(now), {}});
        std::ostringstream update;
        // The last number is the files that changed in any way: 1 added and 2 changed make 3.
        command.format->write_update({findings.added, findings.removed, now.counts, now.topic_count,
                                      changes.added.size() + changes.removed.size() + changes.changed.size()},
                                     update);
        if (!write_whole(update.str(), "findings", out, err))
            return output_failed;
    }
    return report_built;
}

} // namespace

int run_check_command(std::span<const std::string> arguments, std::ostream &out, std::ostream &err,
                      const CatchEndSignals &catch_end_signals)
{
    CheckCommand command;
    try {
        command = parse_arguments(arguments);
    } catch (const UsageError &usage) {
        err << "tavrel-report: " << usage.problem << "\n\n" << report_usage_text;
        return wrong_usage;
    } catch (const HelpAsked &) {
        return write_usage(out, err);
    }
    // Asked before any run, so a misplaced output file stops the command while nothing has been
    // written.
    if (const auto problem = misplaced_output(command)) {
        err << "tavrel-report: " << *problem << "\n";
        return wrong_usage;
    }
    if (command.web && !built_with_web_support()) {
        err << "tavrel-report: web links unchecked: not built with web support\n";
        return wrong_usage;
    }
    // Declared out here because the settings keep only a pointer to it: it must live until the
    // last run, watch included, has ended.
    std::optional<NetworkWebLinkChecker> web_checker;
    if (command.web) {
        WebCheckOptions &options = command.web_options;
        options.cache_path = command.web_cache_path ? command.web_cache_path : default_web_cache_path();
        options.warn = [&err](std::string_view warning) {
            err << "tavrel-report: warning: " << visible(warning) << "\n";
        };
        web_checker.emplace(options);
        command.settings.set_web_checker(&*web_checker);
    }

    if (command.watch)
        return run_watch(command, out, err, catch_end_signals);

    // The ignore list is moved away here, so command.ignored must not be used below.
    CheckedGo checked = run_checked_go(command.folder, {}, GoOptions{.build_page = false},
                                       command.settings, std::move(command.ignored), command.ignore_file);
    if (const int failed = say_run_failure(checked, command, err); failed != report_built)
        return failed;
    // Read before the new baseline is written, as --baseline and --write-baseline may name the
    // same file.
    std::optional<Baseline> baseline;
    if (command.baseline_path) {
        std::string error;
        baseline = read_baseline(*command.baseline_path, error);
        if (!baseline) {
            err << "tavrel-report: cannot read the baseline \"" << *command.baseline_path << "\" (" << error << ")\n";
            return wrong_usage;
        }
    }

    CheckResults &results = *checked.results;
    // Written from all findings, before leave_out_baseline takes the known ones out; the other way
    // round, the new baseline would lose them.
    if (command.write_baseline_path) {
        if (!write_baseline(*command.write_baseline_path, baseline_of(results.findings), err))
            return output_failed;
    }
    std::optional<BaselineComparison> comparison;
    if (baseline)
        comparison = leave_out_baseline(results, *baseline, *command.baseline_path, err);
    // Holds a pointer to the comparison, or null without --baseline, so comparison has to outlive
    // the writing.
    const FindingsToWrite findings{results, command.settings, command.folder, comparison ? &*comparison : nullptr};
    if (const int written = write_output(command, findings, out, err); written != report_built)
        return written;
    if (command.write_baseline_path)
        return report_built; // the findings are now the baseline

    if (command.fail_on) {
        // Looks at the chosen level and all after it: with level 1 of 3, counts 1 and 2 are tested
        // and count 0 is passed over.
        for (std::size_t level = std::size_t(*command.fail_on); level < results.counts.size(); ++level)
            if (results.counts[level] > 0)
                return findings_at_fail_level;
    }
    return report_built;
}

} // namespace tavrel
