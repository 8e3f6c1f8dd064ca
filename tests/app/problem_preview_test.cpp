// Each problem in its context in the real window: the preview beside the
// problems list, its likely fix, opening its file, and the broken links
// grouped by target.
#include "window_test.h"

#include "app/entry_edit.h"
#include "app/problem_preview.h"
#include "app/problems_model.h"
#include "app/problems_panel.h"
#include "app/wanted_topics_model.h"
#include "fixture_project.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

#include <filesystem>

namespace {

using tavrel::testing::FixtureProject;

std::string topicFile(const std::string &title, const std::string &paragraphs)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<topic template=\"Default\">\n"
           "  <title translate=\"true\">"
        + title + "</title>\n  <body>\n" + paragraphs + "  </body>\n</topic>\n";
}

// Both arguments go into the XML unescaped, so a caller escapes them itself, as writeProject does
// with "&amp;".
std::string link(const std::string &target, const std::string &text)
{
    return "<link displaytype=\"text\" type=\"topiclink\" href=\"" + target + "\">" + text + "</link>";
}

// Installation and Overview; Guide's second paragraph links to
// "Instalation" (line 6), and Guide, Notes and Tips link to "Gone", Notes
// twice.
void writeProject(const FixtureProject &project)
{
    project.write_file("Topics/Installation.xml", topicFile("Installation", "    <para>Install it.</para>\n"));
    project.write_file("Topics/Overview.xml", topicFile("Overview", "    <para>All of it.</para>\n"));
    project.write_file("Topics/Guide.xml",
                       topicFile("Guide",
                                 "    <para><text>First we start.</text></para>\n"
                                 "    <para><text>See </text>"
                                     + link("Instalation", "the install &amp; setup guide")
                                     + "<text> before you begin.</text><image src=\"shot.png\"/></para>\n"
                                       "    <para>"
                                     + link("Gone", "gone") + link("Overview", "o") + "</para>\n"));
    // Two links to "Gone" from one topic, so that the count of links and the count of topics
    // differ when grouped: 1 + 2 + 1 = 4 links from 3 topics.
    project.write_file(
        "Topics/Notes.xml",
        topicFile("Notes", "    <para>" + link("Gone", "a") + link("Gone", "b") + link("Overview", "o") + "</para>\n"));
    // With the links to Overview above, each of the five topics is the target of some link, Tips
    // by its own.
    project.write_file("Topics/Tips.xml",
                       topicFile("Tips",
                                 "    <para>" + link("Gone", "c") + link("Guide", "g") + link("Notes", "n")
                                     + link("Tips", "t") + link("Installation", "i") + "</para>\n"));
}

// Drives the real window: a test writes the project, calls go() to run the checks, then picks rows
// through rowWithMessage() and makeCurrent() and reads what the preview shows. Rows have to be
// looked up after go(), since the model gets its findings there.
class ProblemPreviewTest : public ShownWindowTest
{
protected:
    ProblemsPanel &panel() { return *named<ProblemsPanel>(window, "problemsPanel"); }
    ProblemPreview &preview() { return *panel().preview(); }
    ProblemsModel &model() { return *panel().model(); }

    void go()
    {
        named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
        waitForGo();
    }

    // Gives the first row, in the order shown, whose message begins with the text, or -1 if none
    // does. Matching the start alone lets a caller leave out the "did you mean" part that may
    // follow.
    int rowWithMessage(const QString &start)
    {
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().index(row, ProblemsModel::MessageColumn).data().toString().startsWith(start))
                return row;
        return -1;
    }

    // The preview follows the table's current row, so this is how a test chooses a problem.
    void makeCurrent(int row)
    {
        panel().table()->setFocus(Qt::OtherFocusReason);
        panel().table()->setCurrentIndex(model().index(row, 0));
    }

    // The preview's text with the marked part in [brackets].
    QString previewText()
    {
        // Walks the document's blocks and their fragments. A fragment is a run of one character
        // format, so the bold link text comes out apart from the plain text around it and gets the
        // brackets. Blocks are joined by a line break, with none before the first.
        QString text;
        const QTextDocument *document = preview().textView()->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (block != document->begin())
                text += u'\n';
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                const bool marked = fragment.fragment().charFormat().fontWeight() == QFont::Bold;
                text += marked ? u'[' + fragment.fragment().text() + u']' : fragment.fragment().text();
            }
        }
        return text;
    }

    // GoogleTest makes a new fixture object for each test, so a file removed in one test is
    // missing from that test's project only.
    FixtureProject project;
};

TEST_F(ProblemPreviewTest, TheSelectedProblemShowsInItsParagraphWithItsSuggestion)
{
    writeProject(project);
    go();
    ASSERT_TRUE(panel().isVisible());
    EXPECT_TRUE(preview().isVisible());
    // Nothing is read until a problem is chosen.
    EXPECT_EQ(previewText(), "");
    const int misspelt = rowWithMessage("link to \"Instalation\"");
    ASSERT_GE(misspelt, 0);
    // The list says the likely fix where the text format does.
    EXPECT_EQ(model().index(misspelt, ProblemsModel::MessageColumn).data().toString(),
              "link to \"Instalation\" matches no topic (did you mean \"Installation\"?)");

    makeCurrent(misspelt);
    EXPECT_EQ(preview().placeLabel()->text(), "Topics/Guide.xml, line 6");
    // The link's "&amp;" reads as "&" here, and only the broken link's own text is marked, not the
    // sentence around it.
    EXPECT_EQ(previewText(), "See [the install & setup guide] before you begin. [image shot.png]");
    EXPECT_EQ(preview().suggestionLabel()->text(), "Did you mean \"Installation\"? (a name spelt nearly so)");
    // Only text: the image it names is not loaded.
    EXPECT_FALSE(preview().textView()->document()->toHtml().contains("<img"));

    // The file is read when the problem is chosen: one gone since the GO
    // says so.
    const int gone = rowWithMessage("link to \"Gone\"");
    ASSERT_GE(gone, 0);
    std::filesystem::remove(project.root() / "Topics" / "Guide.xml");
    // The misspelt link's row is already current, and setting the same index again changes
    // nothing. Moving to another row and back makes the preview read the file anew.
    makeCurrent(gone);
    makeCurrent(misspelt);
    EXPECT_TRUE(previewText().startsWith("Sorry, failed to read file.")) << previewText().toStdString();
    // The suggestion still shows although the file can no longer be read.
    EXPECT_EQ(preview().suggestionLabel()->text(), "Did you mean \"Installation\"? (a name spelt nearly so)");
}

TEST_F(ProblemPreviewTest, OpenFileSaysTheLineOrThatNothingCouldOpenIt)
{
    writeProject(project);
    go();
    // The opener below captures this by reference, so setting it to true later makes the next
    // opening succeed without a new opener.
    bool handled = false;
    QList<QUrl> opened;
    // Stands in for the system's opener: it records the address and starts no program.
    window.openUrl = [&](const QUrl &address) {
        opened << address;
        return handled;
    };
    makeCurrent(rowWithMessage("link to \"Instalation\""));
    const QString guide = QString::fromStdString(tavrel::testing::native(project.folder_text() + "/Topics/Guide.xml"));

    // Triggering a disabled action does nothing, so the one recorded address also shows that the
    // action was enabled.
    panel().openFileAction()->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile(guide));
    EXPECT_EQ(preview().outcomeLabel()->text(),
              "Nothing could open Topics/Guide.xml: no program of this system opens it. Copy its path and line for "
              "an editor.");
    ASSERT_TRUE(preview().copyPlaceButton()->isVisible());
    QTest::mouseClick(preview().copyPlaceButton(), Qt::LeftButton);
    // The copied place is the full path, a colon and the line, while the message above names the
    // file relative to the project.
    EXPECT_EQ(QApplication::clipboard()->text(), guide + ":6");

    handled = true;
    // The click on the copy button may have moved the focus, so the table gets it back before the
    // key press.
    panel().table()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(panel().table(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(preview().outcomeLabel()->text(),
              "Opened with the system's program for the file: the problem is at line 6.");
    EXPECT_FALSE(preview().copyPlaceButton()->isVisible());
    // Another problem starts afresh.
    makeCurrent(rowWithMessage("link to \"Gone\""));
    EXPECT_EQ(preview().outcomeLabel()->text(), "");
}

TEST_F(ProblemPreviewTest, BrokenLinksGroupByTargetWithTheTopicsThatLinkToIt)
{
    writeProject(project);
    go();
    QToolButton *group = panel().groupByTargetButton();
    // Counts the targets, "Gone" and "Instalation", not the five broken links that lead to them.
    EXPECT_EQ(group->text(), "Group by target (2)");
    group->click();
    QTableView *wanted = panel().wantedTable();
    ASSERT_TRUE(wanted->isVisible());
    EXPECT_FALSE(panel().table()->isVisible());
    const QAbstractItemModel *rows = wanted->model();
    ASSERT_EQ(rows->rowCount(), 2);
    const auto cell = [&](int row, int column) { return rows->index(row, column).data().toString(); };
    // The target that most topics link to first.
    EXPECT_EQ(QStringList({cell(0, WantedTopicsModel::TargetColumn), cell(0, WantedTopicsModel::TopicsColumn),
                           cell(0, WantedTopicsModel::LinksColumn), cell(0, WantedTopicsModel::SuggestionColumn)}),
              QStringList({"Gone", "3", "4", ""}));
    // The suggestion column holds the bare name, without the "did you mean" wording of the
    // problem's message.
    EXPECT_EQ(QStringList({cell(1, WantedTopicsModel::TargetColumn), cell(1, WantedTopicsModel::TopicsColumn),
                           cell(1, WantedTopicsModel::LinksColumn), cell(1, WantedTopicsModel::SuggestionColumn)}),
              QStringList({"Instalation", "1", "1", "Installation"}));

    // A target shows its first link in the preview; Enter lists its problems.
    wanted->setFocus(Qt::OtherFocusReason);
    wanted->setCurrentIndex(rows->index(0, 0));
    EXPECT_EQ(preview().placeLabel()->text(), "Topics/Guide.xml, line 7");
    QTest::keyClick(wanted, Qt::Key_Return);
    EXPECT_FALSE(group->isChecked());
    ASSERT_TRUE(panel().table()->isVisible());
    EXPECT_TRUE(panel().table()->hasFocus());
    QStringList shown;
    for (int row = 0; row < model().rowCount(); ++row)
        shown << model().index(row, ProblemsModel::TopicColumn).data().toString();
    // One row for each of the four links to "Gone", so Notes appears twice. The link to
    // "Instalation" is filtered out, though it is in Guide too.
    EXPECT_EQ(shown, (QStringList{"Guide", "Notes", "Notes", "Tips"}));
    EXPECT_EQ(model().index(0, ProblemsModel::CheckColumn).data().toString(), "broken-link");
    EXPECT_EQ(preview().placeLabel()->text(), "Topics/Guide.xml, line 7");
}

} // namespace
