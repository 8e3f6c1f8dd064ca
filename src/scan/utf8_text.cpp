/*
 * Checks, repairs, encodes and decodes UTF-8 text, and compares or searches it without regard to
 * letter case. Decoding rests on one strict step that reports length 0 for bytes that form no
 * character; validation fails on that, repair replaces the byte, and case-insensitive work turns
 * it into a code above the Unicode range so that it still takes part in comparisons. Folding goes
 * one character at a time through a lookup table, with shortcuts for ASCII. Byte offsets always
 * refer to the unfolded text. The functions share no changing state.
 */
#include "scan/utf8_text.h"

#include "scan/case_folding_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrel {

// Picks the shortest form that holds the code, putting six bits in each trailing byte. U+20AC
// takes three: 0xE2, 0x82, 0xAC. The code itself is not checked, so it must be a character's code,
// at most 0x10FFFF.
void append_utf8(std::string &text, char32_t code)
{
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xC0 | (code >> 6));
        text += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += char(0xE0 | (code >> 12));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    } else {
        text += char(0xF0 | (code >> 18));
        text += char(0x80 | ((code >> 12) & 0x3F));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
}

// Length 0 means that the text is empty or does not begin with a complete, well-formed character;
// callers that loop must then move on by themselves.
Utf8Character first_utf8_character(std::string_view text)
{
    if (text.empty())
        return {};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {1, lead};
    // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong two-byte
    // forms, and leads above 0xF4 lie beyond 0x10FFFF. This is why the overlong test below needs
    // no case for length 2.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2
        : lead >= 0xE0 && lead <= 0xEF                     ? 3
        : lead >= 0xF0 && lead <= 0xF4                     ? 4
                                                           : 0;
    if (length == 0 || text.size() < length)
        return {};
    // The shift leaves just the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. For 0xE2 0x82 0xAC the code grows from 0x2 to 0x82 to 0x20AC.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!is_utf8_continuation(text[i]))
            return {};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return {};
    return {length, code};
}

bool is_valid_utf8(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Skip ASCII 64 bytes at a time (with SSE2: one test of the top bits
        // of four blocks), then 32, then eight at a time.
#if defined(__SSE2__)
        while (bytes.size() - at >= 64) {
            const auto *blocks = reinterpret_cast<const __m128i *>(bytes.data() + at);
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(blocks), _mm_loadu_si128(blocks + 1)),
                                             _mm_or_si128(_mm_loadu_si128(blocks + 2), _mm_loadu_si128(blocks + 3)));
            if (_mm_movemask_epi8(any) != 0)
                break;
            at += 64;
        }
#endif
        while (bytes.size() - at >= 32) {
            std::uint64_t chunks[4];
            // Copying avoids any demand on the alignment of the text.
            std::memcpy(chunks, bytes.data() + at, 32);
            if ((chunks[0] | chunks[1] | chunks[2] | chunks[3]) & 0x8080808080808080ull)
                break;
            at += 32;
        }
        while (bytes.size() - at >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, bytes.data() + at, 8);
            if (chunk & 0x8080808080808080ull)
                break;
            at += 8;
        }
        // The loops above may have used up the text. Decoding the empty rest would give length 0
        // and make a text of eight ASCII bytes count as invalid.
        if (at == bytes.size())
            break;
        const std::size_t length = first_utf8_character(bytes.substr(at)).length;
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// Each bad byte gets its own U+FFFD, so a three-byte character cut after two bytes becomes two of
// them. As a replacement takes three bytes, the result can be longer than the input.
std::string with_bad_bytes_replaced(std::string_view bytes)
{
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() + 8);
    while (!bytes.empty()) {
        const std::size_t length = first_utf8_character(bytes).length;
        if (length == 0) {
            append_utf8(text, 0xFFFD);
            bytes.remove_prefix(1);
        } else {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && equal_ignoring_ascii_case(text.substr(0, start.size()), start);
}

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view ending)
{
    // The size test must come first: the subtraction is unsigned and would wrap for an ending
    // longer than the text.
    return text.size() >= ending.size() && equal_ignoring_ascii_case(text.substr(text.size() - ending.size()), ending);
}

namespace {

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Returns nothing when decoding would change nothing, so the caller can keep using its own text.
// The decoded bytes may be any values, including NUL or malformed UTF-8.
std::optional<std::string> percent_decoded(std::string_view text)
{
    if (text.find('%') == std::string_view::npos)
        return std::nullopt;
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A percent sign without two hex digits behind it is kept as it stands, as in "5%" or
        // "%2".
        const int high = at + 2 < text.size() && text[at] == '%' ? hex_digit_value(text[at + 1]) : -1;
        const int low = high >= 0 ? hex_digit_value(text[at + 2]) : -1;
        if (low < 0) {
            decoded += text[at];
            continue;
        }
        decoded += char(high * 16 + low);
        // Decoded output is not looked at again, so "%2541" becomes "%41" and not "A".
        at += 2;
    }
    if (decoded == text)
        return std::nullopt;
    return decoded;
}

namespace {

// A byte that starts no well-formed character, as a code no character has,
// so that it equals only the same byte.
constexpr char32_t stray_byte_base = 0x110000;

// Reads one character at text[at] and moves at behind it.
char32_t next_character(std::string_view text, std::size_t &at)
{
    const Utf8Character character = first_utf8_character(text.substr(at));
    // A stray 0xFF becomes 0x1100FF, and reading moves on by one byte, so loops over malformed
    // text still end. The caller must ensure that at is inside the text.
    if (character.length == 0)
        return stray_byte_base + static_cast<unsigned char>(text[at++]);
    at += character.length;
    return character.code;
}

// The character at text[at], folded, and at moved behind it.
char32_t next_folded_character(std::string_view text, std::size_t &at)
{
    const char byte = text[at];
    if (static_cast<unsigned char>(byte) < 0x80) {
        ++at;
        return char32_t(ascii_lower(byte));
    }
    return case_folded(next_character(text, at));
}

} // namespace

char32_t case_folded(char32_t code)
{
    // The high bits choose a block, and block_of maps it to a row of offsets, which lets blocks
    // share a row. Codes past the last block fold to themselves.
    const std::size_t block = code >> case_folding::block_bits;
    if (block >= std::size(case_folding::block_of))
        return code;
    const std::int32_t offset
        = case_folding::offsets[case_folding::block_of[block]][code & ((1u << case_folding::block_bits) - 1)];
    // The sum is signed because folding can lead to a lower code.
    return char32_t(std::int32_t(code) + offset);
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    // Each side has its own position, since characters that fold alike may differ in byte length.
    // For the same reason the sizes cannot be compared up front.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (next_folded_character(a, i) != next_folded_character(b, j))
            return false;
    return i == a.size() && j == b.size();
}

std::string fold_case(std::string_view text)
{
    std::string folded_text;
    folded_text.reserve(text.size());
    append_folded(folded_text, text);
    return folded_text;
}

void append_folded(std::string &folded_text, std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        // A run of ASCII, most of any ID or file name, is appended and lowered at once.
        std::size_t ascii_end = i;
        while (ascii_end < text.size() && static_cast<unsigned char>(text[ascii_end]) < 0x80)
            ++ascii_end;
        if (ascii_end > i) {
            const auto from = std::ptrdiff_t(folded_text.size());
            folded_text.append(text.substr(i, ascii_end - i));
            std::transform(folded_text.begin() + from, folded_text.end(), folded_text.begin() + from, ascii_lower);
            i = ascii_end;
            continue;
        }
        // Read unfolded, so that a stray byte can be recognized and written back as the same
        // single byte rather than encoded as a character.
        const char32_t c = next_character(text, i);
        if (c >= stray_byte_base)
            folded_text += char(c - stray_byte_base);
        else
            append_utf8(folded_text, case_folded(c));
    }
}

std::u32string folded_code_points(std::string_view text)
{
    std::u32string codes;
    codes.reserve(text.size());
    append_folded_code_points(codes, text);
    return codes;
}

void append_folded_code_points(std::u32string &codes, std::string_view text)
{
    for (std::size_t at = 0; at < text.size();)
        codes.push_back(next_folded_character(text, at));
}

CaseIgnoringSearch::CaseIgnoringSearch(std::string_view needle)
{
    for (std::size_t at = 0; at < needle.size();)
        folded_needle += next_folded_character(needle, at);
}

// Returns the offset behind the match, which cannot be computed from the needle's length because
// the matched text may use longer or shorter characters.
std::optional<std::size_t> CaseIgnoringSearch::match_end(std::string_view text, std::size_t begin) const
{
    std::size_t end = begin;
    for (const char32_t wanted : folded_needle)
        if (end >= text.size() || next_folded_character(text, end) != wanted)
            return std::nullopt;
    return end;
}

std::optional<CaseIgnoringSearch::Match> CaseIgnoringSearch::find_in(std::string_view text, std::size_t from) const
{
    // An empty needle is never found, although match_end would accept it anywhere.
    if (folded_needle.empty())
        return std::nullopt;
    const char32_t first = folded_needle.front();
    // The shortcut is ruled out for letters that some character beyond ASCII folds to, as it would
    // step over that character.
    const bool only_ascii_starts = first < 0x80
        && std::string_view(case_folding::ascii_folded_from_beyond_ascii).find(char(first)) == std::string_view::npos;
    if (only_ascii_starts) {
        // Only its two ASCII forms start a match: no other byte need be decoded,
        // and no byte of a longer character is one of them.
        // A letter is found in either case by one comparison with bit 5 set.
        const unsigned char wanted = static_cast<unsigned char>(first);
        // For "a" (0x61), 0x41 with bit 5 set gives 0x61 too. Other characters must be compared
        // unchanged: "[" (0x5B) would turn into 0x7B and never match itself.
        const unsigned char case_bit = is_ascii_letter(char(first)) ? 0x20 : 0;
        const auto starts = [&](char c) { return (static_cast<unsigned char>(c) | case_bit) == wanted; };
        // An offset beyond the end is cut to the end, as the iterator must stay in range. After a
        // failed start the search resumes one byte later, so "aab" is found in "aaab" at 1.
        for (auto at = std::find_if(text.begin() + std::ptrdiff_t(std::min(from, text.size())), text.end(), starts);
             at != text.end(); at = std::find_if(at + 1, text.end(), starts)) {
            const auto begin = std::size_t(at - text.begin());
            if (const auto end = match_end(text, begin))
                return Match{begin, *end};
        }
        return std::nullopt;
    }
    // Here whole characters are stepped over, so from should be at the start of one; inside a
    // character, its remaining bytes would be read as stray.
    for (std::size_t at = from; at < text.size();) {
        const std::size_t begin = at;
        if (next_folded_character(text, at) == first)
            if (const auto end = match_end(text, begin))
                return Match{begin, *end};
    }
    return std::nullopt;
}

} // namespace tavrel
