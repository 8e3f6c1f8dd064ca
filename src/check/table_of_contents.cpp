/*
 * Turns the XML of a table of contents into a TableOfContents: one item for each topicref, with
 * topic entries and web links picked out of them. read_table_of_contents loads and decodes the
 * file, tries the quick scan, and falls back to a pugixml document when the scan gives nothing. In
 * the scan, EntriesReader fills the result from start, text and end callbacks while it keeps a
 * stack of open topicrefs; the fallback walks the finished tree instead. The two paths have to
 * agree on captions, depths and positions, so a change to one needs its match in the other. Texts
 * go through the result's TextStore, so its views outlast the buffers they came from.
 */
#include "check/table_of_contents.h"

#include "check/plain_xml.h"
#include "check/topic_facts.h"
#include "scan/file_reading.h"
#include "scan/project_paths.h"
#include "scan/text_decoding.h"

#include <pugixml.hpp>

#include <cstring>

namespace tavrel {

namespace {

// A topicref is a topic entry when it has a target and its type, if it has
// one, is "topic".
bool is_topic_entry(std::string_view href, std::optional<std::string_view> type)
{
    // A type that is present but empty is not "topic": href="a" type="" is neither a topic entry
    // nor a web link, while href="a" alone is a topic entry.
    return !href.empty() && (!type || *type == "topic");
}

bool is_web_link_entry(std::string_view href, std::optional<std::string_view> type)
{
    // An optional without a value compares unequal to "weblink", so an entry without a type is
    // never a web link, and no entry can pass both tests.
    return !href.empty() && type == "weblink";
}

std::optional<std::string_view> type_of(const pugi::xml_node &node)
{
    // value() is "" for an absent attribute as well as for an empty one; the optional keeps the
    // two apart for the tests above.
    const pugi::xml_attribute type = node.attribute("type");
    return type ? std::optional(std::string_view(type.value())) : std::nullopt;
}

bool is_topic_entry(const pugi::xml_node &node)
{
    return std::strcmp(node.name(), "topicref") == 0 && is_topic_entry(node.attribute("href").value(), type_of(node));
}

// Takes the items, topic entries and web links from the quick scan's start tags and texts.
class EntriesReader : public PlainXmlReader
{
public:
    EntriesReader(std::string_view text, TableOfContents &contents)
        : counter(text)
        , entries(contents.topic_entries)
        , items(contents.items)
        , web_links(contents.web_links)
        , texts(contents.texts)
    {
    }

    void start(const PlainXmlTag &tag) override
    {
        if (tag.name == "topicref") {
            const std::string_view href = tag.attribute("href").value_or(std::string_view());
            const std::optional<std::string_view> type = tag.attribute("type");
            // The stack still lacks this topicref, so its size counts only the ones around it: 0
            // for an outermost topicref, 1 for one nested in that. The caption stays empty until
            // text() delivers it.
            TableOfContentsItem item{
                {}, texts.keep(href), texts.keep(type.value_or(std::string_view())), topicrefs.size()};
            if (is_topic_entry(href, type)) {
                item.topic_entry = std::int32_t(entries.size());
                const std::string_view anchor = tag.attribute("anchor").value_or(std::string_view());
                entries.push_back({item.href, texts.keep(anchor), {}, counter.position_of(tag.offset)});
            } else if (is_web_link_entry(href, type)) {
                web_links.push_back({item.href, counter.position_of(tag.offset)});
            }
            // items.size() is read before the push below, so it is the place this item is about to
            // take.
            topicrefs.push_back({tag.depth, items.size()});
            items.push_back(item);
        } else if (tag.name == "caption" && !topicrefs.empty() && topicrefs.back().depth + 1 == tag.depth
                   && !topicrefs.back().caption_seen) {
            // Only a direct child counts: a topicref at depth 2 takes a caption at depth 3, not
            // one at depth 4 inside another element. The mark is set even if the caption proves
            // empty, so a second caption never stands in for the first, just as child("caption")
            // gives the other path the first one.
            topicrefs.back().caption_seen = true;
            caption = {tag.depth, topicrefs.back().item};
        }
    }

    void end(std::size_t depth) override
    {
        // A caption that closes without text must stop waiting here, or the text of a later
        // sibling at the same depth would be taken for it.
        if (depth == caption.depth)
            caption = {};
        // Elements of other names end here too; the depth tells whether the one ending is the
        // innermost open topicref.
        if (!topicrefs.empty() && topicrefs.back().depth == depth)
            topicrefs.pop_back();
    }

    // The first text right inside an item's first caption.
    bool wants_text(std::size_t depth) const override { return depth == caption.depth; }

    void text(std::string_view decoded) override
    {
        TableOfContentsItem &item = items[caption.item];
        item.caption = texts.keep(displayed_text(decoded));
        // The topic entry was pushed at its start tag, before the caption was known, so its copy
        // is filled in now.
        if (item.topic_entry >= 0)
            entries[std::size_t(item.topic_entry)].caption = item.caption;
        // Later pieces of the same caption are left out: "A<b>x</b>C" gives "A", as child_value()
        // does in the other path.
        caption = {};
    }

private:
    struct OpenTopicref
    {
        std::size_t depth = 0;
        std::size_t item = 0;
        bool caption_seen = false;
    };
    struct OpenCaption
    {
        std::size_t depth = 0; // 0: none open whose text is still wanted
        std::size_t item = 0;
    };
    TextPositionCounter counter;
    std::vector<TableOfContentsEntry> &entries;
    std::vector<TableOfContentsItem> &items;
    std::vector<TableOfContentsWebLink> &web_links;
    TextStore &texts;
    std::vector<OpenTopicref> topicrefs;
    OpenCaption caption;
};

} // namespace

std::optional<TableOfContents> scan_table_of_contents(std::string_view text)
{
    TableOfContents contents;
    // As many entries as the text can hold, found at once: a vector that
    // grows would touch twice the memory (the file can list 50,000 topics).
    std::size_t topicrefs = 0;
    // An upper bound: a "<topicref" inside a comment or at the start of a longer name counts too
    // and costs only spare room.
    for (std::size_t at = text.find("<topicref"); at != std::string_view::npos; at = text.find("<topicref", at + 1))
        ++topicrefs;
    contents.topic_entries.reserve(topicrefs);
    contents.items.reserve(topicrefs);
    EntriesReader reader(text, contents);
    // Whatever the reader has gathered by then is dropped with contents, so a caller never sees
    // half a table.
    if (!scan_plain_xml(text, reader))
        return std::nullopt;
    contents.state = TableOfContents::State::read;
    collect_variable_uses(text, contents.variable_uses);
    return contents;
}

TableOfContents parse_table_of_contents(std::string_view text)
{
    TableOfContents contents;
    pugi::xml_document document;
    // With the encoding given as UTF-8 nothing is converted, so the offsets pugixml reports are
    // byte offsets into text, which is what the counter takes.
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
            // Returning true goes on into the children, so topicrefs inside other elements are
            // found as well; false would end the whole walk.
            if (std::strcmp(node.name(), "topicref") != 0)
                return true;
            TextStore &texts = contents.texts;
            // Counts the topicref ancestors and skips other elements between them, which gives the
            // same number as the size of the scan's stack.
            std::size_t depth = 0;
            for (pugi::xml_node parent = node.parent(); parent; parent = parent.parent())
                depth += std::strcmp(parent.name(), "topicref") == 0;
            const pugi::xml_attribute type = node.attribute("type");
            TableOfContentsItem item{texts.keep(displayed_text(node.child("caption").child_value())),
                                     texts.keep(node.attribute("href").value()), texts.keep(type.value()), depth};
            // The offset is that of the element's name, behind its "<".
            const auto position = [&] {
                // A name at offset 11 has its "<" at 10. An offset of 0 or less, which pugixml
                // gives when it knows none, falls back to the start of the text.
                const std::ptrdiff_t name = node.offset_debug();
                return counter.position_of(name > 0 ? std::size_t(name - 1) : 0);
            };
            if (is_topic_entry(node)) {
                item.topic_entry = std::int32_t(contents.topic_entries.size());
                contents.topic_entries.push_back(
                    {item.href, texts.keep(node.attribute("anchor").value()), item.caption, position()});
            } else if (is_web_link_entry(item.href, type_of(node))) {
                contents.web_links.push_back({item.href, position()});
            }
            contents.items.push_back(item);
            return true;
        }
    } collector(contents, counter);
    document.traverse(collector);
    collect_variable_uses(text, contents.variable_uses);
    return contents;
}

TableOfContents read_table_of_contents(const std::string &utf8_path)
{
    // The state starts as absent, so returning this untouched reports a file that is not there.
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
    if (std::optional<TableOfContents> scanned = scan_table_of_contents(text))
        return std::move(*scanned);
    // Starts over from the whole text. Broken XML also ends up here, since the scan has no way to
    // say what is wrong, while the parser gives an error and its position.
    return parse_table_of_contents(text);
}

} // namespace tavrel
