#include "scan/folder_watch.h"

#include "scan/file_reading.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>

// Platform-specific: how the system tells of changes in a folder (inotify on
// Linux, ReadDirectoryChangesW on Windows) is all in this file.
#ifdef _WIN32
#include "scan/windows_api.h"
#else
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace tavrel {

namespace {

using Clock = std::chrono::steady_clock;

// The folder with the platform's separators and none at its end, so that
// "Topics" and "Topics/" are one folder.
std::filesystem::path plain_folder(const std::string &folder)
{
    std::filesystem::path path = path_from_utf8(folder);
    path.make_preferred();
    while (path.has_relative_path() && path.filename().empty())
        path = path.parent_path();
    return path;
}

// The folder itself, or the nearest folder above it that is there.
std::string nearest_folder(const std::string &folder)
{
    std::filesystem::path path = plain_folder(folder);
    while (!is_folder(utf8_from_path(path)) && path.has_parent_path() && path.parent_path() != path)
        path = path.parent_path();
    return utf8_from_path(path);
}

// How long one look at the system waits, so that a stop is seen soon.
constexpr std::chrono::milliseconds stop_check{50};

enum class Waited { changed, nothing, failed };

constexpr std::chrono::seconds longest_gathering{10};

} // namespace

#ifdef _WIN32

// Each folder that holds the others is watched with its whole tree, and
// only the changes in the folders asked for count: a handle open on a
// folder keeps it from going and its parents from being renamed (a folder
// removed stays, still listed, until the last handle on it closes), so none
// is kept on the folders below.
struct FolderWatch::SystemWatch
{
    struct Folder
    {
        std::wstring path;
        HANDLE handle = INVALID_HANDLE_VALUE;
        OVERLAPPED overlapped{};
        alignas(DWORD) char buffer[64 * 1024];
    };
    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<std::wstring> asked; // the folders whose changes count
    std::string error;

    // Cancels every read at once and waits a moment for them: a read that
    // has not ended by then keeps its folder's buffer, which the system may
    // still write into.
    ~SystemWatch()
    {
        std::vector<HANDLE> reads;
        for (const auto &folder : folders)
            if (folder->handle != INVALID_HANDLE_VALUE && ::CancelIoEx(folder->handle, &folder->overlapped))
                reads.push_back(folder->overlapped.hEvent);
        const bool ended = reads.empty()
            || ::WaitForMultipleObjects(DWORD(reads.size()), reads.data(), TRUE, 1000) < WAIT_OBJECT_0 + reads.size();
        for (auto &folder : folders) {
            if (folder->handle != INVALID_HANDLE_VALUE)
                ::CloseHandle(folder->handle);
            if (!ended) {
                static_cast<void>(folder.release());
                continue;
            }
            if (folder->overlapped.hEvent)
                ::CloseHandle(folder->overlapped.hEvent);
        }
    }

    static std::string last_error() { return "system error " + std::to_string(::GetLastError()); }

    // The folder as Windows takes it: "." and ".." parts go by their names.
    static std::wstring windows_form(const std::string &folder)
    {
        return plain_folder(utf8_from_path(path_from_utf8(folder).lexically_normal())).native();
    }

    static bool same_path(std::wstring_view a, std::wstring_view b)
    {
        return a.size() == b.size()
            && ::CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
    }
    // Whether the folder holds the path, however deep.
    static bool holds(std::wstring_view folder, std::wstring_view path)
    {
        if (path.size() <= folder.size() || !same_path(folder, path.substr(0, folder.size())))
            return false;
        return folder.ends_with(L'\\') || path[folder.size()] == L'\\';
    }

    // A change of this path matters when it is an entry of a folder asked
    // for, or a folder asked for or one on its way.
    bool matters(std::wstring_view path) const
    {
        const std::size_t separator = path.rfind(L'\\');
        const std::wstring_view parent = path.substr(0, separator == std::wstring_view::npos ? 0 : separator);
        return std::any_of(asked.begin(), asked.end(), [&](std::wstring_view folder) {
            const std::wstring_view entries = folder.ends_with(L'\\') ? folder.substr(0, folder.size() - 1) : folder;
            return same_path(entries, parent) || same_path(folder, path) || holds(path, folder);
        });
    }

    // Whether what the read of the folder found matters; a read that ran
    // out of room for all it saw says nothing, so it may.
    bool read_matters(const Folder &folder, DWORD bytes) const
    {
        if (bytes == 0)
            return true;
        for (DWORD at = 0;;) {
            const auto *entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION *>(folder.buffer + at);
            std::wstring path = folder.path;
            if (!path.ends_with(L'\\'))
                path += L'\\';
            path.append(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (matters(path))
                return true;
            if (entry->NextEntryOffset == 0 || at + entry->NextEntryOffset >= bytes)
                return false;
            at += entry->NextEntryOffset;
        }
    }

    bool arm(Folder &folder)
    {
        constexpr DWORD changes = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE
            | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_ATTRIBUTES;
        if (::ReadDirectoryChangesW(folder.handle, folder.buffer, sizeof folder.buffer, TRUE, changes, nullptr,
                                    &folder.overlapped, nullptr))
            return true;
        error = last_error();
        return false;
    }

    // Nothing, or why the folders cannot be watched. Each of the folders
    // there is one asked for or the nearest one above it.
    std::optional<std::string> watch(const std::vector<std::string> &asked_folders,
                                     const std::vector<std::string> &there)
    {
        for (const std::string &folder : asked_folders)
            asked.push_back(windows_form(folder));
        std::vector<std::wstring> tops;
        for (const std::string &folder : there) {
            std::wstring path = windows_form(folder);
            if (std::none_of(there.begin(), there.end(),
                             [&](const std::string &other) { return holds(windows_form(other), path); }))
                tops.push_back(std::move(path));
        }
        if (tops.size() > MAXIMUM_WAIT_OBJECTS)
            return "more folders than the system watches at once";
        for (const std::wstring &top : tops)
            if (auto failure = add(top))
                return failure;
        // Wine's watch of a tree tells only of the folders in it made or
        // opened since it began: each folder below a top is opened once.
        for (const std::string &folder : there) {
            const std::wstring path = windows_form(folder);
            if (std::find(tops.begin(), tops.end(), path) != tops.end())
                continue;
            const HANDLE opened =
                ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (opened != INVALID_HANDLE_VALUE)
                ::CloseHandle(opened);
        }
        return std::nullopt;
    }

    std::optional<std::string> add(const std::wstring &path)
    {
        auto folder = std::make_unique<Folder>();
        folder->path = path;
        folder->handle = ::CreateFileW(folder->path.c_str(), FILE_LIST_DIRECTORY,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (folder->handle == INVALID_HANDLE_VALUE)
            return last_error();
        folder->overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        Folder &added = *folders.emplace_back(std::move(folder));
        if (!added.overlapped.hEvent)
            return last_error();
        if (!arm(added))
            return error;
        return std::nullopt;
    }

    Waited wait(std::chrono::milliseconds timeout)
    {
        std::vector<HANDLE> events;
        for (const auto &folder : folders)
            events.push_back(folder->overlapped.hEvent);
        const DWORD waited =
            ::WaitForMultipleObjects(DWORD(events.size()), events.data(), FALSE, DWORD(timeout.count()));
        if (waited == WAIT_TIMEOUT)
            return Waited::nothing;
        if (waited >= WAIT_OBJECT_0 + events.size()) {
            error = last_error();
            return Waited::failed;
        }
        // Every folder that has news is read and watched again.
        bool changed = false;
        for (const auto &folder : folders) {
            DWORD bytes = 0;
            if (::GetOverlappedResult(folder->handle, &folder->overlapped, &bytes, FALSE))
                changed = changed || read_matters(*folder, bytes);
            else if (::GetLastError() == ERROR_IO_INCOMPLETE)
                continue;
            else if (::GetLastError() == ERROR_NOTIFY_ENUM_DIR) // more changes than the buffer holds
                changed = true;
            else {
                error = last_error();
                return Waited::failed;
            }
            ::ResetEvent(folder->overlapped.hEvent);
            if (!arm(*folder))
                return Waited::failed;
        }
        return changed ? Waited::changed : Waited::nothing;
    }
};

#else

struct FolderWatch::SystemWatch
{
    int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::string error = descriptor < 0 ? std::strerror(errno) : "";

    ~SystemWatch()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }

    // File systems whose changes made elsewhere send no events here.
    static bool sends_no_events(const std::string &folder)
    {
        struct statfs info;
        if (::statfs(folder.c_str(), &info) != 0)
            return false;
        switch (static_cast<unsigned long>(info.f_type)) {
        case 0x6969:     // NFS
        case 0x517B:     // SMB
        case 0xFF534D42: // CIFS
        case 0xFE534D42: // SMB2
        case 0x65735546: // FUSE
        case 0x01021997: // 9P
            return true;
        default:
            return false;
        }
    }

    // Nothing, or why the folders cannot be watched. Each of the folders
    // there is one asked for or the nearest one above it; each is watched.
    std::optional<std::string> watch(const std::vector<std::string> &, const std::vector<std::string> &there)
    {
        for (const std::string &folder : there)
            if (auto failure = add(folder))
                return failure;
        return std::nullopt;
    }

    // Nothing, or why the folder cannot be watched.
    std::optional<std::string> add(const std::string &folder)
    {
        if (descriptor < 0)
            return error;
        if (sends_no_events(folder))
            return "a network drive does not tell of changes";
        constexpr std::uint32_t changes = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM
            | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
        if (::inotify_add_watch(descriptor, folder.c_str(), changes) >= 0)
            return std::nullopt;
        if (errno == ENOSPC)
            return "the system's limit of watched folders is reached";
        return std::strerror(errno);
    }

    Waited wait(std::chrono::milliseconds timeout)
    {
        pollfd ready{descriptor, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(timeout.count()));
        if (polled < 0 && errno != EINTR) {
            error = std::strerror(errno);
            return Waited::failed;
        }
        if (polled <= 0)
            return Waited::nothing;
        // Whatever the events say (an overflow of the queue included), something changed.
        alignas(inotify_event) char buffer[64 * 1024];
        while (::read(descriptor, buffer, sizeof buffer) > 0) {
        }
        return Waited::changed;
    }
};

#endif

// Each folder's entries, with the identity of each file among them, and
// whether it could be listed: a folder emptied and then removed changes twice.
struct FolderWatch::Snapshot
{
    std::map<std::string, std::vector<std::pair<std::string, std::optional<FileIdentity>>>> entries;
    std::map<std::string, ListingOutcome> outcomes;

    explicit Snapshot(const std::vector<std::string> &folders)
    {
        for (const std::string &folder : folders) {
            auto &listed = entries[folder];
            outcomes[folder] = list_folder(folder, [&](std::string_view name) {
                                   listed.emplace_back(std::string(name), std::nullopt);
                               }).outcome;
            std::sort(listed.begin(), listed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            const std::string prefix = utf8_from_path(path_from_utf8(folder) / "");
            for (auto &[name, identity] : listed)
                identity = file_identity(prefix + name);
        }
    }
    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

FolderWatch::FolderWatch(const std::vector<std::string> &folders, std::optional<std::chrono::milliseconds> polled_every)
{
    std::set<std::string> unique;
    for (const std::string &folder : folders)
        unique.insert(nearest_folder(folder));
    watched.assign(unique.begin(), unique.end());
    if (polled_every) {
        polling_interval = *polled_every;
        poll_instead("asked to compare the folders");
        return;
    }
    system = std::make_unique<SystemWatch>();
    if (const auto failure = system->watch(folders, watched))
        poll_instead(*failure);
}

FolderWatch::~FolderWatch() = default;

void FolderWatch::poll_instead(std::string why)
{
    system.reset();
    reason = std::move(why);
    snapshot = std::make_unique<Snapshot>(watched);
}

bool FolderWatch::polled_change()
{
    auto now = std::make_unique<Snapshot>(watched);
    const bool changed = !(*now == *snapshot);
    snapshot = std::move(now);
    return changed;
}

bool FolderWatch::wait_for_changes(std::chrono::milliseconds quiet, std::stop_token stop)
{
    // Waits for a while in short steps; false when the stop came.
    const auto sleep = [&](Clock::duration length) {
        for (const auto end = Clock::now() + length; Clock::now() < end;) {
            if (stop.stop_requested())
                return false;
            std::this_thread::sleep_for(std::min<Clock::duration>(stop_check, end - Clock::now()));
        }
        return !stop.stop_requested();
    };
    for (bool changed = false; !changed;) {
        if (!system) {
            if (!sleep(polling_interval))
                return false;
            changed = polled_change();
            continue;
        }
        const Waited waited = system->wait(stop_check);
        if (stop.stop_requested())
            return false;
        if (waited == Waited::failed)
            poll_instead(system->error);
        changed = waited == Waited::changed;
    }
    if (!system)
        return sleep(quiet);
    // A burst that never pauses (a slow checkout of thousands of files)
    // still wakes the caller now and then.
    const auto latest = Clock::now() + longest_gathering;
    for (auto last_change = Clock::now(); Clock::now() - last_change < quiet && Clock::now() < latest;) {
        const Waited waited = system->wait(stop_check);
        if (stop.stop_requested())
            return false;
        if (waited == Waited::changed)
            last_change = Clock::now();
        if (waited == Waited::failed) {
            poll_instead(system->error);
            return sleep(quiet);
        }
    }
    return true;
}

} // namespace tavrel
