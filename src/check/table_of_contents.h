#pragma once

#include "scan/text_positions.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Where a project keeps its table of contents, relative to the project folder.
inline constexpr std::string_view table_of_contents_path = "Maps/table_of_contents.xml";

struct TableOfContentsEntry
{
    std::string href; // the topic ID it names, its character references decoded
    TextPosition position; // the entry's "<"
};

// The topic entries of Maps/table_of_contents.xml: every topicref element
// with a non-empty href whose type is "topic" or not given (headings without
// a topic and web links are no topic entries).
struct TableOfContents
{
    enum class State { absent, read, unreadable };
    State state = State::absent;
    std::vector<TableOfContentsEntry> topic_entries; // in file order
    std::string error;          // why it is unreadable
    TextPosition error_position; // where, when the XML is broken
};

TableOfContents read_table_of_contents(const std::string &utf8_path);

struct ProjectPaths;
// The path of a file given relative to the project folder with "/", in the
// folder the GO run read: the parent of its Topics folder.
std::string path_in_project(const ProjectPaths &paths, std::string_view relative_path);

} // namespace tavrel
