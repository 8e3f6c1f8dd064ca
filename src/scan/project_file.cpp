/*
 * Finds the project folder's *.hmxp, turns it into a ProjectFile and works out which further topic
 * folders it names. read_project_file picks the entry and loads its bytes, and
 * project_file_from_bytes decodes them to UTF-8, parses them with pugixml and has
 * ProjectFileWalker fill the result in one traversal. A file that cannot be read or parsed comes
 * back through state and error. declared_topic_folders works later on the collected patterns and
 * matches them against the folders on the disk.
 */
#include "scan/project_file.h"

#include "scan/file_reading.h"
#include "scan/folder_case.h"
#include "scan/text_decoding.h"
#include "scan/topic_scan.h"
#include "scan/utf8_text.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace tavrel {

namespace {

// The first *.hmxp entry of the project folder in name order.
std::optional<std::string> find_project_file_name(const ProjectPaths &paths)
{
    std::vector<std::string> names;
    list_project_folder(paths, "", [&names](std::string_view name) {
        if (is_project_file_name(name))
            names.emplace_back(name);
    });
    if (names.empty())
        return std::nullopt;
    // The smallest name is picked here, so the order in which the folder is listed does not
    // matter.
    return *std::min_element(names.begin(), names.end(), ntfs_name_less);
}

std::vector<std::string> split_search_path(std::string_view text)
{
    std::vector<std::string> folders;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(';'), text.size());
        std::string_view folder = text.substr(0, end);
        while (!folder.empty() && (folder.front() == ' ' || folder.front() == '\t'))
            folder.remove_prefix(1);
        while (!folder.empty() && (folder.back() == ' ' || folder.back() == '\t'))
            folder.remove_suffix(1);
        if (!folder.empty())
            folders.emplace_back(folder);
        // Without a further ";" end is already text.size(), and removing end + 1 characters would
        // go past the end.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return folders;
}

// Collects what the checks and the scan need, in document order, so that
// the positions are counted in one walk.
struct ProjectFileWalker : pugi::xml_tree_walker
{
    ProjectFile &project;
    TextPositionCounter counter;

    ProjectFileWalker(ProjectFile &project) : project(project), counter(project.text) {}

    TextPosition position_of(const pugi::xml_node &node)
    {
        // The offset is that of the element's name, so a name at 10 has its "<" at 9. pugixml
        // gives -1 when it knows no offset; that becomes position 0.
        const std::ptrdiff_t name = node.offset_debug(); // behind the "<"
        return counter.position_of(name > 0 ? std::size_t(name - 1) : 0);
    }

    bool for_each(pugi::xml_node &node) override
    {
        const char *name = node.name();
        if (std::strcmp(name, "file") == 0) {
            if (std::strcmp(node.attribute("filetype").value(), "topic") == 0)
                project.topic_file_patterns.emplace_back(node.attribute("href").value());
        } else if (std::strcmp(name, "config-value") == 0) {
            // The first searchpath that yields a folder wins. One holding only blanks or
            // semicolons leaves image_folders empty, so a later one still counts.
            if (std::strcmp(node.attribute("name").value(), "searchpath") == 0 && project.image_folders.empty()) {
                project.image_folders = split_search_path(node.child_value());
                project.image_folders_position = position_of(node);
            }
        } else if (std::strcmp(name, "variable") == 0) {
            // The name attribute stands in only when id is missing altogether: a variable with
            // id="" is skipped even if it has a name.
            const pugi::xml_attribute id = node.attribute("id") ? node.attribute("id") : node.attribute("name");
            if (id.value()[0] != '\0')
                project.variables.push_back({id.value(), position_of(node)});
        } else if (std::strcmp(name, "helpcontext-number") == 0) {
            project.help_context_numbers.push_back(
                {node.attribute("href").value(), node.attribute("value").value(), position_of(node)});
        }
        // Returning false would end the whole traversal, not just skip this element's children.
        return true;
    }
};

} // namespace

bool is_project_file_name(std::string_view name)
{
    // The size test keeps out a file called just ".hmxp", which is five characters long.
    return name.size() > 5 && ends_with_ignoring_ascii_case(name, ".hmxp");
}

FolderListing list_project_folder(const ProjectPaths &paths, std::string_view relative, const EntryVisitor &on_entry)
{
    // The trailing separator is dropped before listing, except when the path is nothing but that
    // separator, since removing it would leave an empty path.
    std::string path = path_in_project(paths, relative);
    if (path.ends_with(path_separator) && path.size() > 1)
        path.pop_back();
    return list_folder(path, on_entry);
}

ProjectFile read_project_file(const ProjectPaths &paths)
{
    ProjectFile project;
    if (!paths.names_a_folder())
        return project;
    const auto name = find_project_file_name(paths);
    if (!name)
        return project;
    std::string buffer;
    const FileReadResult read = read_whole_file(path_in_project(paths, *name), buffer);
    // Tested before ok, so that a vanished file counts as absent and not as unreadable.
    if (read.missing) // gone since the folder was listed
        return project;
    if (!read.ok) {
        project.state = ProjectFile::State::unreadable;
        project.name = *name;
        project.error = read.error;
        return project;
    }
    // The length comes from read.size and not from the buffer's own size.
    return project_file_from_bytes(*name, std::string_view(buffer.data(), read.size));
}

ProjectFile project_file_from_bytes(std::string name, std::string_view bytes)
{
    ProjectFile project;
    project.name = std::move(name);
    std::string scratch;
    // decode_to_utf8 may return a view into bytes or into scratch; the copy gives the result a
    // text of its own.
    project.text = std::string(decode_to_utf8(bytes, scratch));
    pugi::xml_document document;
    // The encoding is fixed because the text is already UTF-8. With no conversion, pugixml's
    // offsets count bytes of project.text, which the positions here and in the walker depend on.
    const pugi::xml_parse_result parsed =
        document.load_buffer(project.text.data(), project.text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        project.state = ProjectFile::State::unreadable;
        // The offset is signed, so it is held between 0 and the text's length before it is looked
        // up.
        const TextPosition at = TextPositionCounter(project.text)
                                    .position_of(std::min(std::size_t(std::max<std::ptrdiff_t>(parsed.offset, 0)),
                                                          project.text.size()));
        project.error = std::string("not well-formed XML: ") + parsed.description() + " at line "
            + std::to_string(at.line) + ", column " + std::to_string(at.column);
        return project;
    }
    project.state = ProjectFile::State::read;
    // Made only now that project.text is final, as its counter is built on that text.
    ProjectFileWalker walker(project);
    document.traverse(walker);
    return project;
}

std::vector<TopicFolder> declared_topic_folders(const ProjectPaths &paths, const ProjectFile &project)
{
    std::vector<TopicFolder> folders;
    // Each folder once, letter case ignored, the five among them; looked up
    // in a set, as a project may declare many.
    std::unordered_set<std::string> taken;
    const auto key_of = [](std::string_view prefix) {
        std::string key(prefix);
        for (char &c : key)
            c = ascii_upper(c);
        return key;
    };
    // True only for a prefix not seen before, which is taken by the same call.
    const auto take = [&](std::string_view prefix) { return taken.insert(key_of(prefix)).second; };
    for (const TopicFolder &folder : paths.topic_folders)
        take(folder.folder_prefix);
    std::string topics_folder = paths.topics_root;
    if (topics_folder.ends_with(path_separator))
        topics_folder.pop_back();
    FolderCaseLookup lookup;
    for (const std::string &pattern : project.topic_file_patterns) {
        // "Topics", the folders below it, "*.xml".
        std::vector<std::string_view> parts;
        std::string_view rest = pattern;
        // Cuts off one part per separator; what is left behind the last one is added after the
        // loop.
        for (std::size_t end; (end = rest.find_first_of("/\\")) != std::string_view::npos; rest.remove_prefix(end + 1))
            parts.push_back(rest.substr(0, end));
        parts.push_back(rest);
        if (parts.size() < 3 || !equal_ignoring_ascii_case(parts.front(), "Topics")
            || !equal_ignoring_ascii_case(parts.back(), "*.xml"))
            continue;
        std::string prefix;
        bool usable = true;
        // Leaves out the first and last part. An empty part, "." or "..", a wildcard or a colon
        // rules out the whole pattern, as the prefix has to name one folder below Topics.
        for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
            const std::string_view part = parts[i];
            usable = usable && !part.empty() && part != "." && part != ".."
                && part.find_first_of("*?:") == std::string_view::npos;
            prefix.append(part).push_back(path_separator);
        }
        // An unusable prefix is dropped before take sees it and so leaves no key behind.
        if (!usable || !take(prefix))
            continue;
        // The folder as it is written on a disk where letter case counts;
        // one that is not there, or not a folder, is scanned as declared.
        if (const auto found = paths.names_a_folder() ? lookup.find(topics_folder, prefix) : std::nullopt) {
            // The + 1 skips the separator behind topics_folder. The found spelling is taken only
            // if its key differs from the declared one: an equal key was taken just above, and a
            // second take would fail and lose the folder.
            std::string found_prefix = found->substr(topics_folder.size() + 1) + path_separator;
            if (key_of(found_prefix) != key_of(prefix) && !take(found_prefix))
                continue;
            prefix = std::move(found_prefix);
        }
        folders.push_back({collapse_separators(paths.topics_root + prefix), prefix});
    }
    return folders;
}

} // namespace tavrel
