#pragma once

#include "scan/text_positions.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A run of the context's text; marked: part of the element the finding is
// about.
struct ContextPiece
{
    std::string text;
    bool marked = false;

    friend bool operator==(const ContextPiece &, const ContextPiece &) = default;
};

// The paragraph around a finding, as a reader sees it: the text of the
// <para> element that holds the finding's position (else of the lines of
// the element there), character references decoded, tags left out but for
// an image or anchor, which shows as "[image NAME]" or "[anchor NAME]", and
// a line break, which starts a new line. The element at the position is
// marked: a link with its text, an image, an anchor or any other element.
struct FindingContext
{
    std::size_t first_line = 0; // where the text shown starts in the file
    std::size_t line = 0;       // the finding's
    std::vector<ContextPiece> pieces;
    bool cut = false; // the paragraph was longer than is shown
};

// Nothing when the position lies beyond the text. text is a file's text
// decoded to UTF-8; lines end at CR LF, CR or LF, columns count characters.
std::optional<FindingContext> finding_context(std::string_view text, TextPosition position);

// The byte offset of a position in the text, or nothing beyond its end.
std::optional<std::size_t> offset_of(std::string_view text, TextPosition position);

} // namespace tavrel
