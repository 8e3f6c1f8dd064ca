#include "check/check_run.h"
#include "check/checks.h"
#include "check/checked_go.h"
#include "check/finding_output.h"
#include "check/ignore_list.h"
#include "check/table_of_contents.h"
#include "fixture_project.h"
#include "links/link_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <stop_token>

namespace tavrel {
namespace {

using testing::Files;
using testing::Strings;

// Two topics with a broken link, a missing image (found by reading the
// topic files as XML) and a table of contents entry naming no topic.
void write_checked_project(const testing::FixtureProject &project)
{
    project.write_file("Topics/b.xml", testing::topic_xml("B", {"a", "gone"}));
    std::string with_image = testing::topic_xml("A", {"b"});
    with_image.insert(with_image.find("</para>"), "<image src=\"nowhere.png\"/>");
    project.write_file("Topics/Snippets/a.xml", with_image);
    project.write_file("Maps/table_of_contents.xml",
                       "<map><topicref type=\"topic\" href=\"missing\"><caption>M</caption></topicref></map>");
}

std::string text_output(const CheckResults &results, const std::string &folder)
{
    std::ostringstream out;
    const CheckSettings settings;
    output_format_named("text")->write({results, settings, folder}, out);
    return out.str();
}

// The window's GO: one reading of the topic files gives the page, byte for
// byte as a GO alone makes it, and the findings, as the check command
// writes them.
TEST(CheckedGo, OneReadingGivesThePageAndTheCheckCommandsFindings)
{
    testing::FixtureProject project;
    write_checked_project(project);
    int runs = 0;
    std::size_t texts_read = 0;
    const GoFunction counted = [&](std::string_view folder, const GoProgress &progress, const GoOptions &options) {
        ++runs;
        GoOptions counting = options;
        counting.topic_text_read = [&, seen = options.topic_text_read](std::size_t topic, std::string_view text) {
            ++texts_read;
            if (seen)
                seen(topic, text);
        };
        return run_go(folder, progress, counting);
    };
    std::size_t scanned = 0;
    GoProgress progress;
    progress.scanned = [&](const ProjectPaths &, std::size_t topic_count) { scanned = topic_count; };

    const CheckedGo checked =
        run_checked_go(project.folder_text(), progress, GoOptions{}, CheckSettings(), {}, std::nullopt, counted);

    EXPECT_EQ(runs, 1);
    EXPECT_EQ(texts_read, 2u);
    EXPECT_EQ(scanned, 2u); // the caller's progress still hears of the scan
    ASSERT_NE(checked.outcome.page, nullptr);
    EXPECT_EQ(checked.outcome.page->html, run_go(project.folder_text()).page->html);
    ASSERT_NE(checked.results, nullptr);
    const testing::CommandResult command = testing::run_command({"--check", project.folder_text()});
    EXPECT_EQ(text_output(*checked.results, project.folder_text()), command.out);
    EXPECT_NE(command.out.find("[missing-image]"), std::string::npos);
    EXPECT_NE(command.out.find("[toc-missing-topic]"), std::string::npos);
    EXPECT_EQ(checked.results->counts[std::size_t(Severity::error)], 3u);
}

// The report can show before the checks run; a run replaced meanwhile
// checks nothing.
TEST(CheckedGo, TheReportComesFirstAndAStopLeavesTheChecksOut)
{
    testing::FixtureProject project;
    write_checked_project(project);
    for (const bool stop : {false, true}) {
        std::stop_source stopper;
        int built_calls = 0;
        const GoBuilt built = [&](const GoOutcome &outcome) {
            ++built_calls;
            EXPECT_NE(outcome.page, nullptr);
            if (stop)
                stopper.request_stop();
        };
        GoOptions options;
        options.stop = stopper.get_token();
        const CheckedGo checked =
            run_checked_go(project.folder_text(), {}, options, CheckSettings(), {}, std::nullopt, run_go, built);
        EXPECT_EQ(built_calls, 1);
        EXPECT_EQ(checked.results == nullptr, stop);
        EXPECT_EQ(checked.ignore_path.empty(), stop);
    }
}

// With the report shown first, the topic files are read as XML after it:
// the findings are those of one reading, also over an earlier run. A file
// that changes or goes between the two readings makes the run start again
// in one reading, so that page and findings both show the files as they
// are then, never facts of another state of a topic.
TEST(CheckedGo, AReportShownFirstGivesTheFindingsOfTheFilesItShows)
{
    struct Case
    {
        const char *name;
        std::function<void(const testing::FixtureProject &)> between_readings;
        bool over_earlier;
        bool changes = true;
    };
    const std::vector<Case> cases = {
        {"nothing changes", [](const testing::FixtureProject &) {}, false, false},
        {"nothing changes, over an earlier run", [](const testing::FixtureProject &) {}, true, false},
        {"a file gets an image and a broken link",
         [](const testing::FixtureProject &project) {
             std::string text = testing::topic_xml("B", {"a", "lost", "gone"});
             text.insert(text.find("</para>"), "<image src=\"other.png\"/>");
             project.write_file("Topics/b.xml", text);
         },
         false},
        {"the file the earlier run did not have changes again",
         [](const testing::FixtureProject &project) {
             project.write_file("Topics/c.xml", testing::topic_xml("C", {"a", "away"}));
         },
         true},
        {"a file goes",
         [](const testing::FixtureProject &project) {
             std::filesystem::remove(project.root() / "Topics" / "Snippets" / "a.xml");
         },
         false},
    };
    for (const Case &c : cases) {
        testing::FixtureProject project;
        write_checked_project(project);
        GoOptions options;
        options.keep_read = true;
        std::optional<CheckedGo> earlier;
        if (c.over_earlier) {
            earlier = run_checked_go(project.folder_text(), {}, options, CheckSettings(), {});
            project.write_file("Topics/c.xml", testing::topic_xml("C", {"b", "missing"}));
        }
        std::string shown_first;
        const GoBuilt built = [&](const GoOutcome &outcome) {
            shown_first = outcome.page->html;
            c.between_readings(project);
        };
        const CheckedGo checked = run_checked_go(project.folder_text(), {}, options, CheckSettings(), {},
                                                 std::nullopt, run_go, built, earlier ? &*earlier : nullptr);

        const CheckedGo one_reading = run_checked_go(project.folder_text(), {}, options, CheckSettings(), {});
        ASSERT_NE(checked.results, nullptr) << c.name;
        ASSERT_NE(checked.outcome.page, nullptr) << c.name;
        EXPECT_EQ(checked.outcome.page->html, one_reading.outcome.page->html) << c.name;
        EXPECT_EQ(text_output(*checked.results, project.folder_text()),
                  text_output(*one_reading.results, project.folder_text()))
            << c.name;
        // A change shows as the report of the files as they are now.
        EXPECT_EQ(shown_first != checked.outcome.page->html, c.changes) << c.name;
        EXPECT_NE(checked.topic_facts, nullptr) << c.name; // kept for a later run
    }
}

// The checks that follow no links may run while the GO resolves them, all,
// some or none of them: the findings are the same, in the same order.
TEST(CheckedGo, ChecksRunEarlyOrLateFindTheSame)
{
    testing::FixtureProject project;
    write_checked_project(project);
    project.write_file("Topics/c.xml", testing::topic_xml("C", {"b", "gone", "b"}));
    CheckSettings every_check;
    for (const CheckInfo &check : all_checks())
        every_check.turn_on(check.check);
    const auto output = [&](std::optional<bool> stop_at_once) {
        // Hands the early checks a stop token that is stopped from the start,
        // or one that never stops, or the GO's own.
        const GoFunction go = [&](std::string_view folder, const GoProgress &progress, const GoOptions &options) {
            GoOptions early = options;
            if (stop_at_once)
                early.topics_read = [&, seen = options.topics_read](const GoOutcome &so_far, const TopicTable &topics,
                                                                    std::stop_token) {
                    std::stop_source stopped;
                    if (*stop_at_once)
                        stopped.request_stop();
                    seen(so_far, topics, *stop_at_once ? stopped.get_token() : std::stop_token());
                };
            return run_go(folder, progress, early);
        };
        const CheckedGo checked = run_checked_go(project.folder_text(), {}, GoOptions{.build_page = false},
                                                 every_check, {}, std::nullopt, go);
        return checked.results ? text_output(*checked.results, project.folder_text()) : std::string();
    };
    const std::string late = output(true);
    EXPECT_NE(late.find("[broken-link]"), std::string::npos) << late;
    EXPECT_NE(late.find("[missing-image]"), std::string::npos) << late;
    EXPECT_EQ(output(false), late);
    EXPECT_EQ(output(std::nullopt), late);
}

// A stop ends the check job wherever it stands: checks that have not run
// yet or that run when it comes, early or late; the job then gives nothing.
TEST(CheckedGo, AStopEndsTheChecks)
{
    testing::FixtureProject project;
    write_checked_project(project);
    const GoOutcome outcome = run_go(project.folder_text(), {}, GoOptions{.build_page = false, .record_locations = true});
    ASSERT_EQ(outcome.status, GoStatus::report_built);
    const TableOfContents contents;
    const CheckInput input{outcome.model->topic_table(), outcome.model.get(), *outcome.locations, outcome.paths,
                           contents, *outcome.project_file, {}};
    const CheckSettings settings;
    const IgnoreList ignored;
    for (const bool early : {false, true}) {
        std::stop_source stop;
        CheckJob job(settings, ignored, stop.get_token());
        stop.request_stop();
        if (early)
            job.run_early(input, {});
        EXPECT_FALSE(job.finish(input).has_value()) << early;
    }
    CheckJob unstopped(settings, ignored);
    const std::optional<CheckResults> results = unstopped.finish(input);
    ASSERT_TRUE(results.has_value());
    EXPECT_FALSE(results->findings.empty());
}

TEST(CheckedGo, TheIgnoreFile)
{
    const struct
    {
        std::string name;
        Files extra;
        std::optional<std::string> ignore_file; // in the project folder
        bool folder_in_place = false;           // a folder where the project's ignore file goes
        bool checked;
        std::size_t findings;
    } cases[] = {
        // b, which the table of contents leaves out, is one of them (not-in-toc).
        {"none", {}, std::nullopt, false, true, 4},
        {"the project's", {{".tavrelignore", "# drafts\ngone\n"}}, std::nullopt, false, true, 3},
        {"one given replaces the project's",
         {{".tavrelignore", "gone\n"}, {"other.ignore", "missing\nnowhere.png\n"}}, "other.ignore", false, true, 2},
        {"one given that is not there", {}, "other.ignore", false, false, 0},
        {"the project's there but not readable", {}, std::nullopt, true, false, 0},
    };
    for (const auto &c : cases) {
        testing::FixtureProject project;
        write_checked_project(project);
        testing::write_files(project, c.extra);
        if (c.folder_in_place)
            project.make_folder(".tavrelignore");
        const std::optional<std::string> ignore_file =
            c.ignore_file ? std::optional(testing::native(project.folder_text() + "/" + *c.ignore_file))
                          : std::nullopt;
        const CheckedGo checked =
            run_checked_go(project.folder_text(), {}, GoOptions{.build_page = false}, CheckSettings(), {}, ignore_file);
        EXPECT_EQ(checked.outcome.status, GoStatus::report_built) << c.name;
        EXPECT_EQ(checked.results != nullptr, c.checked) << c.name;
        if (checked.results)
            EXPECT_EQ(checked.results->findings.size(), c.findings) << c.name;
        else
            EXPECT_FALSE(checked.ignore_read.ok) << c.name;
    }

    // A GO that builds nothing runs no check.
    testing::FixtureProject empty;
    const CheckedGo nothing = run_checked_go(empty.folder_text(), {}, GoOptions{}, CheckSettings(), {});
    EXPECT_EQ(nothing.outcome.status, GoStatus::no_topic_files);
    EXPECT_EQ(nothing.results, nullptr);
}

} // namespace
} // namespace tavrel
