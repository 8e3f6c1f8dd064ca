#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>

namespace tavrel {

class CheckSettings;
struct CheckResults;

enum class OutputFormat { text, json, sarif, junit };
std::optional<OutputFormat> output_format_named(std::string_view name);

// Writes the findings of one check run in a format:
// - text: "file:line:column: severity: message [check]" a line, then a summary line;
// - json: the tool's own schema (README);
// - sarif: SARIF 2.1.0, one run, one rule per check;
// - junit: one test suite, one test case per checked file, a failure per error.
// project is the folder as the user gave it.
void write_findings(OutputFormat format, const CheckResults &results, const CheckSettings &settings,
                    std::string_view project, std::ostream &out);

// The tool's version, as the JSON and SARIF outputs state it.
std::string_view tavrel_version();

} // namespace tavrel
