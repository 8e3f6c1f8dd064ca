#include "check/project_session.h"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tavrel {

namespace {

// What makes two findings the same: their check, file, subject (the target,
// else the other file named), severity and message, not their position.
struct FindingKey
{
    Check check;
    Severity severity;
    std::string_view file;
    std::string_view subject;
    std::string_view message;

    explicit FindingKey(const Finding &finding)
        : check(finding.check), severity(finding.severity), file(finding.file),
          subject(finding.target ? *finding.target : finding.related.value_or("")), message(finding.message)
    {
    }
    friend bool operator==(const FindingKey &, const FindingKey &) = default;
};

struct FindingKeyHash
{
    std::size_t operator()(const FindingKey &key) const
    {
        std::size_t hash = std::size_t(key.check) * 31 + std::size_t(key.severity);
        for (const std::string_view text : {key.file, key.subject, key.message})
            hash = hash * 0x9E3779B97F4A7C15ull + std::hash<std::string_view>{}(text);
        return hash;
    }
};

using FindingCounts = std::unordered_map<FindingKey, std::size_t, FindingKeyHash>;

FindingCounts counts_of(const Findings &findings)
{
    FindingCounts counts;
    counts.reserve(findings.size());
    for (const Finding &finding : findings)
        ++counts[FindingKey(finding)];
    return counts;
}

// The findings of from beyond the other run's count of their key, in order.
std::vector<const Finding *> beyond(const Findings &from, FindingCounts others)
{
    std::vector<const Finding *> left;
    for (const Finding &finding : from) {
        const auto other = others.find(FindingKey(finding));
        if (other == others.end() || other->second == 0)
            left.push_back(&finding);
        else
            --other->second;
    }
    return left;
}

} // namespace

FindingChanges compare_findings(const Findings &before, const Findings &after)
{
    return {beyond(after, counts_of(before)), beyond(before, counts_of(after))};
}

ProjectSession::Run ProjectSession::run(std::string_view folder_text, const GoProgress &progress, GoOptions options,
                                        const CheckSettings &settings, IgnoreList ignored,
                                        const std::optional<std::string> &ignore_file, const GoFunction &go,
                                        const GoBuilt &built)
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
                                                         std::move(ignored), ignore_file, go, built, earlier.get()));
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
