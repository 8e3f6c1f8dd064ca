/*
 * Puts fork_join and ForkedWork through success, failure and stopping. The parts report through
 * variables captured by reference, which the tests read only while no part is running, so plain
 * ints, bools and thread ids need no lock. Failures travel as PartFailed, a type of the tests'
 * own, so that no other error can pass for the expected one. Where the outcome depends on a second
 * thread, second_core_available() decides what is expected or whether the test runs.
 */
#include "scan/fork_join.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace tavrel {
namespace {

struct PartFailed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Waits until the token is requested, or gives up after a while so that a
// broken stop cannot hang the suite.
bool stopped_in_time(const std::stop_token &stop)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    return stop.stop_requested();
}

TEST(ForkJoin, GivesBothResultsOrTheFirstPartsFailure)
{
    struct Case
    {
        bool second_wanted;
        bool first_throws, second_throws;
        std::string failure; // what reaches the caller; empty: nothing
    };
    // All eight combinations of the three flags. When both parts throw, the first part's failure
    // is the one expected, whichever was thrown earlier.
    const Case cases[] = {
        {true, false, false, ""},      {false, false, false, ""},     {true, true, false, "first"},
        {false, true, false, "first"}, {true, false, true, "second"}, {false, false, true, "second"},
        {true, true, true, "first"},   {false, true, true, "first"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "second wanted " << c.second_wanted << ", throws " << c.first_throws
                                        << c.second_throws);
        int first_result = 0, second_result = 0;
        std::thread::id first_thread, second_thread;
        std::string failure;
        try {
            fork_join(
                c.second_wanted,
                [&] {
                    first_thread = std::this_thread::get_id();
                    if (c.first_throws)
                        throw PartFailed("first");
                    first_result = 1;
                },
                [&] {
                    second_thread = std::this_thread::get_id();
                    if (c.second_throws)
                        throw PartFailed("second");
                    second_result = 2;
                });
        } catch (const PartFailed &error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(first_result, c.first_throws ? 0 : 1);
        EXPECT_EQ(first_thread, std::this_thread::get_id());
        // Once the first part has failed nothing is expected of second_result: on a thread of its
        // own the second part may have finished already or never have begun.
        if (!c.first_throws)
            EXPECT_EQ(second_result, c.second_throws ? 0 : 2);
        // A thread id that was never assigned equals std::thread::id(), which is how a part that
        // did not run is told.
        if (!c.second_wanted) // one thread: a part that follows a failure never runs
            EXPECT_EQ(second_thread, c.first_throws ? std::thread::id() : std::this_thread::get_id());
        else if (!c.first_throws && second_core_available())
            EXPECT_NE(second_thread, std::this_thread::get_id());
    }
}

TEST(ForkJoin, APartThatFailsStopsTheOther)
{
    // On one core the second check below could not pass: its first part would wait ten seconds for
    // a stop that only the later part brings about.
    if (!second_core_available())
        GTEST_SKIP() << "the parts run one after the other on one core";
    bool second_saw_stop = false;
    // One part takes the stop token and the other takes nothing; fork_join accepts both forms.
    EXPECT_THROW(fork_join(
                     true, [] { throw PartFailed("first"); },
                     [&](std::stop_token stop) { second_saw_stop = stopped_in_time(stop); }),
                 PartFailed);
    EXPECT_TRUE(second_saw_stop);

    bool first_saw_stop = false;
    EXPECT_THROW(fork_join(
                     true, [&](std::stop_token stop) { first_saw_stop = stopped_in_time(stop); },
                     [] { throw PartFailed("second"); }),
                 PartFailed);
    EXPECT_TRUE(first_saw_stop);
}

TEST(ForkJoin, ForkedWorkIsJoinedOnceAndStoppedWhenAbandoned)
{
    // Its failure reaches every join.
    ForkedWork failing([](std::stop_token) { throw PartFailed("forked"); });
    EXPECT_THROW(failing.join(), PartFailed);
    EXPECT_THROW(failing.join(), PartFailed);

    // Without a thread of its own it runs at the join, on the joining thread, once.
    int runs = 0;
    std::thread::id ran_on;
    ForkedWork here(
        [&](std::stop_token) {
            ++runs;
            ran_on = std::this_thread::get_id();
        },
        false);
    EXPECT_EQ(runs, 0);
    here.join();
    here.join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ran_on, std::this_thread::get_id());

    // Abandoned: asked to stop and waited for, or never run when it had not started.
    bool saw_stop = false;
    {
        // The work writes saw_stop through a reference, so the end of this block must not be
        // passed before the work has ended.
        ForkedWork waiting([&](std::stop_token stop) { saw_stop = stopped_in_time(stop); });
    }
    // With one core the work had not started, so it is dropped and saw_stop stays false.
    EXPECT_EQ(saw_stop, second_core_available());
    ForkedWork never([&](std::stop_token) { ++runs; }, false);
    never.abandon();
    // A join after abandon returns without running the work: runs keeps the 1 counted above.
    never.join();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace tavrel
