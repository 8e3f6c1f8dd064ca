#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The text rules every layer shares: UTF-8 in and out, and letter case.

// Appends the UTF-8 bytes of a code point.
void append_utf8(std::string &text, char32_t code);

struct Utf8Character
{
    std::size_t length = 0; // in bytes; 0: no well-formed character starts here
    char32_t code = 0;
};
// The well-formed UTF-8 character at the start of text: no overlong form,
// surrogate or code beyond U+10FFFF.
Utf8Character first_utf8_character(std::string_view text);

bool is_valid_utf8(std::string_view bytes);
// The text with every byte that starts no well-formed character replaced by
// U+FFFD: the form of a name where only UTF-8 may stand (JSON, XML).
std::string with_bad_bytes_replaced(std::string_view bytes);

// A byte that continues a UTF-8 character rather than starting one.
inline bool is_utf8_continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

inline bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
inline char ascii_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
// Letter case of ASCII letters ignored, every other byte compared as it is.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view start);
bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view ending);

// Percent escapes ("%20") decoded, a "%" without two hex digits kept as it
// is; nothing when the text holds none.
std::optional<std::string> percent_decoded(std::string_view text);

// Letter case ignored, one rule everywhere: Unicode's simple case folding
// (CaseFolding.txt, statuses C and S), which maps each code point to one
// code point: Ș to ș, Ά to ά, Ա to ա, ẞ to ß, the Kelvin sign to k.
char32_t case_folded(char32_t code);

// True when the two UTF-8 texts fold to the same text. A byte that starts no
// well-formed character stands for itself.
bool equal_ignoring_case(std::string_view a, std::string_view b);
// The folded text: texts equal ignoring case fold to the same text, for use
// as a key; byte order of folded texts is the order of their code points.
std::string fold_case(std::string_view text);
// The same, appended to folded: many texts folded into one buffer.
void append_folded(std::string &folded, std::string_view text);

// The code points of a text folded as above, for measures of its characters
// (such as how far two names are apart).
std::u32string folded_code_points(std::string_view text);
void append_folded_code_points(std::u32string &codes, std::string_view text);

// A text looked for with letter case ignored, folded once for any number of
// texts searched, none of them folded or copied.
class CaseIgnoringSearch
{
public:
    explicit CaseIgnoringSearch(std::string_view needle);

    bool empty() const { return folded_needle.empty(); }
    struct Match
    {
        std::size_t begin = 0; // bytes of the text searched
        std::size_t end = 0;
    };
    // The first match in text that begins at or after byte from, which
    // starts a character. Nothing for an empty needle.
    std::optional<Match> find_in(std::string_view text, std::size_t from = 0) const;
    bool found_in(std::string_view text) const { return find_in(text).has_value(); }

private:
    // Where a match that begins at begin ends, if one does.
    std::optional<std::size_t> match_end(std::string_view text, std::size_t begin) const;

    std::u32string folded_needle;
};

} // namespace tavrel
