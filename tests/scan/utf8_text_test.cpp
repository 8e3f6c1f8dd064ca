/*
 * Checks the UTF-8 helpers against literal byte strings: decoding the first character, validating
 * a whole text, encoding a code point, and comparing with letter case ignored. Tables drive most
 * of the checks, and the case or code point is printed on failure. Two kinds of case comparison
 * are kept apart: the ASCII one leaves other letters as they are, while the wider one also matches
 * accented Latin, Greek and Cyrillic letters.
 */
#include "scan/utf8_text.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(Utf8Text, FirstCharacterIsWellFormedOrNothing)
{
    // Rejected text expects length 0 and code 0. Literals such as "\x80" "A" are split because a
    // hex escape would otherwise take the A as another digit.
    const struct { std::string_view name, text; std::size_t length; char32_t code; } cases[] = {
        {"ascii", "A", 1, U'A'},
        {"two bytes", "\xC3\xA4", 2, U'\u00E4'},
        {"three bytes", "\xE4\xB8\xAD", 3, U'\u4E2D'},
        {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"empty", "", 0, 0},
        {"continuation byte", "\x80" "A", 0, 0},
        {"overlong two bytes", "\xC1\x81", 0, 0},
        {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
        {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 0},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"lead byte F5", "\xF5\x80\x80\x80", 0, 0},
        {"truncated", "\xE4\xB8", 0, 0},
        {"broken continuation", "\xC3" "A", 0, 0},
    };
    for (const auto &c : cases) {
        const Utf8Character character = first_utf8_character(c.text);
        EXPECT_EQ(character.length, c.length) << c.name;
        EXPECT_EQ(character.code, c.code) << c.name;
        // No row holds more than one well-formed character, so the text is valid exactly when that
        // character spans it. Empty text counts as valid (0 == 0), but "\xC3" "A" does not (0
        // against 2).
        EXPECT_EQ(is_valid_utf8(c.text), c.length == c.text.size()) << c.name;
    }
}

TEST(Utf8Text, EncodingDecodesBack)
{
    // The values stand on both sides of each change in encoded length: U+007F takes one byte,
    // U+0080 two, U+07FF two, U+0800 three, U+10000 four.
    for (const char32_t code : {U'\0', U'A', U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000',
                                U'\U0010FFFF'}) {
        std::string text;
        append_utf8(text, code);
        const Utf8Character character = first_utf8_character(text);
        EXPECT_EQ(character.length, text.size()) << std::uint32_t(code);
        EXPECT_EQ(character.code, code) << std::uint32_t(code);
    }
    // Long ASCII runs and a bad byte after them.
    EXPECT_TRUE(is_valid_utf8("0123456789abcdef\xC3\xA4 0123456789abcdef"));
    EXPECT_FALSE(is_valid_utf8("0123456789abcdef0123456789abcdef\xFF"));
}

TEST(Utf8Text, AsciiCase)
{
    EXPECT_TRUE(equal_ignoring_ascii_case("Topic.XML", "topic.xml"));
    EXPECT_FALSE(equal_ignoring_ascii_case("topic.xml", "topic.xm"));
    EXPECT_FALSE(equal_ignoring_ascii_case("\xC3\x84", "\xC3\xA4")); // other letters keep their case
    EXPECT_TRUE(ends_with_ignoring_ascii_case("help.CHM", ".chm"));
    // The suffix is longer than the text, so no tail of that length exists to compare.
    EXPECT_FALSE(ends_with_ignoring_ascii_case("chm", ".chm"));
    EXPECT_EQ(ascii_lower('Q'), 'q');
    EXPECT_EQ(ascii_upper('q'), 'Q');
    EXPECT_EQ(ascii_upper('\xE4'), '\xE4');
}

TEST(Utf8Text, LetterCaseOfLatinGreekAndCyrillic)
{
    const struct { std::string_view a, b; bool equal; } cases[] = {
        {"Intro", "iNTRO", true},
        {"\xC3\x84rger", "\xC3\xA4RGER", true},          // Ärger, äRGER
        {"\xCE\xA9", "\xCF\x89", true},                  // Ω, ω
        {"\xD0\x94\xD0\xB0", "\xD0\xB4\xD0\x90", true},  // Да, дА
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x82\xC3\x93" "D\xC5\xB9", true}, // Łódź, łÓDŹ
        {"ab", "abc", false},
        {"\xC3\x97", "\xC3\xB7", false}, // × and ÷ are no letters
        // A byte that starts no character equals only itself: not the letter
        // an overlong form spells, nor the character of the byte's number.
        {"\xC1\x81", "a", false},
        {"\xC9", "\xC3\xA9", false},
        {"x\xFFy", "X\xFFY", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        // Folding both texts must give the same verdict as comparing them directly.
        EXPECT_EQ(fold_case(c.a) == fold_case(c.b), c.equal) << c.a << " / " << c.b;
    }
    // The lone byte \xC9 passes through unchanged, and folding resumes after it.
    EXPECT_EQ(fold_case("\xC3\x84Rger \xC9 \xD0\x94"), "\xC3\xA4rger \xC9 \xD0\xB4");
}

} // namespace
} // namespace tavrel
