#pragma once

#include <exception>
#include <functional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace tavrel {

// Whether the machine has a second core for a second thread.
bool second_core_available();

// Work forked off now and joined later: on a thread of its own when the
// caller wants one and the machine has a second core, else on the thread
// that joins it, at the join. The work is given a stop token that
// request_stop (and the destructor) requests.
class ForkedWork
{
public:
    ForkedWork(std::function<void(std::stop_token)> work, bool own_thread_wanted = true);
    ForkedWork(const ForkedWork &) = delete;
    ForkedWork &operator=(const ForkedWork &) = delete;
    // Asks the work to stop and waits for it; what it throws then is lost.
    ~ForkedWork();

    // Waits for the work (or runs it here); what it threw is thrown here, at
    // every call.
    void join();
    void request_stop() { stop.request_stop(); }
    // Asks the work to stop and waits for it, its failure not wanted: work
    // that has not started yet never runs.
    void abandon();

private:
    std::function<void(std::stop_token)> work;
    std::stop_source stop;
    std::thread thread;
    std::exception_ptr error;
    bool joined = false;
};

namespace fork_join_detail {

template<class Part>
void call_part(Part &part, std::stop_token stop)
{
    if constexpr (std::is_invocable_v<Part &, std::stop_token>)
        part(std::move(stop));
    else
        part();
}

} // namespace fork_join_detail

// Runs first on this thread and second beside it, on a second thread when
// second_wanted and the machine has a second core, otherwise after first
// here. A part that takes a std::stop_token sees it requested once the other
// part has thrown, so that it can end early. Both parts have ended when
// fork_join returns or throws: what first threw, else what second threw,
// reaches the caller; when first throws on one thread, second does not run.
template<class First, class Second>
void fork_join(bool second_wanted, First &&first, Second &&second)
{
    std::stop_source first_stop;
    ForkedWork forked(
        [&](std::stop_token stop) {
            try {
                fork_join_detail::call_part(second, std::move(stop));
            } catch (...) {
                first_stop.request_stop();
                throw;
            }
        },
        second_wanted);
    try {
        fork_join_detail::call_part(first, first_stop.get_token());
    } catch (...) {
        forked.abandon();
        throw;
    }
    forked.join();
}

} // namespace tavrel
