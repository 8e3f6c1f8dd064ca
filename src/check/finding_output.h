#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <span>
#include <string_view>

namespace tavrel {

class CheckSettings;
struct CheckResults;
struct BaselineComparison;
struct Finding;

// What a format writes: the findings of one check run and how it ran.
struct FindingsToWrite
{
    const CheckResults &results;   // with a baseline: its new findings only
    const CheckSettings &settings; // which checks ran, at which level
    std::string_view project;      // the folder as the user gave it
    // With --baseline: what it knew and what is gone. SARIF states every
    // result's baselineState from it; fingerprints count the known findings.
    const BaselineComparison *baseline = nullptr;
};

// What --watch writes after each run that follows a change: the findings
// that appeared and those that went, and where the project now stands.
struct FindingsUpdate
{
    std::span<const Finding *const> added;
    std::span<const Finding *const> removed;
    std::array<std::size_t, 3> counts{}; // per Severity, of every finding now
    std::size_t topic_count = 0;
    std::size_t files_changed = 0; // topic files added, removed or changed
};

// Everything about one output format, in one place: --format, --help, the
// README's list and the fuzz target all come from these.
struct OutputFormatInfo
{
    std::string_view name;        // as --format spells it
    std::string_view description; // one line: what the output is
    void (*write)(const FindingsToWrite &findings, std::ostream &out);
    // One update of --watch, written whole; nothing for a format that is
    // one document and cannot grow by updates.
    void (*write_update)(const FindingsUpdate &update, std::ostream &out);
};

// Every format; the first is the default.
std::span<const OutputFormatInfo> all_output_formats();
const OutputFormatInfo *output_format_named(std::string_view name);

// The tool's version, as the JSON and SARIF outputs state it.
std::string_view tavrel_version();

} // namespace tavrel
