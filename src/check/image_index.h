#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrel {

struct ProjectPaths;
struct ProjectFile;

struct ImageFolder
{
    std::string written; // as the searchpath writes it; empty for the folders searched anyway
    bool exists = false;
    std::string path;                     // the folder found, without a trailing separator
    std::string shown;                    // as findings name it: relative to the project folder with "/"
    std::vector<std::string> image_names; // its files with an image's extension
};

// The image folders of a project, listed once for the image checks.
struct ImageIndex
{
    std::vector<ImageFolder> folders; // each searchpath folder, the project folder, Baggage
    // Every file name in a folder that exists, case folded, to the names as they are.
    std::unordered_map<std::string, std::vector<std::string>> names;
};

ImageIndex make_image_index(const ProjectPaths &paths, const ProjectFile &project);

// Whether a file name is an image's (.png .jpg .jpeg .gif .bmp .svg, letter
// case ignored): the files that unused-image counts.
bool is_image_file_name(std::string_view name);

// The image folders of the project that exist, as the image checks find
// them: each folder of the project file's searchpath, the project folder
// itself and Baggage, without a trailing separator.
std::vector<std::string> image_folders_found(const ProjectPaths &paths, const ProjectFile &project);

// Whether a path is absolute: "/x", "\x" or "C:...".
bool is_absolute_path(std::string_view path);
// Whether a path names a regular file: what an image must be.
bool is_image_file(const std::string &path);

} // namespace tavrel
