// The bytes of a project file, through its reader and the topic folders it
// declares: what it reads is UTF-8 and stands in the file, and no declared
// folder leads out of the Topics folder.

#include "fuzz_check.h"
#include "scan/project_file.h"
#include "scan/project_paths.h"
#include "scan/utf8_text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool within(const tavrel::TextPosition &position)
{
    return position.line >= 1 && position.column >= 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const tavrel::ProjectFile project = tavrel::project_file_from_bytes("Help.hmxp", bytes);
    FUZZ_CHECK(tavrel::is_valid_utf8(project.text));
    if (project.state != tavrel::ProjectFile::State::read) {
        FUZZ_CHECK(project.state == tavrel::ProjectFile::State::unreadable && !project.error.empty());
        return 0;
    }
    for (const std::string &folder : project.image_folders)
        FUZZ_CHECK(!folder.empty() && tavrel::is_valid_utf8(folder));
    for (const tavrel::ProjectFileEntry &variable : project.variables)
        FUZZ_CHECK(!variable.text.empty() && within(variable.position));
    for (const tavrel::HelpContextNumber &number : project.help_context_numbers)
        FUZZ_CHECK(within(number.position));

    // A project folder that is not there: the folders are taken as declared.
    const tavrel::ProjectPaths paths = tavrel::make_project_paths("/nonexistent/tavrel-fuzz-project");
    const auto folders = tavrel::declared_topic_folders(paths, project);
    FUZZ_CHECK(folders.size() <= project.topic_file_patterns.size());
    for (const tavrel::TopicFolder &folder : folders) {
        FUZZ_CHECK(folder.folder == paths.topics_root + folder.folder_prefix);
        FUZZ_CHECK(!folder.folder_prefix.empty() && folder.folder_prefix.back() == tavrel::path_separator);
        std::string_view rest = folder.folder_prefix;
        while (!rest.empty()) {
            const std::size_t end = rest.find(tavrel::path_separator);
            const std::string_view part = rest.substr(0, end);
            FUZZ_CHECK(!part.empty() && part != "." && part != "..");
            rest.remove_prefix(end + 1);
        }
    }
    return 0;
}
