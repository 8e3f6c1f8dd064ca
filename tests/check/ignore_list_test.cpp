#include "check/link_checks.h"
#include "check/ignore_list.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(GlobMatches, StarAndQuestionMark)
{
    const struct { std::string glob, text; bool matches; } cases[] = {
        {"abc", "abc", true},
        {"abc", "abC", false}, // letter case counts, as for topic IDs
        {"abc", "abcd", false},
        {"*", "", true},
        {"*", "anything at all", true},
        {"Old_*", "Old_Intro", true},
        {"Old_*", "New_Intro", false},
        {"*_draft", "intro_draft", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXcYYb", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "a\xC3\xA4" "c", true}, // one character, two bytes
        {"*.chm::*", "help.chm::/topic.htm", true},
        {"**a", "bba", true},
        {"*a?c*d", "xxabbcd", false}, // "a?c" fits nowhere
        {"*a?c*d", "xabcabcxd", true},
        {"*aab*", "aaab", true},      // the search goes on inside a partial find
        {"a*a", "a", false},          // start and end may not share a character
        {"a*", "a", true},
        {"*\xA9", "\xC3\xA9", false}, // a byte inside a character is no character
        {"?", "\xFF", true},           // a byte that starts no character is one
        {"\xC3?", "\xC3\xA9", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(glob_matches(c.glob, c.text), c.matches) << c.glob << " / " << c.text;
}

TEST(IgnoreList, MatchesWhenAnyGlobMatches)
{
    // Globs of every kind side by side, so that each must be found among the others.
    IgnoreList list;
    // "*" is skipped here because it would match every text and hide the misses expected below; it
    // is added at the end.
    for (const std::string glob : {"Intro", "intro_*", "Old_?", "*_draft", "*.HLP", "?", "a*b*c", "x?z*", "*mid*",
                                   "Chapter*1", "pre*", "prefix_long*", "*", "\xC3\xA4?", "*k*long*", "*q?q*"})
        if (glob != "*")
            list.add(glob);
    // Near misses show the limits: "xz" fails "x?z*" because the question mark needs a character,
    // "_qq_" fails "*q?q*" for the same reason, and "long k" has the parts of "*k*long*" in the
    // wrong order.
    const struct { std::string text; bool ignored; } cases[] = {
        {"Intro", true},        {"intro", false},          {"Intro2", false},      {"intro_", true},
        {"intro_x", true},      {"Old_A", true},           {"Old_AB", false},      {"Old_\xC3\xA4", true},
        {"x_draft", true},      {"_draft", true},          {"draft", false},       {"a.HLP", true},
        {"a.hlp", false},       {"z", true},               {"", false},            {"\xC3\xA4", true},
        {"abc", true},          {"aXbXc", true},           {"acb", false},         {"xyz", true},
        {"xyzzy", true},        {"xz", false},             {"in the middle", true}, {"Chapter 1", true},
        {"Chapter 2", false},   {"prefix", true},          {"pr", false},          {"\xC3\xA4\xC3\xB6", true},
        {"\xC3\xA4", true},   {"nothing here", false},   {"k-long-", true},      {"long k", false},
        {"_qAq_", true},        {"_qq_", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.matches(c.text), c.ignored) << c.text;
    // A list without globs matches nothing, not even the empty text that "*" would match.
    EXPECT_FALSE(IgnoreList().matches(""));
    // The same text was a miss in the table above, so this also shows that a glob added after the
    // first matching still takes effect.
    list.add("*");
    EXPECT_TRUE(list.matches("nothing here"));
}

// A long glob against a long text: searching each part from every place
// would take the product of their lengths (minutes here).
TEST(GlobMatches, LongGlobsAgainstLongTextsTakeTheirLengths)
{
    const std::string text(2'000'000, 'a');
    const std::string run(100'000, 'a');
    EXPECT_FALSE(glob_matches("*" + run + "b*", text));
    EXPECT_TRUE(glob_matches("*" + run + "*", text + "b"));
    EXPECT_FALSE(glob_matches("*" + run + "?b*", text));
    std::string many_stars;
    for (int i = 0; i < 50'000; ++i)
        many_stars += "a*";
    EXPECT_FALSE(glob_matches("*" + many_stars + "b", text));
    EXPECT_TRUE(glob_matches("*" + many_stars + "b", text + "b"));
}

// Literals that overlap and hold each other are each found where a text
// holds them; many globs cost a text one pass, not one per glob (at these
// sizes, a search per glob and text would take minutes).
TEST(IgnoreList, ManyGlobsAreFoundThroughTheirLiterals)
{
    IgnoreList list;
    for (const std::string glob : {"*he*", "*she?*", "*his*", "*hers*x", "x*rs", "ab*", "abc?*", "abcd*e"})
        list.add(glob);
    const struct { std::string text; bool ignored; } cases[] = {
        {"ushe", true},  {"ushers", true}, {"shex", true},  {"hisx", true}, {"sh", false},
        {"xrs", true},   {"hrs", false},   {"abz", true},   {"abcd", true}, {"ab", true},
        {"a", false},    {"ushersx", true}, {"s_hix", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list.matches(c.text), c.ignored) << c.text;

    IgnoreList many;
    constexpr int glob_count = 20'000;
    for (int i = 0; i < glob_count; ++i) {
        many.add("*inner" + std::to_string(i) + "x*");
        many.add("start" + std::to_string(i) + "x*?");
        many.add("?*end" + std::to_string(i) + "x");
    }
    int ignored = 0;
    for (int i = 0; i < 50'000; ++i) {
        const std::string number = std::to_string(i);
        ignored += many.matches("topic_inner" + number + "x_") + many.matches("start" + number + "x_")
            + many.matches("_end" + number + "x") + many.matches("topic_" + number);
    }
    EXPECT_EQ(ignored, 3 * glob_count);
}

TEST(GlobsInIgnoreFile, OneGlobALineWithoutCommentsAndBlankLines)
{
    // CR LF, a lone CR and a lone LF each end a line, blanks around a glob are dropped, and the
    // last line counts without a line end.
    EXPECT_EQ(globs_in_ignore_file("# comment\r\n  Old_*  \n\n\t# indented comment\rdraft?\nlast"),
              (std::vector<std::string>{"Old_*", "draft?", "last"}));
    EXPECT_TRUE(globs_in_ignore_file("").empty());
}

// The line made for a text, read back as an ignore file, drops that text.
TEST(IgnoreLineFor, ReadsBackAsAGlobMatchingTheText)
{
    for (const std::string_view text : {"Gone", "two words", " padded\t", "#hash", "line\nbreak", "a\r\n",
                                        "Topics/Ünïcode.xml", "under_score?*"}) {
        const std::string line = ignore_line_for(text);
        const std::vector<std::string> globs = globs_in_ignore_file(line + "\n");
        ASSERT_EQ(globs.size(), 1u) << text;
        EXPECT_TRUE(glob_matches(globs.front(), text)) << text << " as " << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << text;
    }
    EXPECT_EQ(ignore_line_for("Gone"), "Gone"); // a plain ID or target stays as it is
    EXPECT_EQ(ignore_line_for(""), "");
}

TEST(NamesOtherHelpFile, SeparatorOrHelpFileExtension)
{
    // The extension counts in any letter case, but only with its dot and at the very end: "chm"
    // and "a.chm.txt" are no other help file, while "::" is enough without an extension.
    const struct { std::string target; bool external; } cases[] = {
        {"other.chm::/topic.htm", true}, {"Other.CHM", true}, {"legacy.hlp", true}, {"x::y", true},
        {"viewer.mshc", true},           {"Intro", false},    {"chm", false},       {"a.chm.txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names_other_help_file(c.target), c.external) << c.target;
}

} // namespace
} // namespace tavrel
