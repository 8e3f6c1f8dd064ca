/*
 * Runs work either on a thread started at construction or, without one, inside the first join,
 * with joined ensuring that the work is waited for or run once.
 */
#include "scan/fork_join.h"

namespace tavrel {

bool second_core_available()
{
    // An unknown count is reported as 0 and so means no second core.
    return std::thread::hardware_concurrency() > 1;
}

ForkedWork::ForkedWork(std::function<void(std::stop_token)> work, bool own_thread_wanted)
    : work(std::move(work))
{
    // Started in the body, when error and joined, declared after thread, already exist for it.
    if (own_thread_wanted && second_core_available())
        thread = std::thread([this] {
            try {
                this->work(stop.get_token());
            } catch (...) {
                error = std::current_exception();
            }
        });
}

ForkedWork::~ForkedWork()
{
    abandon();
}

void ForkedWork::join()
{
    if (!joined) {
        joined = true;
        if (thread.joinable()) {
            thread.join();
        } else {
            try {
                work(stop.get_token());
            } catch (...) {
                error = std::current_exception();
            }
        }
    }
    // Read only after the thread has ended, so no lock is needed.
    if (error)
        std::rethrow_exception(error);
}

void ForkedWork::abandon()
{
    if (joined)
        return;
    joined = true;
    stop.request_stop();
    if (thread.joinable())
        thread.join();
}

} // namespace tavrel
