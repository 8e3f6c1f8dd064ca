#include "scan/text_positions.h"

#include "scan/utf8_text.h"

#include <cstdint>
#include <cstring>

namespace tavrel {

namespace {

// Calls visit with the offset of every c in text[from, to).
template<typename Visit>
void for_each_byte(std::string_view text, std::size_t from, std::size_t to, char c, const Visit &visit)
{
    const char *const begin = text.data();
    for (const char *at = begin + from;
         at < begin + to && (at = static_cast<const char *>(std::memchr(at, c, std::size_t(begin + to - at))));
         ++at)
        visit(std::size_t(at - begin));
}

} // namespace

TextPosition TextPositionCounter::position_of(std::size_t offset)
{
    if (offset > text.size())
        offset = text.size();
    if (offset <= counted)
        return at;
    // Whole lines are skipped with memchr; only the last one is walked.
    std::size_t line_start = counted;
    bool new_line = false;
    const auto line_ends_at = [&](std::size_t line_break) {
        new_line = true;
        if (line_break + 1 > line_start)
            line_start = line_break + 1;
    };
    for_each_byte(text, counted, offset, '\r', [&](std::size_t cr) {
        ++at.line;
        line_ends_at(cr);
    });
    for_each_byte(text, counted, offset, '\n', [&](std::size_t lf) {
        if (lf == 0 || text[lf - 1] != '\r') // the LF of a CR LF ends no second line
            ++at.line;
        line_ends_at(lf);
    });
    if (new_line)
        at.column = 1;
    // Continuation bytes belong to the character before; they are counted
    // eight at a time (top bits 10) and taken off.
    std::size_t i = line_start;
    for (; offset - i >= 8; i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text.data() + i, 8);
        // One bit per continuation byte, summed by a multiplication into
        // the top byte (std::popcount is a library call without POPCNT).
        const std::uint64_t continuations = (chunk & ~(chunk << 1) & 0x8080808080808080ull) >> 7;
        at.column += std::uint32_t(8 - ((continuations * 0x0101010101010101ull) >> 56));
    }
    for (; i < offset; ++i)
        if (!is_utf8_continuation(text[i]))
            ++at.column;
    counted = offset;
    return at;
}

} // namespace tavrel
