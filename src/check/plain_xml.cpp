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

// The scan reads a copy of the text followed by this many NUL bytes, and a
// text with a NUL of its own is not scanned: a block can be loaded anywhere
// up to the end, and each loop ends at the first NUL, so none of them also
// tests for the end.
constexpr std::size_t padding = 16;

// The end of the name characters from at on.
const char *name_end(const char *at)
{
#if defined(__SSE2__)
    for (;; at += block)
        if (const std::uint32_t ends = non_name_bytes(load_block(at)))
            return at + std::countr_zero(ends);
#else
    while (is_name_character(*at))
        ++at;
    return at;
#endif
}

// The first byte c from at on, or the end of the text.
const char *byte_or_end(const char *at, char c)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    const __m128i nul = _mm_setzero_si128();
    for (;; at += block) {
        const __m128i bytes = load_block(at);
        if (const auto found = std::uint32_t(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, wanted), _mm_cmpeq_epi8(bytes, nul)))))
            return at + std::countr_zero(found);
    }
#else
    while (*at != c && *at != '\0')
        ++at;
    return at;
#endif
}

const char *space_end(const char *at)
{
    while (is_xml_space(*at))
        ++at;
    return at;
}

// Whether a value has bytes that its decoding changes; most have none.
bool changes_in_decoding(std::string_view value)
{
#if defined(__SSE2__)
    // The value lies in the padded copy, so its last block may reach beyond it.
    for (std::size_t at = 0; at < value.size(); at += block) {
        const __m128i bytes = load_block(value.data() + at);
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
        std::uint32_t mask = std::uint32_t(_mm_movemask_epi8(found));
        if (value.size() - at < block)
            mask &= (1u << (value.size() - at)) - 1;
        if (mask != 0)
            return true;
    }
    return false;
#else
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return character_classes[std::uint8_t(c)] & changed_in_value; });
#endif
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
    if (!changes_in_decoding(raw_value))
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

// Walks the padded copy of a text with a pointer held in a local while a
// tag or a text is read, so that it stays in a register: the members are
// written back only between them.
class PlainXmlScan
{
public:
    // padded: the text, then the padding.
    PlainXmlScan(std::string_view padded, PlainXmlReader &reader)
        : begin(padded.data())
        , end(padded.data() + padded.size() - padding)
        , at(begin)
        , reader(reader)
    {
        // Room for the tags of most files, made once instead of growing.
        tag.raw_attributes.reserve(16);
        open.reserve(16);
    }

    bool scan() { return prolog() && element() && content() && epilog(); }

private:
    bool at_end() const { return at == end; }
    bool next_is(std::string_view start) const
    {
        return std::size_t(end - at) >= start.size() && std::string_view(at, start.size()) == start;
    }

    void skip_space() { at = space_end(at); }

    // Moves behind the end mark of a comment or the like; false without one.
    bool skip_past(std::string_view end_mark)
    {
        const std::size_t found = std::string_view(at, std::size_t(end - at)).find(end_mark);
        if (found == std::string_view::npos)
            return false;
        at += found + end_mark.size();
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
        const char *const name_begin = at;
        if (!is_name_start(*at))
            return {};
        at = name_end(at + 1);
        return {name_begin, std::size_t(at - name_begin)};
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
        tag.offset = std::size_t(at - begin);
        const char *p = at + 1;
        if (!is_name_start(*p))
            return false;
        const char *const tag_name = p;
        p = name_end(p + 1);
        tag.name = {tag_name, std::size_t(p - tag_name)};
        tag.depth = open.size() + 1;
        tag.raw_attributes.clear();
        bool empty = false;
        for (;;) {
            if (*p == '>') {
                ++p;
                break;
            }
            if (*p == '/') {
                if (p[1] != '>')
                    return false;
                p += 2;
                empty = true;
                break;
            }
            if (!is_xml_space(*p))
                return false; // the end of the text too
            p = space_end(p + 1);
            if (!is_name_start(*p))
                continue; // "/" or ">" after the space, or a fault the loop finds
            const char *const attribute_name = p;
            p = name_end(p + 1);
            const std::string_view name(attribute_name, std::size_t(p - attribute_name));
            p = space_end(p);
            if (*p != '=')
                return false;
            p = space_end(p + 1);
            const char quote = *p;
            if (quote != '"' && quote != '\'')
                return false;
            const char *const value_end = byte_or_end(p + 1, quote);
            if (value_end == end)
                return false;
            tag.raw_attributes.push_back({name, {p + 1, std::size_t(value_end - p - 1)}});
            p = value_end + 1;
            if (!is_xml_space(*p) && *p != '/' && *p != '>')
                return false;
        }
        at = p;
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

    // At "</": the end tag of the element open, and no more name behind it.
    bool end_tag()
    {
        const char *p = at + 2;
        for (const char c : open.back())
            if (*p++ != c)
                return false; // at the latest at the first NUL behind the text
        if (is_name_character(*p))
            return false;
        p = space_end(p);
        if (*p != '>')
            return false;
        at = p + 1;
        reader.end(open.size());
        open.pop_back();
        return true;
    }

    // At "<![CDATA[": moves behind the section, its text to the reader if wanted.
    bool cdata()
    {
        const char *const text_begin = at + 9;
        at = text_begin;
        if (!skip_past("]]>"))
            return false;
        if (reader.wants_text(open.size())) {
            // Line breaks become "\n" here too; references stay as they are.
            decoded.clear();
            const char *const text_end = at - 3;
            for (const char *c = text_begin; c < text_end; ++c) {
                if (*c != '\r') {
                    decoded += *c;
                    continue;
                }
                decoded += '\n';
                if (c[1] == '\n')
                    ++c; // before "]]>", so always there
            }
            reader.text(decoded);
        }
        return true;
    }

    // Everything inside the document element, up to its end tag.
    bool content()
    {
        while (!open.empty()) {
            // Most texts between tags are a line break and an indent: a block
            // finds the "<" sooner than a search call.
            const char *const next_tag = byte_or_end(at, '<');
            if (next_tag == end)
                return false;
            if (next_tag != at && reader.wants_text(open.size())) {
                const std::string_view raw(at, std::size_t(next_tag - at));
                if (std::find_if_not(raw.begin(), raw.end(), is_xml_space) != raw.end()) {
                    decoded.clear();
                    if (!append_decoded(decoded, raw, false))
                        return false;
                    reader.text(decoded);
                }
            }
            at = next_tag;
            // One look at the byte behind "<" tells most tags apart.
            const char after = next_tag[1];
            bool read = false;
            if (after != '/' && after != '!' && after != '?')
                read = element();
            else if (after == '/')
                read = end_tag();
            else if (next_is("<!--"))
                read = skip_comment();
            else if (next_is("<![CDATA["))
                read = cdata();
            // Anything else is a document type, a processing instruction, or a fault.
            if (!read)
                return false;
        }
        return true;
    }

    const char *const begin;
    const char *const end;
    const char *at;
    PlainXmlReader &reader;
    PlainXmlTag tag; // the start tag last read
    std::vector<std::string_view> open; // names of the elements open, the document element first
    std::string decoded;
};

bool scan_plain_xml(std::string_view text, PlainXmlReader &reader)
{
    if (text.find('\0') != std::string_view::npos)
        return false;
    // One copy for each thread, grown to the largest text it scanned.
    thread_local std::string padded;
    padded.assign(text);
    padded.append(padding, '\0');
    return PlainXmlScan(padded, reader).scan();
}

} // namespace tavrel
