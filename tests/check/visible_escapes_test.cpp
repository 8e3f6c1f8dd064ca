#include "check/visible_escapes.h"
#include "scan/utf8_text.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

std::string utf8_of(char32_t code)
{
    std::string text;
    append_utf8(text, code);
    return text;
}

TEST(VisibleEscapes, BidirectionalAndZeroWidthCharactersAreShownAsEscapes)
{
    // Each range's ends, and the characters just beside them that stay.
    const struct
    {
        char32_t code;
        const char *shown;
    } escaped[] = {
        {0x061C, "\\u061C"}, {0x200B, "\\u200B"}, {0x200F, "\\u200F"}, {0x202A, "\\u202A"}, {0x202E, "\\u202E"},
        {0x2060, "\\u2060"}, {0x2066, "\\u2066"}, {0x2069, "\\u2069"}, {0xFEFF, "\\uFEFF"}, {0x2028, "\\u2028"},
    };
    for (const auto &[code, shown] : escaped)
        EXPECT_EQ(visible("a" + utf8_of(code) + "b"), "a" + std::string(shown) + "b") << std::hex << unsigned(code);
    for (const char32_t code : {0x061Bu, 0x061Du, 0x200Au, 0x2010u, 0x2027u, 0x202Fu, 0x2061u, 0x2065u, 0x206Au, 0xFEFEu,
                                0xFF01u, 0x00E9u})
        EXPECT_EQ(visible(utf8_of(code)), utf8_of(code)) << std::hex << unsigned(code);
    // A name that reads backwards on a terminal shows its control instead.
    EXPECT_EQ(visible("Topics/invoice\xE2\x80\xAEgpj.xml"), "Topics/invoice\\u202Egpj.xml");
}

} // namespace
} // namespace tavrel
