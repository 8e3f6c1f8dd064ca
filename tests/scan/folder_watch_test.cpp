#include "fixture_project.h"
#include "scan/file_reading.h"
#include "scan/folder_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

} // namespace
} // namespace tavrel
