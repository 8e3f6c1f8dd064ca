/*
 * Checks that bytes in several encodings become UTF-8 and that line breaks of any kind become CR
 * LF. Both are compared byte by byte with expected strings, so the non-ASCII texts are written as
 * escapes.
 */
#include "scan/text_decoding.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(DecodeToUtf8, ByteOrderMarksAndFallback)
{
    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes of the UTF-16 texts. The units D83D DE00 join to U+1F600; a
    // lone surrogate or a last odd byte becomes U+FFFD. Bytes that are not valid UTF-8 are read as
    // Windows-1252, so ED A0 80 gives three characters.
    const struct { std::string name, bytes, utf8; } cases[] = {
        {"utf-8 with BOM", "\xEF\xBB\xBF<t>\xC3\xA4</t>", "<t>\xC3\xA4</t>"},
        {"plain utf-8", "\xE4\xB8\xAD\xE6\x96\x87 ok", "\xE4\xB8\xAD\xE6\x96\x87 ok"},
        {"utf-16 le", "\xFF\xFE" "A\0\xE4\0\x3D\xD8\x00\xDE"s, "A\xC3\xA4\xF0\x9F\x98\x80"},
        {"utf-16 be", "\xFE\xFF" "\0A\0\xE4"s, "A\xC3\xA4"},
        {"utf-16 lone surrogate and odd byte", "\xFF\xFE" "\x00\xD8" "A\0" "B"s, "\xEF\xBF\xBD" "A\xEF\xBF\xBD"},
        {"windows-1252", "Caf\xE9 \x95 \x80 \x81\x9D", "Caf\xC3\xA9 \xE2\x80\xA2 \xE2\x82\xAC \xC2\x81\xC2\x9D"},
        {"overlong utf-8 is not utf-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"truncated utf-8 is not utf-8", "ab\xE4\xB8", "ab\xC3\xA4\xC2\xB8"},
        {"surrogate in utf-8 is not utf-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
    };
    for (const auto &c : cases) {
        std::string scratch;
        EXPECT_EQ(decode_to_utf8(c.bytes, scratch), c.utf8) << c.name;
    }
}

TEST(NormalizeLineBreaks, EveryBreakBecomesCrLf)
{
    // LF followed by CR is two breaks, not one.
    EXPECT_EQ(normalize_line_breaks("a\r\nb\rc\nd\n\re"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
    EXPECT_EQ(normalize_line_breaks("no break"), "no break");
    // Texts are looked through sixteen characters at a time: a break is seen
    // at every place of a longer text.
    for (std::size_t place = 0; place < 40; ++place) {
        for (const char line_break : {'\r', '\n'}) {
            // Forty characters cover two whole blocks of sixteen and a rest of eight.
            std::string text(40, 'x');
            text[place] = line_break;
            std::string expected = text;
            expected.replace(place, 1, "\r\n");
            EXPECT_EQ(normalize_line_breaks(text), expected) << int(line_break) << " at " << place;
        }
    }
}

} // namespace
} // namespace tavrel
