#include "app/entry_edit.h"
#include "app/main_window.h"
#include "app/window_test.h"
#include "app/terms_page.h"
#include "app/up_down.h"
#include "fixture_project.h"
#include "links/link_model.h"
#include "report/page_fragments.h"
#include "view/html_viewer.h"
#include "view/report_view.h"

#include <QMenu>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QDir>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using tavrel::testing::FixtureProject;

// The real window, shown offscreen, with its message boxes recorded.
class MainWindowTest : public ShownWindowTest
{
protected:
    void typeFolder(const QString &folder)
    {
        form.Edit1->setFocus(Qt::MouseFocusReason);
        form.Edit1->setText(folder);
    }

    void go(const QString &folder)
    {
        typeFolder(folder);
        QTest::mouseClick(form.go_button, Qt::LeftButton);
        waitForGo();
    }

    // A project of twelve topics T01 to T12 in rows 1 to 12; T01 links to
    // every other one and each of them back.
    static std::string twelveTopicId(int row) { return (row < 10 ? "T0" : "T") + std::to_string(row); }
    void writeTwelveTopics(const FixtureProject &project)
    {
        std::vector<std::string> all;
        for (int i = 2; i <= 12; ++i)
            all.push_back(twelveTopicId(i));
        for (int i = 1; i <= 12; ++i) {
            const std::string title = "Topic number " + std::to_string(i) + " with a long title<br>on two lines";
            project.write_file("Topics/" + twelveTopicId(i) + ".xml",
                               tavrel::testing::topic_xml(title, i == 1 ? all : std::vector<std::string>{"T01"}));
        }
    }

    // The top of the row anchor's line in the viewport; -1 when the row is
    // not on screen.
    int anchorTop(int row)
    {
        const std::optional<QRect> line = form.report_view->anchorLineRect(u'#' + QString::number(row));
        return line ? line->top() : -1;
    }

    // Centre, in viewport coordinates, of the first link to the address.
    QPoint linkCentre(const QString &href, int skip = 0)
    {
        const std::optional<QPoint> centre = form.report_view->linkCentre(href, skip);
        if (!centre)
            ADD_FAILURE() << "no link to " << href.toStdString();
        return centre.value_or(QPoint());
    }

    QScrollBar *reportScrollBar() { return form.report_view->verticalScrollBar(); }

    std::string shownHtml() const { return form.shownHtml(); }
};

TEST_F(MainWindowTest, StartsWithTheTermsPageAndItsControls)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("    Tavrel"));
    EXPECT_EQ(form.size(), QSize(1200, 800));
    EXPECT_EQ(form.html_viewer->geometry(), QRect(12, 100, 1176, 690));
    EXPECT_EQ(QString::fromStdString(shownHtml()), terms_html());
    EXPECT_TRUE(form.html_viewer->toPlainText().startsWith(QStringLiteral("\nTERMS OF USE")));
    EXPECT_EQ(form.Edit1->text(), sampleFolderText());
    EXPECT_EQ(form.zoom_percent_label->text(), QStringLiteral("100%"));
    EXPECT_FALSE(form.jump_button->isEnabled());
    EXPECT_FALSE(form.jump_edit->isEnabled());
    EXPECT_TRUE(form.text_updown->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), form.choose_button);
    EXPECT_EQ(form.Label1->geometry().topLeft(), QPoint(32, 8));
    EXPECT_EQ(form.go_button->geometry(), QRect(1020, 52, 61, 37));
    EXPECT_EQ(form.go_button->font().pixelSize(), 18);
    EXPECT_EQ(form.Edit1->font().pixelSize(), 17);
}

TEST_F(MainWindowTest, TabFromChooseGoesToGoThenClearsTheSamplePath)
{
    auto tab = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
    tab();
    EXPECT_EQ(QApplication::focusWidget(), form.go_button);
    tab();
    EXPECT_EQ(QApplication::focusWidget(), form.Edit1);
    EXPECT_EQ(form.Edit1->text(), QString());
    EXPECT_EQ(form.Edit1->palette().color(QPalette::Text), QColor(0, 0, 255));

    QTest::keyClicks(form.Edit1, QStringLiteral("/my/project"));
    for (QWidget *next : {static_cast<QWidget *>(form.copy_all_button), static_cast<QWidget *>(form.print_button),
                          static_cast<QWidget *>(form.cancel_button), static_cast<QWidget *>(form.choose_button),
                          static_cast<QWidget *>(form.go_button), static_cast<QWidget *>(form.Edit1)}) {
        tab();
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // Entering the box again keeps the text and selects nothing.
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("/my/project"));
    EXPECT_FALSE(form.Edit1->hasSelectedText());
}

TEST_F(MainWindowTest, ViewFollowsTheClientAreaAndSmallWindowsScroll)
{
    // Narrower than the top rows of controls: a horizontal scroll bar, and
    // the view follows the client area left above it.
    auto *scrollArea = form.findChild<QScrollArea *>();
    form.resize(1000, 600 + scrollArea->horizontalScrollBar()->sizeHint().height());
    QTest::qWait(20);
    EXPECT_TRUE(scrollArea->horizontalScrollBar()->isVisible());
    EXPECT_EQ(scrollArea->viewport()->size(), QSize(1000, 600));
    EXPECT_EQ(form.html_viewer->geometry(), QRect(12, 100, 976, 490));
    form.resize(1300, 700);
    QTest::qWait(20);
    EXPECT_EQ(form.html_viewer->geometry(), QRect(12, 100, 1276, 590));
    EXPECT_EQ(form.report_view->geometry(), form.html_viewer->geometry());
    EXPECT_FALSE(scrollArea->horizontalScrollBar()->isVisible());
}

TEST_F(MainWindowTest, GoWithoutTopicFilesShowsTheNoFilesPage)
{
    // The sample path names no folder.
    QTest::mouseClick(form.go_button, Qt::LeftButton);
    waitForGo();
    EXPECT_EQ(shownHtml(), tavrel::no_files_html());
    EXPECT_TRUE(form.html_viewer->toPlainText().contains(QStringLiteral("Sorry, no XML topic files found.")));
    EXPECT_FALSE(form.jump_button->isEnabled());
    EXPECT_TRUE(form.text_updown->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, GoBuildsAndShowsTheReport)
{
    FixtureProject project;
    writeTwelveTopics(project);
    QStringList captions;
    CaptionRecorder recorder(captions, &form);
    form.installEventFilter(&recorder);

    go(QString::fromStdString(project.folder_text()));

    // The rows between the first and the last show as often as the caption
    // can follow.
    ASSERT_GE(captions.size(), 4);
    ASSERT_LE(captions.size(), 14);
    EXPECT_EQ(captions.front(), QStringLiteral("    Tavrel        compiling  results  for  topic :  1"));
    EXPECT_EQ(captions[captions.size() - 3], QStringLiteral("    Tavrel        compiling  results  for  topic :  12"));
    EXPECT_EQ(captions[captions.size() - 2],
              QStringLiteral("    Tavrel        results  compiled  for  12  topics        formatting  list ..."));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("    Tavrel        results  listed  for  12  topics"));
    EXPECT_EQ(shownHtml(), form.reportHtml());
    EXPECT_NE(shownHtml().find("<a name=\"#12\"></a>"), std::string::npos);
    EXPECT_TRUE(form.jump_button->isEnabled());
    EXPECT_TRUE(form.jump_edit->isEnabled());
    EXPECT_TRUE(form.text_updown->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), form.report_view);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(form.report_view->isVisible());
    EXPECT_FALSE(form.html_viewer->isVisible());
    EXPECT_EQ(form.report_view->geometry(), form.html_viewer->geometry());
    EXPECT_TRUE(form.report_view->verticalScrollBar()->isVisible());

    // A second run on a missing folder disables the jump controls again; its
    // short page needs no scroll bar.
    go(QStringLiteral("/no/such/project"));
    EXPECT_FALSE(form.jump_button->isEnabled());
    EXPECT_EQ(form.linkModel(), nullptr);
    EXPECT_EQ(form.reportHtml(), "");
    EXPECT_TRUE(form.html_viewer->isVisible());
    EXPECT_FALSE(form.report_view->isVisible());
    EXPECT_FALSE(form.html_viewer->verticalScrollBar()->isVisible());
}

// The folder box takes a project path in each form a user types or pastes:
// with and without the closing separator, and on Windows with forward
// slashes, with doubled backslashes and in the \\?\ form; below folders with
// names beyond ASCII and deeper than the 260 characters of old Windows paths.
TEST_F(MainWindowTest, GoTakesTheProjectPathInEachFormAUserEnters)
{
    FixtureProject project;
    std::string below = "Проект 項目";
    for (int depth = 0; depth < 5; ++depth)
        below += "/a-folder-name-of-fifty-characters-for-a-long-path";
    project.write_file(below + "/Topics/a.xml", tavrel::testing::topic_xml("Start", {"b"}));
    project.write_file(below + "/Topics/Invisible/Multitopics/b.xml", tavrel::testing::topic_xml("Deep", {"a"}));
    const QString folder =
        QDir::toNativeSeparators(QString::fromStdString(project.folder_text() + "/" + below));
    ASSERT_GT(folder.size() + QStringLiteral("/Topics/Invisible/Multitopics/b.xml").size(), 300);

    QStringList entered{folder, QDir::toNativeSeparators(folder + u'/')};
#ifdef _WIN32
    entered << QDir::fromNativeSeparators(folder) << QString(folder).replace(u'\\', QStringLiteral("\\\\"))
            << QStringLiteral("\\\\?\\") + folder + u'\\';
#endif
    for (const QString &text : entered) {
        go(text);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("    Tavrel        results  listed  for  2  topics"))
            << text.toStdString();
        EXPECT_NE(shownHtml().find(">Deep<"), std::string::npos) << text.toStdString();
    }
}

TEST_F(MainWindowTest, UnreadableTopicFileEndsTheRunWithItsPage)
{
    FixtureProject project;
    project.write_file("Topics/a.xml", tavrel::testing::topic_xml("A", {}));
    project.make_folder("Topics/b.xml");
    go(QString::fromStdString(project.folder_text()));
    EXPECT_EQ(shownHtml(), tavrel::read_failure_html("Sorry, failed to read file.", project.folder_text() + tavrel::testing::native("/Topics/b.xml")));
    EXPECT_TRUE(form.html_viewer->toPlainText().contains(QStringLiteral("Sorry, failed to read file.")));
    EXPECT_FALSE(form.jump_button->isEnabled());
    EXPECT_TRUE(form.text_updown->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("    Tavrel"));
}

TEST_F(MainWindowTest, TopicFolderThatCannotBeListedEndsTheRunWithItsPage)
{
    FixtureProject project;
    project.write_file("Topics/a.xml", tavrel::testing::topic_xml("A", {}));
    project.write_file("Topics/Dummy", "a file where the folder belongs");
    go(QString::fromStdString(project.folder_text()));
    EXPECT_EQ(shownHtml(), tavrel::read_failure_html("Sorry, failed to read folder.", project.folder_text() + tavrel::testing::native("/Topics/Dummy")));
    EXPECT_TRUE(form.html_viewer->toPlainText().contains(QStringLiteral("Sorry, failed to read folder.")));
    EXPECT_FALSE(form.jump_button->isEnabled());
    EXPECT_TRUE(form.text_updown->isEnabled());
}

TEST_F(MainWindowTest, TopicLinkMenuCopiesTheIdAndOpensTheFileOrItsFolder)
{
    FixtureProject project;
    project.write_file("Topics/a.xml", tavrel::testing::topic_xml("A", {"Deep"}));
    project.write_file("Topics/Dummy/Deep.XML", tavrel::testing::topic_xml("Deep one", {"a"}));
    go(QString::fromStdString(project.folder_text()));
    QList<QUrl> opened;
    form.openUrl = [&](const QUrl &address) { opened << address; };

    // A right click on a link shows the menu of its topic; nothing scrolls.
    QSignalSpy asked(form.report_view, &ReportView::linkMenuRequested);
    const int top = reportScrollBar()->value();
    QStringList shownActions;
    QTimer::singleShot(0, [&] {
        if (auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (const QAction *action : shown->actions())
                shownActions << action->text();
            shown->close();
        }
    });
    const QPoint at = linkCentre(QStringLiteral("Deep"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.report_view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form.report_view->viewport(), &event);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.front().front().toString(), QStringLiteral("Deep"));
    EXPECT_EQ(shownActions.size(), 3);
    EXPECT_EQ(reportScrollBar()->value(), top);
    EXPECT_TRUE(opened.isEmpty());

    std::unique_ptr<QMenu> menu(form.topicMenu(QStringLiteral("Deep")));
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Copy topic ID"));
    actions[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Deep"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Open topic file"));
    actions[1]->trigger();
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Show in folder"));
    actions[2]->trigger();
    const std::filesystem::path deep = project.root() / "Topics" / "Dummy" / "Deep.XML";
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(std::filesystem::path(opened[0].toLocalFile().toStdString()), deep);
    EXPECT_EQ(std::filesystem::path(opened[1].toLocalFile().toStdString()), deep.parent_path());

    // A file gone since GO: the ID can still be copied.
    std::filesystem::remove(deep);
    menu.reset(form.topicMenu(QStringLiteral("Deep")));
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    EXPECT_FALSE(menu->actions()[2]->isEnabled());
    EXPECT_EQ(form.topicMenu(QStringLiteral("nothing")), nullptr);
}

TEST_F(MainWindowTest, JumpByNumber)
{
    FixtureProject project;
    writeTwelveTopics(project);
    form.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));

    const struct { QString box; int row; QString message; } cases[] = {
        {QStringLiteral("7"), 7, {}},
        {QStringLiteral(" 7"), 7, {}},
        {QStringLiteral("007"), 7, {}},
        {QStringLiteral("$7"), 7, {}},
        {QStringLiteral("+3"), 3, {}},
        {QStringLiteral("0x2"), 2, {}},
        {QStringLiteral("13"), 0, QStringLiteral("Topic 13 does not exist.")},
        {QStringLiteral("-3"), 0, QStringLiteral("Topic -3 does not exist.")},
        {QStringLiteral("000"), 0, QStringLiteral("Topic 000 does not exist.")},
        {QStringLiteral("abc"), 0, QStringLiteral("Topic abc does not exist.\r\rEnter a whole number.")},
        {QStringLiteral(""), 0, QStringLiteral("Topic  does not exist.\r\rEnter a whole number.")},
        {QStringLiteral("7 "), 0, QStringLiteral("Topic 7  does not exist.\r\rEnter a whole number.")},
        {QStringLiteral("2147483648"), 0, QStringLiteral("Topic 2147483648 does not exist.\r\rEnter a whole number.")},
    };
    for (const auto &c : cases) {
        reportScrollBar()->setValue(0);
        messages.clear();
        form.jump_edit->setText(c.box);
        QTest::mouseClick(form.jump_button, Qt::LeftButton);
        if (c.row > 0) {
            EXPECT_TRUE(messages.isEmpty()) << c.box.toStdString();
            EXPECT_EQ(anchorTop(c.row), 0) << c.box.toStdString();
        } else {
            EXPECT_EQ(messages, QStringList{c.message}) << c.box.toStdString();
            EXPECT_EQ(reportScrollBar()->value(), 0) << c.box.toStdString();
        }
        EXPECT_EQ(QApplication::focusWidget(), form.report_view) << c.box.toStdString();
    }

    // The footer rows share one anchor name; the last of them holds it, and
    // it comes only as far up as the end of the page allows.
    EXPECT_TRUE(form.report_view->positionToAnchor(QStringLiteral("#0")));
    EXPECT_EQ(reportScrollBar()->value(), reportScrollBar()->maximum());
    EXPECT_GT(anchorTop(0), 0);
    EXPECT_FALSE(form.report_view->positionToAnchor(QStringLiteral("#99")));
    EXPECT_FALSE(form.report_view->positionToAnchor(QString()));
}

TEST_F(MainWindowTest, EnteringTheJumpBoxSelectsItsText)
{
    FixtureProject project;
    writeTwelveTopics(project);
    go(QString::fromStdString(project.folder_text()));
    form.jump_edit->setText(QStringLiteral("42"));
    QTest::mouseClick(form.jump_edit, Qt::LeftButton);
    EXPECT_EQ(form.jump_edit->selectedText(), QStringLiteral("42"));
}

TEST_F(MainWindowTest, ClickingALinkJumpsToItsTopic)
{
    FixtureProject project;
    writeTwelveTopics(project);
    form.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));

    // Row 1 lists T9 among its outgoing links.
    form.report_view->positionToAnchor(QStringLiteral("#1"));
    QTest::mouseClick(form.report_view->viewport(), Qt::LeftButton, {}, linkCentre(QStringLiteral("T09")));
    EXPECT_EQ(anchorTop(9), 0);

    // Shift extends a selection instead.
    form.report_view->positionToAnchor(QStringLiteral("#1"));
    QTest::mouseClick(form.report_view->viewport(), Qt::LeftButton, Qt::ShiftModifier, linkCentre(QStringLiteral("T05")));
    EXPECT_NE(anchorTop(5), 0);

    // A drag that selects text on the link does not jump either.
    form.report_view->positionToAnchor(QStringLiteral("#1"));
    const QPoint start = linkCentre(QStringLiteral("T05"));
    QTest::mousePress(form.report_view->viewport(), Qt::LeftButton, {}, start - QPoint(20, 0));
    QMouseEvent drag(QEvent::MouseMove, start + QPoint(20, 0), form.report_view->viewport()->mapToGlobal(start + QPoint(20, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.report_view->viewport(), &drag);
    QTest::mouseRelease(form.report_view->viewport(), Qt::LeftButton, {}, start + QPoint(20, 0));
    EXPECT_TRUE(form.report_view->hasSelection());
    EXPECT_NE(anchorTop(5), 0);

    // Ctrl is allowed, and a selection made by COPY ALL does not stop it.
    form.report_view->selectAll();
    QTest::mouseClick(form.report_view->viewport(), Qt::LeftButton, Qt::ControlModifier, linkCentre(QStringLiteral("T05")));
    EXPECT_EQ(anchorTop(5), 0);
}

TEST_F(MainWindowTest, LinksFindTheFirstTopicOfTheirIdIgnoringCase)
{
    FixtureProject project;
    for (int i = 0; i < 30; ++i)
        project.write_file("Topics/m" + std::to_string(i) + ".xml", tavrel::testing::topic_xml("filler", {}));
    project.write_file("Topics/\xC3\x84rger.xml", tavrel::testing::topic_xml("Upper", {}));
    project.write_file("Topics/Dummy/\xC3\xA4rger.xml", tavrel::testing::topic_xml("Lower", {}));
    form.resize(1000, 300);
    go(QString::fromStdString(project.folder_text()));
    ASSERT_EQ(form.linkModel()->topic_id(30), "\xC3\x84rger");

    // The own topic link of row 32 names "ärger": row 31, "Ärger", comes first.
    form.report_view->positionToAnchor(QStringLiteral("#32"));
    QTest::mouseClick(form.report_view->viewport(), Qt::LeftButton, {}, linkCentre(QString::fromUtf8("\xC3\xA4rger")));
    EXPECT_EQ(anchorTop(31), 0);
}

TEST_F(MainWindowTest, ZoomStepsReloadTheShownPage)
{
    QToolButton *down = form.text_updown->downArrow();
    QToolButton *up = form.text_updown->upArrow();
    form.html_viewer->verticalScrollBar()->setValue(50);

    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(form.zoom_percent_label->text(), QStringLiteral("105%"));
    EXPECT_EQ(form.html_viewer->fontPixelsPerInch(), 113);
    EXPECT_DOUBLE_EQ(form.html_viewer->printScale(), 1.25 * 108 / 113);
    EXPECT_EQ(QString::fromStdString(shownHtml()), terms_html());
    EXPECT_EQ(form.html_viewer->verticalScrollBar()->value(), 0);
    EXPECT_EQ(QApplication::focusWidget(), form.html_viewer);

    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(form.zoom_percent_label->text(), QStringLiteral("95%"));
    EXPECT_EQ(form.html_viewer->fontPixelsPerInch(), 103);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(form.html_viewer->fontPixelsPerInch(), 108);
    EXPECT_EQ(form.html_viewer->printScale(), 1.25);

    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(form.zoom_percent_label->text(), QStringLiteral("200%"));
    EXPECT_EQ(form.html_viewer->fontPixelsPerInch(), 216);
    form.html_viewer->verticalScrollBar()->setValue(30);
    QTest::mouseClick(down, Qt::LeftButton); // at the end: nothing happens, no reload
    EXPECT_EQ(form.zoom_percent_label->text(), QStringLiteral("200%"));
    EXPECT_EQ(form.html_viewer->verticalScrollBar()->value(), 30);

    for (int i = 0; i < 40; ++i)
        QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(form.zoom_percent_label->text(), QStringLiteral("40%"));
    EXPECT_EQ(form.html_viewer->fontPixelsPerInch(), 43);
}

TEST_F(MainWindowTest, ZoomAndResizeKeepTheRowAtTheTop)
{
    FixtureProject project;
    writeTwelveTopics(project);
    form.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));
    form.jump_edit->setText(QStringLiteral("7"));
    QTest::mouseClick(form.jump_button, Qt::LeftButton);
    ASSERT_EQ(anchorTop(7), 0);

    // The row stays at the top within a few pixels (the place within the
    // row scales with it); no reload back to the page top.
    const int lineHeight = form.report_view->anchorLineRect(QStringLiteral("#7"))->height();
    for (QToolButton *arrow : {form.text_updown->downArrow(), form.text_updown->upArrow(), form.text_updown->upArrow()}) {
        QTest::mouseClick(arrow, Qt::LeftButton);
        EXPECT_EQ(form.report_view->topRow(), 7u) << form.zoom_percent_label->text().toStdString();
        EXPECT_LE(std::abs(anchorTop(7)), lineHeight / 2) << form.zoom_percent_label->text().toStdString();
    }
    EXPECT_EQ(form.report_view->fontPixelsPerInch(), 103);
    EXPECT_EQ(QApplication::focusWidget(), form.report_view);

    for (const QSize size : {QSize(700, 500), QSize(1300, 300)}) {
        form.resize(size);
        QTest::qWait(20);
        EXPECT_EQ(form.report_view->topRow(), 7u) << size.width();
        EXPECT_LE(std::abs(anchorTop(7)), lineHeight / 2) << size.width();
    }
    // Jumping again finds the row at its new place.
    form.jump_edit->setText(QStringLiteral("3"));
    QTest::mouseClick(form.jump_button, Qt::LeftButton);
    EXPECT_EQ(anchorTop(3), 0);
}

TEST_F(MainWindowTest, KeysScrollTheReport)
{
    FixtureProject project;
    writeTwelveTopics(project);
    form.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));
    QScrollBar *bar = reportScrollBar();
    QTest::keyClick(form.report_view, Qt::Key_Down);
    EXPECT_EQ(bar->value(), bar->singleStep());
    QTest::keyClick(form.report_view, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->singleStep() + bar->pageStep());
    QTest::keyClick(form.report_view, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(anchorTop(0), 0); // the last footer row is on screen
    EXPECT_LT(anchorTop(12), 0); // above the screen, or not laid out
    QTest::keyClick(form.report_view, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(form.report_view->topRow(), 0u);
}

TEST_F(MainWindowTest, ALongRowIsShownToItsEnd)
{
    // 300 unmatched links make one footer row of about 30 KB, which the view
    // lays out in shares.
    FixtureProject project;
    std::vector<std::string> targets;
    for (int i = 0; i < 300; ++i)
        targets.push_back("gone" + std::to_string(i));
    project.write_file("Topics/A.xml", tavrel::testing::topic_xml("First", targets));
    project.write_file("Topics/B.xml", tavrel::testing::topic_xml("Second", {"A"}));
    form.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));

    QTest::keyClick(form.report_view, Qt::Key_End);
    EXPECT_EQ(reportScrollBar()->value(), reportScrollBar()->maximum());
    EXPECT_GT(anchorTop(0), 0);
    // Up from the end through the long row, page by page, to the top.
    for (int i = 0; i < 1000 && reportScrollBar()->value() > 0; ++i)
        QTest::keyClick(form.report_view, Qt::Key_PageUp);
    EXPECT_EQ(form.report_view->topRow(), 0u);
    EXPECT_TRUE(form.report_view->positionToAnchor(QStringLiteral("#2")));
    EXPECT_EQ(anchorTop(2), 0);
    // Its entries link to their topic like any other.
    form.report_view->positionToAnchor(QStringLiteral("#0"));
    QTest::mouseClick(form.report_view->viewport(), Qt::LeftButton, {}, linkCentre(QStringLiteral("A")));
    EXPECT_EQ(anchorTop(1), 0);
}

TEST_F(MainWindowTest, FindGoesThroughTheMatchingRows)
{
    FixtureProject project;
    writeTwelveTopics(project);
    form.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));

    QTest::keyClick(form.report_view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(form.report_view->findBarOpen());
    EXPECT_EQ(QApplication::focusWidget(), form.report_view->findEdit());
    // T05 is row 5's ID and one of row 1's targets; letter case does not matter.
    QTest::keyClicks(form.report_view->findEdit(), QStringLiteral("t05"));
    EXPECT_EQ(form.report_view->findStatus(), QStringLiteral("1 of 2"));
    EXPECT_EQ(anchorTop(1), 0);
    QTest::keyClick(form.report_view->findEdit(), Qt::Key_Return);
    EXPECT_EQ(form.report_view->findStatus(), QStringLiteral("2 of 2"));
    EXPECT_EQ(anchorTop(5), 0);
    QTest::keyClick(form.report_view->findEdit(), Qt::Key_F3);
    EXPECT_EQ(form.report_view->findStatus(), QStringLiteral("1 of 2"));
    QTest::keyClick(form.report_view->findEdit(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(form.report_view->findStatus(), QStringLiteral("2 of 2"));
    EXPECT_EQ(anchorTop(5), 0);

    // Titles are searched too; a text found nowhere gives no match.
    EXPECT_EQ(form.report_view->find(QStringLiteral("NUMBER 1")), 4); // 1, 10, 11, 12
    EXPECT_EQ(form.report_view->find(QStringLiteral("no such text")), 0);
    EXPECT_EQ(form.report_view->findStatus(), QStringLiteral("0 of 0"));

    QTest::keyClick(form.report_view->findEdit(), Qt::Key_Escape);
    EXPECT_FALSE(form.report_view->findBarOpen());
    EXPECT_EQ(QApplication::focusWidget(), form.report_view);
}

TEST_F(MainWindowTest, WindowStaysLiveWhileGoRuns)
{
    FixtureProject project;
    writeTwelveTopics(project);
    QSignalSpy finished(&form, &TForm1::goFinished);
    typeFolder(QString::fromStdString(project.folder_text()));
    QTest::mouseClick(form.go_button, Qt::LeftButton);

    // The click returns while the run goes on; controls that the run
    // disables take no clicks, and a second GO is ignored, not queued.
    EXPECT_TRUE(form.goRunning());
    EXPECT_FALSE(form.text_updown->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QTest::mouseClick(form.go_button, Qt::LeftButton);
    QTest::mouseClick(form.text_updown->downArrow(), Qt::LeftButton);
    waitForGo();
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(form.zoom_percent_label->text(), QStringLiteral("100%"));
    EXPECT_TRUE(form.text_updown->isEnabled());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("    Tavrel        results  listed  for  12  topics"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, ChooseFillsTheFolderOfTheChosenProjectFile)
{
    FixtureProject project;
    project.write_file("Proj.hmxp", "<hmxp/>");
    const QString folder = QString::fromStdString(project.folder_text());
    auto answerDialog = [&](const QString &typed) {
        QTimer::singleShot(0, [&, typed] {
            EXPECT_EQ(form.open_dialog->windowTitle(), QStringLiteral("        select  HM7  project  file ..."));
            EXPECT_EQ(form.open_dialog->nameFilters(), QStringList{QStringLiteral("HM7 project files (*.hmxp)")});
            form.open_dialog->setDirectory(folder);
            form.open_dialog->selectFile(typed);
            QMetaObject::invokeMethod(form.open_dialog, "accept");
        });
        QTest::mouseClick(form.choose_button, Qt::LeftButton);
    };

    answerDialog(QStringLiteral("Proj")); // typed without its extension
    EXPECT_EQ(form.Edit1->text(), QDir::toNativeSeparators(folder + u'/'));
    EXPECT_EQ(form.Edit1->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(form.open_dialog->selectedFiles().value(0), QDir::fromNativeSeparators(folder) + QStringLiteral("/Proj.hmxp"));

    // Entering the box keeps the chosen folder; a cancelled dialog changes nothing.
    form.Edit1->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(form.Edit1->text(), QDir::toNativeSeparators(folder + u'/'));
    QTimer::singleShot(0, [&] { QMetaObject::invokeMethod(form.open_dialog, "reject"); });
    QTest::mouseClick(form.choose_button, Qt::LeftButton);
    EXPECT_EQ(form.Edit1->text(), QDir::toNativeSeparators(folder + u'/'));
}

} // namespace
