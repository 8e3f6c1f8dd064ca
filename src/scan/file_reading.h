#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tavrel {

// Paths are UTF-8 text inside the program on every platform.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_from_path(const std::filesystem::path &path);

// Reads a regular file whole into buffer, which is reused from call to call
// (its size may exceed the file's). Returns the number of bytes read, or
// fills error and returns nothing. Anything that is not a regular file (a
// folder, a FIFO, a device, a dangling link) is refused without blocking,
// so that reading never blocks. Other programs may read the file meanwhile
// but not write it. A file too large to hold in memory fails like any
// other that cannot be read.
struct FileReadResult
{
    bool ok = false;
    std::size_t size = 0;
    std::string error;
    // Nothing is at the path. Anything else that fails (no permission, a
    // link loop, a file in place of a folder on the way, a dangling link)
    // means something is there that could not be reached.
    bool missing = false;
};
FileReadResult read_whole_file(const std::string &utf8_path, std::string &buffer);

enum class ListingOutcome {
    listed,
    missing, // nothing is there: the folder or a folder on its way does not exist
    failed,  // something is there but could not be listed, a file in place of the folder included
    stopped, // the stop token asked for an end before the last entry
};

struct FolderListing
{
    ListingOutcome outcome = ListingOutcome::missing;
    std::string error; // the reason, when failed
};

// Whether a folder is at the path (a link to one included).
bool is_folder(const std::string &utf8_path);

// Receives the name of a folder entry; the view is valid during the call only.
using EntryVisitor = std::function<void(std::string_view)>;

// Hands every entry of a folder (file, folder, hidden or not; not "." and
// "..") to on_entry in the order the system lists them. A listing that
// breaks off part way has failed, though on_entry has seen the entries
// before the break. A stop request ends the listing at the next entry.
FolderListing list_folder(const std::string &utf8_folder, const EntryVisitor &on_entry, std::stop_token stop = {});

// What tells one state of a file from another without reading it. Times are
// nanoseconds since 1970 on every platform.
struct FileIdentity
{
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    // POSIX: the status change time, which no program can set back (a chmod
    // or a rename changes it too). Windows: the creation time, which a file
    // written in place of another gets anew.
    std::int64_t changed = 0;
    // The file's own ID where the system gives it without opening the file
    // (POSIX: device and inode), else 0.
    std::uint64_t device = 0;
    std::uint64_t file_id = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// The identity of the regular file at the path, a link followed; nothing
// when nothing readable is there or the identity cannot be trusted (on
// Windows, a link, whose own times tell nothing of the file it leads to).
std::optional<FileIdentity> file_identity(const std::string &utf8_path);

// The system clock in the time of FileIdentity.
std::int64_t file_clock_now();

} // namespace tavrel
