#pragma once

#include <filesystem>
#include <functional>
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
// before the break.
FolderListing list_folder(const std::string &utf8_folder, const EntryVisitor &on_entry);

} // namespace tavrel
