#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A start tag as the quick scan meets it.
class PlainXmlTag
{
public:
    std::string_view name;
    std::size_t offset = 0; // of its "<"
    std::size_t depth = 0;  // 1 for the document element

    // The first attribute of a name, decoded as an XML parser decodes it, or
    // nothing when the tag has none; valid while the reader is at this tag.
    // A value that the scan cannot decode for sure gives an empty text, and
    // the scan gives up.
    std::optional<std::string_view> attribute(std::string_view wanted) const
    {
        // Here, so that a name the caller writes out is compared as such.
        for (const RawAttribute &attribute : raw_attributes)
            if (attribute.name == wanted)
                return decoded(attribute.value);
        return std::nullopt;
    }

private:
    friend class PlainXmlScan;
    struct RawAttribute
    {
        std::string_view name;
        std::string_view value; // as written, between its quotes
    };
    std::vector<RawAttribute> raw_attributes;
    std::string_view decoded(std::string_view raw_value) const;
    // Values that needed decoding; a deque, so that those given out stay put,
    // made only for a text that has such values.
    mutable std::optional<std::deque<std::string>> decoded_values;
    mutable std::size_t decoded_count = 0;
    mutable bool unsure = false;
};

// What a reader takes from the quick scan, in document order.
class PlainXmlReader
{
public:
    virtual ~PlainXmlReader() = default;
    virtual void start(const PlainXmlTag &tag) = 0;
    // The element at depth ends; an empty one right after its start.
    virtual void end(std::size_t depth) = 0;
    // Whether the reader wants the texts inside the element at depth: the
    // scan decodes only those.
    virtual bool wants_text(std::size_t depth) const = 0;
    // A text or a CDATA section inside an element whose texts are wanted,
    // decoded. Texts of nothing but white space come not, as an XML parser
    // leaves them out.
    virtual void text(std::string_view decoded) = 0;
};

// One pass over XML of the plain kind that project files hold: a document
// element with comments and processing instructions before it and comments
// after it; elements, attributes in quotes, text, comments and CDATA inside.
// Gives up (false) on anything else or anything it is not sure of: a
// document type, a processing instruction inside the document element, a
// numeric character reference it cannot take as written, names beyond ASCII,
// any fault. Where it does not give up, the text is well-formed and the
// reader has seen what an XML parser's document holds (pugixml's, with its
// default options): the same values, decoded, with the same line breaks and
// white space.
bool scan_plain_xml(std::string_view text, PlainXmlReader &reader);

} // namespace tavrel
