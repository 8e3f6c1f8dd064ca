#pragma once

#include "scan/utf8_text.h" // is_valid_utf8, for callers that check a decoding

#include <string>
#include <string_view>

namespace tavrel {

// Turns the bytes of a topic file into UTF-8: a UTF-8 byte-order mark is
// dropped, UTF-16 LE or BE with a byte-order mark is converted, valid UTF-8
// stays as it is, anything else is taken as Windows-1252. Returns a view of
// the input when no conversion is needed, else of scratch.
std::string_view decode_to_utf8(std::string_view bytes, std::string &scratch);

// The file text rule for a piece of text: every line break (CR LF, a lone
// CR, a lone LF) becomes CR LF.
std::string normalize_line_breaks(std::string_view text);
// The same without a copy: a view of text when it has no line break, else of
// scratch.
std::string_view normalize_line_breaks(std::string_view text, std::string &scratch);

} // namespace tavrel
