// A small project, through the whole GO: scan, read and report.
//
// The input holds up to eight topic files, each begun by a line
// "@@<folder><name>": the folder digit 0 to 4 picks one of the five topic
// folders, the name is the file's name without ".xml". Bytes before the
// first such line are ignored.

#include "fuzz_check.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "scan/file_reading.h"
#include "scan/project_paths.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view file_start = "@@";
constexpr std::size_t max_files = 8;
constexpr std::size_t max_name_size = 40;

// One folder for the whole run, emptied before every input.
const std::filesystem::path &project_root()
{
    static const std::filesystem::path root = [] {
        std::random_device random;
        auto path = std::filesystem::temp_directory_path() / ("tavrel-fuzz-go-" + std::to_string(random()));
        std::filesystem::create_directories(path);
        std::atexit([] { std::filesystem::remove_all(project_root()); });
        return path;
    }();
    return root;
}

// A file name that stays inside its folder: no separators, no NUL.
std::string safe_file_name(std::string_view name)
{
    std::string safe(name.substr(0, max_name_size));
    for (char &c : safe)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    return safe + ".xml";
}

void write_file(const std::filesystem::path &path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

void write_project(std::string_view input, const tavrel::ProjectPaths &paths)
{
    std::size_t at = input.find(file_start);
    for (std::size_t files = 0; at != std::string_view::npos && files < max_files; ++files) {
        const std::size_t header = at + file_start.size();
        const std::size_t next = input.find(file_start, header);
        const std::string_view chunk = input.substr(header, next == std::string_view::npos ? next : next - header);
        at = next;
        if (chunk.empty())
            continue;
        const std::size_t line_end = std::min(chunk.find('\n'), chunk.size());
        const auto &folder = paths.topic_folders[std::size_t(static_cast<unsigned char>(chunk[0] - '0')) % paths.topic_folders.size()];
        const std::string &folder_path = folder.folder;
        write_file(tavrel::path_from_utf8(folder_path) / safe_file_name(chunk.substr(1, line_end - 1)),
                   chunk.substr(std::min(line_end + 1, chunk.size())));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::filesystem::path &root = project_root();
    std::filesystem::remove_all(root / "Topics");
    const tavrel::ProjectPaths paths = tavrel::make_project_paths(tavrel::utf8_from_path(root));
    write_project(std::string_view(reinterpret_cast<const char *>(data), size), paths);

    const tavrel::GoOutcome outcome = tavrel::run_go(paths.folder_text);
    FUZZ_CHECK(outcome.topic_count <= max_files);
    if (outcome.status == tavrel::GoStatus::no_topic_files)
        return 0;
    FUZZ_CHECK(outcome.status == tavrel::GoStatus::report_built); // every file written is a readable file
    FUZZ_CHECK(outcome.model->size() == outcome.topic_count);
    FUZZ_CHECK(outcome.page->row_begin.size() == outcome.topic_count + 6);
    FUZZ_CHECK(outcome.page->html.substr(outcome.page->row_begin.back()) == "</TABLE></P>");
    return 0;
}
