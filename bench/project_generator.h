#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tavrel::bench {

// Raised whenever the generated files change, so that cached projects are remade.
inline constexpr int project_generator_version = 3;

struct GeneratedProjectSummary
{
    std::size_t topic_count = 0;
    std::size_t topic_link_count = 0; // every type="topiclink" written
    std::uintmax_t topic_bytes = 0;   // all topic files together
    std::size_t table_of_contents_entries = 0;
};

// as_found: the faults real projects hold, for the checks to find.
// well_kept: none of the links, anchors, images and table of contents entries
// that lead nowhere; what is left for the checks is notes.
enum class ProjectKind { as_found, well_kept };

// Writes an HM7-like project into folder: project.hmxp and topic_count topic
// files spread over the five topic folders, most of them in Topics/. Topic
// files average about 3.5 KB and hold about 8 topic links each, among them
// repeated targets, self links, broken targets and empty targets; a tenth of
// the links name an anchor, which a fifth of the topics hold, and a third of
// the topics show an image of Graphics/ (one per ten topics).
// Maps/table_of_contents.xml lists most topics of the Topics folder itself. The same
// seed always gives the same files. Throws std::runtime_error when the folder
// already holds a Topics folder or a file cannot be written.
GeneratedProjectSummary generate_project(const std::filesystem::path &folder, std::size_t topic_count,
                                         std::uint64_t seed, ProjectKind kind = ProjectKind::as_found);

} // namespace tavrel::bench
