#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrel {

// In rising order, so that "at or above" compares.
enum class Severity { note, warning, error };

// Every check, in the order of the check table.
enum class Check {
#define TAVREL_CHECK(id, ...) id,
#include "check/check_table.inc"
#undef TAVREL_CHECK
};
inline constexpr Check checks_in_table_order[] = {
#define TAVREL_CHECK(id, ...) Check::id,
#include "check/check_table.inc"
#undef TAVREL_CHECK
};
inline constexpr std::size_t check_count = std::size(checks_in_table_order);

// What a check reads beyond the files as the GO read them (the topic table,
// the places of the links, the table of contents, the project file and the
// image folders): that decides when it can run.
enum class CheckReads {
    files,
    topic_xml, // also CheckInput::topic_facts
    links,     // also CheckInput::links, so it runs once the links are resolved
    // Also the topic facts, and the network's answers about their web links:
    // runs only when the settings have a WebLinkChecker.
    topic_xml_and_web,
};

class CheckRun;
class CheckSettings;
class WebLinkChecker;

// Everything about one check, in one place: the options, every output
// format, the usage text and the README's table all come from these.
struct CheckInfo
{
    Check check;
    std::string_view name; // as the options and every output format spell it
    Severity severity;     // by default
    bool on_by_default;
    std::string_view description; // one line: what a finding means
    std::string_view help;        // what an author does about a finding
    void (*find)(CheckRun &run);  // adds the check's findings to the run
    bool reads_topic_xml = false; // needs CheckInput::topic_facts
    bool follows_links = false;   // needs CheckInput::links
    // Asks the network about web links: runs only when the settings have a
    // WebLinkChecker, and is off otherwise whatever its default.
    bool asks_network = false;
};

// Whether a check that settings turn on needs the topic files read as XML.
bool topic_facts_needed(const CheckSettings &settings);

// Every check in the order of the enum.
std::span<const CheckInfo> all_checks();
const CheckInfo &info(Check check);
std::optional<Check> check_named(std::string_view name);
// The names of the levels: "note", "warning", "error".
std::string_view severity_name(Severity severity);
std::optional<Severity> severity_named(std::string_view name);
// "error", or "note, off" for a check that is off by default: the default
// column of the README's table.
std::string default_setting_text(const CheckInfo &check);

// Which checks run, and at which severity.
class CheckSettings
{
public:
    // The checks that are on by default, at their default severities; none
    // that asks the network.
    CheckSettings();

    std::optional<Severity> level(Check check) const { return levels[std::size_t(check)]; }
    void set_level(Check check, std::optional<Severity> severity) { levels[std::size_t(check)] = severity; }
    // On at its current or default severity.
    void turn_on(Check check);

    // What the checks that ask the network ask; nothing: they do not run.
    // The checker must outlive the checks.
    const WebLinkChecker *web_checker() const { return m_web_checker; }
    void set_web_checker(const WebLinkChecker *checker) { m_web_checker = checker; }

private:
    std::array<std::optional<Severity>, check_count> levels; // nothing: off
    const WebLinkChecker *m_web_checker = nullptr;
};

} // namespace tavrel
