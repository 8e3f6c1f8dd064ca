#pragma once

// Which topics the table of contents reaches: the rules that its checks and
// the window's Contents share.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavrel {

class TopicTable;
struct TableOfContents;

// Per topic entry of the table of contents: the first topic of the ID it
// names, or no_topic.
std::vector<std::int32_t> topics_of_entries(const TopicTable &topics, const TableOfContents &contents);
// Per topic: whether an entry names the first topic of its ID.
std::vector<bool> first_topics_listed(const TopicTable &topics, std::span<const std::int32_t> entry_topics);
// A topic directly in Topics, the folder of the table of contents' topics,
// whose ID no entry names (listed as first_topics_listed gives it).
bool left_out_of_contents(const TopicTable &topics, const std::vector<bool> &listed, std::size_t topic);

} // namespace tavrel
