/*
 * Starts programs with their standard output on a pipe and collects what they write, and takes
 * memory, page fault and file reading figures of the running process. Both ways of running a child
 * go through one spawn helper and one wait helper: run_child blocks until the output ends, while
 * RunningChild keeps the process and the pipe between calls. In both, the pipe is read to its end
 * before the child is waited for.
 */
#include "child_process.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include <csignal>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tavrel::bench {

namespace {

// Whoever receives this owns both members: the pipe has to be closed and the process waited for,
// or it stays a zombie.
struct SpawnedChild
{
    pid_t id = 0;
    int output_pipe = -1; // the read end of the child's standard output
};

// Starts program (no shell) with its standard output on a pipe.
std::optional<SpawnedChild> spawn_with_output_pipe(const std::filesystem::path &program,
                                                   const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    std::string program_text = program.string();
    argv.push_back(program_text.data());
    // The pointers lead into program_text and the caller's strings, which outlive the spawn call.
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    pid_t child = 0;
    // posix_spawn takes argv[0] as a path and does not search PATH.
    const int spawn_error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or its own reads would never meet the end of the
    // output.
    close(pipe_ends[1]);
    if (spawn_error != 0) {
        close(pipe_ends[0]);
        return std::nullopt;
    }
    return SpawnedChild{child, pipe_ends[0]};
}

// Waits for child to end: its exit code, -1 when it did not exit normally.
int wait_for_exit_code(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

ChildOutcome run_child(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                       const std::function<void(std::string_view)> &on_output)
{
    const std::optional<SpawnedChild> spawned = spawn_with_output_pipe(program, arguments);
    if (!spawned)
        return {};

    // Reading comes before waiting because a child blocked on a full pipe would never end.
    std::array<char, 1 << 16> chunk;
    for (;;) {
        const ssize_t count = read(spawned->output_pipe, chunk.data(), chunk.size());
        if (count > 0)
            on_output(std::string_view(chunk.data(), std::size_t(count)));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(spawned->output_pipe);
    return {true, wait_for_exit_code(spawned->id)};
}

RunningChild::RunningChild(const std::filesystem::path &program, const std::vector<std::string> &arguments)
{
    // After a failed start both members keep their -1, so started() is false and terminate() does
    // nothing.
    if (const std::optional<SpawnedChild> spawned = spawn_with_output_pipe(program, arguments)) {
        child = spawned->id;
        pipe_end = spawned->output_pipe;
    }
}

RunningChild::~RunningChild()
{
    if (child > 0)
        terminate();
}

std::optional<std::size_t> RunningChild::wait_for(std::string_view text, std::size_t from, int timeout_ms)
{
    for (int waited = 0;; waited += 5) {
        // Searching the collected output again on each pass finds a text split over two reads.
        // With "ready" at 10 the result is 15, which can serve as the next from.
        if (const std::size_t at = out.find(text, from); at != std::string::npos)
            return at + text.size();
        // With a timeout_ms of 12, waited goes 0, 5, 10, 15: four searches and three polls.
        if (waited >= timeout_ms)
            return std::nullopt;
        pollfd ready{pipe_end, POLLIN, 0};
        if (poll(&ready, 1, 5) <= 0)
            continue;
        std::array<char, 1 << 16> chunk;
        const ssize_t count = read(pipe_end, chunk.data(), chunk.size());
        if (count <= 0)
            return std::nullopt;
        out.append(chunk.data(), std::size_t(count));
    }
}

int RunningChild::terminate()
{
    if (child <= 0)
        return -1;
    kill(child, SIGTERM);
    std::array<char, 1 << 16> chunk;
    // Draining lets a child that still writes while shutting down finish; these bytes are not
    // added to out.
    while (read(pipe_end, chunk.data(), chunk.size()) > 0) {
    }
    close(pipe_end);
    const int exit_code = wait_for_exit_code(child);
    // Marks the child as gone, so that neither a second call nor the destructor signals a process
    // id the system may have reused.
    child = -1;
    return exit_code;
}

std::size_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    // uordblks leaves out the large blocks that malloc maps separately; hblkhd counts those.
    return info.uordblks + info.hblkhd;
}

std::filesystem::path own_executable()
{
    return std::filesystem::read_symlink("/proc/self/exe");
}

std::optional<std::filesystem::path> find_in_path(std::string_view name)
{
    const char *search_path = std::getenv("PATH");
    if (!search_path)
        return std::nullopt;
    std::string_view folders = search_path;
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(0, colon)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        // For "/usr/bin:/bin" the first pass removes nine characters and leaves "/bin"; the last
        // folder has no colon and empties the view, ending the loop.
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    }
    return std::nullopt;
}

std::uintmax_t minor_page_faults()
{
    // The count is a running total, so the cost of a stretch of work is the difference of two
    // calls.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::uintmax_t(usage.ru_minflt);
}

std::optional<std::size_t> peak_resident_kib()
{
    std::ifstream status("/proc/self/status");
    constexpr std::string_view key = "VmHWM:";
    for (std::string line; std::getline(status, line);) {
        // stoull skips the blanks after the key and stops before the unit: "VmHWM:   1234 kB"
        // gives 1234.
        if (line.starts_with(key))
            return std::size_t(std::stoull(line.substr(key.size())));
    }
    return std::nullopt;
}

std::uintmax_t read_files_with_system_calls(const std::vector<std::string> &paths, std::vector<char> &buffer)
{
    std::uintmax_t total = 0;
    for (const std::string &path : paths) {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            continue;
        // A read that fills less than the buffer has met a regular file's end.
        for (ssize_t count; (count = ::read(file, buffer.data(), buffer.size())) > 0;) {
            total += std::uintmax_t(count);
            // With a 65,536-byte buffer, a file of 70,000 bytes takes two reads, the second of
            // 4,464; one of exactly 65,536 needs a second read that returns 0.
            if (std::size_t(count) < buffer.size())
                break;
        }
        ::close(file);
    }
    return total;
}

} // namespace tavrel::bench
