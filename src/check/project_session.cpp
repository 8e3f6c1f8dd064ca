#include "check/project_session.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

bool same_key(const Finding &a, const Finding &b)
{
    return a.check == b.check && a.severity == b.severity && a.file == b.file && a.message == b.message
        && (a.target ? *a.target : a.related.value_or("")) == (b.target ? *b.target : b.related.value_or(""));
}

// Matches the findings of one key in their order, those beyond the other
// side's count of the key appearing or going: before[begin, before_end)
// against after[begin, after_end).
void match_by_key(const Findings &before, std::size_t before_end, const Findings &after, std::size_t after_end,
                  std::size_t begin, FindingChanges &changes)
{
    std::unordered_map<FindingKey, KeyCount, FindingKeyHash> counts;
    counts.reserve(before_end - begin);
    std::vector<KeyCount *> count_of_before;
    count_of_before.reserve(before_end - begin);
    for (std::size_t at = begin; at < before_end; ++at) {
        KeyCount &count = counts[FindingKey(before[at])];
        ++count.before;
        ++count.unmatched;
        count_of_before.push_back(&count);
    }
    for (std::size_t at = begin; at < after_end; ++at) {
        const auto count = counts.find(FindingKey(after[at]));
        if (count == counts.end() || count->second.unmatched == 0)
            changes.added.push_back(&after[at]);
        else
            --count->second.unmatched;
    }
    for (std::size_t at = begin; at < before_end; ++at) {
        KeyCount &count = *count_of_before[at - begin];
        if (count.taken < count.before - count.unmatched)
            ++count.taken;
        else
            changes.removed.push_back(&before[at]);
    }
}

} // namespace

// A re-run changes few findings: most stand alike at the start and at the
// end of both runs. Alike at the start, they are the first of their keys on
// both sides, which the matching pairs anyway. Alike at the end, they are
// paired too where no finding between names their file (a key names its
// file): the later ones of their keys could be matched otherwise. Only the
// findings between are matched by key.
FindingChanges compare_findings(const Findings &before, const Findings &after)
{
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t start = 0;
    while (start < shorter && same_key(before[start], after[start]))
        ++start;
    std::size_t end = 0; // findings alike at the end
    while (end < shorter - start && same_key(before[before.size() - 1 - end], after[after.size() - 1 - end]))
        ++end;
    // The findings between grow by those at the end in a file they name,
    // until none is left there; after a few rounds, by all of them.
    std::unordered_set<std::string_view> files_between;
    std::size_t files_added_up_to[2] = {start, start};
    for (int round = 0; end > 0; ++round) {
        if (round == 3) {
            end = 0;
            break;
        }
        for (std::size_t at = files_added_up_to[0]; at < before.size() - end; ++at)
            files_between.insert(before[at].file);
        for (std::size_t at = files_added_up_to[1]; at < after.size() - end; ++at)
            files_between.insert(after[at].file);
        files_added_up_to[0] = before.size() - end;
        files_added_up_to[1] = after.size() - end;
        std::size_t kept_end = end;
        std::string_view file_looked_up; // a file's findings stand together: looked up once
        for (std::size_t from_end = 0; from_end < end; ++from_end) {
            const std::string_view file = after[after.size() - 1 - from_end].file;
            if (file.data() == file_looked_up.data() && file.size() == file_looked_up.size())
                continue;
            file_looked_up = file;
            if (files_between.contains(file)) {
                kept_end = from_end;
                break;
            }
        }
        if (kept_end == end)
            break;
        end = kept_end;
    }
    FindingChanges changes;
    match_by_key(before, before.size() - end, after, after.size() - end, start, changes);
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
