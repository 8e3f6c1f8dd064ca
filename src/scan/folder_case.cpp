#include "scan/folder_case.h"

#include "scan/file_reading.h"
#include "scan/project_paths.h"
#include "scan/utf8_text.h"


namespace tavrel {

const std::unordered_map<std::string, std::string> &FolderCaseLookup::entries_of(const std::string &folder)
{
    const auto [listing, added] = listings.try_emplace(folder);
    if (added)
        list_folder(folder, [&entries = listing->second](std::string_view name) {
            entries.try_emplace(fold_case(name), name);
        });
    return listing->second;
}

std::optional<std::string> FolderCaseLookup::find(std::string folder, std::string_view below)
{
    while (!below.empty()) {
        const std::size_t end = std::min(below.find_first_of("/\\"), below.size());
        const std::string_view part = below.substr(0, end);
        below.remove_prefix(std::min(end + 1, below.size()));
        if (part.empty() || part == ".")
            continue;
        std::string exact = folder + path_separator + std::string(part);
        if (is_folder(exact)) {
            folder = std::move(exact);
            continue;
        }
        const auto &entries = entries_of(folder);
        const auto match = entries.find(fold_case(part));
        if (match == entries.end())
            return std::nullopt;
        std::string other_case = folder + path_separator + match->second;
        if (!is_folder(other_case))
            return std::nullopt;
        folder = std::move(other_case);
    }
    return folder;
}

} // namespace tavrel
