#pragma once

// The benchmarks' only platform-specific part (POSIX and Linux /proc):
// starting programs, reading files with system calls and reading a
// process's peak memory and page faults.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::bench {

struct ChildOutcome
{
    bool started = false;
    int exit_code = -1; // -1 when the child did not exit normally
};

// Runs program with arguments (no shell), hands whatever it writes to
// standard output to on_output piece by piece, and waits for it to end.
// Standard error stays the caller's.
ChildOutcome run_child(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                       const std::function<void(std::string_view)> &on_output);

// A program started with its standard output on a pipe that is read as it
// comes, ended with SIGTERM.
class RunningChild
{
public:
    RunningChild(const std::filesystem::path &program, const std::vector<std::string> &arguments);
    ~RunningChild();
    RunningChild(const RunningChild &) = delete;
    RunningChild &operator=(const RunningChild &) = delete;

    bool started() const { return child > 0; }
    // Reads until the output holds text at or after from; where the text
    // ends, or nothing after timeout_ms.
    std::optional<std::size_t> wait_for(std::string_view text, std::size_t from, int timeout_ms);
    const std::string &output() const { return out; }
    // Sends SIGTERM and waits: the exit code, -1 when it did not exit normally.
    int terminate();

private:
    int child = -1;
    int pipe_end = -1;
    std::string out;
};

// The bytes that malloc has handed out and not taken back (glibc).
std::size_t heap_in_use();

// The program file of the running process.
std::filesystem::path own_executable();

// The first file named name in the folders of PATH that may be executed.
std::optional<std::filesystem::path> find_in_path(std::string_view name);

// open, read and close of every file into one buffer, without stdio: the
// least any reading can do, one read for a file smaller than the buffer.
// Returns the bytes read; a file that cannot be opened adds none.
std::uintmax_t read_files_with_system_calls(const std::vector<std::string> &paths, std::vector<char> &buffer);

// The page faults this process has taken so far that needed no disk: the
// first touch of fresh memory, which costs microseconds on a virtual machine.
std::uintmax_t minor_page_faults();

// The highest resident set size of this process so far (VmHWM), in KiB.
// Unlike the ru_maxrss of a child, it leaves out what the parent held before exec.
std::optional<std::size_t> peak_resident_kib();

} // namespace tavrel::bench
