#include "scan/topic_scan.h"

#include "scan/file_reading.h"
#include "scan/project_paths.h"
#include "scan/topic_inventory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tavrel {

namespace {

char ascii_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool has_xml_extension(std::string_view name)
{
    constexpr std::string_view extension = ".XML";
    if (name.size() < extension.size())
        return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(),
                      [](char a, char b) { return ascii_upper(a) == b; });
}

bool ntfs_name_less(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    // Names in a folder often share long beginnings; equal bytes stay equal
    // upper-cased, so those are skipped eight at a time.
    std::size_t i = 0;
    while (i + 8 <= common && std::memcmp(a.data() + i, b.data() + i, 8) == 0)
        i += 8;
    for (; i < common; ++i) {
        const auto ua = static_cast<unsigned char>(ascii_upper(a[i]));
        const auto ub = static_cast<unsigned char>(ascii_upper(b[i]));
        if (ua != ub)
            return ua < ub;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

std::optional<ScanFailure> scan_topic_folder(TopicInventory &inventory, std::string_view search_path,
                                             std::string_view folder_prefix)
{
    std::string folder = folder_part(search_path);
    if (folder.ends_with(path_separator))
        folder.pop_back();
    std::vector<std::string> names;
    const FolderListing listing = list_folder(folder, [&names](std::string_view name) {
        if (has_xml_extension(name))
            names.emplace_back(name);
    });
    if (listing.outcome == ListingOutcome::failed)
        return ScanFailure{std::move(folder), listing.error};
    std::sort(names.begin(), names.end(), ntfs_name_less);
    for (std::string &name : names)
        inventory.add_topic_file(std::move(name), std::string(folder_prefix));
    return std::nullopt;
}

std::optional<ScanFailure> scan_project(TopicInventory &inventory, const ProjectPaths &paths)
{
    inventory.reset();
    if (!paths.names_a_folder())
        return std::nullopt;
    for (const TopicFolder &folder : paths.topic_folders) {
        if (auto failure = scan_topic_folder(inventory, folder.search_path, folder.folder_prefix))
            return failure;
    }
    return std::nullopt;
}

} // namespace tavrel
