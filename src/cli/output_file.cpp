#include "cli/output_file.h"

#include "check/checks.h"
#include "check/table_of_contents.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "scan/file_reading.h"
#include "scan/project_file.h"
#include "scan/project_paths.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace tavrel {

namespace {

// Writes the text to path; on failure gives its errno (0 when unknown).
std::optional<int> write_text_to(const std::filesystem::path &path, const TextWriter &write)
{
    std::ofstream file;
    errno = 0;
    file.open(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return errno;
    errno = 0;
    write(file);
    file.close();
    if (!file)
        return errno;
    return std::nullopt;
}

} // namespace

std::vector<std::string> files_read(const GoOutcome &outcome, const std::optional<std::string> &ignore_file)
{
    std::vector<std::string> files;
    for (std::size_t topic = 0; topic < outcome.model->size(); ++topic)
        files.push_back(path_in_project(outcome.paths, topic_file_path(outcome.model->topic_table(), topic)));
    files.push_back(path_in_project(outcome.paths, table_of_contents_path));
    const std::string project_folder = path_in_project(outcome.paths, "");
    list_folder(project_folder, [&](std::string_view name) {
        if (is_project_file_name(name))
            files.push_back(project_folder + std::string(name));
    });
    if (ignore_file)
        files.push_back(*ignore_file);
    return files;
}

std::optional<std::string> input_at(const std::string &path, const std::vector<std::string> &inputs)
{
    std::error_code error;
    const std::filesystem::path output = path_from_utf8(path);
    if (!std::filesystem::exists(output, error))
        return std::nullopt; // what is not there cannot be read
    for (const std::string &input : inputs)
        if (std::filesystem::equivalent(output, path_from_utf8(input), error))
            return input;
    return std::nullopt;
}

std::string described_failure(std::string_view what, std::string_view where, int error)
{
    std::string text = "Sorry, failed to write the " + std::string(what) + " to " + std::string(where);
    if (error != 0)
        text += ": " + std::generic_category().message(error);
    return text + ".\n";
}

// A regular file is written as a new file beside it that is then renamed
// into place, so a failure leaves the old file as it was; a link is
// followed, so that its target gets the text as from a plain write. A
// device or pipe (/dev/stdout) is written to directly.
bool write_file_replacing(const std::string &path, std::string_view what, const TextWriter &write, std::ostream &err)
{
    const std::string quoted_path = "\"" + path + "\"";
    std::error_code error;
    std::filesystem::path target = path_from_utf8(path);
    const std::filesystem::file_status status = std::filesystem::status(target, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)
        && !std::filesystem::is_directory(status)) {
        if (const auto failure = write_text_to(target, write)) {
            err << described_failure(what, quoted_path, *failure);
            return false;
        }
        return true;
    }
    if (std::filesystem::is_symlink(target, error)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
        if (!error)
            target = resolved;
    }
    std::random_device random;
    std::filesystem::path temporary = target;
    temporary += ".tavrel-" + std::to_string(random()) + ".tmp";
    // Why the new file cannot be made or written is why the target cannot be.
    if (const auto failure = write_text_to(temporary, write)) {
        std::filesystem::remove(temporary, error);
        err << described_failure(what, quoted_path, *failure);
        return false;
    }
    // The new file takes the old one's permissions, as a plain write would keep them.
    if (std::filesystem::exists(status))
        std::filesystem::permissions(temporary, status.permissions(), error);
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        err << "Sorry, failed to write the " << what << " to " << quoted_path << ": " << error.message() << ".\n";
        return false;
    }
    return true;
}

} // namespace tavrel
