#pragma once

#include "scan/file_reading.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct TopicInventory;
struct ProjectPaths;
struct TopicFolder;

// The extension of topic files, letter case ignored.
inline constexpr std::string_view xml_extension = ".xml";
bool is_xml_extension(std::string_view text);
// True for names that the pattern *.xml matches.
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

// The places of the names in NTFS name order (that of ntfs_name_less).
std::vector<std::uint32_t> ntfs_name_order(std::span<const std::string_view> names);

// Hands on each entry of the topic folder whose name matches *.xml, in the
// order the system lists them. A missing folder has none; one that cannot
// be listed is a failure. A stop request ends the listing; the caller sees
// the request itself.
std::optional<ScanFailure> list_xml_entries(std::string_view folder, const EntryVisitor &on_name,
                                            std::stop_token stop = {});

// Whether the folder text names a folder whose topic folders can be scanned.
bool scan_can_start(const ProjectPaths &paths);
// The five topic folders in their order, then those the project file declares.
std::vector<const TopicFolder *> folders_to_scan(const ProjectPaths &paths);

// Adds every entry (file, folder, hidden or not) of the topic folder
// whose name matches *.xml, in NTFS name order, without recursing. A missing
// folder adds nothing; one that cannot be listed is a failure. A stop
// request ends the listing at once and adds nothing more; the caller sees
// the request itself.
std::optional<ScanFailure> scan_topic_folder(TopicInventory &inventory, std::string_view folder,
                                             std::string_view folder_prefix, std::stop_token stop = {});

// Resets the inventory and scans the five topic folders in their order, then
// those the project file declares, stopping at the first that cannot be
// listed, or at a stop request. A folder text that names no folder scans
// nothing. Only a topic folder that is not there is passed over: a link to
// nothing, or a file in place of a folder on the way, cannot be listed.
std::optional<ScanFailure> scan_project(TopicInventory &inventory, const ProjectPaths &paths,
                                        const std::stop_token &stop = {});

} // namespace tavrel
