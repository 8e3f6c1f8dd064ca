#include "check/checks.h"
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
    };
    for (const auto &c : cases)
        EXPECT_EQ(glob_matches(c.glob, c.text), c.matches) << c.glob << " / " << c.text;
}

TEST(IgnoreList, MatchesWhenAnyGlobMatches)
{
    // Globs of every kind side by side, so that each must be found among the others.
    IgnoreList list;
    for (const std::string glob : {"Intro", "intro_*", "Old_?", "*_draft", "*.HLP", "?", "a*b*c", "x?z*", "*mid*",
                                   "Chapter*1", "pre*", "prefix_long*", "*", "\xC3\xA4?", "*k*long*", "*q?q*"})
        if (glob != "*")
            list.add(glob);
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
    EXPECT_FALSE(IgnoreList().matches(""));
    list.add("*");
    EXPECT_TRUE(list.matches("nothing here"));
}

TEST(GlobsInIgnoreFile, OneGlobALineWithoutCommentsAndBlankLines)
{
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
    const struct { std::string target; bool external; } cases[] = {
        {"other.chm::/topic.htm", true}, {"Other.CHM", true}, {"legacy.hlp", true}, {"x::y", true},
        {"viewer.mshc", true},           {"Intro", false},    {"chm", false},       {"a.chm.txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names_other_help_file(c.target), c.external) << c.target;
}

} // namespace
} // namespace tavrel
