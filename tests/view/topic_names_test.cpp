/*
 * Checks which topic a typed name leads to, which names the completion offers for it, and how
 * visited places are stepped through back and forward. The name tests share one set of seven
 * topics and the row texts of the report built from them, so a row number in an expectation is a
 * topic's place in that list, counted from 1. The history test needs no report: it hands in bare
 * places and checks which come back.
 */
#include "view/navigation_history.h"
#include "view/page_search.h"
#include "view/topic_names.h"

#include "links/link_model.h"
#include "report/report_page.h"
#include "report_fixtures.h"

#include <gtest/gtest.h>

namespace {

using tavrel::testing::make_inventory;

struct Names : ::testing::Test
{
    // Names collide here: two IDs differ only in letter case, and row 4's ID is row 1's title as
    // shown. A topic added anywhere but at the end shifts the row numbers expected below.
    const tavrel::LinkModel model{make_inventory({
        {"Intro", "Welcome <b>home</b>", "", {"Setup"}},
        {"Setup", "Q&amp;A<br>notes", "Snippets\\", {}},
        {"intro", "Second intro", "", {}},
        {"Welcome home", "Intro", "", {}},
        {"\xC3\x84rger", "\xD0\x94\xD0\xBE\xD0\xBC", "", {}},
        {"Untitled", "", "", {}},
        {"\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1", "STRA\xE1\xBA\x9E" "E", "", {}}, // Άλφα, STRAẞE
    })};
    // Must stay below model: members are initialised in the order of declaration, and this one
    // reads model.
    const RowTexts rows{build_report(model, "P\\ ... ..."), model.size()};
};

TEST_F(Names, TitlesAsTheReportShowsThem)
{
    const std::string titles[] = {"Welcome home", "Q&A notes", "Second intro", "Intro", "\xD0\x94\xD0\xBE\xD0\xBC", "", "STRA\xE1\xBA\x9E" "E"};
    // Stops the test on a wrong count, before the loop could read past the end of titles.
    ASSERT_EQ(rows.rowCount(), std::size(titles));
    for (std::size_t row = 1; row <= rows.rowCount(); ++row)
        EXPECT_EQ(rows.title(row), titles[row - 1]) << row;
    // The cell keeps the line break that title() turns into a space.
    EXPECT_EQ(rows.topicCell(2), "Snippets\\Setup\nQ&A\nnotes");
}

TEST_F(Names, IdBeforeTitleLetterCaseIgnored)
{
    // The empty name finds nothing although row 6 has an empty title, and "notes" finds nothing
    // because part of a title is not enough.
    const std::pair<const char *, std::optional<std::size_t>> cases[] = {
        {"intro", 1},                              // the first topic of the ID
        {"INTRO", 1},
        {"welcome HOME", 4},                       // an ID wins over row 1's title
        {"q&a notes", 2},                          // the title as shown
        {" second intro ", 3},                     // white space around
        {"\xC3\xA4RGER", 5},                       // letter case beyond ASCII
        {"\xD0\xB4\xD0\xBE\xD0\xBC", 5},
        {"\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1", 7},        // άλφα: a tonos on a capital
        {"stra\xC3\x9F" "e", 7},                           // straße: ẞ is a capital ß
        {"Q&amp;A notes", std::nullopt},           // not as written in the file
        {"notes", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[name, row] : cases)
        EXPECT_EQ(rowNamed(model, rows, QString::fromUtf8(name)), row) << name;
}

TEST_F(Names, CompletionListsEachNameOnceSortedIgnoringCase)
{
    QStringList texts;
    for (const TopicName &name : topicNames(model, rows))
        texts << name.text;
    // Seven IDs and six non-empty titles make 13 names; "Intro" and "Welcome home" are each an ID
    // and a title, which leaves 11.
    EXPECT_EQ(texts, (QStringList{"Intro", "intro", "Q&A notes", "Second intro", "Setup",
                                  QString::fromUtf8("STRA\xE1\xBA\x9E" "E"), "Untitled", "Welcome home",
                                  QString::fromUtf8("\xC3\x84rger"), QString::fromUtf8("\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1"),
                                  QString::fromUtf8("\xD0\x94\xD0\xBE\xD0\xBC")}));
}

// The completion offers the names the jump would find.
TEST_F(Names, CompletionFoldsTheTextTypedAsTheJumpDoes)
{
    TopicNameCompleter completer(topicNames(model, rows), nullptr);
    const std::pair<const char *, QStringList> cases[] = {
        {"INTR", {"Intro", "intro"}},
        {"\xC3\xA4", {QString::fromUtf8("\xC3\x84rger")}},                                // ä
        {"\xCE\xAC\xCE\xBB", {QString::fromUtf8("\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1")}}, // άλ
        {"stra\xC3\x9F", {QString::fromUtf8("STRA\xE1\xBA\x9E" "E")}},                    // straß
        {"strass", {}},
        {"s", {"Second intro", "Setup", QString::fromUtf8("STRA\xE1\xBA\x9E" "E")}},
    };
    for (const auto &[typed, offered] : cases) {
        completer.setCompletionPrefix(QString::fromUtf8(typed));
        QStringList names;
        // setCurrentRow returns false past the last match, so without a match names stays empty.
        for (int row = 0; completer.setCurrentRow(row); ++row)
            names << completer.currentCompletion();
        EXPECT_EQ(names, offered) << typed;
    }
}

TEST(NavigationHistory, GoesBackAndForwardAsABrowserDoes)
{
    NavigationHistory history;
    const ReportPlace top{0, 0}, row5{5, 0}, row9{9, 2.5}, row3{3, 0};
    EXPECT_FALSE(history.canGoBack());
    EXPECT_EQ(history.goBack(top), std::nullopt);

    history.recordMove(top);  // top -> 5
    history.recordMove(row5); // 5 -> 9
    // The place being left is passed in because recordMove was never given row 9; the second
    // goForward below can return it only from here.
    EXPECT_EQ(history.goBack(row9), row5);
    EXPECT_EQ(history.goBack(row5), top);
    EXPECT_FALSE(history.canGoBack());
    EXPECT_EQ(history.goForward(top), row5);
    EXPECT_EQ(history.goForward(row5), row9);
    EXPECT_FALSE(history.canGoForward());

    EXPECT_EQ(history.goBack(row9), row5);
    history.recordMove(row5); // 5 -> 3 forgets the way forward to 9
    EXPECT_FALSE(history.canGoForward());
    EXPECT_EQ(history.goBack(row3), row5);
    // By now top lies behind and row 3 ahead, so clear has both directions to empty.
    history.clear();
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.canGoForward());
}

} // namespace
