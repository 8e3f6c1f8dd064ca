#include "check/plain_xml.h"

#include "scan/utf8_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrel {

namespace {

// What a byte can be in markup, looked up in one table: the scan asks it
// for nearly every byte of a tag.
enum CharacterClass : std::uint8_t { xml_space = 1, name_start = 2, name_character = 4, changed_in_value = 8 };

constexpr std::array<std::uint8_t, 256> character_classes = [] {
    std::array<std::uint8_t, 256> classes{};
    for (const char c : {' ', '\t', '\r', '\n'})
        classes[std::uint8_t(c)] = xml_space;
    for (const char c : {'&', '\t', '\r', '\n'})
        classes[std::uint8_t(c)] |= changed_in_value;
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':')
            classes[std::size_t(c)] = name_start | name_character;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            classes[std::size_t(c)] = name_character;
    }
    return classes;
}();

// White space as XML counts it; a text node of nothing else is left out.
bool is_xml_space(char c)
{
    return character_classes[std::uint8_t(c)] & xml_space;
}

bool is_name_start(char c)
{
    return character_classes[std::uint8_t(c)] & name_start;
}

bool is_name_character(char c)
{
    return character_classes[std::uint8_t(c)] & name_character;
}

// Names and quoted values end where the byte loops mispredict most; on x86
// sixteen bytes are tested at once, and the loop mostly ends after one.
#if defined(__SSE2__)
constexpr std::size_t block = 16;

__m128i load_block(const char *at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// One bit per byte that is no name character: a letter, digit, "_", ":",
// "-" or ".". Bytes beyond ASCII compare as negative, so they are none.
std::uint32_t non_name_bytes(__m128i bytes)
{
    const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    // "-" "." "/" digits ":" are one run; "/" is taken out.
    const __m128i punctuation_or_digit =
        _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')),
                         _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('-' - 1)),
                                       _mm_cmplt_epi8(bytes, _mm_set1_epi8(':' + 1))));
    const __m128i name = _mm_or_si128(_mm_or_si128(letter, punctuation_or_digit),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')));
    return ~std::uint32_t(_mm_movemask_epi8(name)) & 0xFFFF;
}
#endif

// The end of the name characters from at on.
std::size_t name_end(std::string_view text, std::size_t at)
{
#if defined(__SSE2__)
    for (; at + block <= text.size(); at += block)
        if (const std::uint32_t ends = non_name_bytes(load_block(text.data() + at)))
            return at + std::size_t(std::countr_zero(ends));
#endif
    while (at < text.size() && is_name_character(text[at]))
        ++at;
    return at;
}

// The first byte c from at on, or the end of the text.
std::size_t byte_at(std::string_view text, std::size_t at, char c)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_set1_epi8(c);
    for (; at + block <= text.size(); at += block)
        if (const auto found = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(load_block(text.data() + at), bytes))))
            return at + std::size_t(std::countr_zero(found));
#endif
    while (at < text.size() && text[at] != c)
        ++at;
    return at;
}

// A numeric character reference behind its "&#": the code and the length up
// to and with its ";", or nothing for one that is not a whole reference to a
// character other than NUL and the surrogates.
std::optional<std::pair<char32_t, std::size_t>> numeric_reference(std::string_view rest)
{
    const bool hex = rest.starts_with('x');
    std::size_t at = hex ? 1 : 0;
    char32_t code = 0;
    const std::size_t digits_begin = at;
    for (; at < rest.size() && at - digits_begin < 8; ++at) {
        const char c = rest[at];
        const int lower = c | 0x20;
        if (c >= '0' && c <= '9')
            code = code * (hex ? 16 : 10) + char32_t(c - '0');
        else if (hex && lower >= 'a' && lower <= 'f')
            code = code * 16 + char32_t(lower - 'a' + 10);
        else
            break;
    }
    if (at == digits_begin || at >= rest.size() || rest[at] != ';')
        return std::nullopt;
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return std::nullopt;
    return std::pair{code, at + 1};
}

// Appends a text as the parser decodes it: the five named references and
// numeric ones decoded, any other "&" kept as it is; line breaks become "\n"
// in text, and every line break or tab one space in an attribute value (CR
// LF one space). False where the scan gives up.
bool append_decoded(std::string &out, std::string_view raw, bool attribute_value)
{
    static constexpr std::pair<std::string_view, char> named[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    const auto is_special = [attribute_value](char c) {
        return c == '&' || c == '\r' || (attribute_value && (c == '\n' || c == '\t'));
    };
    for (std::size_t at = 0; at < raw.size();) {
        std::size_t special = at;
        while (special < raw.size() && !is_special(raw[special]))
            ++special;
        out.append(raw.substr(at, special - at));
        if (special == raw.size())
            break;
        at = special;
        const char c = raw[at];
        if (c == '\r') {
            out += attribute_value ? ' ' : '\n';
            at += raw.substr(at + 1).starts_with('\n') ? 2 : 1;
        } else if (c == '\n' || c == '\t') {
            out += ' ';
            ++at;
        } else if (raw.substr(at + 1).starts_with('#')) {
            const auto reference = numeric_reference(raw.substr(at + 2));
            if (!reference)
                return false;
            append_utf8(out, reference->first);
            at += 2 + reference->second;
        } else {
            const std::string_view rest = raw.substr(at + 1);
            std::size_t length = 0;
            for (const auto &[name, character] : named) {
                if (rest.starts_with(name)) {
                    out += character;
                    length = 1 + name.size();
                    break;
                }
            }
            if (length == 0) {
                out += '&';
                length = 1;
            }
            at += length;
        }
    }
    return true;
}

} // namespace

std::string_view PlainXmlTag::decoded(std::string_view raw_value) const
{
    // Most values are their own decoding.
    if (std::none_of(raw_value.begin(), raw_value.end(),
                     [](char c) { return character_classes[std::uint8_t(c)] & changed_in_value; }))
        return raw_value;
    if (!decoded_values)
        decoded_values.emplace();
    if (decoded_count == decoded_values->size())
        decoded_values->emplace_back();
    std::string &value = (*decoded_values)[decoded_count++];
    value.clear();
    if (!append_decoded(value, raw_value, true)) {
        unsure = true;
        return std::string_view();
    }
    return value;
}

class PlainXmlScan
{
public:
    PlainXmlScan(std::string_view text, PlainXmlReader &reader) : text(text), reader(reader)
    {
        // Room for the tags of most files, made once instead of growing.
        tag.raw_attributes.reserve(16);
        open.reserve(16);
    }

    bool scan()
    {
        return text.find('\0') == std::string_view::npos && prolog() && element() && content() && epilog();
    }

private:
    bool at_end() const { return at >= text.size(); }
    bool next_is(std::string_view start) const { return text.substr(at).starts_with(start); }
    bool next_is(char c) const { return at < text.size() && text[at] == c; }

    void skip_space()
    {
        std::size_t end = at;
        while (end < text.size() && is_xml_space(text[end]))
            ++end;
        at = end;
    }

    // Moves behind the end mark of a comment or the like; false without one.
    bool skip_past(std::string_view end_mark)
    {
        const std::size_t end = text.find(end_mark, at);
        if (end == std::string_view::npos)
            return false;
        at = end + end_mark.size();
        return true;
    }

    // At "<!--": moves behind the comment; false when it does not end.
    bool skip_comment()
    {
        at += 4;
        return skip_past("-->");
    }

    std::string_view name()
    {
        const std::size_t begin = at;
        if (at_end() || !is_name_start(text[at]))
            return {};
        const std::size_t end = name_end(text, begin + 1);
        at = end;
        return text.substr(begin, end - begin);
    }

    // Before the document element: white space, the XML declaration and
    // other processing instructions, comments.
    bool prolog()
    {
        for (;;) {
            skip_space();
            if (next_is("<?")) {
                at += 2;
                if (name().empty() || !skip_past("?>"))
                    return false;
            } else if (next_is("<!--")) {
                if (!skip_comment())
                    return false;
            } else {
                return next_is("<") && !next_is("<!");
            }
        }
    }

    // After it: white space and comments.
    bool epilog()
    {
        for (;;) {
            skip_space();
            if (at_end())
                return true;
            if (!next_is("<!--") || !skip_comment())
                return false;
        }
    }

    // A start tag at "<", up to its end.
    bool element()
    {
        tag.offset = at++;
        tag.name = name();
        if (tag.name.empty())
            return false;
        tag.depth = open.size() + 1;
        tag.raw_attributes.clear();
        bool empty = false;
        for (;;) {
            if (at_end())
                return false;
            const char c = text[at];
            if (c == '>') {
                ++at;
                break;
            }
            if (c == '/') {
                if (at + 1 >= text.size() || text[at + 1] != '>')
                    return false;
                at += 2;
                empty = true;
                break;
            }
            if (!is_xml_space(c))
                return false;
            skip_space();
            if (at_end() || !is_name_start(text[at]))
                continue; // "/" or ">" after the space, or a fault the loop finds
            PlainXmlTag::RawAttribute attribute;
            attribute.name = name();
            skip_space();
            if (!next_is('='))
                return false;
            ++at;
            skip_space();
            if (at_end() || (text[at] != '"' && text[at] != '\''))
                return false;
            // Values are short: a block finds the quote sooner than a search call.
            const std::size_t value_end = byte_at(text, at + 1, text[at]);
            if (value_end == text.size())
                return false;
            attribute.value = text.substr(at + 1, value_end - at - 1);
            at = value_end + 1;
            tag.raw_attributes.push_back(attribute);
            if (!at_end() && !is_xml_space(text[at]) && text[at] != '/' && text[at] != '>')
                return false;
        }
        tag.unsure = false;
        tag.decoded_count = 0;
        reader.start(tag);
        if (tag.unsure)
            return false;
        if (empty)
            reader.end(tag.depth);
        else
            open.push_back(tag.name);
        return true;
    }

    // Everything inside the document element, up to its end tag.
    bool content()
    {
        while (!open.empty()) {
            // Most texts between tags are a line break and an indent: a block
            // finds the "<" sooner than a search call.
            const std::size_t next_tag = byte_at(text, at, '<');
            if (next_tag == text.size())
                return false;
            const std::string_view raw = text.substr(at, next_tag - at);
            if (reader.wants_text(open.size()) && std::find_if_not(raw.begin(), raw.end(), is_xml_space) != raw.end()) {
                decoded.clear();
                if (!append_decoded(decoded, raw, false))
                    return false;
                reader.text(decoded);
            }
            at = next_tag;
            // One look at the byte behind "<" tells most tags apart.
            const char after = next_tag + 1 < text.size() ? text[next_tag + 1] : '\0';
            if (after != '/' && after != '!' && after != '?') {
                if (!element())
                    return false;
            } else if (after == '/') {
                at += 2;
                // The name of the element open, and no more name behind it.
                const std::string_view open_name = open.back();
                if (text.substr(at, open_name.size()) != open_name)
                    return false;
                at += open_name.size();
                if (!at_end() && is_name_character(text[at]))
                    return false;
                skip_space();
                if (!next_is('>'))
                    return false;
                ++at;
                reader.end(open.size());
                open.pop_back();
            } else if (next_is("<!--")) {
                if (!skip_comment())
                    return false;
            } else if (next_is("<![CDATA[")) {
                const std::size_t begin = at + 9;
                at = begin;
                if (!skip_past("]]>"))
                    return false;
                if (reader.wants_text(open.size())) {
                    // Line breaks become "\n" here too; references stay as they are.
                    decoded.clear();
                    const std::size_t end = at - 3;
                    for (std::size_t i = begin; i < end; ++i) {
                        if (text[i] != '\r') {
                            decoded += text[i];
                            continue;
                        }
                        decoded += '\n';
                        if (text[i + 1] == '\n')
                            ++i; // before "]]>", so always there
                    }
                    reader.text(decoded);
                }
            } else {
                return false; // a document type, a processing instruction, or a fault
            }
        }
        return true;
    }

    std::string_view text;
    PlainXmlReader &reader;
    std::size_t at = 0;
    PlainXmlTag tag; // the start tag last read
    std::vector<std::string_view> open; // names of the elements open, the document element first
    std::string decoded;
};

bool scan_plain_xml(std::string_view text, PlainXmlReader &reader)
{
    return PlainXmlScan(text, reader).scan();
}

} // namespace tavrel
