#include "scan/text_positions.h"

namespace tavrel {

TextPosition TextPositionCounter::position_of(std::size_t offset)
{
    if (offset > text.size())
        offset = text.size();
    for (; counted < offset; ++counted) {
        const auto byte = static_cast<unsigned char>(text[counted]);
        if (byte == '\n') {
            // The LF of a CR LF ends no second line.
            if (counted == 0 || text[counted - 1] != '\r') {
                ++at.line;
                at.column = 1;
            }
        } else if (byte == '\r') {
            ++at.line;
            at.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++at.column; // continuation bytes belong to the character before
        }
    }
    return at;
}

} // namespace tavrel
