#include "scan/topic_scan.h"

#include "scan/file_reading.h"
#include "scan/project_paths.h"
#include "scan/topic_inventory.h"
#include "scan/utf8_text.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tavrel {

bool is_xml_extension(std::string_view text)
{
    return equal_ignoring_ascii_case(text, xml_extension);
}

bool has_xml_extension(std::string_view name)
{
    // The size test comes first because the subtraction would wrap around for a name shorter than
    // the extension. A name that is just ".xml" passes.
    return name.size() >= xml_extension.size() && is_xml_extension(name.substr(name.size() - xml_extension.size()));
}

bool ntfs_name_less(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    // Names in a folder often share long beginnings; equal bytes stay equal
    // upper-cased, so those are skipped eight at a time.
    std::size_t i = 0;
    // A block that differs may differ in letter case only, so the loop below decides from there.
    // With 20 common bytes, at most 16 are skipped here.
    while (i + 8 <= common && std::memcmp(a.data() + i, b.data() + i, 8) == 0)
        i += 8;
    for (; i < common; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort behind ASCII even where char is signed.
        const auto ua = static_cast<unsigned char>(ascii_upper(a[i]));
        const auto ub = static_cast<unsigned char>(ascii_upper(b[i]));
        if (ua != ub)
            return ua < ub;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Reached only by names equal but for letter case: "A.xml" comes before "a.xml", as 0x41 is
    // less than 0x61.
    return a < b;
}

namespace {

// The names of a folder upper-cased, end to end in words of eight bytes
// that compare as numbers in the order of their bytes, each name padded
// with NULs to a whole word (no file name holds a NUL). Sorting 20,000
// names by upper-cased strings was a tenth of a GO's instructions, nearly
// all in calls to memcmp; a comparison of words is a few instructions.
class UpperCasedKeys
{
public:
    explicit UpperCasedKeys(std::span<const std::string_view> names)
    {
        first_word.reserve(names.size() + 1);
        for (const std::string_view name : names) {
            first_word.push_back(std::uint32_t(words.size()));
            for (std::size_t at = 0; at < name.size(); at += 8) {
                std::uint64_t word = 0;
                for (std::size_t i = at; i < at + 8; ++i)
                    word = word << 8 | (i < name.size() ? static_cast<unsigned char>(ascii_upper(name[i])) : 0u);
                words.push_back(word);
            }
        }
        first_word.push_back(std::uint32_t(words.size()));
    }

    // Below, at or above 0 as the upper-cased names a and b compare.
    int compare(std::size_t a, std::size_t b) const
    {
        std::uint32_t at_a = first_word[a];
        std::uint32_t at_b = first_word[b];
        const std::uint32_t end_a = first_word[a + 1];
        const std::uint32_t end_b = first_word[b + 1];
        for (; at_a < end_a && at_b < end_b; ++at_a, ++at_b)
            if (words[at_a] != words[at_b])
                return words[at_a] < words[at_b] ? -1 : 1;
        // One name is the other's beginning: the shorter comes first.
        return int(end_a - at_a) - int(end_b - at_b);
    }

private:
    std::vector<std::uint64_t> words;
    std::vector<std::uint32_t> first_word; // per name, and the end
};

// The *.xml entries of a topic folder in NTFS name order; none when a stop
// is requested.
std::optional<ScanFailure> list_topic_files(std::string_view folder, std::vector<std::string> &names,
                                            std::stop_token stop)
{
    if (auto failure = list_xml_entries(
            folder, [&names](std::string_view name) { names.emplace_back(name); }, stop))
        return failure;
    if (stop.stop_requested()) {
        names.clear();
        return std::nullopt;
    }
    const std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const std::uint32_t place : ntfs_name_order(views))
        sorted.push_back(std::move(names[place]));
    names = std::move(sorted);
    return std::nullopt;
}

} // namespace

std::vector<std::uint32_t> ntfs_name_order(std::span<const std::string_view> names)
{
    // Sorted by the upper-cased name, then the name: the order of
    // ntfs_name_less, with each name upper-cased once rather than at every
    // comparison, and places sorted rather than strings moved.
    const UpperCasedKeys keys(names);
    std::vector<std::uint32_t> places(names.size());
    for (std::uint32_t i = 0; i < places.size(); ++i)
        places[i] = i;
    std::sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int order = keys.compare(a, b);
        return order != 0 ? order < 0 : names[a] < names[b];
    });
    return places;
}

std::optional<ScanFailure> list_xml_entries(std::string_view folder, const EntryVisitor &on_name, std::stop_token stop)
{
    std::string path(folder);
    if (path.ends_with(path_separator))
        path.pop_back();
    const FolderListing listing = list_folder(
        path,
        [&on_name](std::string_view name) {
            if (has_xml_extension(name))
                on_name(name);
        },
        std::move(stop));
    if (listing.outcome == ListingOutcome::failed)
        return ScanFailure{std::move(path), listing.error};
    return std::nullopt;
}

bool scan_can_start(const ProjectPaths &paths)
{
    // A folder text that names a file names no project, rather than one
    // whose topic folders could not be listed.
    return paths.names_a_folder() && is_folder(path_in_project(paths, ""));
}

std::vector<const TopicFolder *> folders_to_scan(const ProjectPaths &paths)
{
    std::vector<const TopicFolder *> folders;
    for (const TopicFolder &folder : paths.topic_folders)
        folders.push_back(&folder);
    for (const TopicFolder &folder : paths.declared_topic_folders)
        folders.push_back(&folder);
    return folders;
}

std::optional<ScanFailure> scan_topic_folder(TopicInventory &inventory, std::string_view folder,
                                             std::string_view folder_prefix, std::stop_token stop)
{
    std::vector<std::string> names;
    if (auto failure = list_topic_files(folder, names, std::move(stop)))
        return failure;
    for (std::string &name : names)
        inventory.add_topic_file(std::move(name), std::string(folder_prefix));
    return std::nullopt;
}

std::optional<ScanFailure> scan_project(TopicInventory &inventory, const ProjectPaths &paths,
                                        const std::stop_token &stop)
{
    inventory.reset();
    if (!scan_can_start(paths))
        return std::nullopt;
    for (const TopicFolder *folder : folders_to_scan(paths)) {
        if (stop.stop_requested())
            return std::nullopt;
        if (auto failure = scan_topic_folder(inventory, folder->folder, folder->folder_prefix, stop))
            return failure;
    }
    return std::nullopt;
}

} // namespace tavrel
