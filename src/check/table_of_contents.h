#pragma once

#include "scan/text_positions.h"
#include "scan/text_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Where a project keeps its table of contents, relative to the project folder.
inline constexpr std::string_view table_of_contents_path = "Maps/table_of_contents.xml";

// Its texts are kept by the table of contents it belongs to.
struct TableOfContentsEntry
{
    std::string_view href; // the topic ID it names, its character references decoded
    std::string_view anchor; // the anchor it names in the topic, if any
    std::string_view caption; // as displayed: decoded, trimmed
    TextPosition position; // the entry's "<"

    friend bool operator==(const TableOfContentsEntry &, const TableOfContentsEntry &) = default;
};

// A web link of the table of contents: a topicref of type "weblink" with an href.
struct TableOfContentsWebLink
{
    std::string_view href; // its character references decoded
    TextPosition position; // the entry's "<"

    friend bool operator==(const TableOfContentsWebLink &, const TableOfContentsWebLink &) = default;
};

// A line of the table of contents as an author sees it: every topicref,
// headings and web links too. Its texts are kept as an entry's are.
struct TableOfContentsItem
{
    std::string_view caption;      // as displayed: decoded, trimmed
    std::string_view href;         // decoded; empty for a heading
    std::string_view type;         // as written; empty when not given
    std::size_t depth = 0;         // the topicrefs around it: 0 at the top
    std::int32_t topic_entry = -1; // its place among the topic entries; -1 for none

    friend bool operator==(const TableOfContentsItem &, const TableOfContentsItem &) = default;
};

// The topic entries of Maps/table_of_contents.xml: every topicref element
// with a non-empty href whose type is "topic" or not given (headings without
// a topic and web links are no topic entries).
struct TableOfContents
{
    enum class State { absent, read, unreadable };
    State state = State::absent;
    std::vector<TableOfContentsEntry> topic_entries; // in file order
    std::vector<TableOfContentsItem> items;          // in file order
    std::vector<TableOfContentsWebLink> web_links;   // in file order
    std::string error;          // why it is unreadable
    TextPosition error_position; // where, when the XML is broken
    std::vector<std::string> variable_uses; // as collect_variable_uses gives them
    // The entries' texts, in blocks: tens of thousands of strings of their
    // own would take as many allocations to make and to free.
    TextStore texts;

    friend bool operator==(const TableOfContents &one, const TableOfContents &other)
    {
        return one.state == other.state && one.topic_entries == other.topic_entries && one.items == other.items
            && one.web_links == other.web_links && one.error == other.error
            && one.error_position == other.error_position && one.variable_uses == other.variable_uses;
    }
};

TableOfContents read_table_of_contents(const std::string &utf8_path);
// Its decoded text read as topic facts are: the quick scan where it is sure
// of the text, an XML parser's document otherwise. Both give the same.
std::optional<TableOfContents> scan_table_of_contents(std::string_view text);
TableOfContents parse_table_of_contents(std::string_view text);

} // namespace tavrel
