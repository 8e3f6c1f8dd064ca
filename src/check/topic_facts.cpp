#include "check/topic_facts.h"

#include "check/plain_xml.h"

#include <pugixml.hpp>

namespace tavrel {

namespace {

// One character of two bytes in UTF-8, so trimming has to take both together.
constexpr std::string_view no_break_space = "\xC2\xA0";

bool is_name_character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_blank(std::string_view text)
{
    return displayed_text(text).empty();
}

bool is_ascii_space(char c)
{
    // In UTF-8 these bytes are never part of a longer character, so trimming them singly cannot
    // split one.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What an element adds to the facts, the same for the parser's document and
// the quick scan: attribute(name) gives a decoded value ("" when there is
// none) that lasts while the element is read, position() the place of the
// element's "<", asked only for elements that count.
template <typename Attribute, typename Position>
void add_element_facts(std::string_view name, const Attribute &attribute, const Position &position,
                       TopicFacts &facts)
{
    // Most elements are none of these; their first letter tells.
    if (name.empty() || (name[0] != 'i' && name[0] != 'a' && name[0] != 'l' && name[0] != 'c'))
        return;
    // A further element name handled here also needs its first letter in the test above, or it is
    // turned away before it gets here.
    if (name == "image") {
        facts.images.push_back({std::string(attribute("src")), position()});
    } else if (name == "anchor") {
        facts.anchors.push_back({std::string(attribute("id")), position()});
    } else if (name == "link") {
        const std::string_view type = attribute("type");
        if (type == "topiclink") {
            // The link model has the links with a target and no anchor.
            const std::string_view anchor = attribute("anchor");
            const std::string_view href = attribute("href");
            // A link to "a" without an anchor is left out; "a" with anchor "b" is kept, and so is
            // a link with an empty href, whether or not it has an anchor.
            if (href.empty() || !anchor.empty())
                facts.topic_links.push_back({std::string(href), std::string(anchor), position()});
        } else if (type == "weblink") {
            facts.web_links.push_back({std::string(attribute("href")), position()});
        }
    } else if (name == "conditional-text") {
        facts.conditions.push_back({std::string(attribute("type")), position()});
    }
}

// Every fact of a topic file, taken from its elements and texts in document
// order: from the quick scan's, or from those of the parser's document
// (walk_document), so that both ways read each fact by the same rule.
class FactsReader : public PlainXmlReader
{
public:
    explicit FactsReader(std::string_view text) : counter(text) {}

    TopicFacts facts;
    std::string title;

    void start(const PlainXmlTag &tag) override
    {
        start_element(tag.name, tag.offset, tag.depth,
                      [&](std::string_view name) { return tag.attribute(name).value_or(std::string_view()); });
    }

    // attribute(name) gives a decoded value, "" when there is none.
    template<typename Attribute>
    void start_element(std::string_view name, std::size_t offset, std::size_t depth, const Attribute &attribute)
    {
        if (depth == 1) {
            facts.topic_element = counter.position_of(offset);
            facts.status = attribute("status");
        } else if (depth == 2 && name == "title" && !title_seen) {
            title_seen = true;
            title_depth = depth;
        } else if (depth == 2 && name == "body" && !body_seen) {
            body_seen = true;
            body_depth = depth;
        }
        if (body_depth != 0 && depth > body_depth && name == "image")
            facts.body_has_content = true;
        add_element_facts(
            name, attribute, [&] { return counter.position_of(offset); }, facts);
    }

    void end(std::size_t depth) override
    {
        // Elements nested in the title end at a greater depth and so do not close it.
        if (depth == title_depth)
            title_depth = 0;
        if (depth == body_depth)
            body_depth = 0;
    }

    // The facts once the whole text has been read.
    TopicFacts finish(std::string_view text)
    {
        facts.well_formed = true;
        // Trimmed in place: the title's memory is the facts'.
        const std::string_view shown = displayed_text(title);
        const auto shown_begin = std::size_t(shown.data() - title.data());
        title.erase(shown_begin + shown.size()).erase(0, shown_begin);
        facts.title = std::move(title);
        collect_variable_uses(text, facts.variable_uses);
        return std::move(facts);
    }

    // The title's texts, and the body's until it has shown some.
    bool wants_text(std::size_t) const override
    {
        // Once the body has shown content, its further texts could not change the result.
        return title_depth != 0 || (body_depth != 0 && !facts.body_has_content);
    }

    void text(std::string_view decoded) override
    {
        // Nested elements split a title into several texts. Trimming waits until they are joined,
        // or the spaces between the pieces would be lost.
        if (title_depth != 0)
            title += decoded;
        if (body_depth != 0 && !is_blank(decoded))
            facts.body_has_content = true;
    }

private:
    TextPositionCounter counter;
    bool title_seen = false;
    bool body_seen = false;
    std::size_t title_depth = 0; // of the topic's first title while inside it, else 0
    std::size_t body_depth = 0;  // the same for its body
};

// Hands the parser's document to the reader as the quick scan would: each
// element's start, its texts and CDATA sections where the reader wants them,
// and its end.
void walk_document(const pugi::xml_node &document_element, FactsReader &reader)
{
    std::size_t depth = 1;
    for (pugi::xml_node node = document_element; node;) {
        if (node.type() == pugi::node_element) {
            const std::ptrdiff_t name = node.offset_debug(); // behind the "<"
            reader.start_element(node.name(), name > 0 ? std::size_t(name - 1) : 0, depth,
                                 [&](const char *wanted) { return std::string_view(node.attribute(wanted).value()); });
            if (node.first_child()) {
                node = node.first_child();
                ++depth;
                continue;
            }
            reader.end(depth);
        } else if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
                   && reader.wants_text(depth - 1)) {
            reader.text(node.value());
        }
        // The next node: a sibling, else the next sibling of the nearest
        // element that ends here.
        while (node != document_element && !node.next_sibling()) {
            node = node.parent();
            --depth;
            reader.end(depth);
        }
        if (node == document_element)
            break;
        node = node.next_sibling();
    }
}

} // namespace

std::string_view displayed_text(std::string_view decoded)
{
    // Captures the view by reference, so each call sees what is left of it. The result is the
    // number of bytes to drop, and 0 ends the loop.
    const auto blank_at_front = [&]() -> std::size_t {
        if (!decoded.empty() && is_ascii_space(decoded.front()))
            return 1;
        return decoded.starts_with(no_break_space) ? no_break_space.size() : 0;
    };
    const auto blank_at_back = [&]() -> std::size_t {
        if (!decoded.empty() && is_ascii_space(decoded.back()))
            return 1;
        return decoded.ends_with(no_break_space) ? no_break_space.size() : 0;
    };
    for (std::size_t blank; (blank = blank_at_front()) != 0;)
        decoded.remove_prefix(blank);
    for (std::size_t blank; (blank = blank_at_back()) != 0;)
        decoded.remove_suffix(blank);
    return decoded;
}

void collect_variable_uses(std::string_view text, std::vector<std::string> &names)
{
    // Searches the raw text, not the elements, so uses inside attribute values count too. A name
    // used twice is added twice.
    for (std::size_t percent = text.find('%'); percent != std::string_view::npos; percent = text.find('%', percent + 1)) {
        const std::string_view before = text.substr(0, percent);
        if (!before.ends_with('<') && !before.ends_with("&lt;"))
            continue;
        std::size_t end = percent + 1;
        while (end < text.size() && is_name_character(text[end]))
            ++end;
        const std::string_view after = text.substr(end);
        // The first condition rejects an empty name. The closing form is tested apart from the
        // opening one, so the two need not match.
        if (end == percent + 1 || !(after.starts_with("%>") || after.starts_with("%&gt;")))
            continue;
        std::string name(text.substr(percent + 1, end - percent - 1));
        for (char &c : name)
            c = c >= 'a' && c <= 'z' ? char(c - 32) : c;
        names.push_back(std::move(name));
        // With "<" at 0 and "%Name%" behind it, percent is 1 and end is 6; the search goes on from
        // 7, so the closing "%" is not taken for an opening one.
        percent = end; // the closing "%"
    }
}

TopicFacts read_topic_facts(std::string_view text)
{
    if (std::optional<TopicFacts> facts = scan_topic_facts(text))
        return std::move(*facts);
    return parse_topic_facts(text);
}

std::optional<TopicFacts> scan_topic_facts(std::string_view text)
{
    FactsReader reader(text);
    if (!scan_plain_xml(text, reader))
        return std::nullopt;
    return reader.finish(text);
}

TopicFacts parse_topic_facts(std::string_view text)
{
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
        return {};
    FactsReader reader(text);
    walk_document(document.document_element(), reader);
    return reader.finish(text);
}

} // namespace tavrel
