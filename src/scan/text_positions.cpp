#include "scan/text_positions.h"

#include "scan/utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Continuation bytes (top bits 10) belong to the character before: a text's
// characters are its bytes less these. Counted sixteen bytes at a time with
// SSE2, as signed bytes below -64, each lane up to 255 before the lanes are
// summed; eight at a time elsewhere.
std::size_t continuation_bytes(std::string_view text)
{
    std::size_t total = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(-64);
    const __m128i zero = _mm_setzero_si128();
    while (text.size() - at >= 16) {
        __m128i lanes = zero;
        const std::size_t blocks = std::min<std::size_t>((text.size() - at) / 16, 255);
        for (std::size_t block = 0; block < blocks; ++block, at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + at));
            lanes = _mm_sub_epi8(lanes, _mm_cmplt_epi8(bytes, below));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        total += std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_extract_epi16(sums, 4));
    }
#else
    for (; text.size() - at >= 8; at += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text.data() + at, 8);
        // One bit per continuation byte, summed by a multiplication into
        // the top byte (std::popcount is a library call without POPCNT).
        const std::uint64_t continuations = (chunk & ~(chunk << 1) & 0x8080808080808080ull) >> 7;
        total += std::size_t((continuations * 0x0101010101010101ull) >> 56);
    }
#endif
    for (; at < text.size(); ++at)
        total += is_utf8_continuation(text[at]) ? 1 : 0;
    return total;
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
    const std::string_view last_line = text.substr(line_start, offset - line_start);
    at.column += std::uint32_t(last_line.size() - continuation_bytes(last_line));
    counted = offset;
    return at;
}

} // namespace tavrel
