#pragma once

#include <array>
#include <string>
#include <vector>
#include <string_view>

namespace tavrel {

// The directory separator of paths the program builds: a backslash on
// Windows, a slash elsewhere.
#ifdef _WIN32
inline constexpr char path_separator = '\\';
#else
inline constexpr char path_separator = '/';
#endif

// The folder box text with every character of code 0 to 32 removed from both ends.
std::string trim_folder_text(std::string_view text);

// Replaces every pair of separators by one, from the left without overlap,
// without scanning the result again: n separators in a row become n - n/2.
std::string collapse_separators(std::string_view path);

// The path up to and including its last separator (or, on Windows, colon);
// empty when it has neither.
std::string folder_part(std::string_view path);

struct TopicFolder
{
    std::string folder;        // folder text + the folder below it, collapsed; ends in a separator
    std::string folder_prefix; // relative to the Topics folder
};

// Everything a GO run derives from the folder box text.
struct ProjectPaths
{
    std::string folder_text;
    std::array<TopicFolder, 5> topic_folders; // in search order
    // Topic folders the project file adds, searched after the five.
    std::vector<TopicFolder> declared_topic_folders;
    std::string topics_root;                  // the Topics folder with a trailing separator
    std::string project_path_text;            // heads the please-wait page and the report

    // An empty folder text names no folder, rather than the file system's
    // root that its paths would point into.
    bool names_a_folder() const { return !folder_text.empty(); }
};

ProjectPaths make_project_paths(std::string_view folder_box_text);

// The path of a file given relative to the project folder with "/", in the
// folder the GO run read: the parent of its Topics folder.
std::string path_in_project(const ProjectPaths &paths, std::string_view relative_path);

} // namespace tavrel
