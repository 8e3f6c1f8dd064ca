#include "check/check_engine.h"
#include "check/image_index.h"

#include "scan/folder_case.h"
#include "scan/project_file.h"
#include "scan/project_paths.h"
#include "scan/utf8_text.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

namespace tavrel {

// The checks of the images that topics show and of the image folders.

namespace {

// The part of a path behind its last "/" or "\".
std::string_view bare_file_name(std::string_view path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// How many folders below the top a relative path ends that starts depth
// folders below it, its ".." counted back; nothing when a ".." climbs above
// the top.
std::optional<std::size_t> depth_below_top(std::string_view path, std::size_t depth = 0)
{
    while (!path.empty()) {
        const std::size_t end = std::min(path.find_first_of("/\\"), path.size());
        const std::string_view part = path.substr(0, end);
        path.remove_prefix(std::min(end + 1, path.size()));
        if (part == "..") {
            if (depth == 0)
                return std::nullopt;
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    return depth;
}

enum class ImageLookup { found, other_case, missing };

// An image is looked for in every image folder, letter case ignored; a
// name with folders in it below each of them, never outside the project
// folder (nor, for a folder outside it, above that folder).
ImageLookup look_up_image(CheckRun &run, std::string_view src, std::string *other_case)
{
    const ImageIndex &index = run.image_index();
    if (src.find_first_of("/\\") == std::string_view::npos) {
        const auto found = index.names.find(fold_case(src));
        if (found == index.names.end())
            return ImageLookup::missing;
        if (std::find(found->second.begin(), found->second.end(), src) != found->second.end())
            return ImageLookup::found;
        *other_case = found->second.front();
        return ImageLookup::other_case;
    }
    std::optional<std::string> case_match;
    const std::size_t name_begin = src.find_last_of("/\\") + 1;
    FolderCaseLookup folders_ignoring_case;
    for (const ImageFolder &folder : index.folders) {
        if (!folder.exists)
            continue;
        // The project folder is the top; a folder outside it is its own.
        const std::size_t folder_depth = is_absolute_path(folder.shown) ? 0 : depth_below_top(folder.shown).value_or(0);
        if (!depth_below_top(src, folder_depth))
            continue;
        std::string path = folder.path + path_separator;
        for (const char c : src)
            path += c == '/' || c == '\\' ? path_separator : c;
        if (is_image_file(path))
            return ImageLookup::found;
        if (case_match)
            continue;
        const auto parent = folders_ignoring_case.find(folder.path, src.substr(0, name_begin));
        if (!parent)
            continue;
        const std::string folded = fold_case(src.substr(name_begin));
        list_folder(*parent, [&](std::string_view name) {
            if (!case_match && fold_case(name) == folded
                && is_image_file(*parent + path_separator + std::string(name))) {
                std::string shown = (folder.shown.empty() ? "" : folder.shown + "/")
                    + parent->substr(std::min(parent->size(), folder.path.size() + 1));
                for (char &c : shown)
                    c = c == '\\' ? '/' : c;
                case_match = (shown.empty() || shown.ends_with('/') ? shown : shown + "/") + std::string(name);
            }
        });
    }
    if (!case_match)
        return ImageLookup::missing;
    *other_case = *case_match;
    return ImageLookup::other_case;
}

void find_images(CheckRun &run, ImageLookup wanted)
{
    run.for_each_topic_facts([&](std::size_t topic, const TopicFacts &facts) {
        for (const PlacedText &image : facts.images) {
            std::string other_case;
            if (look_up_image(run, image.text, &other_case) != wanted)
                continue;
            if (wanted == ImageLookup::missing)
                run.add_at(topic, image.position, run.message("image ", Quoted{image.text}, " is in no image folder"),
                           image.text, {}, view_of(run.image_suggestions().for_image(image.text)));
            else
                run.add_at(topic, image.position,
                           run.message("image ", Quoted{image.text}, " is found only as ", Quoted{other_case},
                                       ", in another letter case"),
                           image.text);
        }
    });
}

} // namespace

void find_missing_images(CheckRun &run)
{
    find_images(run, ImageLookup::missing);
}

void find_images_in_other_case(CheckRun &run)
{
    find_images(run, ImageLookup::other_case);
}

void find_missing_image_folders(CheckRun &run)
{
    for (const ImageFolder &folder : run.image_index().folders)
        if (!folder.exists && !folder.written.empty())
            run.add_in_file(run.input.project_file.name, run.input.project_file.image_folders_position,
                            run.message("image folder ", Quoted{folder.written}, " does not exist"), folder.written);
}

void find_unused_images(CheckRun &run)
{
    std::unordered_set<std::string> shown;
    for (const TopicFacts &facts : run.input.topic_facts)
        for (const PlacedText &image : facts.images)
            shown.insert(fold_case(bare_file_name(image.text)));
    for (const ImageFolder &folder : run.image_index().folders) {
        for (const std::string &name : folder.image_names) {
            if (shown.contains(fold_case(name)))
                continue;
            const std::string file = folder.shown.empty() ? name : folder.shown + "/" + name;
            run.add_in_file(file, {1, 1}, run.message("image ", Quoted{name}, " is shown by no topic"), name);
        }
    }
}

} // namespace tavrel
