#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrel {

// A place in a decoded text as an editor shows it: 1-based line and column,
// the column counted in characters. Line 0 means "nowhere".
struct TextPosition
{
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    friend bool operator==(const TextPosition &, const TextPosition &) = default;
};

// Turns byte offsets into a UTF-8 text into lines and columns. A line ends
// at CR LF, at a lone CR and at a lone LF. The offsets must come in
// ascending order: each call goes on from the previous one, so that all the
// places in one text cost one walk over it.
class TextPositionCounter
{
public:
    explicit TextPositionCounter(std::string_view text) : text(text) {}

    TextPosition position_of(std::size_t offset);

private:
    std::string_view text;
    std::size_t counted = 0; // bytes walked so far
    TextPosition at{1, 1};   // the position of text[counted]
};

} // namespace tavrel
