#include "scan/file_writing.h"

#include "scan/file_reading.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <system_error>

// Platform-specific: making the new file with the old one's mode and owner,
// the user's right to write a file, and removing the new files when the
// program is interrupted are all in this file.
#ifdef _WIN32
#include "scan/windows_api.h"
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrel {

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif

// The new files being written, where an interrupt can find them: fixed
// slots, so that the handler neither allocates nor locks. A slot is free,
// being filled, or names a file to remove.
enum SlotState : int { slot_free, slot_filling, slot_armed };
constexpr std::size_t cleanup_slot_count = 8;
constexpr std::size_t longest_cleanup_path = 4096; // native characters, the terminating zero included
NativeChar cleanup_paths[cleanup_slot_count][longest_cleanup_path];
std::array<std::atomic<int>, cleanup_slot_count> cleanup_states{};

void remove_armed_files()
{
    for (std::size_t slot = 0; slot < cleanup_slot_count; ++slot) {
        if (cleanup_states[slot].load() != slot_armed)
            continue;
#ifdef _WIN32
        ::DeleteFileW(cleanup_paths[slot]);
#else
        ::unlink(cleanup_paths[slot]);
#endif
    }
}

#ifdef _WIN32

// Ctrl+C, Ctrl+Break or a closed console: the new files go, then the
// system's own handling ends the program.
BOOL WINAPI remove_new_files_on_console_event(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)
        remove_armed_files();
    return FALSE;
}

void remove_new_files_when_interrupted()
{
    static std::once_flag installed;
    std::call_once(installed, [] { ::SetConsoleCtrlHandler(remove_new_files_on_console_event, TRUE); });
}

#else

void remove_new_files_and_end(int signal_number)
{
    remove_armed_files();
    // SA_RESETHAND has given the signal its default action back: raised
    // again, it ends the program as it would have.
    ::raise(signal_number);
}

// Only signals that would end the program as they stand are handled: one
// that is ignored, or that the program handles itself, is left so.
void remove_new_files_when_interrupted()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            if (::sigaction(signal_number, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0
                || current.sa_handler != SIG_DFL)
                continue;
            struct sigaction cleanup {};
            cleanup.sa_handler = remove_new_files_and_end;
            sigemptyset(&cleanup.sa_mask);
            cleanup.sa_flags = SA_RESETHAND;
            ::sigaction(signal_number, &cleanup, nullptr);
        }
    });
}

#endif

// A slot naming the new file; -1 when none is free or the path is too long
// for one (the file is then left behind by an interrupt, as before).
int arm_cleanup(const fs::path &path)
{
    remove_new_files_when_interrupted();
    const auto &native = path.native();
    if (native.size() >= longest_cleanup_path)
        return -1;
    for (std::size_t slot = 0; slot < cleanup_slot_count; ++slot) {
        int expected = slot_free;
        if (!cleanup_states[slot].compare_exchange_strong(expected, slot_filling))
            continue;
        std::copy(native.begin(), native.end(), cleanup_paths[slot]);
        cleanup_paths[slot][native.size()] = 0;
        cleanup_states[slot].store(slot_armed);
        return int(slot);
    }
    return -1;
}

void disarm_cleanup(int slot)
{
    if (slot >= 0)
        cleanup_states[std::size_t(slot)].store(slot_free);
}

// What the old file is that the new one replaces.
struct OldFile
{
    fs::perms permissions;
#ifndef _WIN32
    uid_t owner;
    gid_t group;
#endif
};

// Why the user may not replace the file at path, or nothing. A file no one
// may write is write-protected for root too: its owner meant it to stay.
std::optional<std::string> refusal_to_replace(const fs::path &path, const fs::file_status &status)
{
    constexpr fs::perms any_write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & any_write) == fs::perms::none)
        return "the file is write-protected";
#ifndef _WIN32
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return error_text(errno);
#else
    (void)path;
#endif
    return std::nullopt;
}

// Makes the new file, empty, exclusively: with the old file's mode and, where
// the user may give it, its owner; else as any new file is made. Gives its
// errno on failure.
int make_new_file(const fs::path &path, const std::optional<OldFile> &old)
{
#ifdef _WIN32
    const int file = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (file < 0)
        return errno;
    ::_close(file);
    (void)old;
    return 0;
#else
    // The read, write and run bits: a set-user-ID bit does not pass to new text.
    const auto mode = old ? mode_t(old->permissions & fs::perms::all) : mode_t(0666);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (file < 0)
        return errno;
    if (old) {
        // Only root may give the new file the old one's owner; anyone else's
        // new file stays their own, as a replacing write always made it.
        if (old->owner != ::geteuid() || old->group != ::getegid()) {
            [[maybe_unused]] const int given = ::fchown(file, old->owner, old->group);
        }
        // The umask narrowed the mode at creation; the old mode is given whole.
        ::fchmod(file, mode);
    }
    ::close(file);
    return 0;
#endif
}

std::optional<OldFile> old_file_at(const fs::path &path, const fs::file_status &status)
{
    if (!fs::exists(status))
        return std::nullopt;
#ifdef _WIN32
    (void)path;
    return OldFile{status.permissions()};
#else
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return OldFile{status.permissions(), ::geteuid(), ::getegid()};
    return OldFile{status.permissions(), facts.st_uid, facts.st_gid};
#endif
}

} // namespace

FileReplacement::FileReplacement(const std::string &target) : m_target(target), m_path_to_write(target)
{
    std::error_code error;
    fs::path resolved = path_from_utf8(target);
    const fs::file_status status = fs::status(resolved, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (fs::is_directory(status))
            m_failure = "it is a folder";
        return; // a device or pipe is written directly
    }
    if (fs::exists(status)) {
        if (const auto refusal = refusal_to_replace(resolved, status)) {
            m_failure = *refusal;
            return;
        }
    }
    if (fs::is_symlink(resolved, error)) {
        const fs::path followed = fs::weakly_canonical(resolved, error);
        if (!error)
            resolved = followed;
    }
    const std::optional<OldFile> old = old_file_at(resolved, status);
    std::random_device random;
    int failure = EEXIST;
    fs::path temporary;
    for (int attempt = 0; attempt < 8 && failure == EEXIST; ++attempt) {
        temporary = resolved;
        temporary += ".tavrel-" + std::to_string(random()) + ".tmp";
        failure = make_new_file(temporary, old);
    }
    // Why the new file cannot be made is why the target cannot be written.
    if (failure != 0) {
        m_failure = error_text(failure);
        return;
    }
    m_cleanup_slot = arm_cleanup(temporary);
    m_target = utf8_from_path(resolved);
    m_old_exists = old.has_value();
    m_path_to_write = utf8_from_path(temporary);
    m_replacing = true;
}

FileReplacement::~FileReplacement()
{
    if (m_replacing) {
        std::error_code ignored;
        fs::remove(path_from_utf8(m_path_to_write), ignored);
    }
    disarm_cleanup(m_cleanup_slot);
}

bool FileReplacement::finish()
{
    if (!m_failure.empty())
        return false;
    if (!m_replacing)
        return true;
    std::error_code error;
    fs::rename(path_from_utf8(m_path_to_write), path_from_utf8(m_target), error);
    if (error) {
        m_failure = "the new file \"" + m_path_to_write + "\" that holds the text could not be renamed to it ("
            + error.message() + (m_old_exists ? "); the old file is as it was" : ")");
        return false;
    }
    m_replacing = false;
    return true;
}

std::string error_text(int error)
{
    return error == 0 ? std::string() : std::generic_category().message(error);
}

std::string described_failure(std::string_view what, std::string_view where, std::string_view reason)
{
    std::string text = "Sorry, failed to write the " + std::string(what) + " to " + std::string(where);
    if (!reason.empty())
        text += ": " + std::string(reason);
    return text + ".\n";
}

bool write_file_replacing(const std::string &path, std::string_view what, const TextWriter &write, std::ostream &err)
{
    const std::string quoted_path = "\"" + path + "\"";
    FileReplacement replacement(path);
    if (!replacement.failure().empty()) {
        err << described_failure(what, quoted_path, replacement.failure());
        return false;
    }
    std::ofstream file;
    errno = 0;
    file.open(path_from_utf8(replacement.path_to_write()), std::ios::binary | std::ios::trunc);
    if (file) {
        errno = 0;
        write(file);
        file.close();
    }
    if (!file) {
        err << described_failure(what, quoted_path, error_text(errno));
        return false;
    }
    if (!replacement.finish()) {
        err << described_failure(what, quoted_path, replacement.failure());
        return false;
    }
    return true;
}

} // namespace tavrel
