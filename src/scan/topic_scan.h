#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

struct TopicInventory;
struct ProjectPaths;

// True for names that the pattern *.xml matches, letter case ignored.
bool has_xml_extension(std::string_view name);

// Orders names as NTFS lists them: byte by byte with ASCII letters
// upper-cased, ties broken by the raw bytes.
bool ntfs_name_less(std::string_view a, std::string_view b);

// A topic folder that is there but could not be listed.
struct ScanFailure
{
    std::string path; // the folder, without a trailing separator
    std::string reason;
};

// Adds every entry (file, folder, hidden or not) of the topic folder
// whose name matches *.xml, in NTFS name order, without recursing. A missing
// folder adds nothing; one that cannot be listed is a failure.
std::optional<ScanFailure> scan_topic_folder(TopicInventory &inventory, std::string_view folder,
                                             std::string_view folder_prefix);

// The file of a topic read from the folder: the first entry, in scan order,
// whose name gives the topic ID. Nothing when there is none (any more).
std::optional<std::string> find_topic_file(std::string_view topics_root, std::string_view folder_prefix,
                                           std::string_view topic_id);

// Resets the inventory and scans the five topic folders in their order, then
// those the project file declares, stopping at the first that cannot be listed. A folder text that names no
// folder scans nothing.
std::optional<ScanFailure> scan_project(TopicInventory &inventory, const ProjectPaths &paths);

} // namespace tavrel
