#include "check/table_of_contents.h"

#include "check/topic_facts.h"
#include "scan/file_reading.h"
#include "scan/project_paths.h"
#include "scan/text_decoding.h"

#include <pugixml.hpp>

#include <cstring>

namespace tavrel {

namespace {

bool is_topic_entry(const pugi::xml_node &node)
{
    if (std::strcmp(node.name(), "topicref") != 0 || node.attribute("href").value()[0] == '\0')
        return false;
    const pugi::xml_attribute type = node.attribute("type");
    return !type || std::strcmp(type.value(), "topic") == 0;
}

} // namespace

TableOfContents read_table_of_contents(const std::string &utf8_path)
{
    TableOfContents contents;
    std::string buffer;
    const FileReadResult read = read_whole_file(utf8_path, buffer);
    // Only a file that is not there is absent; one that cannot be reached
    // would otherwise hide its entries' findings.
    if (!read.ok && read.missing)
        return contents;
    if (!read.ok) {
        contents.state = TableOfContents::State::unreadable;
        contents.error = read.error;
        return contents;
    }
    // Decoded as topic files are, so that lines and columns count alike.
    std::string scratch;
    const std::string_view text = decode_to_utf8(std::string_view(buffer.data(), read.size), scratch);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    TextPositionCounter counter(text);
    if (!parsed) {
        contents.state = TableOfContents::State::unreadable;
        contents.error = parsed.description();
        contents.error_position = counter.position_of(std::size_t(parsed.offset));
        return contents;
    }
    contents.state = TableOfContents::State::read;
    // Document order gives ascending offsets, as the counter needs them.
    struct EntryCollector : pugi::xml_tree_walker
    {
        TableOfContents &contents;
        TextPositionCounter &counter;
        EntryCollector(TableOfContents &contents, TextPositionCounter &counter) : contents(contents), counter(counter) {}
        bool for_each(pugi::xml_node &node) override
        {
            if (is_topic_entry(node)) {
                // The offset is that of the element's name, behind its "<".
                const std::ptrdiff_t name = node.offset_debug();
                contents.topic_entries.push_back({node.attribute("href").value(), node.attribute("anchor").value(),
                                                  displayed_text(node.child("caption").child_value()),
                                                  counter.position_of(name > 0 ? std::size_t(name - 1) : 0)});
            }
            return true;
        }
    } collector(contents, counter);
    document.traverse(collector);
    collect_variable_uses(text, contents.variable_uses);
    return contents;
}

} // namespace tavrel
