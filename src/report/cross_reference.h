#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tavrel {

struct TopicInventory;

// Called with a topic's row number before its row is written.
using TopicProgress = std::function<void(std::size_t row_number)>;

// The cross-reference report page of a read inventory: for every topic the
// topics it links to and the topics that link to it, unmatched targets in
// red, then totals, notes and the list of unmatched links. Empty when the
// inventory holds no topic.
std::string build_report(const TopicInventory &inventory, std::string_view project_path_text,
                         const TopicProgress &on_topic = {});

} // namespace tavrel
