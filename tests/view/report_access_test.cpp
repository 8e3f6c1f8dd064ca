// The report by keyboard and through assistive technology: Tab through the
// links, Enter, the focus marks, and the accessible table of rows, cells and
// links.

#include "app/entry_edit.h"
#include "app/main_window.h"
#include "app/window_test.h"
#include "fixture_project.h"
#include "view/report_view.h"
#include "view/status_page_view.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using tavrel::testing::FixtureProject;

class ReportAccessTest : public ShownWindowTest
{
protected:
    // Alpha links to Beta and Gamma, Beta to Alpha, Gamma to Alpha and Beta.
    void goOnThreeTopics()
    {
        project.write_file("Topics/A.xml", tavrel::testing::topic_xml("Alpha", {"B", "C"}));
        project.write_file("Topics/B.xml", tavrel::testing::topic_xml("Beta", {"A"}));
        project.write_file("Topics/C.xml", tavrel::testing::topic_xml("Gamma", {"A", "B"}));
        go();
    }

    // Topics T1 to Tn, each linking to the next two: more rows than a screen.
    void goOnManyTopics(int count)
    {
        const auto id = [](int topic) { return QStringLiteral("T%1").arg(topic, 2, 10, QChar(u'0')).toStdString(); };
        for (int topic = 1; topic <= count; ++topic)
            project.write_file("Topics/" + id(topic) + ".xml",
                               tavrel::testing::topic_xml("Title " + std::to_string(topic),
                                                          {id(topic % count + 1), id((topic + 1) % count + 1)}));
        go();
    }

    void go()
    {
        named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
        named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
        waitForGo();
        ASSERT_TRUE(named<ReportView>(window, "reportView")->isVisible());
    }

    static void tab(bool back = false)
    {
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
    }

    QString focusedHref() const
    {
        const auto &link = view()->focusedLink();
        return link ? link->href : QString();
    }

    ReportView *view() const { return named<ReportView>(window, "reportView"); }

    FixtureProject project;
};

TEST_F(ReportAccessTest, TabGoesFromLinkToLinkThroughTheReportAndOnToTheNextControl)
{
    window.resize(1200, 800);
    goOnThreeTopics();
    named<QPushButton>(window, "goButton")->setFocus(Qt::TabFocusReason); // the last control before the view

    // Row by row, in each row the topic, its links out, its links in.
    const QStringList pageOrder{"A", "B", "C", "B", "C", "B", "A", "A", "C", "C", "A", "B", "A"};
    QStringList visited;
    for (int i = 0; i < pageOrder.size(); ++i) {
        tab();
        ASSERT_EQ(QApplication::focusWidget(), view());
        visited << focusedHref();
    }
    EXPECT_EQ(visited, pageOrder);
    const ReportView::Link first = view()->pieceLinks(view()->pieceOfEntry(1, 0)).at(0);
    EXPECT_EQ(first.text, QStringLiteral("Alpha"));

    // Past the last link the focus leaves the view; coming back by
    // Shift+Tab lands on the last link, and Shift+Tab goes back link by link.
    tab();
    EXPECT_EQ(QApplication::focusWidget(),
              named<QPushButton>(window, "copyAllButton")); // the first control of the top row
    tab(true);
    EXPECT_EQ(QApplication::focusWidget(), view());
    EXPECT_EQ(focusedHref(), QStringLiteral("A"));
    EXPECT_EQ(view()->focusedLink()->row, 3u);
    for (int i = pageOrder.size() - 2; i >= 0; --i) {
        tab(true);
        EXPECT_EQ(focusedHref(), pageOrder[i]) << i;
    }
    tab(true);
    EXPECT_EQ(QApplication::focusWidget(), named<QPushButton>(window, "goButton"));

    // Ctrl+Tab leaves at once from any link.
    tab();
    tab();
    QTest::keyClick(view(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), named<QPushButton>(window, "copyAllButton"));
}

TEST_F(ReportAccessTest, TheFocusedLinkScrollsIntoViewAndEnterFollowsItAsAClickDoes)
{
    window.resize(900, 400);
    goOnManyTopics(40);
    named<EntryEdit>(window, "jumpEdit")->setFocus(Qt::TabFocusReason);
    tab();
    ASSERT_EQ(view()->topRow(), 0u);
    // Every link Tab reaches is on screen, down past the first screen.
    for (int i = 0; i < 30; ++i) {
        tab();
        ASSERT_TRUE(view()->focusedLink());
        EXPECT_TRUE(view()->viewport()->rect().contains(view()->linkRect(*view()->focusedLink())))
            << i << " " << focusedHref().toStdString();
    }
    EXPECT_GT(view()->topRow(), 3u);
    EXPECT_EQ(view()->focusedLink()->row, 7u); // five links a row: topic, two out, two in

    // A link out of T07 leads to T08: Enter jumps to its row, as a click does.
    tab();
    ASSERT_EQ(view()->focusedLink()->column, 2);
    const QString target = focusedHref();
    QSignalSpy followed(view(), &ReportView::linkActivated);
    QTest::keyClick(view(), Qt::Key_Return);
    ASSERT_EQ(followed.size(), 1);
    EXPECT_EQ(followed.at(0).at(0).toString(), target);
    EXPECT_EQ(view()->topRow(), std::size_t(target.mid(1).toInt()));
    EXPECT_EQ(QApplication::focusWidget(), view());

    // Scrolled away by keys, Tab goes on from the top of what is shown.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(view(), Qt::Key_PageDown);
    const std::size_t shownRow = view()->topRow();
    ASSERT_GT(shownRow, target.mid(1).toULongLong() + 4);
    tab();
    ASSERT_TRUE(view()->focusedLink());
    EXPECT_TRUE(view()->viewport()->rect().contains(view()->linkRect(*view()->focusedLink())));
    EXPECT_GE(view()->focusedLink()->row, shownRow);
}

TEST_F(ReportAccessTest, TheViewShowsItsFocusAndTheFocusedLink)
{
    window.resize(1200, 800);
    goOnThreeTopics();
    const auto reds = [](const QImage &image) {
        return countPixels(image, [](const QColor &c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
    };
    const QColor highlight = view()->palette().color(QPalette::Highlight);

    named<QPushButton>(window, "goButton")->setFocus(Qt::TabFocusReason); // the last control before the view
    QImage unfocused = view()->viewport()->grab().toImage();
    EXPECT_EQ(reds(unfocused), 0);
    EXPECT_NE(unfocused.pixelColor(1, unfocused.height() / 2), highlight);

    tab();
    tab(); // the first link out: Beta
    ASSERT_EQ(focusedHref(), QStringLiteral("B"));
    QImage focused = view()->viewport()->grab().toImage();
    EXPECT_EQ(focused.pixelColor(1, focused.height() / 2), highlight);
    // The link turns red, with an outline around it.
    const QRect link = view()->linkRect(*view()->focusedLink());
    EXPECT_GT(reds(focused.copy(link)), 0);
    const QRect outline = link.adjusted(-2, 0, 1, 0);
    EXPECT_GT(reds(focused.copy(outline.left(), outline.top(), 1, outline.height())), outline.height() / 2);

    // Leaving the view takes both marks away.
    named<EntryEdit>(window, "jumpEdit")->setFocus(Qt::OtherFocusReason);
    QImage left = view()->viewport()->grab().toImage();
    EXPECT_EQ(reds(left), 0);
    EXPECT_NE(left.pixelColor(1, left.height() / 2), highlight);
}

TEST_F(ReportAccessTest, ReadersSeeTheReportAsATableOfCellsWithLinksToFollow)
{
    window.resize(1200, 800);
    goOnThreeTopics();

    QAccessibleInterface *report = QAccessible::queryAccessibleInterface(view());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->role(), QAccessible::Table);
    EXPECT_EQ(report->text(QAccessible::Name), QStringLiteral("Report"));
    EXPECT_TRUE(report->text(QAccessible::Description).contains(QStringLiteral("3 topics found")));
    QAccessibleTableInterface *table = report->tableInterface();
    ASSERT_NE(table, nullptr);
    // The three topics, then the totals, notes and unmatched links.
    EXPECT_EQ(table->rowCount(), 7);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(report->childCount(), 21);
    EXPECT_EQ(table->columnDescription(1), QStringLiteral("contains outgoing links to:"));
    EXPECT_EQ(table->rowDescription(1), QStringLiteral("2"));

    // A cell: its text as shown, no markup; its links as children.
    QAccessibleInterface *out = table->cellAt(0, 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->role(), QAccessible::Cell);
    EXPECT_EQ(report->child(1), out);
    EXPECT_EQ(report->indexOfChild(out), 1);
    EXPECT_EQ(out->parent(), report);
    const QString outText = out->text(QAccessible::Name);
    EXPECT_TRUE(outText.contains(QStringLiteral("Beta")) && outText.contains(QStringLiteral("Gamma"))) << outText.toStdString();
    EXPECT_FALSE(outText.contains(u'<'));
    EXPECT_TRUE(table->cellAt(1, 0)->text(QAccessible::Name).contains(QStringLiteral("B")));
    ASSERT_EQ(out->childCount(), 2);
    QAccessibleInterface *gamma = out->child(1);
    EXPECT_EQ(gamma->role(), QAccessible::Link);
    EXPECT_EQ(gamma->text(QAccessible::Name), QStringLiteral("Gamma"));
    EXPECT_EQ(gamma->parent(), out);
    EXPECT_EQ(out->indexOfChild(gamma), 1);
    EXPECT_TRUE(out->rect().contains(gamma->rect()));
    EXPECT_EQ(report->childAt(gamma->rect().center().x(), gamma->rect().center().y()), out);
    EXPECT_EQ(out->childAt(gamma->rect().center().x(), gamma->rect().center().y()), gamma);

    // Pressing the link follows it, as a click does.
    QAccessibleActionInterface *actions = gamma->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QSignalSpy followed(view(), &ReportView::linkActivated);
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(followed.size(), 1);
    EXPECT_EQ(followed.at(0).at(0).toString(), QStringLiteral("C"));

    // Tab to a link: the link says it has the focus. (The focus event a
    // reader is sent needs a real accessibility bridge: see the AT-SPI check.)
    view()->positionToAnchor(QStringLiteral("#1"));
    named<QPushButton>(window, "goButton")->setFocus(Qt::TabFocusReason); // the last control before the view
    tab();
    tab();
    tab();
    EXPECT_EQ(report->focusChild(), gamma);
    EXPECT_TRUE(gamma->state().focused);
    EXPECT_FALSE(out->child(0)->state().focused);

    // A new page drops the old cells.
    goOnThreeTopics();
    EXPECT_EQ(table->rowCount(), 7);
    EXPECT_EQ(table->cellAt(0, 1)->child(0)->text(QAccessible::Name), QStringLiteral("Beta"));

    // The status page exposes its text.
    QAccessibleInterface *status = QAccessible::queryAccessibleInterface(named<StatusPageView>(window, "statusView"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(QAccessible::Name), QStringLiteral("Page"));
    ASSERT_NE(status->textInterface(), nullptr);

}

// Rows that the Show choice hides are no rows for readers either; shown again,
// they are.
TEST_F(ReportAccessTest, ReadersGetTheRowsTheViewShows)
{
    goOnThreeTopics();
    QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(view())->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 7);
    EXPECT_TRUE(table->cellAt(0, 0)->text(QAccessible::Name).contains(QStringLiteral("Alpha")));

    view()->showRows(ReportView::RowsShown::listed, {false, true, true});
    // Beta and Gamma, then the totals, notes and unmatched links.
    ASSERT_EQ(table->rowCount(), 6);
    QAccessibleInterface *first = table->cellAt(0, 0);
    EXPECT_TRUE(first->text(QAccessible::Name).contains(QStringLiteral("Beta")))
        << first->text(QAccessible::Name).toStdString();
    EXPECT_EQ(table->rowDescription(0), QStringLiteral("2"));
    QAccessibleInterface *out = table->cellAt(1, 1); // Gamma's links out
    ASSERT_EQ(out->childCount(), 2);
    EXPECT_EQ(out->child(1)->text(QAccessible::Name), QStringLiteral("Beta"));
    EXPECT_EQ(out->child(1)->parent(), out);

    view()->showRows(ReportView::RowsShown::all);
    ASSERT_EQ(table->rowCount(), 7);
    EXPECT_TRUE(table->cellAt(0, 0)->text(QAccessible::Name).contains(QStringLiteral("Alpha")));
    EXPECT_EQ(table->cellAt(2, 1)->child(1)->text(QAccessible::Name), QStringLiteral("Beta"));
}

TEST_F(ReportAccessTest, ACellOfALongRowCountsEveryLinkAndReadsEachFromItsShare)
{
    // A hub linking to 120 topics: its row is too long to lay out at once.
    const auto leaf = [](int number) { return QStringLiteral("L%1").arg(number, 3, 10, QChar(u'0')).toStdString(); };
    std::vector<std::string> leaves;
    for (int number = 1; number <= 120; ++number) {
        leaves.push_back(leaf(number));
        project.write_file("Topics/" + leaf(number) + ".xml",
                           tavrel::testing::topic_xml("Leaf " + std::to_string(number)
                                                          + " with a title long enough to make a long row",
                                                      {}));
    }
    project.write_file("Topics/A000.xml", tavrel::testing::topic_xml("Hub", leaves));
    window.resize(1200, 800);
    go();
    ASSERT_GT(view()->pieceOfEntry(1, 119), view()->pieceOfEntry(1, 0));

    QAccessibleInterface *report = QAccessible::queryAccessibleInterface(view());
    QAccessibleInterface *out = report->tableInterface()->cellAt(0, 1);
    ASSERT_EQ(out->childCount(), 120);
    for (const int index : {0, 49, 50, 99, 119}) {
        QAccessibleInterface *link = out->child(index);
        ASSERT_NE(link, nullptr) << index;
        EXPECT_TRUE(link->text(QAccessible::Name).startsWith(QStringLiteral("Leaf %1 with").arg(index + 1)))
            << link->text(QAccessible::Name).toStdString();
        EXPECT_EQ(out->indexOfChild(link), index);
    }

    // The focus on a link of a later share is the same child.
    out->child(99)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    ASSERT_TRUE(view()->focusedLink());
    EXPECT_EQ(view()->focusedLink()->href, QStringLiteral("L100"));
    EXPECT_EQ(report->focusChild(), out->child(99));
    EXPECT_TRUE(view()->viewport()->rect().contains(view()->linkRect(*view()->focusedLink())));
}

} // namespace
