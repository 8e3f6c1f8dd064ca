#include "check/visible_escapes.h"

#include "scan/utf8_text.h"

#include <cstdint>
#include <cstring>

namespace tavrel {

namespace {

// Characters that would break a line or act on a terminal, those XML cannot
// hold, and those that reorder or hide text where it is shown: a name
// printed with them may read as another.
bool needs_escape(char32_t code)
{
    const auto in = [code](char32_t first, char32_t last) { return code >= first && code <= last; };
    return code < 0x20 || in(0x7F, 0x9F) || code == 0x2028 || code == 0x2029 || code == 0xFFFE || code == 0xFFFF
        || code == 0x061C || in(0x200B, 0x200F) || in(0x202A, 0x202E) || code == 0x2060 || in(0x2066, 0x2069)
        || code == 0xFEFF;
}

std::string hex(unsigned value, int digits)
{
    static constexpr char digits_of[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += digits_of[(value >> shift) & 0xF];
    return text;
}

bool is_printable_ascii(char c)
{
    return c >= 0x20 && c < 0x7F;
}

// How many bytes from the start are printable ASCII, looked at eight at a
// time: findings are megabytes of little else.
std::size_t printable_ascii_length(std::string_view text)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t high_bits = 0x8080808080808080ull;
    std::size_t length = 0;
    for (; text.size() - length >= sizeof(std::uint64_t); length += sizeof(std::uint64_t)) {
        std::uint64_t bytes;
        std::memcpy(&bytes, text.data() + length, sizeof bytes);
        // A high bit for a byte below 0x20 (a borrow only starts at one),
        // and for one at 0x7F or above.
        const std::uint64_t below_space = (bytes - 0x20 * ones) & ~bytes & high_bits;
        const std::uint64_t delete_or_above = (((bytes & ~high_bits) + ones) | bytes) & high_bits;
        if (below_space | delete_or_above)
            break;
    }
    while (length < text.size() && is_printable_ascii(text[length]))
        ++length;
    return length;
}

} // namespace

void append_visible(std::string &result, std::string_view text, BadBytes bad_bytes)
{
    while (!text.empty()) {
        // Printable ASCII, most of any text, goes on as it is.
        const std::size_t plain = printable_ascii_length(text);
        result.append(text.substr(0, plain));
        text.remove_prefix(plain);
        if (text.empty())
            break;
        const auto [length, code] = first_utf8_character(text);
        if (length == 0) {
            result += bad_bytes == BadBytes::escaped ? "\\x" + hex(static_cast<unsigned char>(text[0]), 2)
                                                     : std::string("\xEF\xBF\xBD");
            text.remove_prefix(1);
            continue;
        }
        if (!needs_escape(code))
            result.append(text.substr(0, length));
        else if (code == '\n')
            result += "\\n";
        else if (code == '\r')
            result += "\\r";
        else if (code == '\t')
            result += "\\t";
        else if (code < 0x80)
            result += "\\x" + hex(unsigned(code), 2);
        else
            result += "\\u" + hex(unsigned(code), 4);
        text.remove_prefix(length);
    }
}

std::string visible(std::string_view text, BadBytes bad_bytes)
{
    std::string result;
    result.reserve(text.size());
    append_visible(result, text, bad_bytes);
    return result;
}

} // namespace tavrel
