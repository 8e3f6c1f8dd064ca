// The table of contents beside the report, and the Show choice that narrows
// the report's rows on screen, in the real window.
#include "window_test.h"

#include "app/contents_dock.h"
#include "app/entry_edit.h"
#include "fixture_project.h"
#include "view/find_bar.h"
#include "view/report_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

using tavrel::testing::FixtureProject;

std::string topicId(int row)
{
    return (row < 10 ? "T0" : "T") + std::to_string(row);
}

class ContentsAndRowsTest : public ShownWindowTest
{
protected:
    void go()
    {
        named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
        named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
        waitForGo();
    }

    // Topics T01 to T40, in rows 1 to 40, each linking to the next; T10 and
    // T25 link to "Gone" too.
    void writeLinkedTopics()
    {
        for (int row = 1; row <= 40; ++row) {
            std::vector<std::string> targets{topicId(row % 40 + 1)};
            if (row == 10 || row == 25)
                targets.push_back("Gone");
            project.write_file("Topics/" + topicId(row) + ".xml",
                               tavrel::testing::topic_xml("Title " + topicId(row), targets));
        }
    }

    ContentsDock &dock() { return *named<ContentsDock>(window, "contentsDock"); }
    ReportView &view() { return *named<ReportView>(window, "reportView"); }
    QAction *command(const char *name) { return named<QAction>(window, name); }

    // Every item of the tree, depth first, as "depth caption".
    QStringList treeLines()
    {
        QStringList lines;
        const std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            lines << QString::number(depth) + u' ' + item->text(0);
            for (int child = 0; child < item->childCount(); ++child)
                walk(item->child(child), depth + 1);
        };
        for (int top = 0; top < dock().contentsTree()->topLevelItemCount(); ++top)
            walk(dock().contentsTree()->topLevelItem(top), 0);
        return lines;
    }

    QTreeWidgetItem *treeItem(const QString &caption)
    {
        const QList<QTreeWidgetItem *> found =
            dock().contentsTree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.constFirst();
    }

    std::vector<std::size_t> shownRows()
    {
        std::vector<std::size_t> rows;
        for (std::size_t row = 1; row <= view().topicCount(); ++row)
            if (view().rowShown(row))
                rows.push_back(row);
        return rows;
    }

    FixtureProject project;
};

TEST_F(ContentsAndRowsTest, TheContentsDockShowsTheTableOfContentsAndLeadsToTopicRows)
{
    writeLinkedTopics();
    project.write_file("Topics/Snippets/S.xml", tavrel::testing::topic_xml("Snippet", {}));
    project.write_file("Maps/table_of_contents.xml",
                       "<map>\n"
                       "<topicref><caption>Chapter &amp; one</caption>\n"
                       "  <topicref href=\"T01\"><caption>First</caption>\n"
                       "    <topicref href=\"T30\"><caption>Thirtieth</caption></topicref>\n"
                       "  </topicref>\n"
                       "  <topicref href=\"Gone\"><caption>Lost</caption></topicref>\n"
                       "</topicref>\n"
                       "<topicref type=\"weblink\" href=\"https://example.com/\"><caption>Site</caption></topicref>\n"
                       "</map>\n");
    // Before any GO the dock says where its contents come from.
    EXPECT_FALSE(dock().isVisible());
    EXPECT_TRUE(dock().emptyLabel()->isVisibleTo(&dock()));
    go();

    // Its key shows it beside the report and takes the focus into the tree.
    QAction *action = command("contentsAction");
    ASSERT_TRUE(named<QMenu>(window, "viewMenu")->actions().contains(action));
    EXPECT_FALSE(action->isChecked());
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(dock().isVisible());
    EXPECT_EQ(window.dockWidgetArea(&dock()), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(dock().contentsTree()->hasFocus());
    EXPECT_TRUE(action->isChecked());
    EXPECT_FALSE(dock().emptyLabel()->isVisibleTo(&dock()));

    // The captions in their order and depth; readers get the tree by name.
    EXPECT_EQ(treeLines(), (QStringList{"0 Chapter & one", "1 First", "2 Thirtieth", "1 Lost", "0 Site"}));
    EXPECT_EQ(dock().contentsTree()->accessibleName(), "Contents");
    // The entry that names no topic is marked and says why; the others say what they are.
    QTreeWidgetItem *lost = treeItem("Lost");
    ASSERT_NE(lost, nullptr);
    EXPECT_FALSE(lost->icon(0).isNull());
    EXPECT_EQ(lost->toolTip(0), "names no topic: \"Gone\"");
    EXPECT_EQ(lost->data(0, Qt::AccessibleDescriptionRole).toString(), "level 2: names no topic: \"Gone\"");
    EXPECT_TRUE(treeItem("First")->icon(0).isNull());
    EXPECT_EQ(treeItem("First")->toolTip(0), "topic \"T01\", Topics/T01.xml");
    EXPECT_EQ(treeItem("Chapter & one")->toolTip(0), "heading");
    EXPECT_EQ(treeItem("Site")->toolTip(0), "web link to \"https://example.com/\"");
    EXPECT_EQ(dock().tabs()->tabText(0), "Contents (1 broken)");

    // Enter on an entry shows its topic's row with the landing mark; Back
    // returns; an entry without a topic leaves the report where it is.
    ASSERT_LT(view().topRow(), 30u);
    dock().contentsTree()->setCurrentItem(treeItem("Thirtieth"));
    QTest::keyClick(dock().contentsTree(), Qt::Key_Return);
    EXPECT_EQ(view().topRow(), 30u);
    EXPECT_EQ(view().flashedRow(), std::optional<std::size_t>(30));
    dock().contentsTree()->setCurrentItem(lost);
    QTest::keyClick(dock().contentsTree(), Qt::Key_Return);
    EXPECT_EQ(view().topRow(), 30u);

    // The second list, a key away: the topics of Topics itself that it
    // leaves out, not the snippet; each leads to its row too.
    QTest::keyClick(dock().contentsTree(), Qt::Key_PageDown, Qt::ControlModifier);
    QTreeWidget *leftOut = dock().leftOutList();
    EXPECT_EQ(dock().tabs()->currentIndex(), 1);
    EXPECT_TRUE(leftOut->hasFocus());
    EXPECT_EQ(dock().tabs()->tabText(1), "Not in contents (38)");
    ASSERT_EQ(leftOut->topLevelItemCount(), 38);
    EXPECT_EQ(leftOut->topLevelItem(0)->text(0), "T02");
    EXPECT_EQ(leftOut->topLevelItem(0)->text(1), "Title T02");
    EXPECT_TRUE(leftOut->findItems("S", Qt::MatchExactly).isEmpty());
    leftOut->setCurrentItem(leftOut->findItems("T20", Qt::MatchExactly).constFirst());
    QTest::keyClick(leftOut, Qt::Key_Return);
    EXPECT_EQ(view().topRow(), 20u);

    // Pressed again in the dock, the key hides it.
    QTest::keyClick(leftOut, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(dock().isVisible());
    EXPECT_FALSE(action->isChecked());

    // A project without a table of contents says so; its second list is
    // off. A hidden dock is filled when it shows.
    std::filesystem::remove(project.root() / "Maps" / "table_of_contents.xml");
    go();
    action->trigger();
    EXPECT_TRUE(dock().isVisible());
    EXPECT_EQ(dock().contentsTree()->topLevelItemCount(), 0);
    EXPECT_EQ(dock().emptyLabel()->text(), "This project has no table of contents (Maps/table_of_contents.xml).");
    EXPECT_FALSE(dock().tabs()->isTabEnabled(1));
    // One that cannot be read gives the reason.
    project.write_file("Maps/table_of_contents.xml", "<map><topicref href=\"T01\"></map>");
    go();
    EXPECT_TRUE(dock().emptyLabel()->text().startsWith("The table of contents cannot be read: "))
        << dock().emptyLabel()->text().toStdString();
}

TEST_F(ContentsAndRowsTest, ShowNarrowsTheRowsOnScreenAndLeavesThePageWhole)
{
    writeLinkedTopics();
    go();
    QAction *all = command("showAllTopicsAction");
    QAction *withProblems = command("showTopicsWithProblemsAction");
    QAction *matchingFind = command("showTopicsMatchingFindAction");
    const QList<QAction *> viewCommands = named<QMenu>(window, "viewMenu")->actions();
    ASSERT_TRUE(viewCommands.contains(all) && viewCommands.contains(withProblems)
                && viewCommands.contains(matchingFind));
    EXPECT_TRUE(all->isChecked());
    EXPECT_FALSE(withProblems->isChecked() || matchingFind->isChecked());
    QLabel *shownLabel = named<QLabel>(window, "shownTopicsLabel");
    ASSERT_NE(shownLabel, nullptr);
    const std::string page = window.reportHtml();
    const int fullRange = view().verticalScrollBar()->maximum();
    EXPECT_FALSE(shownLabel->isVisible());
    EXPECT_TRUE(view().cellRect(25, 0).isEmpty()); // below the screen

    // Topics with problems: the two with broken links, on screen at once.
    withProblems->trigger();
    EXPECT_TRUE(withProblems->isChecked());
    EXPECT_EQ(shownRows(), (std::vector<std::size_t>{10, 25}));
    EXPECT_TRUE(shownLabel->isVisible());
    EXPECT_EQ(shownLabel->text(), "2 of 40 topics shown");
    EXPECT_LT(view().verticalScrollBar()->maximum(), fullRange);
    EXPECT_TRUE(view().viewport()->rect().contains(view().cellRect(10, 0)));
    EXPECT_TRUE(view().viewport()->rect().contains(view().cellRect(25, 0)));
    EXPECT_TRUE(view().cellRect(11, 0).isEmpty());
    // Tab goes through the links of the rows shown: T10's, T25's, then the
    // footer's list of unmatched links, which always shows.
    view().setFocus(Qt::TabFocusReason);
    QStringList focused;
    for (int press = 0; press < 12 && view().hasFocus(); ++press) {
        if (view().focusedLink())
            focused << view().focusedLink()->href;
        QTest::keyClick(&view(), Qt::Key_Tab);
    }
    EXPECT_EQ(focused, (QStringList{"T10", "T11", "T09", "T25", "T26", "T24", "T10", "T25"}));
    // The page, COPY ALL and a selection of it all are the whole report.
    EXPECT_EQ(window.reportHtml(), page);
    QTest::mouseClick(named<QPushButton>(window, "copyAllButton"), Qt::LeftButton);
    EXPECT_TRUE(QApplication::clipboard()->text().contains("Title T11"));
    // A row shown elsewhere (the jump box) brings every row back.
    named<EntryEdit>(window, "jumpEdit")->setText("12");
    QTest::mouseClick(named<QPushButton>(window, "jumpButton"), Qt::LeftButton);
    EXPECT_TRUE(all->isChecked());
    EXPECT_EQ(shownRows().size(), 40u);
    EXPECT_EQ(view().topRow(), 12u);
    EXPECT_FALSE(shownLabel->isVisible());

    // Topics matching the find text: the find bar opens for it, and the
    // rows follow what is typed.
    withProblems->trigger();
    matchingFind->trigger();
    EXPECT_EQ(shownRows().size(), 40u); // nothing typed yet
    ASSERT_TRUE(view().findBar()->isOpen());
    QTest::keyClicks(view().findBar()->edit(), "title t3");
    // T30 to T39, and the rows that link to T30 and from T39.
    EXPECT_EQ(shownRows(), (std::vector<std::size_t>{29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}));
    EXPECT_EQ(shownLabel->text(), "12 of 40 topics shown");
    QTest::keyClick(view().findBar()->edit(), Qt::Key_5);
    EXPECT_EQ(shownRows(), (std::vector<std::size_t>{34, 35, 36}));
    EXPECT_EQ(window.reportHtml(), page);

    // With problems, find goes through the rows shown only.
    withProblems->trigger();
    EXPECT_EQ(view().findBar()->find("Gone"), 2);
    EXPECT_EQ(view().findBar()->find("Title T05"), 0);

    // A new GO keeps the choice and narrows its report when its checks are done.
    go();
    EXPECT_TRUE(withProblems->isChecked());
    EXPECT_EQ(shownRows(), (std::vector<std::size_t>{10, 25}));
    all->trigger();
    EXPECT_EQ(shownRows().size(), 40u);
}

} // namespace
