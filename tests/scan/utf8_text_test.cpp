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

// ASCII is skipped in blocks of up to 64 bytes: a bad byte or a character
// beyond ASCII is seen at every place of a long text.
TEST(Utf8Text, LongTextsAreCheckedAtEveryPlace)
{
    for (std::size_t place = 0; place < 140; ++place) {
        std::string text(140, 'a');
        text[place] = '\xFF';
        EXPECT_FALSE(is_valid_utf8(text)) << "a bad byte at " << place;
        text.replace(place, 1, "\xC3\xA4");
        EXPECT_TRUE(is_valid_utf8(text)) << "a two-byte character at " << place;
        text.erase(place + 1, 1);
        EXPECT_FALSE(is_valid_utf8(text)) << "a character cut short at " << place;
    }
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

TEST(Utf8Text, LetterCaseIsUnicodeSimpleCaseFolding)
{
    const struct { std::string_view a, b; bool equal; } cases[] = {
        {"Intro", "iNTRO", true},
        {"\xC3\x84rger", "\xC3\xA4RGER", true},          // Ärger, äRGER
        {"\xCE\xA9", "\xCF\x89", true},                  // Ω, ω
        {"\xD0\x94\xD0\xB0", "\xD0\xB4\xD0\x90", true},  // Да, дА
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x82\xC3\x93" "D\xC5\xB9", true}, // Łódź, łÓDŹ
        {"\xC8\x98" "ablon", "\xC8\x99" "ABLON", true},     // Șablon, șABLON
        {"\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1", "\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1", true}, // Άλφα, άλφα
        {"\xD4\xB1\xD5\xBA", "\xD5\xA1\xD5\xBA", true},  // Ապ, ապ
        {"\xE1\xBA\x9E", "\xC3\x9F", true},              // ẞ, ß: one character either way
        {"\xCF\x82", "\xCE\xA3", true},                  // final ς, Σ
        {"\xE2\x84\xAA" "elvin", "kELVIN", true},         // the Kelvin sign is a K
        {"\xC5\xBF" "it", "SIT", true},                    // long s
        {"\xEA\xAD\xB0", "\xE1\x8E\xA0", true},          // Cherokee folds to its capital
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},  // Deseret, beyond 16 bits
        {"\xC3\x9F", "ss", false},                         // no folding into two characters
        {"\xC4\xB0", "i", false},                          // nor the Turkic İ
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
        EXPECT_EQ(fold_case(c.a) == fold_case(c.b), c.equal) << c.a << " / " << c.b;
        const auto whole = CaseIgnoringSearch(c.a).find_in(c.b);
        EXPECT_EQ(whole && whole->begin == 0 && whole->end == c.b.size(), c.equal) << c.a << " / " << c.b;
    }
    EXPECT_EQ(fold_case("\xC3\x84Rger \xC9 \xD0\x94 \xE1\xBA\x9E"), "\xC3\xA4rger \xC9 \xD0\xB4 \xC3\x9F");
    EXPECT_EQ(case_folded(U'\u0218'), U'\u0219');
    EXPECT_EQ(case_folded(U'\U0001E921'), U'\U0001E943'); // Adlam, the last pair
    EXPECT_EQ(case_folded(U'\U0010FFFF'), U'\U0010FFFF');
}

TEST(Utf8Text, SearchIgnoringCaseGivesTheBytesMatched)
{
    const struct { std::string_view needle, text; std::size_t from; std::optional<std::pair<std::size_t, std::size_t>> match; } cases[] = {
        {"t05", "Topic T05, t05", 0, std::pair<std::size_t, std::size_t>{6, 9}},
        {"t05", "Topic T05, t05", 7, std::pair<std::size_t, std::size_t>{11, 14}},
        {"KELVIN", "at 3 \xE2\x84\xAA" "elvin", 0, std::pair<std::size_t, std::size_t>{5, 13}}, // a 3-byte K
        {"stra\xC3\x9F" "e", "Die STRA\xE1\xBA\x9E" "E", 0, std::pair<std::size_t, std::size_t>{4, 12}},
        {"\xCE\xAC\xCE\xBB", "\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1", 0, std::pair<std::size_t, std::size_t>{0, 4}},
        {"aab", "aaab", 0, std::pair<std::size_t, std::size_t>{1, 4}}, // a failed start is tried again one on
        {"ab", "a", 0, std::nullopt},
        {"x", "", 0, std::nullopt},
        {"", "text", 0, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto found = CaseIgnoringSearch(c.needle).find_in(c.text, c.from);
        EXPECT_EQ(found ? std::optional(std::pair(found->begin, found->end)) : std::nullopt, c.match) << c.needle;
    }
}

} // namespace
} // namespace tavrel
