#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrel {

// Paths are UTF-8 text inside the program on every platform.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_from_path(const std::filesystem::path &path);
// The last part of a path, as UTF-8.
std::string utf8_file_name(const std::filesystem::path &path);

// Reads a regular file whole into buffer, which is reused from call to call
// (its size may exceed the file's). Returns the number of bytes read, or
// fills error and returns nothing. Anything that is not a regular file (a
// folder, a FIFO, a device, a dangling link) is refused without blocking,
// so that reading never blocks. Other programs may read the file meanwhile
// but not write it.
struct FileReadResult
{
    bool ok = false;
    std::size_t size = 0;
    std::string error;
};
FileReadResult read_whole_file(const std::string &utf8_path, std::string &buffer);

} // namespace tavrel
