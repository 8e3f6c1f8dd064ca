#include "check/project_session.h"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tavrel {

namespace {

// What makes two findings the same: their check, file, subject (the target,
// else the other file named), severity and message, not their position.
// The hash is made once per finding.
struct FindingKey
{
    Check check;
    Severity severity;
    std::string_view file;
    std::string_view subject;
    std::string_view message;
    std::size_t hash;

    explicit FindingKey(const Finding &finding)
        : check(finding.check)
        , severity(finding.severity)
        , file(finding.file)
        , subject(finding.target ? *finding.target : finding.related.value_or(""))
        , message(finding.message)
        , hash(std::size_t(check) * 31 + std::size_t(severity))
    {
        for (const std::string_view text : {file, subject, message})
            hash = hash * 0x9E3779B97F4A7C15ull + std::hash<std::string_view>{}(text);
    }
    friend bool operator==(const FindingKey &a, const FindingKey &b)
    {
        return a.hash == b.hash && a.check == b.check && a.severity == b.severity && a.file == b.file
            && a.subject == b.subject && a.message == b.message;
    }
};

struct FindingKeyHash
{
    std::size_t operator()(const FindingKey &key) const { return key.hash; }
};

struct KeyCount
{
    std::size_t before = 0;
    std::size_t unmatched = 0; // of before's, not matched by a later finding yet
    std::size_t taken = 0;     // of the matched ones, passed in before's order
};

} // namespace

FindingChanges compare_findings(const Findings &before, const Findings &after)
{
    // Findings of one key are matched in their order; those beyond the
    // other run's count of the key appeared or went.
    std::unordered_map<FindingKey, KeyCount, FindingKeyHash> counts;
    counts.reserve(before.size());
    std::vector<KeyCount *> count_of_before;
    count_of_before.reserve(before.size());
    for (const Finding &finding : before) {
        KeyCount &count = counts[FindingKey(finding)];
        ++count.before;
        ++count.unmatched;
        count_of_before.push_back(&count);
    }
    FindingChanges changes;
    for (const Finding &finding : after) {
        const auto count = counts.find(FindingKey(finding));
        if (count == counts.end() || count->second.unmatched == 0)
            changes.added.push_back(&finding);
        else
            --count->second.unmatched;
    }
    for (std::size_t at = 0; at < before.size(); ++at) {
        KeyCount &count = *count_of_before[at];
        if (count.taken < count.before - count.unmatched)
            ++count.taken;
        else
            changes.removed.push_back(&before[at]);
    }
    return changes;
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
