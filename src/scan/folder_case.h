#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavrel {

// Finds the folder that a relative path names below a folder, each name
// matched ignoring letter case where it does not match exactly: the help is
// built on Windows, where letter case does not count. A folder it has to
// list for that is listed once, however many paths go through it.
class FolderCaseLookup
{
public:
    // The folder given and the one found have no trailing separator; "/"
    // and "\" both separate the names below, and empty names and "." are
    // passed over. Nothing when a name on the way is there under no letter
    // case, or names no folder.
    std::optional<std::string> find(std::string folder, std::string_view below);

private:
    // A folder's entries by their folded names, the first of each.
    const std::unordered_map<std::string, std::string> &entries_of(const std::string &folder);

    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings;
};

} // namespace tavrel
