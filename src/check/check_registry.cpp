/*
 * Expands the rows of one include file into declarations of the check functions and a constant
 * table, then answers lookups from that table. The header expands the same rows into the enum, so
 * a check's enum value is also its index in the table and in the levels of CheckSettings. Settings
 * start from the table's defaults, and later calls change single levels.
 */
#include "check/check_registry.h"

#include <algorithm>

namespace tavrel {

// The check functions, each in the file of the checks that read what it reads.
#define TAVREL_CHECK(id, name, severity, on_by_default, reads, description, help, function)                            \
    void function(CheckRun &run);
#include "check/check_table.inc"
#undef TAVREL_CHECK

namespace {

// Indexed by the value of Severity, so the order must stay that of the enum.
constexpr std::array<std::string_view, 3> severity_names = {"note", "warning", "error"};

constexpr CheckInfo check_row(Check check, std::string_view name, Severity severity, bool on_by_default,
                              CheckReads reads, std::string_view description, std::string_view help,
                              void (*find)(CheckRun &run))
{
    // One reads value becomes three flags: topic_xml_and_web sets both the first and the last,
    // files sets none.
    return {check,
            name,
            severity,
            on_by_default,
            description,
            help,
            find,
            reads == CheckReads::topic_xml || reads == CheckReads::topic_xml_and_web,
            reads == CheckReads::links,
            reads == CheckReads::topic_xml_and_web};
}

constexpr std::array<CheckInfo, check_count> check_table = {{
#define TAVREL_CHECK(id, name, severity, on_by_default, reads, description, help, function)                            \
    check_row(Check::id, name, Severity::severity, on_by_default, CheckReads::reads, description, help, function),
#include "check/check_table.inc"
#undef TAVREL_CHECK
}};

} // namespace

std::span<const CheckInfo> all_checks()
{
    return check_table;
}

const CheckInfo &info(Check check)
{
    return check_table[std::size_t(check)];
}

std::optional<Check> check_named(std::string_view name)
{
    for (const CheckInfo &entry : check_table)
        if (entry.name == name)
            return entry.check;
    return std::nullopt;
}

std::string_view severity_name(Severity severity)
{
    return severity_names[std::size_t(severity)];
}

std::optional<Severity> severity_named(std::string_view name)
{
    // Matches exact spelling only: "error" is found at 2, which is Severity::error, while "Error"
    // gives nothing.
    for (std::size_t i = 0; i < severity_names.size(); ++i)
        if (severity_names[i] == name)
            return Severity(i);
    return std::nullopt;
}

std::string default_setting_text(const CheckInfo &check)
{
    return std::string(severity_name(check.severity)) + (check.on_by_default ? "" : ", off");
}

bool topic_facts_needed(const CheckSettings &settings)
{
    // The level is tested for presence, not value, so a check set to note, which is 0, still
    // counts as on.
    return std::any_of(check_table.begin(), check_table.end(),
                       [&](const CheckInfo &check) { return check.reads_topic_xml && settings.level(check.check); });
}

CheckSettings::CheckSettings()
{
    // A check that asks the network stays off here even when its row says on; turn_on or set_level
    // must enable it.
    for (const CheckInfo &entry : check_table)
        if (entry.on_by_default && !entry.asks_network)
            levels[std::size_t(entry.check)] = entry.severity;
}

void CheckSettings::turn_on(Check check)
{
    // A level already set is kept, so turning on a check set to error does not return it to its
    // default.
    if (!levels[std::size_t(check)])
        levels[std::size_t(check)] = info(check).severity;
}

} // namespace tavrel
