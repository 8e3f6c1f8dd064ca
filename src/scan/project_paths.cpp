/*
 * Derives the paths of a run from the text of the folder box, by string work alone and without
 * asking the file system. make_project_paths trims the text, then joins it with each fixed topic
 * folder and collapses doubled separators. path_in_project later works back from topics_root to
 * the project folder, so it needs a ProjectPaths that make_project_paths has filled.
 */
#include "scan/project_paths.h"

namespace tavrel {

namespace {

// The five topic folders, searched in this order, with '/' standing for the
// platform's separator.
struct TopicFolderPlace
{
    std::string_view below_project; // appended to the folder text
    std::string_view folder_prefix;
};

// The entry for Topics itself must stay first, because make_project_paths takes topics_root from
// index 0.
constexpr std::array<TopicFolderPlace, 5> topic_folder_places{{
    {"/Topics/", ""},
    {"/Topics/Snippets/", "Snippets/"},
    {"/Topics/Invisible/", "Invisible/"},
    {"/Topics/Invisible/Multitopics/", "Invisible/Multitopics/"},
    {"/Topics/Dummy/", "Dummy/"},
}};

std::string with_native_separators(std::string_view text)
{
    std::string result(text);
    for (char &c : result) {
        if (c == '/')
            c = path_separator;
    }
    return result;
}

bool is_blank_or_control(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and letters
    // beyond ASCII would be trimmed from the ends.
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

std::string trim_folder_text(std::string_view text)
{
    while (!text.empty() && is_blank_or_control(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank_or_control(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string collapse_separators(std::string_view path)
{
    std::string result;
    result.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        result += path[i];
        // The second separator of a pair is skipped, so a third one starts a new pair: "a///b"
        // becomes "a//b".
        if (path[i] == path_separator && i + 1 < path.size() && path[i + 1] == path_separator)
            ++i;
    }
    return result;
}

std::string folder_part(std::string_view path)
{
#ifdef _WIN32
    constexpr std::string_view folder_ends = "\\:";
#else
    constexpr std::string_view folder_ends = "/";
#endif
    const std::size_t end = path.find_last_of(folder_ends);
    return end == std::string_view::npos ? std::string{} : std::string(path.substr(0, end + 1));
}

ProjectPaths make_project_paths(std::string_view folder_box_text)
{
    ProjectPaths paths;
    paths.folder_text = trim_folder_text(folder_box_text);
    for (std::size_t i = 0; i < topic_folder_places.size(); ++i) {
        const auto &place = topic_folder_places[i];
        // A folder text may end in a separator or not: "/p/" and "/p" both give "/p/Topics/",
        // since collapsing removes the doubled one.
        paths.topic_folders[i] = {collapse_separators(paths.folder_text + with_native_separators(place.below_project)),
                                  with_native_separators(place.folder_prefix)};
    }
    paths.topics_root = paths.topic_folders[0].folder;
    paths.project_path_text =
        collapse_separators(paths.folder_text + with_native_separators("/ ... ..."));
    return paths;
}

std::string path_in_project(const ProjectPaths &paths, std::string_view relative_path)
{
    // topics_root ends with "Topics" and a separator.
    constexpr std::size_t topics_folder_length = std::string_view("Topics/").size();
    // The separator before "Topics" stays: "/p/Topics/" has 10 characters, less 7 leaves "/p/", to
    // which the relative path is added directly.
    std::string path = paths.topics_root.substr(0, paths.topics_root.size() - topics_folder_length);
    for (const char c : relative_path)
        path += c == '/' ? path_separator : c;
    return path;
}

} // namespace tavrel
