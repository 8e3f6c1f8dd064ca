#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct TopicInventory;
struct ProjectPaths;

// True for names that the pattern *.xml matches, letter case ignored.
bool has_xml_extension(std::string_view name);

// Orders names as NTFS lists them: byte by byte with ASCII letters
// upper-cased, ties broken by the raw bytes.
bool ntfs_name_less(std::string_view a, std::string_view b);

// Adds every entry (file, folder, hidden or not) of the search path's folder
// whose name matches *.xml, in NTFS name order, without recursing. A folder
// that is missing or cannot be listed adds nothing.
void scan_topic_folder(TopicInventory &inventory, std::string_view search_path,
                       std::string_view folder_prefix);

// Resets the inventory and scans the five topic folders in their order.
void scan_project(TopicInventory &inventory, const ProjectPaths &paths);

} // namespace tavrel
