#include "check/project_session.h"

#include "check/baseline.h"

#include <map>
#include <tuple>
#include <utility>

namespace tavrel {

namespace {

using FindingKey = std::tuple<FindingIdentity, Severity, std::string_view>;

FindingKey key_of(const Finding &finding)
{
    return {identity_of(finding), finding.severity, finding.message};
}

} // namespace

FindingChanges compare_findings(const Findings &before, const Findings &after)
{
    // Findings of one key are matched in their order; those beyond the other
    // run's count of the key appeared or went.
    std::map<FindingKey, std::size_t> count_before;
    for (const Finding &finding : before)
        ++count_before[key_of(finding)];
    std::map<FindingKey, std::size_t> count_after;
    FindingChanges changes;
    for (const Finding &finding : after) {
        FindingKey key = key_of(finding);
        const auto earlier = count_before.find(key);
        const std::size_t seen = ++count_after[std::move(key)];
        if (earlier == count_before.end() || seen > earlier->second)
            changes.added.push_back(&finding);
    }
    std::map<FindingKey, std::size_t> seen_before;
    for (const Finding &finding : before) {
        FindingKey key = key_of(finding);
        const auto later = count_after.find(key);
        const std::size_t seen = ++seen_before[std::move(key)];
        if (later == count_after.end() || seen > later->second)
            changes.removed.push_back(&finding);
    }
    return changes;
}

ProjectSession::Run ProjectSession::run(std::string_view folder_text, const GoProgress &progress, GoOptions options,
                                        const CheckSettings &settings, IgnoreList ignored,
                                        const std::optional<std::string> &ignore_file)
{
    std::shared_ptr<const CheckedGo> earlier;
    {
        const std::lock_guard lock(mutex);
        if (last_folder == folder_text)
            earlier = last_run;
    }
    options.keep_read = true;
    auto checked =
        std::make_shared<const CheckedGo>(run_checked_go(folder_text, progress, std::move(options), settings,
                                                         std::move(ignored), ignore_file, run_go, {}, earlier.get()));
    Run run{checked, earlier, std::nullopt};
    if (!checked->results)
        return run; // failed or stopped: the next run takes over from the last that built its results
    if (earlier && earlier->results)
        run.findings = compare_findings(earlier->results->findings, checked->results->findings);
    const std::lock_guard lock(mutex);
    last_folder = folder_text;
    last_run = std::move(checked);
    return run;
}

std::shared_ptr<const CheckedGo> ProjectSession::last() const
{
    const std::lock_guard lock(mutex);
    return last_run;
}

void ProjectSession::forget()
{
    const std::lock_guard lock(mutex);
    last_folder.clear();
    last_run.reset();
}

} // namespace tavrel
