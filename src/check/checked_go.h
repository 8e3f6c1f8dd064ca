#pragma once

#include "check/checks.h"
#include "check/ignore_list.h"
#include "go/go_run.h"
#include "scan/file_reading.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The project's own ignore file, in the project folder.
inline constexpr std::string_view ignore_file_name = ".tavrelignore";

// Adds the globs of an ignore file.
FileReadResult add_ignore_file(const std::string &path, IgnoreList &ignored);

class TopicFactsSlots;

// One GO and the checks over what it read.
struct CheckedGo
{
    GoOutcome outcome;
    // The ignore file: the one asked for, or else the project's own, and how
    // reading it went. Read only when the GO built its results and was not
    // asked to stop; the path is empty otherwise.
    std::string ignore_path;
    FileReadResult ignore_read;
    // When the GO built its results, was not asked to stop before the
    // checks ended, and the ignore file was read or, not asked for, is not there:
    // an ignore file that is there but cannot be reached must not pass for
    // one that is not, or its globs would silently stop applying.
    std::shared_ptr<CheckResults> results;
    // The table of contents, when the GO built its results, and the
    // identity its file had before it was read, when that was settled (see
    // GoOptions::settling_time): a later run takes the table over while the
    // file keeps it.
    std::shared_ptr<const TableOfContents> contents;
    std::optional<FileIdentity> contents_identity;
    // What the checks read of each topic file as XML, kept with the GO's
    // own (GoOptions::keep_read) when the checks needed it.
    std::shared_ptr<const TopicFactsSlots> topic_facts;
    // What the checks made, kept likewise for a later run.
    ChecksKept checks_kept;
};

using GoFunction =
    std::function<GoOutcome(std::string_view folder_text, const GoProgress &progress, const GoOptions &options)>;
// Sees the GO's results before the checks run over them, so that a report
// can show meanwhile.
using GoBuilt = std::function<void(const GoOutcome &outcome)>;

// Runs GO with the locations the findings need, reading the topic files as
// XML in the same pass when a check that settings turn on needs that, then
// the table of contents, then the checks. Given built, the caller sees the
// report as soon as a GO alone makes it, and the topic files the GO read
// are read as XML in a second pass after it; should a file then no longer
// hold what the GO read, the run starts again in one pass (without built),
// so that the findings are always those of the files the report shows.
// options.build_page is the caller's: the window wants the page, the check
// command does not. go runs the GO itself: run_go, or one a test replaces.
// Given an earlier run over the same project that kept what it read, the
// topic files it read are read again only where they changed (see
// GoOptions::earlier); the results are those of reading them all.
CheckedGo run_checked_go(std::string_view folder_text, const GoProgress &progress, GoOptions options,
                         const CheckSettings &settings, IgnoreList ignored,
                         const std::optional<std::string> &ignore_file = std::nullopt, const GoFunction &go = run_go,
                         const GoBuilt &built = {}, const CheckedGo *earlier = nullptr);

} // namespace tavrel
