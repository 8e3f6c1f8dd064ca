#pragma once

#include "scan/file_reading.h"
#include "scan/project_paths.h"
#include "scan/text_positions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Something the project file names, and where.
struct ProjectFileEntry
{
    std::string text;      // decoded
    TextPosition position; // the element's "<"
};

struct HelpContextNumber
{
    std::string topic; // the href, decoded
    std::string value;
    TextPosition position;
};

// What the project file (the *.hmxp in the project folder) declares.
struct ProjectFile
{
    enum class State { absent, read, unreadable };
    State state = State::absent;
    std::string name;  // its file name: the path relative to the project folder
    std::string error; // why it is unreadable

    // href of every <file filetype="topic">, decoded, in file order.
    std::vector<std::string> topic_file_patterns;
    // The searchpath folders as written (".\Graphics\"), in order, and where
    // the searchpath stands.
    std::vector<std::string> image_folders;
    TextPosition image_folders_position;
    std::vector<ProjectFileEntry> variables; // the id of every <variable>
    std::vector<HelpContextNumber> help_context_numbers;
    // The file's decoded text, where variables may be used.
    std::string text;
};

// Lists a folder given relative to the project folder with "/" (empty: the
// project folder itself), as list_folder does.
FolderListing list_project_folder(const ProjectPaths &paths, std::string_view relative, const EntryVisitor &on_entry);

// Reads the project folder's project file: the first *.hmxp in name order.
// Absent only when no such entry is there; one that is there but cannot be
// read or is not well-formed XML is unreadable, with the reason.
ProjectFile read_project_file(const ProjectPaths &paths);
// The project file of that name whose bytes are given.
ProjectFile project_file_from_bytes(std::string name, std::string_view bytes);

// Whether a file name is a project file's: it ends with ".hmxp", letter case ignored.
bool is_project_file_name(std::string_view name);

// The topic folders that the project file declares beyond the five: for each
// pattern "Topics/FOLDER/*.xml" ("\" and "/" alike), the folder below Topics,
// in declared order, each once; folders among the five are left out. A folder
// written in another letter case than on the disk is the disk's folder.
std::vector<TopicFolder> declared_topic_folders(const ProjectPaths &paths, const ProjectFile &project);

} // namespace tavrel
