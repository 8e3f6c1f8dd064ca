#include "go/go_run.h"

#include "fixture_project.h"
#include "links/link_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numeric>
#include <stop_token>
#include <string>
#include <thread>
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
    // Four topics give report rows 1 to 4, so a stop at row 2 leaves two rows that must not be
    // reported.
    for (const char *id : {"a", "b", "c", "d"})
        project.write_file(std::string("Topics/") + id + ".xml", topic_xml(id, {"a"}));

    enum class StopAt { never, before_run, after_scan, at_row_2 };
    for (const StopAt stop_at : {StopAt::never, StopAt::before_run, StopAt::after_scan, StopAt::at_row_2}) {
        // A stop source cannot be reset after a request, so each case gets its own source, options
        // and callbacks.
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
            // The row is noted before the stop is requested, so row 2 itself is in the list: the
            // expected rows are 1 and 2.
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
        // With the stop requested before the run, the scan callback is not reached; in the other
        // two stopped cases it has run.
        EXPECT_EQ(scanned, stop_at != StopAt::before_run) << at;
        const std::vector<std::size_t> reported =
            stop_at == StopAt::at_row_2 ? std::vector<std::size_t>{1, 2} : std::vector<std::size_t>{};
        EXPECT_EQ(rows, reported) << at;
    }
}

// Reading reports each topic file read, from both reading threads, and the
// text visitor of the options still sees every file.
TEST(GoRun, ReportsEveryTopicFileRead)
{
    FixtureProject project;
    constexpr std::size_t topic_count = 200; // a few chunks of files
    for (std::size_t i = 0; i < topic_count; ++i)
        project.write_file("Topics/t" + std::to_string(i) + ".xml", topic_xml("T", {}));

    // One lock guards both counts and texts_seen, as the callbacks that fill them can run on two
    // threads at once.
    std::mutex seen_lock;
    std::vector<std::size_t> counts;
    std::vector<int> texts_seen(topic_count, 0);
    GoProgress progress;
    progress.topic_read = [&](std::size_t topics_read) {
        const std::lock_guard lock(seen_lock);
        counts.push_back(topics_read);
    };
    GoOptions options;
    options.topic_text_read = [&](std::size_t topic, std::string_view) {
        const std::lock_guard lock(seen_lock);
        // at() checks the index, so a topic number beyond 199 throws instead of writing past the
        // vector.
        ++texts_seen.at(topic);
    };
    const GoOutcome outcome = run_go(project.folder_text(), progress, options);
    ASSERT_EQ(outcome.status, GoStatus::report_built);
    // Two threads can deliver their counts out of order. Sorting removes the order but keeps the
    // values, so a number given twice or left out still differs from 1 to 200.
    std::sort(counts.begin(), counts.end());
    std::vector<std::size_t> expected(topic_count);
    std::iota(expected.begin(), expected.end(), std::size_t(1));
    EXPECT_EQ(counts, expected);
    // Counts the files seen exactly once; one seen twice or not at all brings the result below
    // 200.
    EXPECT_EQ(std::count(texts_seen.begin(), texts_seen.end(), 1), std::ptrdiff_t(topic_count));
}

// A stop ends the scan and the reading where they stand, whatever the
// project's size: a stop asked for before the run lists no folder, one asked
// for at the first file read leaves the others unread.
TEST(GoRun, AStopEndsTheScanAndTheReadingPartWay)
{
    FixtureProject project;
    constexpr std::size_t topic_count = 1000;
    for (std::size_t i = 0; i < topic_count; ++i)
        project.write_file("Topics/t" + std::to_string(i) + ".xml", topic_xml("T", {}));

    std::stop_source before_run;
    before_run.request_stop();
    const GoOutcome unscanned = run_go(project.folder_text(), {}, GoOptions{.stop = before_run.get_token()});
    EXPECT_EQ(unscanned.status, GoStatus::stopped);
    EXPECT_EQ(unscanned.topic_count, 0u);

    std::stop_source at_first_file;
    std::atomic<std::size_t> files_read{0};
    GoProgress progress;
    progress.topic_read = [&](std::size_t) {
        ++files_read;
        at_first_file.request_stop();
    };
    const GoOutcome unread = run_go(project.folder_text(), progress, GoOptions{.stop = at_first_file.get_token()});
    EXPECT_EQ(unread.status, GoStatus::stopped);
    EXPECT_EQ(unread.topic_count, topic_count);
    // The first file, and on each reading thread at most the one it was reading.
    EXPECT_LE(files_read, 3u);
}

// A re-run takes the earlier listing over while every topic folder's
// entries keep their identity, and lists again once a file is added,
// removed or renamed; either way it gives the page of a fresh GO.
TEST(GoRun, RerunTakesTheListingOverOnlyWhileTheFoldersStayAsTheyWere)
{
    namespace fs = std::filesystem;
    FixtureProject project;
    project.write_file("Topics/a.xml", topic_xml("A", {"b", "d"}));
    project.write_file("Topics/b.xml", topic_xml("B", {"a"}));
    project.write_file("Topics/Snippets/c.xml", topic_xml("C", {"a"}));
    GoOptions options;
    options.keep_read = true;
    options.settling_time = std::chrono::nanoseconds(0);
    // The folders' times must lie a moment back to count as settled.
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); };
    settle();
    options.earlier = run_go(project.folder_text(), {}, options).kept;
    ASSERT_TRUE(options.earlier);

    // Where folders have no identity of their entries (Windows), every re-run lists them.
    const bool folders_have_identity = folder_entries_identity(project.folder_text() + "/Topics").has_value();
    const auto rerun_as_fresh = [&](bool listing_taken_over) {
        const GoOutcome rerun = run_go(project.folder_text(), {}, options);
        const GoOutcome fresh = run_go(project.folder_text());
        ASSERT_EQ(rerun.status, GoStatus::report_built);
        EXPECT_EQ(rerun.changes.listing_taken_over, listing_taken_over && folders_have_identity);
        EXPECT_EQ(rerun.topic_count, fresh.topic_count);
        EXPECT_EQ(rerun.page->html, fresh.page->html);
        options.earlier = rerun.kept;
    };
    project.write_file("Topics/a.xml", topic_xml("A2", {"b", "c"})); // in place: the folder keeps its entries
    rerun_as_fresh(true);
    project.write_file("Topics/d.xml", topic_xml("D", {}));
    rerun_as_fresh(false);
    // A listing made while its folders had just changed is made again once
    // they have settled, and taken over after that.
    settle();
    rerun_as_fresh(false);
    rerun_as_fresh(true);
    const auto listed_again_after = [&](const std::function<void()> &change) {
        change();
        rerun_as_fresh(false);
        settle();
        rerun_as_fresh(false);
    };
    listed_again_after(
        [&] { fs::rename(project.root() / "Topics/Snippets/c.xml", project.root() / "Topics/Snippets/e.xml"); });
    listed_again_after([&] { fs::remove(project.root() / "Topics/b.xml"); });
    // A topic folder that was not there.
    listed_again_after([&] { project.write_file("Topics/Dummy/c.xml", topic_xml("C", {"a"})); });
    rerun_as_fresh(true);
}

// A re-run that finds the same files, some of them written anew, gives the
// model and the page of a fresh GO, the page's places included: a title
// that many rows list, a broken link fixed and one broken, a link to the
// topic itself, a target written with a reference, and an edited topic
// whose ID another folder's topic shares.
TEST(GoRun, RerunOverTheSameFilesGivesAFreshGosModelAndPage)
{
    FixtureProject project;
    project.write_file("Topics/hub.xml", topic_xml("Hub", {"a", "b"}));
    project.write_file("Topics/a.xml", topic_xml("A", {"hub", "missing"}));
    project.write_file("Topics/b.xml", topic_xml("B", {"hub", "q&amp;a"}));
    project.write_file("Topics/q&a.xml", topic_xml("Q", {"hub"}));
    project.write_file("Topics/same.xml", topic_xml("Same", {"a"}));
    project.write_file("Topics/Snippets/same.xml", topic_xml("Other same", {"b"}));
    const struct
    {
        const char *file;
        const char *title;
        std::vector<std::string> links;
    } edits[] = {
        {"Topics/hub.xml", "Hub &amp; <b>more</b>", {"a", "b"}},
        {"Topics/a.xml", "A", {"hub", "b", "a"}},
        {"Topics/b.xml", "B", {"missing", "q&amp;a", "q&a"}},
        {"Topics/Snippets/same.xml", "Other same", {"hub", "same"}},
        {"Topics/same.xml", "Same again", {"hub", "b", "hub"}},
        {"Topics/q&a.xml", "Q", {}},
    };
    GoOptions options;
    options.keep_read = true;
    options.settling_time = std::chrono::nanoseconds(0);
    options.earlier = run_go(project.folder_text(), {}, options).kept;
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.file);
        project.write_file(edit.file, topic_xml(edit.title, edit.links));
        const GoOutcome rerun = run_go(project.folder_text(), {}, options);
        const GoOutcome fresh = run_go(project.folder_text());
        ASSERT_EQ(rerun.status, GoStatus::report_built);
        EXPECT_EQ(rerun.changes.files_read, 1u);
        EXPECT_EQ(rerun.page->html, fresh.page->html);
        EXPECT_EQ(rerun.page->row_begin, fresh.page->row_begin);
        EXPECT_EQ(rerun.page->row_parts, fresh.page->row_parts);
        EXPECT_EQ(rerun.page->entry_rules, fresh.page->entry_rules);
        EXPECT_EQ(rerun.page->cell_first_rule, fresh.page->cell_first_rule);
        const LinkModel &model = *rerun.model;
        const LinkModel &fresh_model = *fresh.model;
        ASSERT_EQ(model.size(), fresh_model.size());
        for (std::size_t topic = 0; topic < model.size(); ++topic) {
            EXPECT_EQ(testing::as_vectors(model.inventory().link_lists)[topic],
                      testing::as_vectors(fresh_model.inventory().link_lists)[topic]);
            const auto incoming = model.incoming(topic);
            const auto fresh_incoming = fresh_model.incoming(topic);
            EXPECT_TRUE(std::equal(incoming.begin(), incoming.end(), fresh_incoming.begin(), fresh_incoming.end()));
        }
        EXPECT_EQ(model.unmatched_links().size(), fresh_model.unmatched_links().size());
        EXPECT_EQ(model.links_found(), fresh_model.links_found());
        options.earlier = rerun.kept;
    }
}

} // namespace
} // namespace tavrel
