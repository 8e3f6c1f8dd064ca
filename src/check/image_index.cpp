#include "check/image_index.h"

#include "scan/file_reading.h"
#include "scan/folder_case.h"
#include "scan/project_file.h"
#include "scan/project_paths.h"
#include "scan/utf8_text.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_set>

namespace tavrel {

bool is_image_file_name(std::string_view name)
{
    static constexpr std::array<std::string_view, 6> extensions = {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".svg"};
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](std::string_view extension) { return ends_with_ignoring_ascii_case(name, extension); });
}

bool is_absolute_path(std::string_view path)
{
    return path.starts_with('/') || path.starts_with('\\')
        || (path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z'));
}

bool is_image_file(const std::string &path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path_from_utf8(path), error);
}

namespace {

// The folders searched for images beside those of the searchpath.
constexpr std::array<std::string_view, 2> folders_searched_for_images = {".", "Baggage"};

std::string project_folder_of(const ProjectPaths &paths)
{
    std::string project_folder = path_in_project(paths, "");
    if (project_folder.ends_with(path_separator) && project_folder.size() > 1)
        project_folder.pop_back();
    return project_folder;
}

// The image folder a searchpath entry names, when it exists; a folder
// outside the project is taken as written.
std::optional<std::string> find_image_folder(const std::string &project_folder, const std::string &written)
{
    if (is_absolute_path(written))
        return is_folder(written) ? std::optional(written) : std::nullopt;
    return FolderCaseLookup().find(project_folder, written);
}

// The regular files of a folder (a folder is no image, whatever its
// name), from the earlier index where the folder's entries are as they were.
std::vector<std::string> files_of_folder(const std::string &folder, const ImageIndex *earlier,
                                         std::int64_t settled_before, ImageIndex &index)
{
    const std::optional<FileIdentity> identity = folder_entries_identity(folder);
    const bool settled = identity && identity->modified < settled_before && identity->changed < settled_before;
    if (settled && earlier)
        if (const auto kept = earlier->listings.find(folder);
            kept != earlier->listings.end() && kept->second.identity == *identity)
            return index.listings.insert_or_assign(folder, kept->second).first->second.files;
    ImageFolderListing listing;
    bool holds_link = false;
    list_folder(folder, [&](std::string_view name) {
        std::error_code error;
        const std::filesystem::path path = path_from_utf8(folder + path_separator + std::string(name));
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
        holds_link = holds_link || std::filesystem::is_symlink(status);
        if (std::filesystem::is_symlink(status) ? is_image_file(utf8_from_path(path))
                                                : std::filesystem::is_regular_file(status))
            listing.files.emplace_back(name);
    });
    if (settled && !holds_link) {
        listing.identity = *identity;
        return index.listings.insert_or_assign(folder, std::move(listing)).first->second.files;
    }
    return std::move(listing.files);
}

} // namespace

std::vector<std::string> image_folders_found(const ProjectPaths &paths, const ProjectFile &project)
{
    const std::string project_folder = project_folder_of(paths);
    std::vector<std::string> folders;
    const auto add_folder = [&](const std::string &written) {
        if (auto found = find_image_folder(project_folder, written))
            folders.push_back(std::move(*found));
    };
    for (const std::string &written : project.image_folders)
        add_folder(written);
    for (const std::string_view written : folders_searched_for_images)
        add_folder(std::string(written));
    return folders;
}

ImageIndex make_image_index(const ProjectPaths &paths, const ProjectFile &project, const ImageIndex *earlier,
                            std::int64_t settled_before)
{
    ImageIndex index;
    const std::string project_folder = project_folder_of(paths);
    std::unordered_set<std::string> listed_folders;
    const auto add_folder = [&](const std::string &written, bool from_search_path) {
        ImageFolder folder;
        const bool absolute = is_absolute_path(written);
        const auto found = find_image_folder(project_folder, written);
        folder.written = from_search_path ? written : std::string();
        folder.exists = found.has_value();
        if (found) {
            folder.path = *found;
            while (folder.path.size() > 1 && (folder.path.ends_with('/') || folder.path.ends_with('\\')))
                folder.path.pop_back();
            folder.shown =
                absolute ? folder.path : folder.path.substr(std::min(folder.path.size(), project_folder.size() + 1));
            for (char &c : folder.shown)
                c = c == '\\' ? '/' : c;
        }
        // A folder named twice is listed once.
        std::error_code error;
        if (found
            && listed_folders
                   .insert(
                       fold_case(utf8_from_path(std::filesystem::weakly_canonical(path_from_utf8(folder.path), error))))
                   .second) {
            for (const std::string &name : files_of_folder(folder.path, earlier, settled_before, index)) {
                index.names[fold_case(name)].emplace_back(name);
                if (is_image_file_name(name))
                    folder.image_names.emplace_back(name);
            }
            std::sort(folder.image_names.begin(), folder.image_names.end());
        }
        if (from_search_path || folder.exists)
            index.folders.push_back(std::move(folder));
    };
    for (const std::string &written : project.image_folders)
        add_folder(written, true);
    for (const std::string_view written : folders_searched_for_images)
        add_folder(std::string(written), false);
    return index;
}

} // namespace tavrel
