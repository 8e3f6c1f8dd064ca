#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The rule for every file Tavrel writes (a saved page, a printed PDF, the
// findings, a baseline): it never replaces a file that a project uses. That
// is every file of its topic folders (the five and those the project file
// declares) and of Maps, its project files (*.hmxp), its .tavrelignore,
// every file of the image folders outside the project folder and the image
// files of the project folder itself. A new file, or another file of the
// project folder (a saved report, tavrel.sarif), may be written.
//
// Files are compared as files, whatever the spelling or link: path names
// the project's file when it names the same file. projects holds folder box
// texts; other_inputs the further files a run reads (an ignore file, a
// baseline). Gives the file of the project that path names, or nothing.
std::optional<std::string> project_file_at(const std::string &path, std::span<const std::string> projects,
                                           std::span<const std::string> other_inputs);

// The project folder and the folders of which the project uses every file
// (above), those that are not there too: where a change of the project is
// made.
std::vector<std::string> folders_project_uses(std::string_view folder_text);

// Whether two paths name one file, the file there or the one they would
// make.
bool name_one_file(const std::string &a, const std::string &b);

} // namespace tavrel
