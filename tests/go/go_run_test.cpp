#include "go/go_run.h"

#include "fixture_project.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <vector>

namespace tavrel {
namespace {

using testing::FixtureProject;
using testing::topic_xml;

// A run asked to stop ends at the next stage or report row, with nothing
// built; unasked, the same project gives its report.
TEST(GoRun, StopsWhenAskedBetweenStagesAndRows)
{
    FixtureProject project;
    for (const char *id : {"a", "b", "c", "d"})
        project.write_file(std::string("Topics/") + id + ".xml", topic_xml(id, {"a"}));

    enum class StopAt { never, before_run, after_scan, at_row_2 };
    for (const StopAt stop_at : {StopAt::never, StopAt::before_run, StopAt::after_scan, StopAt::at_row_2}) {
        std::stop_source stop;
        GoOptions options;
        options.stop = stop.get_token();
        if (stop_at == StopAt::before_run)
            stop.request_stop();
        bool scanned = false;
        std::vector<std::size_t> rows;
        GoProgress progress;
        progress.scanned = [&](const ProjectPaths &, std::size_t) {
            scanned = true;
            if (stop_at == StopAt::after_scan)
                stop.request_stop();
        };
        progress.topic_reported = [&](std::size_t row) {
            rows.push_back(row);
            if (stop_at == StopAt::at_row_2 && row == 2)
                stop.request_stop();
        };

        const GoOutcome outcome = run_go(project.folder_text(), progress, options);
        const int at = int(stop_at);
        if (stop_at == StopAt::never) {
            EXPECT_EQ(outcome.status, GoStatus::report_built);
            EXPECT_EQ(rows, (std::vector<std::size_t>{1, 2, 3, 4}));
            continue;
        }
        EXPECT_EQ(outcome.status, GoStatus::stopped) << at;
        EXPECT_EQ(outcome.page, nullptr) << at;
        EXPECT_EQ(outcome.model, nullptr) << at;
        EXPECT_EQ(scanned, stop_at != StopAt::before_run) << at;
        const std::vector<std::size_t> reported =
            stop_at == StopAt::at_row_2 ? std::vector<std::size_t>{1, 2} : std::vector<std::size_t>{};
        EXPECT_EQ(rows, reported) << at;
    }
}

} // namespace
} // namespace tavrel
