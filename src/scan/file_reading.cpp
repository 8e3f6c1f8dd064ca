#include "scan/file_reading.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <share.h> // platform-specific: the share mode of _wfsopen
#else
#include <fcntl.h> // platform-specific: POSIX open, fstat and read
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

constexpr std::size_t initial_buffer_size = 1 << 16;

// Platform-specific: file names, and opening, checking and reading a file.
#ifdef _WIN32

namespace {

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

std::string utf8_file_name(const std::filesystem::path &path)
{
    return utf8_from_path(path.filename());
}

FileReadResult read_whole_file(const std::string &utf8_path, std::string &buffer)
{
    const std::filesystem::path path = path_from_utf8(utf8_path);
    std::error_code status_error;
    const auto status = std::filesystem::status(path, status_error);
    if (status_error)
        return {false, 0, status_error.message()};
    if (!std::filesystem::is_regular_file(status))
        return {false, 0, "not a regular file"};

    // Others may read the file meanwhile but not write it.
    std::unique_ptr<std::FILE, FileCloser> file(_wfsopen(path.c_str(), L"rb", _SH_DENYWR));
    if (!file)
        return {false, 0, std::strerror(errno)};
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    if (buffer.size() < initial_buffer_size)
        buffer.resize(initial_buffer_size);
    std::size_t size = 0;
    for (;;) {
        size += std::fread(buffer.data() + size, 1, buffer.size() - size, file.get());
        if (size < buffer.size())
            break;
        buffer.resize(buffer.size() * 2);
    }
    if (std::ferror(file.get()))
        return {false, 0, "read error"};
    return {true, size, {}};
}

#else

// Native paths are the UTF-8 bytes themselves, so names are taken and given
// as they are, without building path objects for every file.
std::string utf8_file_name(const std::filesystem::path &path)
{
    const std::string &text = path.native();
    return text.substr(text.find_last_of('/') + 1);
}

// Opened without blocking, since a FIFO would block a plain open; the open
// file is then checked, so that the path is looked up once.
FileReadResult read_whole_file(const std::string &utf8_path, std::string &buffer)
{
    const int fd = ::open(utf8_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {false, 0, std::strerror(errno)};
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return {false, 0, std::strerror(errno)};
    if (!S_ISREG(info.st_mode))
        return {false, 0, "not a regular file"};

    const std::size_t expected = std::size_t(info.st_size) + 1; // one more byte sees the end
    if (buffer.size() < std::max(initial_buffer_size, expected))
        buffer.resize(std::max(initial_buffer_size, expected));
    std::size_t size = 0;
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data() + size, buffer.size() - size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {false, 0, std::strerror(errno)};
        if (count == 0)
            break;
        size += std::size_t(count);
        // Having the size fstat gave, with room left for more, ends the file
        // without the read that would return 0; a file that grew is read on.
        if (size == std::size_t(info.st_size))
            break;
        if (size == buffer.size())
            buffer.resize(buffer.size() * 2);
    }
    return {true, size, {}};
}

#endif

} // namespace tavrel
