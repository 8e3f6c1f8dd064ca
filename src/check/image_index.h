#pragma once

#include "scan/file_reading.h"

#include <cstdint>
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

// The files a folder listed, for a later index: taken over while the
// folder's entries keep this settled identity. Not kept for a folder that
// holds a link, whose target may change without the folder.
struct ImageFolderListing
{
    FileIdentity identity;
    std::vector<std::string> files; // the regular files' names, in the listing's order
};

// The image folders of a project, listed once for the image checks.
struct ImageIndex
{
    std::vector<ImageFolder> folders; // each searchpath folder, the project folder, Baggage
    // Every file name in a folder that exists, case folded, to the names as they are.
    std::unordered_map<std::string, std::vector<std::string>> names;
    std::unordered_map<std::string, ImageFolderListing> listings; // by folder path
};

// Given an earlier index, its listings are taken over where they hold; a
// folder whose times lie after settled_before is listed and not kept.
ImageIndex make_image_index(const ProjectPaths &paths, const ProjectFile &project, const ImageIndex *earlier = nullptr,
                            std::int64_t settled_before = 0);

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
