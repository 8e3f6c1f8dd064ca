#include "check/written_files.h"

#include "check/checked_go.h"
#include "check/image_index.h"
#include "check/table_of_contents.h"
#include "scan/file_reading.h"
#include "scan/project_file.h"
#include "scan/project_paths.h"
#include "scan/utf8_text.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace tavrel {

namespace {

namespace fs = std::filesystem;

// A folder written with a separator at its end ("C:\Help\") is that folder,
// but Windows finds nothing at such a name: the separator goes.
fs::path without_final_separator(const fs::path &path)
{
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

bool same_file(const fs::path &a, const fs::path &b)
{
    std::error_code error;
    return fs::equivalent(without_final_separator(a), without_final_separator(b), error);
}

// The project folder, and the folders of which the project uses every file.
struct ProjectFolders
{
    fs::path project;
    std::vector<fs::path> whole;
};

ProjectFolders folders_of(const ProjectPaths &paths)
{
    ProjectFolders folders;
    folders.project = path_from_utf8(path_in_project(paths, ""));
    for (const TopicFolder &folder : paths.topic_folders)
        folders.whole.push_back(path_from_utf8(folder.folder));
    const ProjectFile project = read_project_file(paths);
    for (const TopicFolder &folder : declared_topic_folders(paths, project))
        folders.whole.push_back(path_from_utf8(folder.folder));
    folders.whole.push_back(
        path_from_utf8(path_in_project(paths, table_of_contents_path.substr(0, table_of_contents_path.rfind('/')))));
    // The project folder is an image folder too, but holds far more.
    for (const std::string &folder : image_folders_found(paths, project))
        if (!same_file(path_from_utf8(folder), folders.project))
            folders.whole.push_back(path_from_utf8(folder));
    return folders;
}

// The files of the project folder itself that the project uses.
bool is_used_in_project_folder(std::string_view name)
{
    return is_project_file_name(name) || equal_ignoring_ascii_case(name, ignore_file_name) || is_image_file_name(name);
}

// Another name that a hard link gives one of the files is found only by
// looking at each of them; a file with one name needs no such look.
std::optional<std::string> linked_file_of_project(const fs::path &file, const ProjectFolders &folders)
{
    std::error_code error;
    const std::uintmax_t names = fs::hard_link_count(file, error);
    if (error || names <= 1)
        return std::nullopt;
    std::optional<std::string> found;
    const auto look_in = [&](const fs::path &folder, bool every_file) {
        const std::string folder_text = utf8_from_path(folder);
        list_folder(folder_text, [&](std::string_view name) {
            if (!found && (every_file || is_used_in_project_folder(name)) && same_file(folder / path_from_utf8(name), file))
                found = utf8_from_path(folder / path_from_utf8(name));
        });
    };
    look_in(folders.project, false);
    for (const fs::path &folder : folders.whole)
        look_in(folder, true);
    return found;
}

std::optional<std::string> file_of_project(const fs::path &file, const ProjectPaths &paths)
{
    const ProjectFolders folders = folders_of(paths);
    const fs::path folder = file.parent_path();
    if (same_file(folder, folders.project) && is_used_in_project_folder(utf8_from_path(file.filename())))
        return utf8_from_path(file);
    for (const fs::path &whole : folders.whole)
        if (same_file(folder, whole))
            return utf8_from_path(file);
    return linked_file_of_project(file, folders);
}

} // namespace

std::vector<std::string> folders_project_uses(std::string_view folder_text)
{
    const ProjectFolders folders = folders_of(make_project_paths(folder_text));
    std::vector<std::string> used{utf8_from_path(folders.project)};
    for (const fs::path &folder : folders.whole)
        used.push_back(utf8_from_path(folder));
    return used;
}

std::optional<std::string> project_file_at(const std::string &path, std::span<const std::string> projects,
                                           std::span<const std::string> other_inputs)
{
    std::error_code error;
    const fs::path target = path_from_utf8(path);
    if (!fs::exists(target, error))
        return std::nullopt; // a new file replaces nothing
    for (const std::string &input : other_inputs)
        if (same_file(target, path_from_utf8(input)))
            return input;
    // The file itself, its links followed, in the folder that holds it.
    fs::path file = fs::canonical(target, error);
    if (error)
        file = fs::absolute(target, error).lexically_normal();
    for (const std::string &project : projects) {
        const ProjectPaths paths = make_project_paths(project);
        if (!paths.names_a_folder())
            continue;
        if (auto found = file_of_project(file, paths))
            return found;
    }
    return std::nullopt;
}

bool name_one_file(const std::string &a, const std::string &b)
{
    const fs::path first = path_from_utf8(a);
    const fs::path second = path_from_utf8(b);
    if (same_file(first, second))
        return true;
    std::error_code error;
    const auto made = [&](const fs::path &path) {
        const fs::path absolute = fs::absolute(path, error);
        const fs::path resolved = fs::weakly_canonical(absolute, error);
        return error ? absolute.lexically_normal() : resolved;
    };
    return made(first) == made(second);
}

} // namespace tavrel
