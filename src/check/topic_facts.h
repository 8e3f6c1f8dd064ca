#pragma once

#include "scan/text_positions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A name or text from a file, decoded, and the "<" of its element.
struct PlacedText
{
    std::string text;
    TextPosition position;

    friend bool operator==(const PlacedText &, const PlacedText &) = default;
};

struct PlacedTopicLink
{
    std::string href;   // empty: the same topic
    std::string anchor; // empty: none
    TextPosition position;

    friend bool operator==(const PlacedTopicLink &, const PlacedTopicLink &) = default;
};

// What the checks beyond links need from one topic file, read as XML.
struct TopicFacts
{
    bool well_formed = false; // nothing below is known otherwise
    TextPosition topic_element;
    std::string status; // the topic element's status attribute
    std::string title;  // as displayed: decoded, trimmed
    std::vector<PlacedText> images;      // src of every <image>
    std::vector<PlacedText> anchors;     // id of every <anchor>
    // Topic links with an anchor or without a target; the link model has the
    // others.
    std::vector<PlacedTopicLink> topic_links;
    std::vector<PlacedText> web_links;   // href of every web link
    std::vector<PlacedText> conditions;  // type of every <conditional-text>
    bool body_has_content = false;       // text or an image in the body
    std::vector<std::string> variable_uses; // NAME of every <%NAME%>, upper-cased

    friend bool operator==(const TopicFacts &, const TopicFacts &) = default;
};

// Reads the facts from the decoded text of a topic file: scanned where the
// scan is sure of the text, parsed otherwise.
TopicFacts read_topic_facts(std::string_view text);
// The quick way: one pass over XML of the plain kind that topic files hold.
// Gives nothing for a text it is not sure of; where it gives facts, they are
// those that parse_topic_facts gives.
std::optional<TopicFacts> scan_topic_facts(std::string_view text);
// The sure way: an XML parser's document of the text.
TopicFacts parse_topic_facts(std::string_view text);

// Adds the NAME of every "<%NAME%>" (as text or as "&lt;%NAME%&gt;") in a
// text, upper-cased: names of variables are not case-sensitive.
void collect_variable_uses(std::string_view text, std::vector<std::string> &names);

// Decoded text as a reader sees it: white space at both ends (no-break
// spaces too) removed; a view of decoded.
std::string_view displayed_text(std::string_view decoded);

} // namespace tavrel
