/*
 * Gathers the facts of one topic from its decoded XML text, in two ways that must agree.
 * read_topic_facts first tries a quick scan, whose tags and texts reach a FactsReader, and falls
 * back to a pugixml document that a FactsWalker goes through. Both ways hand their elements to
 * add_element_facts and end with displayed_text and collect_variable_uses, while title, status and
 * body content are worked out separately, so a rule changed on one side needs the same change on
 * the other. Positions are asked for in document order, because the counter needs ascending
 * offsets.
 */
#include "check/topic_facts.h"

#include "check/plain_xml.h"

#include <pugixml.hpp>

#include <cstring>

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

// Every text of an element and its descendants, joined.
void append_text_of(const pugi::xml_node &element, std::string &text)
{
    // Recursing in document order keeps the pieces in reading order: the text "A " followed by a
    // child holding "B" gives "A B". An absent element is a null node without children and adds
    // nothing.
    for (const pugi::xml_node &node : element.children()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += node.value();
        else if (node.type() == pugi::node_element)
            append_text_of(node, text);
    }
}

bool has_content(const pugi::xml_node &body)
{
    // Follows child, sibling and parent links instead of recursing. An absent body has no first
    // child, so the loop does not run and the answer is false.
    for (pugi::xml_node node = body.first_child(); node;) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            if (!is_blank(node.value()))
                return true;
        } else if (node.type() == pugi::node_element && std::strcmp(node.name(), "image") == 0) {
            return true;
        }
        // Depth first, within the body.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbs to the nearest node that still has a sibling to visit. Stopping at the body keeps
        // the walk from going on to the elements behind it.
        while (node != body && !node.next_sibling())
            node = node.parent();
        if (node == body)
            break;
        node = node.next_sibling();
    }
    return false;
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

// Collects the facts in document order, so that the positions are counted
// in one walk.
struct FactsWalker : pugi::xml_tree_walker
{
    TopicFacts &facts;
    TextPositionCounter counter;

    FactsWalker(TopicFacts &facts, std::string_view text) : facts(facts), counter(text) {}

    TextPosition position_of(const pugi::xml_node &node)
    {
        const std::ptrdiff_t name = node.offset_debug(); // behind the "<"
        // A name at offset 1 has its "<" at 0. The -1 that pugixml gives for an unknown offset
        // becomes 0 instead of wrapping around in the unsigned type.
        return counter.position_of(name > 0 ? std::size_t(name - 1) : 0);
    }

    bool for_each(pugi::xml_node &node) override
    {
        if (node.type() == pugi::node_element)
            add_element_facts(
                node.name(), [&](const char *name) { return std::string_view(node.attribute(name).value()); },
                [&] { return position_of(node); }, facts);
        // Returning false would end the traversal early.
        return true;
    }
};

// Takes the facts from the quick scan's start tags and texts.
class FactsReader : public PlainXmlReader
{
public:
    explicit FactsReader(std::string_view text) : counter(text) {}

    TopicFacts facts;
    std::string title;

    void start(const PlainXmlTag &tag) override
    {
        // Depths count from 1 at the topic element, which leaves 0 free to mean "not inside" in
        // title_depth and body_depth.
        if (tag.depth == 1) {
            facts.topic_element = counter.position_of(tag.offset);
            facts.status = tag.attribute("status").value_or(std::string_view());
        } else if (tag.depth == 2 && tag.name == "title" && !title_seen) {
            // Later titles are passed over, as child("title") on the parser's side finds the first
            // one.
            title_seen = true;
            title_depth = tag.depth;
        } else if (tag.depth == 2 && tag.name == "body" && !body_seen) {
            body_seen = true;
            body_depth = tag.depth;
        }
        if (body_depth != 0 && tag.depth > body_depth && tag.name == "image")
            facts.body_has_content = true;
        add_element_facts(
            tag.name, [&](std::string_view name) { return tag.attribute(name).value_or(std::string_view()); },
            [&] { return counter.position_of(tag.offset); }, facts);
    }

    void end(std::size_t depth) override
    {
        // Elements nested in the title end at a greater depth and so do not close it.
        if (depth == title_depth)
            title_depth = 0;
        if (depth == body_depth)
            body_depth = 0;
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
    TopicFacts &facts = reader.facts;
    facts.well_formed = true;
    facts.title = displayed_text(reader.title);
    collect_variable_uses(text, facts.variable_uses);
    // facts refers to a member of reader, so without the move it would be copied.
    return std::move(facts);
}

TopicFacts parse_topic_facts(std::string_view text)
{
    TopicFacts facts;
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
        return facts;
    const pugi::xml_node topic = document.document_element();
    facts.well_formed = true;
    facts.status = topic.attribute("status").value();
    std::string title;
    append_text_of(topic.child("title"), title);
    facts.title = displayed_text(title);
    facts.body_has_content = has_content(topic.child("body"));
    FactsWalker walker(facts, text);
    // Asked before the traversal, because the topic element has the lowest offset the counter will
    // be given.
    facts.topic_element = walker.position_of(topic);
    document.traverse(walker);
    collect_variable_uses(text, facts.variable_uses);
    return facts;
}

} // namespace tavrel
