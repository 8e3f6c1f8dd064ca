#pragma once

#include <exception>
#include <thread>

namespace tavrel {

// Runs work(true) on a second thread where the machine has a second core and
// the caller wants one, and work(false) on this thread meanwhile; otherwise
// work(true) follows work(false) here. Whatever either part throws reaches
// the caller once both have ended.
template <class Work>
void run_on_two_threads(bool second_wanted, Work &&work)
{
    std::exception_ptr second_error;
    std::thread second;
    if (second_wanted && std::thread::hardware_concurrency() > 1)
        second = std::thread([&] {
            try {
                work(true);
            } catch (...) {
                second_error = std::current_exception();
            }
        });
    try {
        work(false);
        if (!second.joinable())
            work(true);
    } catch (...) {
        if (second.joinable())
            second.join();
        throw;
    }
    if (second.joinable())
        second.join();
    if (second_error)
        std::rethrow_exception(second_error);
}

} // namespace tavrel
