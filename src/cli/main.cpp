#include "cli/report_command.h"
#include "scan/file_reading.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h> // platform-specific: binary standard output
#include <io.h>
#include <filesystem>
#include <windows.h> // platform-specific: the command line as UTF-16
#include <shellapi.h>
#endif

namespace {

// The arguments as UTF-8, as every text inside the program is.
std::vector<std::string> utf8_arguments(int argc, char *argv[])
{
#ifdef _WIN32
    // argv holds the ANSI code page's text, which cannot hold every folder
    // name; the UTF-16 command line can.
    (void)argc;
    (void)argv;
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(tavrel::utf8_from_path(std::filesystem::path(wide[i])));
    ::LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

// Signals: Ctrl+C (SIGINT, on Windows too) and SIGTERM end a --watch run.
// The handler may only set a flag; a thread of its own stops the token. The
// flag is read on that other thread, so it is a lock-free atomic: a
// volatile sig_atomic_t is safe in a handler but not between threads.
std::atomic<bool> end_signal_caught{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void catch_end_signal(int)
{
    end_signal_caught.store(true);
}

std::stop_token catch_end_signals()
{
    static std::stop_source ending;
    static std::jthread passing_on([](const std::stop_token &done) {
        while (!done.stop_requested() && !end_signal_caught)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (end_signal_caught)
            ending.request_stop();
    });
    std::signal(SIGINT, catch_end_signal);
    std::signal(SIGTERM, catch_end_signal);
    return ending.get_token();
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::ios::sync_with_stdio(false);
    return tavrel::run_report_command(utf8_arguments(argc, argv), std::cout, std::cerr, catch_end_signals);
}
