/*
 * Brings file bytes of differing encodings to UTF-8, and line breaks to CR LF. decode_to_utf8 goes
 * by a byte order mark first, then by whether the bytes are valid UTF-8, and falls back to
 * Windows-1252. Both it and normalize_line_breaks copy only when something must change: the
 * returned view points into the input or into the caller's scratch, so both must stay alive and
 * unchanged while it is used.
 */
#include "scan/text_decoding.h"

#include "scan/utf8_text.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrel {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five unassigned ones map to the C1
// control of the same number.
constexpr std::array<char16_t, 32> windows_1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes from 0xA0 up have the same number in Unicode, so only 0x80 to 0x9F need the table: 0x80
// becomes 0x20AC.
void windows_1252_to_utf8(std::string_view bytes, std::string &out)
{
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else if (byte < 0xA0)
            append_utf8(out, windows_1252_high[byte - 0x80]);
        else
            append_utf8(out, byte);
    }
}

void utf16_to_utf8(std::string_view bytes, bool big_endian, std::string &out)
{
    out.clear();
    // A two-byte unit becomes at most three bytes of UTF-8.
    out.reserve(bytes.size() * 3 / 2);
    auto unit_at = [&](std::size_t i) -> char16_t {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(big_endian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    };
    constexpr char32_t replacement = 0xFFFD;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = unit_at(i);
        // The bound on i + 3 makes sure that both bytes of the following unit are there.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const char16_t low = unit_at(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For example, 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
                append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate that gets here has no partner. It alone is replaced; the unit after it is
        // decoded in its own turn.
        append_utf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? replacement : char32_t(unit));
    }
    if (i < bytes.size())
        append_utf8(out, replacement); // a lone trailing byte
}

bool starts_with(std::string_view bytes, std::string_view prefix)
{
    // substr stops at the end of bytes, so input shorter than the prefix compares unequal.
    return bytes.substr(0, prefix.size()) == prefix;
}

} // namespace

std::string_view decode_to_utf8(std::string_view bytes, std::string &scratch)
{
    if (starts_with(bytes, "\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    else if (starts_with(bytes, "\xFF\xFE")) {
        utf16_to_utf8(bytes.substr(2), false, scratch);
        return scratch;
    } else if (starts_with(bytes, "\xFE\xFF")) {
        utf16_to_utf8(bytes.substr(2), true, scratch);
        return scratch;
    }
    // Also reached after a UTF-8 mark was removed: if the rest is not valid, it is still read as
    // Windows-1252.
    if (is_valid_utf8(bytes))
        return bytes;
    windows_1252_to_utf8(bytes, scratch);
    return scratch;
}

namespace {

// Whether text holds a CR or an LF. find_first_of looks each character up in
// its set with memchr: far slower than comparing for the many short texts
// that have no break; with SSE2, sixteen characters are compared at once.
bool has_line_break(std::string_view text)
{
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i carriage_return = _mm_set1_epi8('\r');
    const __m128i line_feed = _mm_set1_epi8('\n');
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + at));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, carriage_return), _mm_cmpeq_epi8(bytes, line_feed))))
            return true;
    }
#endif
    // Checks what the blocks of sixteen left over, the last 8 of 40 characters for instance, or
    // the whole text without SSE2.
    return std::any_of(text.begin() + std::ptrdiff_t(at), text.end(), [](char c) { return c == '\r' || c == '\n'; });
}

} // namespace

// Turns a lone CR, a lone LF and a CR LF pair each into one CR LF, so "a\rb\n" becomes
// "a\r\nb\r\n". The text must not lie in scratch, which is cleared before the text is read.
std::string_view normalize_line_breaks(std::string_view text, std::string &scratch)
{
    if (!has_line_break(text))
        return text;
    scratch.clear();
    scratch.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            scratch += "\r\n";
            // Skips the LF of a pair, which would otherwise count as a second break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            scratch += c;
        }
    }
    return scratch;
}

std::string normalize_line_breaks(std::string_view text)
{
    std::string scratch;
    // Copied because the view may point into the local scratch.
    return std::string(normalize_line_breaks(text, scratch));
}

} // namespace tavrel
