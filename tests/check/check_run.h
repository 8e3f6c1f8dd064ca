/*
 * Shared helpers for the check tests: they fill a fixture project, run the report command
 * in-process with string streams in place of the console, and turn its JSON output into short
 * strings that are easy to compare. The arguments do not include a program name.
 */
#pragma once

#include "cli/report_command.h"
#include "fixture_project.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::testing {

using Files = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;

struct CommandResult
{
    int exit_code;
    std::string out, err;
};

inline CommandResult run_command(const Strings &arguments)
{
    std::ostringstream out, err;
    const int code = run_report_command(arguments, out, err);
    return {code, out.str(), err.str()};
}

inline void write_files(const FixtureProject &project, const Files &files)
{
    for (const auto &[path, text] : files)
        project.write_file(path, text);
}

// Each finding of a JSON output as "check file[ -> target][ = related]".
inline Strings findings_of(const std::string &json_text)
{
    Strings findings;
    // Text that is not JSON makes parse throw, which fails the calling test.
    const nlohmann::json document = nlohmann::json::parse(json_text);
    for (const auto &finding : document.at("findings")) {
        std::string text = finding.at("check").get<std::string>() + " " + finding.at("file").get<std::string>();
        // Both parts are optional: a broken link has a target, a duplicate topic a related file,
        // an empty title neither.
        if (finding.contains("target"))
            text += " -> " + finding.at("target").get<std::string>();
        if (finding.contains("related"))
            text += " = " + finding.at("related").get<std::string>();
        findings.push_back(text);
    }
    return findings;
}

} // namespace tavrel::testing
