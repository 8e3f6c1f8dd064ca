#include "child_process.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tavrel::bench {

ChildOutcome run_child(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                       const std::function<void(std::string_view)> &on_output)
{
    std::vector<char *> argv;
    std::string program_text = program.string();
    argv.push_back(program_text.data());
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    pid_t child = 0;
    const int spawn_error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawn_error != 0) {
        close(pipe_ends[0]);
        return {};
    }

    std::array<char, 1 << 16> chunk;
    for (;;) {
        const ssize_t count = read(pipe_ends[0], chunk.data(), chunk.size());
        if (count > 0)
            on_output(std::string_view(chunk.data(), std::size_t(count)));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(pipe_ends[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {true, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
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
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    }
    return std::nullopt;
}

std::uintmax_t minor_page_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::uintmax_t(usage.ru_minflt);
}

std::optional<std::size_t> peak_resident_kib()
{
    std::ifstream status("/proc/self/status");
    constexpr std::string_view key = "VmHWM:";
    for (std::string line; std::getline(status, line);) {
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
            if (std::size_t(count) < buffer.size())
                break;
        }
        ::close(file);
    }
    return total;
}

} // namespace tavrel::bench
