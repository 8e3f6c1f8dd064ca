#include "fixture_project.h"
#include "scan/file_reading.h"
#include "scan/folder_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace tavrel {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> topic_folders_of(const testing::FixtureProject &project)
{
    // Snippets is not there yet: its coming is seen in Topics.
    return {utf8_from_path(project.root() / "Topics"), utf8_from_path(project.root() / "Topics" / "Snippets")};
}

// Stops a wait after a while, so that a wait with nothing to see ends.
struct StopLater
{
    explicit StopLater(std::chrono::milliseconds after)
        : thread([this, after](std::stop_token left) {
            for (const auto end = std::chrono::steady_clock::now() + after;
                 !left.stop_requested() && std::chrono::steady_clock::now() < end;)
                std::this_thread::sleep_for(5ms);
            source.request_stop();
        })
    {
    }
    std::stop_source source;
    std::jthread thread;
};

TEST(FolderWatch, ABurstOfChangesWakesOnceAndAStopEndsTheWait)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", "a");
    for (const bool polled : {false, true}) {
        SCOPED_TRACE(polled ? "polled" : "told by the system");
        FolderWatch watch(topic_folders_of(project), polled ? std::optional(50ms) : std::nullopt);
        EXPECT_EQ(watch.polling_reason().empty(), !polled);
        std::thread writer([&] {
            for (int i = 0; i < 200; ++i)
                project.write_file("Topics/Snippets/t" + std::to_string(i) + ".xml", "t");
            project.write_file("Topics/a.xml", "changed");
        });
        {
            StopLater stop(3s);
            EXPECT_TRUE(watch.wait_for_changes(100ms, stop.source.get_token()));
        }
        writer.join();
        // What is left of the burst may wake the watch once more, then it waits for the stop.
        {
            StopLater stop(400ms);
            if (watch.wait_for_changes(100ms, stop.source.get_token())) {
                StopLater again(400ms);
                EXPECT_FALSE(watch.wait_for_changes(100ms, again.source.get_token()));
            }
        }
        const auto started = std::chrono::steady_clock::now();
        StopLater stop(50ms);
        EXPECT_FALSE(watch.wait_for_changes(100ms, stop.source.get_token()));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        std::filesystem::remove_all(project.root() / "Topics" / "Snippets");
    }
}

// A project's folders, each with a trailing separator as the project's paths
// give them, watched by the system: a change in any of them wakes the
// watch, which holds none of them, so that they can be removed and renamed
// while it watches (on Windows a folder removed is there until the last
// handle on it is closed).
TEST(FolderWatch, AChangeInAnyFolderOfAProjectWakesTheWatchThatLetsThemGo)
{
    testing::FixtureProject project;
    const std::vector<std::string> relative = {
        "Topics", "Topics/Snippets", "Topics/Invisible", "Topics/Invisible/Multitopics", "Topics/Dummy", "Maps"};
    std::vector<std::string> folders = {utf8_from_path(project.root() / "")};
    for (const std::string &folder : relative) {
        project.make_folder(folder);
        folders.push_back(utf8_from_path(project.root() / path_from_utf8(folder) / ""));
    }
    FolderWatch watch(folders);
    ASSERT_EQ(watch.polling_reason(), "");
    const auto wakes = [&](const std::function<void()> &change) {
        std::thread changer([&] {
            std::this_thread::sleep_for(20ms);
            change();
        });
        StopLater stop(3s);
        const bool woke = watch.wait_for_changes(50ms, stop.source.get_token());
        changer.join();
        return woke;
    };
    for (const std::string &folder : relative) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(wakes([&] { project.write_file(folder + "/new.xml", "new"); }));
    }

    std::error_code failed;
    EXPECT_TRUE(wakes([&] { std::filesystem::remove_all(project.root() / "Topics" / "Snippets", failed); }));
    EXPECT_FALSE(failed) << failed.message();
    EXPECT_FALSE(std::filesystem::exists(project.root() / "Topics" / "Snippets"));
    EXPECT_TRUE(wakes([&] {
        std::filesystem::rename(project.root() / "Topics" / "Invisible", project.root() / "Topics" / "Hidden", failed);
    }));
    EXPECT_FALSE(failed) << failed.message();
    EXPECT_TRUE(std::filesystem::exists(project.root() / "Topics" / "Hidden" / "Multitopics"));
}

// Compared folders: a folder emptied and then removed changes each time.
TEST(FolderWatch, APolledFolderEmptiedAndThenRemovedWakesTheWatchEachTime)
{
    testing::FixtureProject project;
    project.write_file("Topics/a.xml", "a");
    FolderWatch watch({utf8_from_path(project.root() / "Topics")}, 50ms);
    for (const char *removed : {"Topics/a.xml", "Topics"}) {
        SCOPED_TRACE(removed);
        std::filesystem::remove(project.root() / path_from_utf8(removed));
        StopLater stop(3s);
        EXPECT_TRUE(watch.wait_for_changes(50ms, stop.source.get_token()));
    }
}

} // namespace
} // namespace tavrel
