#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

struct TopicInventory;

inline constexpr std::size_t max_links_per_file = 500;

// Receives a link target; the view is valid during the call only.
using LinkVisitor = std::function<void(std::string_view)>;

// Takes the title and up to 500 link targets, in file order and with their
// line breaks normalized, from the decoded text of one topic file. The text
// is cut at its first NUL character. Returns the title.
std::string parse_topic_text(std::string_view text, const LinkVisitor &on_link);

// The file name with every ".xml" removed, letter case ignored.
std::string topic_id_from_file_name(std::string_view file_name);

struct ReadFailure
{
    std::size_t index = 0; // the inventory entry that failed
    std::string path;
    std::string reason;
};

// Reads every topic file of a scanned inventory in order, recording titles,
// topic IDs and links. Stops at the first file that cannot be read; that
// entry and all after it stay as the scan left them.
std::optional<ReadFailure> read_topic_files(TopicInventory &inventory, std::string_view topics_root);

} // namespace tavrel
