#include "scan/file_reading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <share.h> // platform-specific: the share mode of _wfsopen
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

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Platform-specific: opening for reading while denying others write access.
FileHandle open_for_reading(const std::filesystem::path &path)
{
#ifdef _WIN32
    return FileHandle(_wfsopen(path.c_str(), L"rb", _SH_DENYWR));
#else
    return FileHandle(std::fopen(path.c_str(), "rb"));
#endif
}

} // namespace

FileReadResult read_whole_file(const std::filesystem::path &path, std::string &buffer)
{
    std::error_code status_error;
    const auto status = std::filesystem::status(path, status_error);
    if (status_error)
        return {false, 0, status_error.message()};
    if (!std::filesystem::is_regular_file(status))
        return {false, 0, "not a regular file"};

    errno = 0;
    FileHandle file = open_for_reading(path);
    if (!file)
        return {false, 0, errno ? std::strerror(errno) : "cannot open the file"};
    std::setvbuf(file.get(), nullptr, _IONBF, 0);

    constexpr std::size_t initial_capacity = 1 << 16;
    if (buffer.size() < initial_capacity)
        buffer.resize(initial_capacity);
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

} // namespace tavrel
