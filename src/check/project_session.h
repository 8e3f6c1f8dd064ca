#pragma once

#include "check/checked_go.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The findings of a run against those of the run before. A finding is the
// same when its check, file, subject (its target, else the other file it
// names), severity and message are: moving to another line does not change
// it. Findings of one key are matched in their order.
struct FindingChanges
{
    std::vector<const Finding *> added;   // into the later run's results, in their order
    std::vector<const Finding *> removed; // into the earlier run's results, in their order
};
FindingChanges compare_findings(const Findings &before, const Findings &after);

// A project followed from run to run, for the window, tavrel-report --watch
// and the benchmarks. The first run over a folder reads every topic file;
// each later one lists the topic folders again and reads only the topic
// files that are new or whose identity (size, times, file ID) changed,
// taking the others over from the last run that built its results. The
// page and the findings are those of a fresh GO, byte for byte. The last
// run is kept; runs may overlap (one stopped while another starts): each
// takes over from the last that ended.
class ProjectSession
{
public:
    struct Run
    {
        // As run_checked_go gives it; the read changes in outcome.changes
        // (over_earlier false: everything was read).
        std::shared_ptr<const CheckedGo> checked;
        // The run taken over from, which the removed findings point into.
        std::shared_ptr<const CheckedGo> previous;
        // Against the previous run's findings, when both runs have them.
        std::optional<FindingChanges> findings;
    };

    // A run over folder_text, as run_checked_go makes it (go and built as
    // there); over the kept run when it was over the same folder text and
    // built its results.
    Run run(std::string_view folder_text, const GoProgress &progress, GoOptions options, const CheckSettings &settings,
            IgnoreList ignored, const std::optional<std::string> &ignore_file = std::nullopt,
            const GoFunction &go = run_go, const GoBuilt &built = {});

    // The last run that built its results, or nothing.
    std::shared_ptr<const CheckedGo> last() const;
    // The next run reads every file.
    void forget();

private:
    mutable std::mutex mutex;
    std::string last_folder;
    std::shared_ptr<const CheckedGo> last_run;
};

} // namespace tavrel
