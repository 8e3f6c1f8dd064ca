#pragma once

#include <cstddef>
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
bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view ending);

// True when the two UTF-8 texts are equal with the letter case of Latin,
// Greek and Cyrillic letters ignored. A byte that starts no well-formed
// character stands for itself.
bool equal_ignoring_case(std::string_view a, std::string_view b);
// The text with those letters in lower case: texts equal ignoring case fold
// to the same text, for use as a key.
std::string fold_case(std::string_view text);
// The same, appended to folded: many texts folded into one buffer.
void append_folded(std::string &folded, std::string_view text);

} // namespace tavrel
