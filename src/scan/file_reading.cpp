#include "scan/file_reading.h"

#include "scan/large_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <new>
#include <stdexcept>

// Platform-specific: the file system calls of the program that read
// (opening, checking and reading a file; listing a folder) are all in this
// file; those that write are in file_writing.cpp. The identity of a file
// (file_identity) is taken apart from its reading, so that reading needs no
// more calls for it.
#ifdef _WIN32
#include "scan/windows_api.h"
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavrel {

std::filesystem::path path_from_utf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_from_path(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace {

constexpr std::string_view not_a_regular_file = "not a regular file";
constexpr std::string_view not_a_folder = "not a folder";

#ifdef _WIN32

std::string system_message(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    if (length == 0)
        return "system error " + std::to_string(error);
    std::wstring message(text, length);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();
    return utf8_from_path(std::filesystem::path(message));
}

// The \\?\ form takes a path past the 260 characters that the Windows API
// otherwise allows. It must be absolute, with backslashes only and no "." or
// ".." parts, which is what the full path name gives. A folder text typed in
// that form reaches here as \?\..., its leading pair collapsed like every
// pair of backslashes; no folder can be named "?", so it is given back.
std::wstring long_path_form(const std::string &utf8_path)
{
    std::wstring path = path_from_utf8(utf8_path).native();
    if (path.starts_with(LR"(\?\)"))
        path.insert(0, 1, L'\\');
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    full.resize(::GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
    if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)"))
        return full;
    if (full.starts_with(LR"(\\)"))
        return LR"(\\?\UNC\)" + full.substr(2);
    return LR"(\\?\)" + full;
}

// Whether nothing is at a path that was not found: no entry of its name, in
// a folder that is there. A link to nothing, or a file in place of a folder
// on the way, is something that cannot be reached. GetFileAttributesW looks
// at a link itself rather than at what it names.
bool nothing_is_there(const std::wstring &path)
{
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    for (std::wstring folder = path;;) {
        while (folder.ends_with(L'\\'))
            folder.pop_back();
        const std::size_t separator = folder.find_last_of(L'\\');
        if (separator == std::wstring::npos)
            return true;
        folder.resize(separator);
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return true;
        // A link: there is a folder only when it leads to one.
        const HANDLE target = ::CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (target == INVALID_HANDLE_VALUE)
            return false;
        ::CloseHandle(target);
        return true;
    }
}

// Open for reading; others may read the file meanwhile but not write it.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const std::string &utf8_path)
        : handle(::CreateFileW(long_path_form(utf8_path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr))
    {
        LARGE_INTEGER file_size;
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            error_ = system_message(error);
            missing_ = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                && nothing_is_there(long_path_form(utf8_path));
            // Windows refuses to open a folder as a file ("Access denied"):
            // said as on other systems.
            const DWORD attributes = ::GetFileAttributesW(long_path_form(utf8_path).c_str());
            if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
                && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                error_ = not_a_regular_file;
        } else if (::GetFileType(handle) != FILE_TYPE_DISK)
            error_ = not_a_regular_file;
        else if (!::GetFileSizeEx(handle, &file_size))
            error_ = system_message(::GetLastError());
        else
            size_ = std::uint64_t(file_size.QuadPart);
    }
    ~ReadOnlyFile()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    const std::string &error() const { return error_; }
    bool missing() const { return missing_; }
    std::uint64_t size() const { return size_; }

    std::ptrdiff_t read(char *data, std::size_t count)
    {
        DWORD done = 0;
        if (!::ReadFile(handle, data, DWORD(std::min<std::size_t>(count, 1u << 30)), &done, nullptr)) {
            error_ = system_message(::GetLastError());
            return -1;
        }
        return std::ptrdiff_t(done);
    }

private:
    HANDLE handle;
    std::string error_;
    bool missing_ = false;
    std::uint64_t size_ = 0;
};

std::uint64_t physical_memory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? std::uint64_t(status.ullTotalPhys) : UINT64_MAX;
}

// Why a folder could not be listed, or that nothing is there.
FolderListing listing_failure(const std::wstring &folder, DWORD error)
{
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_NAME:
            if (nothing_is_there(folder))
                return {ListingOutcome::missing, {}};
            return {ListingOutcome::failed, system_message(error)};
        }
        return {ListingOutcome::failed, system_message(error)};
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {ListingOutcome::failed, std::string(not_a_folder)};
    return {ListingOutcome::failed, system_message(error)};
}

#else

constexpr std::string_view link_to_nothing = "a link to something that is not there";
constexpr std::string_view file_on_the_way = "a file stands in place of a folder on the way";

// Whether nothing is at a path that was not found (ENOENT): no entry of its
// name, in a folder that is there. A link to nothing, at the path or on the
// way to it, is something that cannot be reached.
bool nothing_is_there(const std::string &path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 || errno != ENOENT)
        return false;
    for (std::string folder = path;;) {
        while (folder.size() > 1 && folder.ends_with('/'))
            folder.pop_back();
        const std::size_t separator = folder.find_last_of('/');
        if (separator == std::string::npos)
            return true;
        folder.resize(std::max<std::size_t>(separator, 1));
        if (::stat(folder.c_str(), &info) == 0)
            return true; // a folder: a file there would have given ENOTDIR
        if (errno != ENOENT || ::lstat(folder.c_str(), &info) == 0)
            return false;
        if (folder == "/")
            return true;
    }
}

// Opened without blocking, since a FIFO would block a plain open; the open
// file is then checked, so that the path is looked up once.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const std::string &utf8_path)
        : fd(::open(utf8_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        struct stat info;
        if (fd < 0) {
            error_ = std::strerror(errno);
            missing_ = errno == ENOENT && nothing_is_there(utf8_path);
        } else if (::fstat(fd, &info) != 0)
            error_ = std::strerror(errno);
        else if (!S_ISREG(info.st_mode))
            error_ = not_a_regular_file;
        else
            size_ = std::uint64_t(info.st_size);
    }
    ~ReadOnlyFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    const std::string &error() const { return error_; }
    bool missing() const { return missing_; }
    std::uint64_t size() const { return size_; }

    std::ptrdiff_t read(char *data, std::size_t count)
    {
        for (;;) {
            const ssize_t done = ::read(fd, data, count);
            if (done >= 0)
                return done;
            if (errno != EINTR) {
                error_ = std::strerror(errno);
                return -1;
            }
        }
    }

private:
    int fd;
    std::string error_;
    bool missing_ = false;
    std::uint64_t size_ = 0;
};

std::uint64_t physical_memory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && page_size > 0 ? std::uint64_t(pages) * std::uint64_t(page_size) : UINT64_MAX;
}

// Why a folder could not be listed, or that nothing is there.
FolderListing listing_failure(const std::string &folder, int error)
{
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) {
        if (errno == ENOTDIR)
            return {ListingOutcome::failed, std::string(file_on_the_way)};
        if (errno != ENOENT)
            return {ListingOutcome::failed, std::strerror(error)};
        if (nothing_is_there(folder))
            return {ListingOutcome::missing, {}};
        return {ListingOutcome::failed, std::string(link_to_nothing)};
    }
    if (!S_ISDIR(info.st_mode))
        return {ListingOutcome::failed, std::string(not_a_folder)};
    return {ListingOutcome::failed, std::strerror(error)};
}

#endif

constexpr std::size_t initial_buffer_size = 1 << 16;

} // namespace

FileReadResult read_whole_file(const std::string &utf8_path, std::string &buffer)
{
    ReadOnlyFile file(utf8_path);
    if (!file.error().empty())
        return {false, 0, file.error(), file.missing()};

    // A file larger than the machine's memory can never be held; asking for
    // it would only end in a failed allocation or in swapping.
    const auto too_large = [&] {
        return FileReadResult{false, 0, "file too large to hold in memory (" + std::to_string(file.size()) + " bytes)"};
    };
    // The machine's memory is asked for once: on Linux each asking is a system call.
    static const std::uint64_t memory = physical_memory();
    if (file.size() >= memory || file.size() >= buffer.max_size())
        return too_large();
    try {
        const std::size_t expected = std::size_t(file.size()) + 1; // one more byte sees the end
        if (buffer.size() < std::max(initial_buffer_size, expected)) {
            // A large file (a table of contents of many topics) fills its buffer at once.
            buffer.reserve(expected);
            advise_large_pages(buffer.data(), buffer.capacity());
            buffer.resize(std::max(initial_buffer_size, expected));
        }
        std::size_t size = 0;
        for (;;) {
            const std::ptrdiff_t count = file.read(buffer.data() + size, buffer.size() - size);
            if (count < 0)
                return {false, 0, file.error()};
            if (count == 0)
                break;
            size += std::size_t(count);
            // Having the size the file had when opened, with room left for more,
            // ends the file without the read that would return 0; a file that
            // grew is read on.
            if (size == file.size())
                break;
            if (size == buffer.size())
                buffer.resize(buffer.size() * 2);
        }
        return {true, size, {}};
    } catch (const std::bad_alloc &) {
        return too_large();
    } catch (const std::length_error &) {
        return too_large();
    }
}

#ifdef _WIN32

bool is_folder(const std::string &utf8_path)
{
    const std::wstring path = long_path_form(utf8_path);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    // A link is a folder when it leads to one.
    const HANDLE target = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(target);
    return true;
}

namespace {

// FILETIME counts 100 ns from 1601.
std::int64_t nanoseconds_since_1970(const FILETIME &time)
{
    constexpr std::int64_t ticks_from_1601_to_1970 = 116444736000000000;
    const std::int64_t ticks = std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - ticks_from_1601_to_1970) * 100;
}

} // namespace

std::optional<FileIdentity> file_identity(const std::string &utf8_path)
{
    // The attributes come from the folder's entry, without opening the file;
    // the file ID would need it opened.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(long_path_form(utf8_path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return std::nullopt;
    FileIdentity identity;
    identity.size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    identity.modified = nanoseconds_since_1970(data.ftLastWriteTime);
    identity.changed = nanoseconds_since_1970(data.ftCreationTime);
    return identity;
}

std::int64_t file_clock_now()
{
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return nanoseconds_since_1970(now);
}

FolderListing list_folder(const std::string &utf8_folder, const EntryVisitor &on_entry, std::stop_token stop)
{
    const std::wstring folder = long_path_form(utf8_folder);
    const std::wstring pattern = folder + (folder.ends_with(L'\\') ? L"*" : L"\\*");
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                            nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return listing_failure(folder, ::GetLastError());
    do {
        if (stop.stop_requested()) {
            ::FindClose(search);
            return {ListingOutcome::stopped, {}};
        }
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            on_entry(utf8_from_path(std::filesystem::path(name)));
    } while (::FindNextFileW(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        return {ListingOutcome::failed, system_message(error)};
    return {ListingOutcome::listed, {}};
}

#else

bool is_folder(const std::string &utf8_path)
{
    struct stat info;
    return ::stat(utf8_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

std::int64_t nanoseconds_since_1970(const timespec &time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::optional<FileIdentity> file_identity(const std::string &utf8_path)
{
    struct stat info;
    if (::stat(utf8_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    FileIdentity identity;
    identity.size = std::uint64_t(info.st_size);
    identity.modified = nanoseconds_since_1970(info.st_mtim);
    identity.changed = nanoseconds_since_1970(info.st_ctim);
    identity.device = std::uint64_t(info.st_dev);
    identity.file_id = std::uint64_t(info.st_ino);
    return identity;
}

std::int64_t file_clock_now()
{
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds_since_1970(now);
}

// Native paths are the UTF-8 bytes themselves, so names are handed on as
// they are.
FolderListing list_folder(const std::string &utf8_folder, const EntryVisitor &on_entry, std::stop_token stop)
{
    DIR *const folder = ::opendir(utf8_folder.c_str());
    if (!folder)
        return listing_failure(utf8_folder, errno);
    struct Closer
    {
        DIR *folder;
        ~Closer() { ::closedir(folder); }
    } closer{folder};
    for (;;) {
        if (stop.stop_requested())
            return {ListingOutcome::stopped, {}};
        errno = 0;
        const dirent *entry = ::readdir(folder);
        if (!entry)
            break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            on_entry(name);
    }
    if (errno != 0)
        return {ListingOutcome::failed, std::strerror(errno)};
    return {ListingOutcome::listed, {}};
}

#endif

} // namespace tavrel
