#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

// What one GO run learns about a project's topics. Entry i of the parallel
// lists describes the same topic file; its row number in the report is i + 1.
struct TopicInventory
{
    // The file name after the scan, the topic ID after reading.
    std::vector<std::string> topic_list;
    // One link_list per topic_list entry: the link targets in file order.
    std::vector<std::vector<std::string>> link_lists;
    std::vector<std::string> title_list;
    // Folder prefix relative to the Topics folder, with a trailing separator.
    std::vector<std::string> folder_list;
    std::int32_t links_found = 0;

    // Drops everything of an earlier run, memory included.
    void reset();

    void add_topic_file(std::string file_name, std::string folder_prefix);
    void set_title(std::size_t index, std::string title);
    void set_topic_id(std::size_t index, std::string topic_id);
    void add_link(std::size_t index, std::string target);

    std::size_t size() const { return topic_list.size(); }
    bool lists_consistent() const;
};

} // namespace tavrel
