#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tavrel {

struct TopicInventory;
struct TopicLocations;
struct ProjectPaths;
struct ScanFailure;

inline constexpr std::size_t max_links_per_file = 500;

// Receives a link target; the view is valid during the call only.
using LinkVisitor = std::function<void(std::string_view)>;

// Takes the title and up to 500 link targets, in file order and with their
// line breaks normalized, from the decoded text of one topic file. The text
// is cut at its first NUL character. Returns the title.
std::string parse_topic_text(std::string_view text, const LinkVisitor &on_link);

// Where parse_topic_text finds things, as byte offsets into the text.
struct TopicTextLandmarks
{
    std::optional<std::size_t> title_tag; // the opening title tag's "<"
    bool links_cut = false;               // more link patterns than the reader takes
};
// Receives a link target and the offset of its opening quote.
using LocatedLinkVisitor = std::function<void(std::string_view target, std::size_t quote_offset)>;
// parse_topic_text that also tells where it found the title tag and each
// target; landmarks.title_tag is set before the first link is visited.
std::string parse_topic_text(std::string_view text, const LocatedLinkVisitor &on_link, TopicTextLandmarks &landmarks);

// The file name with every ".xml" removed, letter case ignored.
std::string topic_id_from_file_name(std::string_view file_name);

struct ReadFailure
{
    std::size_t index = 0; // the inventory entry that failed
    std::string path;
    std::string reason;
};

// Reads every topic file of a scanned inventory in order, recording titles,
// topic IDs and links, and, when locations is given, each file's name and
// the lines and columns of its title tag and link targets. Stops at the
// first file that cannot be read; that entry and all after it stay as the
// scan left them.
// Receives the decoded text of each topic file read, with its inventory
// entry. It may be called from two threads at once, each time for another
// entry, in no particular order.
using TopicTextVisitor = std::function<void(std::size_t topic, std::string_view text)>;

// Files are read and parsed on two threads where there are two cores; the
// inventory comes out as one thread reading in order would leave it. on_text,
// when given, sees each file's decoded text after the reader. A stop request
// ends the reading before the next file on both threads and leaves the
// inventory as the scan left it; the caller sees the request itself.
std::optional<ReadFailure> read_topic_files(TopicInventory &inventory, std::string_view topics_root,
                                            TopicLocations *locations = nullptr, const TopicTextVisitor &on_text = {},
                                            std::stop_token stop = {});

// scan_project and read_topic_files in one, for a run that needs nothing of
// the scan before the reading and no locations or texts: the topic folders
// are listed and sorted by both threads, a folder each, and each folder's
// files are read as soon as it is sorted, so that the other folders'
// reading goes on while the largest is still listed. The inventory comes
// out as the two calls leave it. A topic folder that cannot be listed is
// the failure returned, the inventory holding the folders before it,
// unread; else a topic file that cannot be read is read_failure as
// read_topic_files returns it. A stop request ends it as both do.
std::optional<ScanFailure> scan_and_read_project(TopicInventory &inventory, const ProjectPaths &paths,
                                                 std::optional<ReadFailure> &read_failure, std::stop_token stop = {});

} // namespace tavrel
