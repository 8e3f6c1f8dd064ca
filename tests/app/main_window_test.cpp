/*
 * Drives the main window the way a user would, with clicks, keys, drags and dialogs on its real
 * widgets, and checks pages, captions, focus and scroll positions. A typical test writes a small
 * project to disk, runs GO on it through go(), and reads the window once that run has ended.
 * Widgets are found by object name, so a renamed widget breaks tests without a compile error. The
 * window and the list of recorded messages come from the fixture. Tests that look at a run while
 * it goes on start it themselves and wait for it later, and the command line test builds its own
 * windows.
 */
#include "app/entry_edit.h"
#include "app/go_runner.h"
#include "app/main_window.h"
#include "app/window_test.h"
#include "app/terms_page.h"
#include "app/up_down.h"
#include "fixture_project.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "report/page_fragments.h"
#include "view/status_page_view.h"
#include "view/find_bar.h"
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
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

namespace {

using tavrel::testing::FixtureProject;

// The real window, shown offscreen, with its message boxes recorded.
class MainWindowTest : public ShownWindowTest
{
protected:
    // Puts the text in the box but starts nothing. The caller then clicks GO or sends Enter, which
    // lets tests act while the run is still going on.
    void typeFolder(const QString &folder)
    {
        named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
        named<EntryEdit>(window, "folderEdit")->setText(folder);
    }

    // Returns after the run has ended, so callers can check the window on the next line. A test
    // that needs the window during the run has to use typeFolder and its own click instead.
    void go(const QString &folder)
    {
        typeFolder(folder);
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
        waitForGo();
    }

    // A project of twelve topics T01 to T12 in rows 1 to 12; T01 links to
    // every other one and each of them back.
    static std::string twelveTopicId(int row) { return (row < 10 ? "T0" : "T") + std::to_string(row); }
    // The IDs are padded with a zero so that text order equals number order: T09 sorts before T10,
    // while T9 would sort after it. The row numbers used all over these tests rest on that.
    void writeTwelveTopics(const FixtureProject &project)
    {
        std::vector<std::string> all;
        for (int i = 2; i <= 12; ++i)
            all.push_back(twelveTopicId(i));
        for (int i = 1; i <= 12; ++i) {
            // The numbers are not padded here, so "number 1" also matches topics 10, 11 and 12.
            // The line break is inside the title for the find test, which checks that neither the
            // tag nor a space in its place can be found.
            const std::string title = "Topic number " + std::to_string(i) + " with a long title<br>on two lines";
            // T01 gets eleven links, T02 to T12, and the other topics get one link, to T01. Row 1
            // is therefore the place where the click tests find a link to any other row.
            project.write_file("Topics/" + twelveTopicId(i) + ".xml",
                               tavrel::testing::topic_xml(title, i == 1 ? all : std::vector<std::string>{"T01"}));
        }
    }

    // The top of the row anchor's line in the viewport; -1 when the row is
    // not on screen.
    int anchorTop(int row)
    {
        // Anchors are named by a hash sign and the row number, so row 7 is "#7". A line scrolled
        // partly above the viewport has a negative top as well, so a negative result does not tell
        // the two cases apart; 0 means the row stands exactly at the top.
        const std::optional<QRect> line =
            named<ReportView>(window, "reportView")->anchorLineRect(u'#' + QString::number(row));
        return line ? line->top() : -1;
    }

    // Centre, in viewport coordinates, of the first link to the address.
    QPoint linkCentre(const QString &href, int skip = 0)
    {
        const std::optional<QPoint> centre = named<ReportView>(window, "reportView")->linkCentre(href, skip);
        // ADD_FAILURE marks the test as failed but lets it go on, and the point returned is then
        // (0, 0). A click that follows lands in the corner, so the message about the missing link
        // is the one to read first.
        if (!centre)
            ADD_FAILURE() << "no link to " << href.toStdString();
        return centre.value_or(QPoint());
    }

    QScrollBar *reportScrollBar() { return named<ReportView>(window, "reportView")->verticalScrollBar(); }

    std::string shownHtml() const { return window.shownHtml(); }
};

TEST_F(MainWindowTest, StartsWithTheTermsPageAndItsControls)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("    Tavrel"));
    EXPECT_EQ(window.centralWidget()->size(), QSize(1200, 800));
    // With a client area of 1200 x 800, the view leaves 12 pixels on the left and right (1200 - 24
    // = 1176) and 10 at the bottom (100 + 690 = 790).
    EXPECT_EQ(named<StatusPageView>(window, "statusView")->geometry(), QRect(12, 100, 1176, 690));
    EXPECT_EQ(QString::fromStdString(shownHtml()), terms_html());
    EXPECT_TRUE(
        named<StatusPageView>(window, "statusView")->toPlainText().startsWith(QStringLiteral("\nTERMS OF USE")));
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), sampleFolderText());
    EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("100%"));
    // There are no rows to jump to before a report is built. Zoom works from the start because it
    // applies to the terms page too.
    EXPECT_FALSE(named<QPushButton>(window, "jumpButton")->isEnabled());
    EXPECT_FALSE(named<EntryEdit>(window, "jumpEdit")->isEnabled());
    EXPECT_TRUE(named<UpDown>(window, "zoomUpDown")->isEnabled());
    EXPECT_EQ(named<QLabel>(window, "titleLabel")->geometry().topLeft(), QPoint(32, 8));
    EXPECT_EQ(named<QPushButton>(window, "goButton")->geometry(), QRect(1020, 52, 61, 37));
    EXPECT_EQ(named<QPushButton>(window, "goButton")->font().pixelSize(), 18);
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->font().pixelSize(), 17);
}

// The folder box has the focus from the start: typing replaces the sample,
// Enter runs GO. Tab goes through the controls as the eye reads them.
TEST_F(MainWindowTest, FolderBoxHasTheFirstFocusAndTabFollowsTheControlsAsPlaced)
{
    EXPECT_EQ(QApplication::focusWidget(), named<EntryEdit>(window, "folderEdit"));
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), sampleFolderText()); // until something is typed
    // The keys are sent one by one, so the first of them has to clear the sample. Setting the text
    // in one go, as typeFolder does, would replace the sample whatever the box did and would show
    // nothing.
    QTest::keyClicks(named<EntryEdit>(window, "folderEdit"), QStringLiteral("/my/project"));
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), QStringLiteral("/my/project"));
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->palette().color(QPalette::Text), QColor(0, 0, 255));

    // The controls and the report view in the focus chain, from the first
    // control of the top row.
    const auto tabOrder = [&](QWidget *first) {
        // Qt keeps the focus chain as a ring, so the walk ends when it is back at its first
        // widget. That widget must be in the chain itself, or the loop would not end. Whether a
        // widget is enabled or shown is not asked, which is why the jump controls and the report
        // view are listed before a report exists.
        QStringList names;
        QWidget *widget = first;
        do {
            // Those of the client area, not the docks' or the status bar's;
            // Tab passes the print panel's STOP while the panel is hidden.
            if (!widget->objectName().isEmpty() && window.centralWidget()->isAncestorOf(widget)
                && !named<QWidget>(window, "printPanel")->isAncestorOf(widget)
                && (widget->focusPolicy() & Qt::TabFocus))
                names << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != first);
        return names;
    };
    // Wide: the top row, the jump row, then the folder row, then the page.
    EXPECT_EQ(tabOrder(named<QPushButton>(window, "copyAllButton")),
              (QStringList{"copyAllButton", "printButton", "cancelButton", "jumpButton", "jumpEdit", "folderEdit",
                           "chooseButton", "goButton", "reportView"}));
    named<EntryEdit>(window, "folderEdit")->setFocus(Qt::TabFocusReason);
    // A real Tab press next to the walk over the chain: the walk reads the order, and this shows
    // that the focus follows it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), named<QPushButton>(window, "chooseButton"));
    // Entering the box again keeps the text and selects nothing.
    named<EntryEdit>(window, "folderEdit")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), QStringLiteral("/my/project"));
    // A plain QLineEdit selects its whole text when Tab brings the focus, and the next key would
    // then wipe out the path.
    EXPECT_FALSE(named<EntryEdit>(window, "folderEdit")->hasSelectedText());

    // Narrow, the folder row stands above the others.
    window.resize(800, 500);
    // The wait lets the event loop deliver the resize and lay out the controls anew. Without it
    // the old order would be read.
    QTest::qWait(20);
    // Starting at the folder box still tells the two orders apart. In the wide layout the walk
    // from here would give folderEdit, chooseButton, goButton and then reportView; in the narrow
    // one the top row's buttons come between goButton and reportView.
    EXPECT_EQ(tabOrder(named<EntryEdit>(window, "folderEdit")),
              (QStringList{"folderEdit", "chooseButton", "goButton", "copyAllButton", "printButton", "cancelButton",
                           "jumpButton", "jumpEdit", "reportView"}));
}

TEST_F(MainWindowTest, ViewFollowsTheClientAreaAndNarrowWindowsWrapTheControls)
{
    // Narrower than the top rows of controls: they wrap below the folder
    // box, nothing scrolls, and the view follows the client area below them.
    auto *scrollArea = window.findChild<QScrollArea *>();
    // The part of the window that is not client area. Adding it to a wanted size makes the client
    // area come out at exactly that size, so the numbers below do not depend on the height of the
    // bars.
    const QSize bars = window.size() - window.centralWidget()->size();
    window.resize(QSize(1000, 600) + bars);
    QTest::qWait(20);
    EXPECT_FALSE(scrollArea->horizontalScrollBar()->isVisible());
    EXPECT_EQ(scrollArea->viewport()->size(), QSize(1000, 600));
    // The margins are those of the wide layout: 1000 - 24 = 976, and 156 + 434 = 590 leaves 10
    // below. The top moves from 100 to 156 because the wrapped controls take 56 pixels more.
    EXPECT_EQ(named<StatusPageView>(window, "statusView")->geometry(), QRect(12, 156, 976, 434));
    // QRect::right() is the last pixel inside the rectangle, not the one after it. A button that
    // ends 12 pixels before a width of 1000 therefore has its right at 987.
    EXPECT_EQ(named<QPushButton>(window, "goButton")->geometry().right(), 1000 - 12 - 1);
    window.resize(QSize(1300, 700) + bars);
    QTest::qWait(20);
    // Going wide again must bring back the first layout: 1300 - 24 = 1276 and 700 - 100 - 10 =
    // 590.
    EXPECT_EQ(named<StatusPageView>(window, "statusView")->geometry(), QRect(12, 100, 1276, 590));
    // The report view is hidden at this point and has to follow the resize all the same, so that a
    // finished run can swap the views without a jump in place or size.
    EXPECT_EQ(named<ReportView>(window, "reportView")->geometry(),
              named<StatusPageView>(window, "statusView")->geometry());
    EXPECT_EQ(named<QPushButton>(window, "goButton")->geometry(), QRect(1020, 52, 61, 37));
    EXPECT_FALSE(scrollArea->horizontalScrollBar()->isVisible());
}

// The button is clicked directly because go() would overwrite the sample text that this test wants
// in the box.
TEST_F(MainWindowTest, GoWithoutTopicFilesShowsTheNoFilesPage)
{
    // The sample path names no folder.
    QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
    waitForGo();
    EXPECT_EQ(shownHtml(), tavrel::no_files_html());
    EXPECT_TRUE(named<StatusPageView>(window, "statusView")
                    ->toPlainText()
                    .contains(QStringLiteral("Sorry, no XML topic files found.")));
    EXPECT_FALSE(named<QPushButton>(window, "jumpButton")->isEnabled());
    EXPECT_TRUE(named<UpDown>(window, "zoomUpDown")->isEnabled());
    // Qt keeps override cursors on a stack, and a null pointer means that the stack is empty. A
    // run that ends without taking off its wait cursor would leave the window looking busy.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A folder that is not there and a project's Topics folder say so; a folder
// without topics keeps the usual page; a path in double quotes (as Windows'
// "Copy as path" gives it) is the path.
TEST_F(MainWindowTest, GoTellsAMissingFolderAndATopicsFolderAndTakesQuotesOff)
{
    FixtureProject project;
    writeTwelveTopics(project);
    FixtureProject empty;
    empty.write_file("Maps/table_of_contents.xml", "<map/>");
    const QString folder = QString::fromStdString(project.folder_text());
    const QString topics = QString::fromStdString((project.root() / "Topics").string());
    const QString missing = QString::fromStdString((project.root() / "Not there").string());
    // One window goes through the cases in turn. The two quoted paths come after three error
    // pages, so they also show that a failed run does not stand in the way of a later report.
    const struct
    {
        QString box;
        QString page; // the text the page begins with; empty: the report
    } cases[] = {
        {missing, QStringLiteral("Sorry, this folder does not exist:\n") + missing},
        {topics, QStringLiteral("Sorry, this is the Topics folder inside a project, not the project folder:\n") + topics},
        {QString::fromStdString(empty.folder_text()), QStringLiteral("Sorry, no XML topic files found.")},
        {u'"' + folder + u'"', {}},
        {QStringLiteral("  \"") + folder + QStringLiteral("\" "), {}},
    };
    for (const auto &c : cases) {
        // The path in quotes is typed as it stands, blanks around it included. The quotes come off
        // inside the window, and the box shows the bare folder afterwards.
        go(c.box);
        if (c.page.isEmpty()) {
            EXPECT_NE(window.linkModel(), nullptr) << c.box.toStdString();
            EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), folder);
            // The folder must be in the report, but not directly after a double quote. Together
            // the two checks show that the quotes typed in the box were not carried into the page.
            EXPECT_EQ(window.reportHtml().find('"' + project.folder_text()), std::string::npos);
            EXPECT_NE(window.reportHtml().find(project.folder_text()), std::string::npos);
        } else {
            // Trimmed because a status page's text can begin with a line break, as that of the
            // terms page does.
            EXPECT_TRUE(named<StatusPageView>(window, "statusView")->toPlainText().trimmed().startsWith(c.page))
                << c.box.toStdString() << ": "
                << named<StatusPageView>(window, "statusView")->toPlainText().toStdString();
            // The hint must be on all three error pages, whichever first line they have.
            EXPECT_TRUE(named<StatusPageView>(window, "statusView")
                            ->toPlainText()
                            .contains(QString::fromLatin1(tavrel::no_files_hint)));
        }
    }
}

TEST_F(MainWindowTest, GoBuildsAndShowsTheReport)
{
    FixtureProject project;
    writeTwelveTopics(project);
    QStringList captions;
    // The recorder has to be in place before the run starts, since captions that were replaced in
    // the meantime cannot be read afterwards.
    CaptionRecorder recorder(captions, &window);
    window.installEventFilter(&recorder);

    go(QString::fromStdString(project.folder_text()));

    // The rows between the first and the last show as often as the caption
    // can follow.
    ASSERT_GE(captions.size(), 4);
    // The least is four captions: the first row, the last row, the formatting step and the final
    // one. The most is fourteen: twelve rows and the two closing captions.
    ASSERT_LE(captions.size(), 14);
    EXPECT_EQ(captions.front(), QStringLiteral("    Tavrel        compiling  results  for  topic :  1"));
    // Counted from the end because the number of rows in between varies. With four captions this
    // is index 1, the formatting one is index 2 and the final one index 3. The size check above
    // keeps these indexes in range.
    EXPECT_EQ(captions[captions.size() - 3], QStringLiteral("    Tavrel        compiling  results  for  topic :  12"));
    EXPECT_EQ(captions[captions.size() - 2],
              QStringLiteral("    Tavrel        results  compiled  for  12  topics        formatting  list ..."));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("    Tavrel        results  listed  for  12  topics"));
    EXPECT_EQ(shownHtml(), window.reportHtml());
    EXPECT_NE(shownHtml().find("<a name=\"#12\"></a>"), std::string::npos);
    EXPECT_TRUE(named<QPushButton>(window, "jumpButton")->isEnabled());
    EXPECT_TRUE(named<EntryEdit>(window, "jumpEdit")->isEnabled());
    EXPECT_TRUE(named<UpDown>(window, "zoomUpDown")->isEnabled());
    // With the focus on the report, the arrow and page keys scroll it at once, without a click on
    // it first.
    EXPECT_EQ(QApplication::focusWidget(), named<ReportView>(window, "reportView"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(named<ReportView>(window, "reportView")->isVisible());
    EXPECT_FALSE(named<StatusPageView>(window, "statusView")->isVisible());
    EXPECT_EQ(named<ReportView>(window, "reportView")->geometry(),
              named<StatusPageView>(window, "statusView")->geometry());
    EXPECT_TRUE(named<ReportView>(window, "reportView")->verticalScrollBar()->isVisible());

    // A second run on a missing folder disables the jump controls again; its
    // short page needs no scroll bar.
    go(QStringLiteral("/no/such/project"));
    EXPECT_FALSE(named<QPushButton>(window, "jumpButton")->isEnabled());
    // The earlier report's data must go along with its page. A model left over from it would let
    // jumps and menus work on rows that are no longer shown.
    EXPECT_EQ(window.linkModel(), nullptr);
    EXPECT_EQ(window.reportHtml(), "");
    EXPECT_TRUE(named<StatusPageView>(window, "statusView")->isVisible());
    EXPECT_FALSE(named<ReportView>(window, "reportView")->isVisible());
    EXPECT_FALSE(named<StatusPageView>(window, "statusView")->verticalScrollBar()->isVisible());
}

TEST_F(MainWindowTest, GoThatThrowsShowsTheErrorInTheRealBoxAndTheWindowGoesOn)
{
    // The run fails as running out of memory would make it fail, and the
    // real box comes up with the error; a key press on it closes it.
    window.showMessage = realShowMessage;
    // Kept so that the same window can run a normal GO once the failing one is over.
    const auto realRunGo = named<GoRunner>(window, "goRunner")->runGo;
    named<GoRunner>(window, "goRunner")->runGo = [](std::string_view, const tavrel::GoProgress &,
                                                    const tavrel::GoOptions &) -> tavrel::GoOutcome {
        throw std::bad_alloc();
    };
    QStringList boxTexts;
    QTimer closer;
    // The box runs an event loop of its own, and the timer keeps firing inside that loop. Ticks
    // that come before the box is up find no modal widget and do nothing.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        for (const QLabel *label : box->findChildren<QLabel *>())
            boxTexts << label->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    closer.start(20);
    // A spy counts from the moment it is made, so it must exist before GO is started.
    QSignalSpy finished(&window, &MainWindow::goFinished);
    go(QStringLiteral("/any/project"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 20000));
    QTest::qWait(50); // what the box's loop left behind runs too
    closer.stop();

    // Exactly one text also means that one box came up and that the first Enter closed it: a
    // second tick on an open box would have added the text again.
    EXPECT_EQ(boxTexts, QStringList{QStringLiteral("std::bad_alloc")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(named<UpDown>(window, "zoomUpDown")->isEnabled());
    EXPECT_FALSE(named<QPushButton>(window, "jumpButton")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The window goes on: the next GO builds its report.
    named<GoRunner>(window, "goRunner")->runGo = realRunGo;
    FixtureProject project;
    writeTwelveTopics(project);
    go(QString::fromStdString(project.folder_text()));
    ASSERT_NE(window.linkModel(), nullptr);
    EXPECT_EQ(window.linkModel()->size(), 12u);
    // Two, because the run that threw also ended with goFinished. Code waiting for that signal is
    // not left hanging by an error.
    EXPECT_EQ(finished.count(), 2);
}

// Holds one run at a known point, starts another over it, and checks that the window shows the
// second one's result alone. The two projects have twelve topics and one topic, so the row count
// tells whose report is shown.
TEST_F(MainWindowTest, GoDuringARunStopsItAndRunsOnTheBoxText)
{
    FixtureProject first;
    writeTwelveTopics(first);
    FixtureProject second;
    second.write_file("Topics/Other.xml", tavrel::testing::topic_xml("The other project", {}));

    // The run on the first project is held after its scan until it is asked to stop.
    std::atomic<bool> firstAskedToStop = false;
    // An atomic flag is needed because it is set on the thread of the held run and read on the
    // test's thread. The function is swapped in for both runs and tells them apart by the folder
    // text; the second project goes straight through to the real run_go.
    named<GoRunner>(window, "goRunner")->runGo = [&](std::string_view folderText, const tavrel::GoProgress &progress,
                                                     const tavrel::GoOptions &options) {
        if (folderText != first.folder_text())
            return tavrel::run_go(folderText, progress, options);
        // A copy of the callbacks with one of them replaced, so the others still report to the
        // window as usual.
        tavrel::GoProgress held = progress;
        held.scanned = [&](const tavrel::ProjectPaths &paths, std::size_t topicCount) {
            // Reported before the hold begins. The page with "topics found" is what the test waits
            // for, and so it knows that the first run is inside the hold when it sends the second
            // Enter.
            progress.scanned(paths, topicCount);
            // At most 2000 waits of 5 ms, about ten seconds. If nobody asks the run to stop, it
            // goes on by itself and the flag stays false, so the test fails instead of hanging.
            for (int waited = 0; waited < 2000 && !options.stop.stop_requested(); ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            firstAskedToStop = options.stop.stop_requested();
        };
        return tavrel::run_go(folderText, held, options);
    };
    QSignalSpy finished(&window, &MainWindow::goFinished);
    typeFolder(QString::fromStdString(first.folder_text()));
    QTest::keyClick(named<EntryEdit>(window, "folderEdit"), Qt::Key_Return);
    // Without this wait the second Enter could come before the first run has reached its scan, and
    // the test would no longer cover a run that is stopped halfway.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownHtml().find("topics found") != std::string::npos; }, 20000));

    // Enter in the folder box with the other project while the first runs.
    typeFolder(QString::fromStdString(second.folder_text()));
    QTest::keyClick(named<EntryEdit>(window, "folderEdit"), Qt::Key_Return);
    waitForGo();
    // The held run refers to variables of this test. Waiting for the flag also makes sure that it
    // has left the hold before those variables go out of scope.
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstAskedToStop.load(); }, 20000));
    QTest::qWait(100); // whatever the first run still reports is dropped

    ASSERT_NE(window.linkModel(), nullptr);
    EXPECT_EQ(window.linkModel()->size(), 1u);
    EXPECT_NE(shownHtml().find("The other project"), std::string::npos);
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), QString::fromStdString(second.folder_text()));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("    Tavrel        results  listed  for  1  topics"));
    // One signal for two starts: the run that was replaced ends without goFinished, so a listener
    // does not take its end for the end of the second run.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(window.goRunning());
    EXPECT_TRUE(named<UpDown>(window, "zoomUpDown")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The folder box takes a project path in each form a user types or pastes:
// with and without the closing separator, and on Windows with forward
// slashes, with doubled backslashes and in the \\?\ form; below folders with
// names beyond ASCII and deeper than the 260 characters of old Windows paths.
TEST_F(MainWindowTest, GoTakesTheProjectPathInEachFormAUserEnters)
{
    FixtureProject project;
    std::string below = "Проект 項目";
    // Each level adds 50 characters with its slash, so five add 250. With the 9 characters of the
    // first name, the slash before it and the 35 of the deeper file's path, 295 come on top of the
    // temporary folder's own path.
    for (int depth = 0; depth < 5; ++depth)
        below += "/a-folder-name-of-fifty-characters-for-a-long-path";
    project.write_file(below + "/Topics/a.xml", tavrel::testing::topic_xml("Start", {"b"}));
    project.write_file(below + "/Topics/Invisible/Multitopics/b.xml", tavrel::testing::topic_xml("Deep", {"a"}));
    const QString folder =
        QDir::toNativeSeparators(QString::fromStdString(project.folder_text() + "/" + below));
    // The length depends on where the temporary folder is, so it is checked. With a short path the
    // test would pass without having tried a long one.
    ASSERT_GT(folder.size() + QStringLiteral("/Topics/Invisible/Multitopics/b.xml").size(), 300);

    // The folder text has no closing separator; the second entry adds it in the system's own form.
    QStringList entered{folder, QDir::toNativeSeparators(folder + u'/')};
#ifdef _WIN32
    // These forms make sense on Windows alone. Elsewhere a backslash is an ordinary character in a
    // file name, and the paths would name other folders.
    entered << QDir::fromNativeSeparators(folder) << QString(folder).replace(u'\\', QStringLiteral("\\\\"))
            << QStringLiteral("\\\\?\\") + folder + u'\\';
#endif
    for (const QString &text : entered) {
        go(text);
        // Two topics means that the one two folders further down was found as well, which is the
        // longest path in the project.
        EXPECT_EQ(window.windowTitle(), QStringLiteral("    Tavrel        results  listed  for  2  topics"))
            << text.toStdString();
        EXPECT_NE(shownHtml().find(">Deep<"), std::string::npos) << text.toStdString();
    }
}

// Started with a project folder or its .hmxp file, as "Open with" starts it,
// the window fills the folder box and runs GO at once.
TEST(WindowCommandLine, AProjectFolderOrFileIsOpenedAtOnce)
{
    // The windows are made in the loop instead of taken from the fixture, because opening from the
    // command line has to be tried on a window that has done nothing before.
    FixtureProject project;
    project.write_file("Topics/A.xml", tavrel::testing::topic_xml("Alpha", {"B"}));
    project.write_file("Topics/B.xml", tavrel::testing::topic_xml("Beta", {}));
    project.write_file("Project.hmxp", "<?xml version=\"1.0\"?><helpproject/>");
    const QString folder = QDir::fromNativeSeparators(QString::fromStdString(project.folder_text()));
    // What the box is expected to show: the system's separators and one closing separator,
    // whichever way the folder was given.
    const QString folderText = QDir::toNativeSeparators(QDir::cleanPath(folder) + u'/');
    const struct
    {
        QStringList arguments;
        QString folderBox; // empty: the sample stays
        bool runs;
    } cases[] = {
        {{folder}, folderText, true},
        {{folder + QStringLiteral("/Project.hmxp")}, folderText, true},
        {{}, {}, false},
        {{folder, folder}, {}, false},
    };
    for (const auto &c : cases) {
        QSettings().clear(); // no folder remembered from the case before
        MainWindow window;
        QStringList messages;
        window.showMessage = [&](const QString &text) { messages << text; };
        window.openFromCommandLine(c.arguments);
        const std::string label = c.arguments.join(u' ').toStdString();
        // Asked before the event loop has run again, so this shows that the run starts inside
        // openFromCommandLine. The wait below returns at once in the cases without a run.
        EXPECT_EQ(window.goRunning(), c.runs) << label;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.goRunning(); }, 20000));
        EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(),
                  c.folderBox.isEmpty() ? sampleFolderText() : c.folderBox)
            << label;
        EXPECT_EQ(window.linkModel() != nullptr, c.runs) << label;
        // The model is a null pointer when nothing ran, so its size may be asked for in the other
        // cases alone.
        if (c.runs) {
            EXPECT_EQ(window.linkModel()->size(), 2u) << label;
        }
        EXPECT_EQ(messages.size(), c.arguments.size() > 1 ? 1 : 0) << label;
    }
}

// A file or folder that cannot be read ends the run with its page: the
// message, the path and the reason, as the command line gives them, the path
// as text whatever it holds.
TEST_F(MainWindowTest, UnreadableTopicFileOrFolderEndsTheRunWithItsPageAndReason)
{
    // Both failures come from the kind of entry, not from access rights: a folder named like a
    // topic file, and a file where a folder is looked for. They fail in the same way for a user
    // who may read everything. The ampersand in the first name would show up changed if the path
    // were put into the page as markup.
    const struct
    {
        const char *unreadable;
        bool folder;
        std::string message;
    } cases[] = {
        {"Topics/b&c.xml", true, "Sorry, failed to read file."},
        {"Topics/Dummy", false, "Sorry, failed to read folder."},
    };
    for (const auto &c : cases) {
        FixtureProject project;
        project.write_file("Topics/a.xml", tavrel::testing::topic_xml("A", {}));
        if (c.folder)
            project.make_folder(c.unreadable);
        else
            project.write_file(c.unreadable, "a file where the folder belongs");
        // The reason comes from the operating system and differs between systems. A direct run on
        // the same project supplies the expected words, so they need not be written here.
        const tavrel::GoOutcome expected = tavrel::run_go(project.folder_text());
        // Stops the test here, because the lines below read the failure's reason and must not do
        // so when there is none.
        ASSERT_TRUE(expected.failure) << c.unreadable;
        ASSERT_FALSE(expected.failure->reason.empty());

        go(QString::fromStdString(project.folder_text()));
        const QString path = QString::fromStdString(project.folder_text() + tavrel::testing::native(std::string("/") + c.unreadable));
        EXPECT_EQ(named<StatusPageView>(window, "statusView")->toPlainText().trimmed(),
                  QString::fromStdString(c.message) + u'\n' + path + QStringLiteral("\n(")
                      + QString::fromStdString(expected.failure->reason) + u')')
            << c.unreadable;
        EXPECT_FALSE(named<QPushButton>(window, "jumpButton")->isEnabled());
        EXPECT_TRUE(named<UpDown>(window, "zoomUpDown")->isEnabled());
        // The caption goes back to the bare name, with no trace of the progress or of a number of
        // topics.
        EXPECT_EQ(window.windowTitle(), QStringLiteral("    Tavrel"));
    }
}

// The link under the pointer turns red, drawn over the page, and turns back
// when the pointer moves off it.
TEST_F(MainWindowTest, LinkUnderThePointerTurnsRed)
{
    FixtureProject project;
    writeTwelveTopics(project);
    go(QString::fromStdString(project.folder_text()));
    QWidget *viewport = named<ReportView>(window, "reportView")->viewport();
    const QPoint link = linkCentre(QStringLiteral("T03")) + QPoint(4, 0);
    // Counts clearly red pixels in a piece of 80 x 20 around the link, taken from the drawn
    // viewport. The limits leave room for the softened edges of letters and leave out black, white
    // and blue.
    const auto redAroundLink = [&] {
        return countPixels(viewport->grab(QRect(link - QPoint(8, 10), QSize(80, 20))).toImage(),
                           [](const QColor &pixel) { return pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80; });
    };
    // The event is handed straight to the viewport, so the place of the real pointer does not
    // matter. No button is held, as otherwise the move would count as a drag.
    const auto movePointerTo = [&](const QPoint &at) {
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };
    // Nothing near the link is red beforehand, so red pixels counted later come from the pointer.
    // The corner used further down is a place without a link.
    EXPECT_EQ(redAroundLink(), 0);
    movePointerTo(link);
    EXPECT_GT(redAroundLink(), 0);
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    movePointerTo(QPoint(2, viewport->height() - 2));
    EXPECT_EQ(redAroundLink(), 0);
}

TEST_F(MainWindowTest, TopicLinkMenuCopiesTheIdAndOpensTheFileOrItsFolder)
{
    FixtureProject project;
    project.write_file("Topics/a.xml", tavrel::testing::topic_xml("A", {"Deep"}));
    // The extension is in capitals on purpose: the topic must still be found, and the menu must
    // open the file by the name it has on disk.
    project.write_file("Topics/Dummy/Deep.XML", tavrel::testing::topic_xml("Deep one", {"a"}));
    go(QString::fromStdString(project.folder_text()));
    QList<QUrl> opened;
    // Records the addresses in place of opening them, so that no other program starts during the
    // tests. Returning true tells the window that the address was opened.
    window.openUrl = [&](const QUrl &address) {
        opened << address;
        return true;
    };

    // A right click on a link shows the menu of its topic; nothing scrolls.
    QSignalSpy asked(named<ReportView>(window, "reportView"), &ReportView::linkMenuRequested);
    const int top = reportScrollBar()->value();
    QStringList shownActions;
    // Queued before the right click is sent, because the menu runs its own event loop inside that
    // call. The timer fires in that loop, notes the entries and closes the menu; without it the
    // call would not return.
    QTimer::singleShot(0, [&] {
        if (auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (const QAction *action : shown->actions())
                shownActions << action->text();
            shown->close();
        }
    });
    const QPoint at = linkCentre(QStringLiteral("Deep"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            named<ReportView>(window, "reportView")->viewport()->mapToGlobal(at));
    QApplication::sendEvent(named<ReportView>(window, "reportView")->viewport(), &event);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.front().front().toString(), QStringLiteral("Deep"));
    EXPECT_EQ(shownActions.size(), 3);
    EXPECT_EQ(reportScrollBar()->value(), top);
    EXPECT_TRUE(opened.isEmpty());

    // The menu is handed over to the caller, who deletes it. For an ID that no topic has, the
    // result is a null pointer, as the last check shows.
    std::unique_ptr<QMenu> menu(window.topicMenu(QStringLiteral("Deep")));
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
    // Compared as paths and not as text, so that a difference in separators on Windows does not
    // count.
    EXPECT_EQ(std::filesystem::path(opened[0].toLocalFile().toStdString()), deep);
    EXPECT_EQ(std::filesystem::path(opened[1].toLocalFile().toStdString()), deep.parent_path());

    // A file gone since GO: the ID can still be copied.
    std::filesystem::remove(deep);
    // The menu is built anew because the entries are enabled or disabled when it is made. A menu
    // made before the file was removed would not show the change.
    menu.reset(window.topicMenu(QStringLiteral("Deep")));
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    EXPECT_FALSE(menu->actions()[2]->isEnabled());
    EXPECT_EQ(window.topicMenu(QStringLiteral("nothing")), nullptr);
}

TEST_F(MainWindowTest, JumpByNumber)
{
    FixtureProject project;
    writeTwelveTopics(project);
    window.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));

    // Row 0 stands for a refused entry and its message. A leading blank, leading zeros, a plus
    // sign and the prefixes $ and 0x are accepted; a blank at the end is not. A number outside 1
    // to 12 gets the short message, and text that is no number gets the hint as well. 2147483648
    // is one more than a signed 32-bit integer holds and counts as no number. The message repeats
    // the box's text unchanged, blanks included.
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
        // Back to the top before each case, so that a jump has to move the page and a refused
        // entry can be seen to leave it where it was.
        reportScrollBar()->setValue(0);
        messages.clear();
        named<EntryEdit>(window, "jumpEdit")->setText(c.box);
        QTest::mouseClick(named<QPushButton>(window, "jumpButton"), Qt::LeftButton);
        if (c.row > 0) {
            EXPECT_TRUE(messages.isEmpty()) << c.box.toStdString();
            EXPECT_EQ(anchorTop(c.row), 0) << c.box.toStdString();
        } else {
            EXPECT_EQ(messages, QStringList{c.message}) << c.box.toStdString();
            EXPECT_EQ(reportScrollBar()->value(), 0) << c.box.toStdString();
        }
        EXPECT_EQ(QApplication::focusWidget(), named<ReportView>(window, "reportView")) << c.box.toStdString();
    }

    // The footer rows share one anchor name; the last of them holds it, and
    // it comes only as far up as the end of the page allows.
    EXPECT_TRUE(named<ReportView>(window, "reportView")->positionToAnchor(QStringLiteral("#0")));
    EXPECT_EQ(reportScrollBar()->value(), reportScrollBar()->maximum());
    // The page ends before this row can reach the top, so its line stays somewhere below the upper
    // edge.
    EXPECT_GT(anchorTop(0), 0);
    // An unknown name and an empty one are refused with false.
    EXPECT_FALSE(named<ReportView>(window, "reportView")->positionToAnchor(QStringLiteral("#99")));
    EXPECT_FALSE(named<ReportView>(window, "reportView")->positionToAnchor(QString()));
}

TEST_F(MainWindowTest, EnteringTheJumpBoxSelectsItsText)
{
    FixtureProject project;
    writeTwelveTopics(project);
    go(QString::fromStdString(project.folder_text()));
    named<EntryEdit>(window, "jumpEdit")->setText(QStringLiteral("42"));
    // Setting the text leaves nothing selected, so the selection has to come from the click. The
    // next digits typed then replace the old number.
    QTest::mouseClick(named<EntryEdit>(window, "jumpEdit"), Qt::LeftButton);
    EXPECT_EQ(named<EntryEdit>(window, "jumpEdit")->selectedText(), QStringLiteral("42"));
}

TEST_F(MainWindowTest, ClickingALinkJumpsToItsTopic)
{
    FixtureProject project;
    writeTwelveTopics(project);
    window.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));

    // Row 1 lists T9 among its outgoing links.
    named<ReportView>(window, "reportView")->positionToAnchor(QStringLiteral("#1"));
    // Row 1 is brought to the top first in each part of this test. That puts its links on screen
    // and makes sure that the target row is not at the top already.
    QTest::mouseClick(named<ReportView>(window, "reportView")->viewport(), Qt::LeftButton, {},
                      linkCentre(QStringLiteral("T09")));
    EXPECT_EQ(anchorTop(9), 0);

    // Shift extends a selection instead.
    named<ReportView>(window, "reportView")->positionToAnchor(QStringLiteral("#1"));
    QTest::mouseClick(named<ReportView>(window, "reportView")->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      linkCentre(QStringLiteral("T05")));
    EXPECT_NE(anchorTop(5), 0);

    // A drag that selects text on the link does not jump either.
    named<ReportView>(window, "reportView")->positionToAnchor(QStringLiteral("#1"));
    const QPoint start = linkCentre(QStringLiteral("T05"));
    // The press is 20 pixels left of the link's centre and the release 20 pixels right of it. The
    // button therefore goes up near the link, and what stops the jump is the selection made on the
    // way.
    QTest::mousePress(named<ReportView>(window, "reportView")->viewport(), Qt::LeftButton, {}, start - QPoint(20, 0));
    // In a move event the button that caused it is none, and the held buttons are given apart.
    // Without the left button there, the move would not extend a selection.
    QMouseEvent drag(QEvent::MouseMove, start + QPoint(20, 0),
                     named<ReportView>(window, "reportView")->viewport()->mapToGlobal(start + QPoint(20, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(named<ReportView>(window, "reportView")->viewport(), &drag);
    QTest::mouseRelease(named<ReportView>(window, "reportView")->viewport(), Qt::LeftButton, {}, start + QPoint(20, 0));
    EXPECT_TRUE(named<ReportView>(window, "reportView")->hasSelection());
    EXPECT_NE(anchorTop(5), 0);

    // Ctrl is allowed, and a selection made by COPY ALL does not stop it.
    named<ReportView>(window, "reportView")->selectAll();
    QTest::mouseClick(named<ReportView>(window, "reportView")->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      linkCentre(QStringLiteral("T05")));
    EXPECT_EQ(anchorTop(5), 0);
}

TEST_F(MainWindowTest, LinksFindTheFirstTopicOfTheirIdIgnoringCase)
{
    FixtureProject project;
    // Thirty fillers, m0 to m29, take rows 1 to 30 and put the two topics of interest at rows 31
    // and 32.
    for (int i = 0; i < 30; ++i)
        project.write_file("Topics/m" + std::to_string(i) + ".xml", tavrel::testing::topic_xml("filler", {}));
    project.write_file("Topics/\xC3\x84rger.xml", tavrel::testing::topic_xml("Upper", {}));
    // Kept in another folder because a file system that ignores letter case would take both names
    // in one folder for the same file.
    project.write_file("Topics/Dummy/\xC3\xA4rger.xml", tavrel::testing::topic_xml("Lower", {}));
    // The window is low because a row can reach the top only when enough of the page follows it to
    // fill the viewport, and row 31 is near the end.
    window.resize(1000, 300);
    go(QString::fromStdString(project.folder_text()));
    // The model counts from 0, so index 30 is row 31. If the order were different, the rows used
    // below would be the wrong ones, so the test stops here.
    ASSERT_EQ(window.linkModel()->topic_id(30), "\xC3\x84rger");

    // The own topic link of row 32 names "ärger": row 31, "Ärger", comes first.
    named<ReportView>(window, "reportView")->positionToAnchor(QStringLiteral("#32"));
    QTest::mouseClick(named<ReportView>(window, "reportView")->viewport(), Qt::LeftButton, {},
                      linkCentre(QString::fromUtf8("\xC3\xA4rger")));
    EXPECT_EQ(anchorTop(31), 0);
}

TEST_F(MainWindowTest, LinksToIdsWithQuotesAndTagsJumpToTheirTopic)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names cannot hold quotes or angle brackets";
#endif
    FixtureProject project;
    for (int i = 0; i < 30; ++i)
        project.write_file("Topics/m" + std::to_string(i) + ".xml", tavrel::testing::topic_xml("filler", {}));
    // Holds the characters that have a meaning in HTML and XML: both kinds of quote, angle
    // brackets and the ampersand. A link address made from it must come back unchanged after the
    // click.
    const std::string id = "q\"<b x=1>&'";
    // The title leaves its italic tag open, so the row that follows comes after unbalanced markup
    // and its link must work nevertheless.
    project.write_file("Topics/" + id + ".xml", tavrel::testing::topic_xml("<b>Bold</b> <i>open", {}));
    // The link's target is written with entities because it stands in XML, and once read it equals
    // the ID above. The name z puts this topic after q, at row 32.
    project.write_file("Topics/z.xml", tavrel::testing::topic_xml("z", {"q&quot;&lt;b x=1&gt;&amp;'"}));
    window.resize(1000, 300);
    go(QString::fromStdString(project.folder_text()));
    ASSERT_EQ(window.linkModel()->topic_id(30), id);

    // Row 32 links to row 31.
    named<ReportView>(window, "reportView")->positionToAnchor(QStringLiteral("#32"));
    QTest::mouseClick(named<ReportView>(window, "reportView")->viewport(), Qt::LeftButton, {},
                      linkCentre(QString::fromStdString(id)));
    EXPECT_EQ(anchorTop(31), 0);
}

TEST_F(MainWindowTest, ZoomStepsReloadTheShownPage)
{
    // The down arrow enlarges and the up arrow shrinks: one click on down goes from 100% to 105%.
    QToolButton *down = named<UpDown>(window, "zoomUpDown")->downArrow();
    QToolButton *up = named<UpDown>(window, "zoomUpDown")->upArrow();
    // Moved off the top so that the reload shows: the new page starts at 0 again.
    named<StatusPageView>(window, "statusView")->verticalScrollBar()->setValue(50);

    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("105%"));
    // The base is 108 pixels per inch at 100%, and the result is rounded to a whole number: 108 x
    // 1.05 = 113.4 gives 113, 108 x 0.95 = 102.6 gives 103, and 108 x 0.40 = 43.2 gives 43.
    EXPECT_EQ(named<StatusPageView>(window, "statusView")->fontPixelsPerInch(), 113);
    // The print scale takes the zoom out again, so the printed size does not follow the screen. It
    // divides by the rounded 113, not by 105%, which gives about 1.195.
    EXPECT_DOUBLE_EQ(window.printScale(), 1.25 * 108 / 113);
    EXPECT_EQ(QString::fromStdString(shownHtml()), terms_html());
    EXPECT_EQ(named<StatusPageView>(window, "statusView")->verticalScrollBar()->value(), 0);
    EXPECT_EQ(QApplication::focusWidget(), named<StatusPageView>(window, "statusView"));

    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("95%"));
    EXPECT_EQ(named<StatusPageView>(window, "statusView")->fontPixelsPerInch(), 103);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(named<StatusPageView>(window, "statusView")->fontPixelsPerInch(), 108);
    EXPECT_EQ(window.printScale(), 1.25);

    // Twenty steps of 5 lead from 100% exactly to the upper end at 200%.
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("200%"));
    EXPECT_EQ(named<StatusPageView>(window, "statusView")->fontPixelsPerInch(), 216);
    named<StatusPageView>(window, "statusView")->verticalScrollBar()->setValue(30);
    QTest::mouseClick(down, Qt::LeftButton); // at the end: nothing happens, no reload
    EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("200%"));
    EXPECT_EQ(named<StatusPageView>(window, "statusView")->verticalScrollBar()->value(), 30);

    // From 200%, 32 steps reach the lower end at 40%; the other eight must do nothing.
    for (int i = 0; i < 40; ++i)
        QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("40%"));
    EXPECT_EQ(named<StatusPageView>(window, "statusView")->fontPixelsPerInch(), 43);
}

TEST_F(MainWindowTest, ZoomAndResizeKeepTheRowAtTheTop)
{
    FixtureProject project;
    writeTwelveTopics(project);
    window.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));
    named<EntryEdit>(window, "jumpEdit")->setText(QStringLiteral("7"));
    QTest::mouseClick(named<QPushButton>(window, "jumpButton"), Qt::LeftButton);
    ASSERT_EQ(anchorTop(7), 0);

    // The row stays at the top within a few pixels (the place within the
    // row scales with it); no reload back to the page top.
    const int lineHeight = named<ReportView>(window, "reportView")->anchorLineRect(QStringLiteral("#7"))->height();
    // Down, up, up: the zoom goes through 105% and 100% and ends at 95%, hence the 103 pixels per
    // inch checked below.
    for (QToolButton *arrow :
         {named<UpDown>(window, "zoomUpDown")->downArrow(), named<UpDown>(window, "zoomUpDown")->upArrow(),
          named<UpDown>(window, "zoomUpDown")->upArrow()}) {
        QTest::mouseClick(arrow, Qt::LeftButton);
        // The row number is asked as well because the -1 that anchorTop gives for a row off the
        // screen would itself pass the distance check.
        EXPECT_EQ(named<ReportView>(window, "reportView")->topRow(), 7u)
            << named<QLabel>(window, "zoomPercentLabel")->text().toStdString();
        EXPECT_LE(std::abs(anchorTop(7)), lineHeight / 2)
            << named<QLabel>(window, "zoomPercentLabel")->text().toStdString();
    }
    EXPECT_EQ(named<ReportView>(window, "reportView")->fontPixelsPerInch(), 103);
    EXPECT_EQ(QApplication::focusWidget(), named<ReportView>(window, "reportView"));

    for (const QSize size : {QSize(700, 500), QSize(1300, 300)}) {
        // A new width can wrap the rows differently and so change the heights above row 7. Keeping
        // the old scroll value would then show another row.
        window.resize(size);
        QTest::qWait(20);
        EXPECT_EQ(named<ReportView>(window, "reportView")->topRow(), 7u) << size.width();
        EXPECT_LE(std::abs(anchorTop(7)), lineHeight / 2) << size.width();
    }
    // Jumping again finds the row at its new place.
    named<EntryEdit>(window, "jumpEdit")->setText(QStringLiteral("3"));
    QTest::mouseClick(named<QPushButton>(window, "jumpButton"), Qt::LeftButton);
    EXPECT_EQ(anchorTop(3), 0);
}

TEST_F(MainWindowTest, KeysScrollTheReport)
{
    FixtureProject project;
    writeTwelveTopics(project);
    window.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));
    QScrollBar *bar = reportScrollBar();
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_Down);
    // The bar starts at 0 after a run, so the values add up: one step, and then one step and one
    // page.
    EXPECT_EQ(bar->value(), bar->singleStep());
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->singleStep() + bar->pageStep());
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(anchorTop(0), 0); // the last footer row is on screen
    EXPECT_LT(anchorTop(12), 0); // above the screen, or not laid out
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    // At the top of the page topRow gives 0, since the page begins above row 1.
    EXPECT_EQ(named<ReportView>(window, "reportView")->topRow(), 0u);
}

TEST_F(MainWindowTest, ALongRowIsShownToItsEnd)
{
    // 300 unmatched links make one footer row of about 30 KB, which the view
    // lays out in shares.
    FixtureProject project;
    std::vector<std::string> targets;
    // None of these topics has a file, so the links cannot be matched and end up together in the
    // footer.
    for (int i = 0; i < 300; ++i)
        targets.push_back("gone" + std::to_string(i));
    project.write_file("Topics/A.xml", tavrel::testing::topic_xml("First", targets));
    project.write_file("Topics/B.xml", tavrel::testing::topic_xml("Second", {"A"}));
    window.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));

    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_End);
    EXPECT_EQ(reportScrollBar()->value(), reportScrollBar()->maximum());
    EXPECT_GT(anchorTop(0), 0);
    // Up from the end through the long row, page by page, to the top.
    for (int i = 0; i < 1000 && reportScrollBar()->value() > 0; ++i)
        QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_PageUp);
    EXPECT_EQ(named<ReportView>(window, "reportView")->topRow(), 0u);
    EXPECT_TRUE(named<ReportView>(window, "reportView")->positionToAnchor(QStringLiteral("#2")));
    EXPECT_EQ(anchorTop(2), 0);
    // Its entries link to their topic like any other.
    named<ReportView>(window, "reportView")->positionToAnchor(QStringLiteral("#0"));
    QTest::mouseClick(named<ReportView>(window, "reportView")->viewport(), Qt::LeftButton, {},
                      linkCentre(QStringLiteral("A")));
    EXPECT_EQ(anchorTop(1), 0);
}

TEST_F(MainWindowTest, FindGoesThroughTheMatchingRows)
{
    FixtureProject project;
    writeTwelveTopics(project);
    window.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));

    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(named<ReportView>(window, "reportView")->findBar()->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), named<ReportView>(window, "reportView")->findBar()->edit());
    // The match's row stands just below the bar, which covers none of it.
    const QWidget *bar = named<ReportView>(window, "reportView")->findBar()->edit()->parentWidget();
    // One more than bottom() is the first pixel below the bar. Taking off the viewport's top turns
    // it into the coordinates that anchorTop uses.
    const int barBottom =
        bar->geometry().bottom() + 1 - named<ReportView>(window, "reportView")->viewport()->geometry().top();
    const auto belowTheBar = [&](int row) {
        const int top = anchorTop(row);
        return top >= barBottom && top < barBottom + 10;
    };
    // T05 is row 5's ID and stands in row 1's links out and links in;
    // letter case does not matter.
    QTest::keyClicks(named<ReportView>(window, "reportView")->findBar()->edit(), QStringLiteral("t05"));
    // Rows are counted, not places: T05 stands once in row 5 and twice in row 1, and that makes
    // two matches.
    EXPECT_EQ(named<ReportView>(window, "reportView")->findBar()->status(), QStringLiteral("1 of 2"));
    EXPECT_GE(anchorTop(1), barBottom);
    QTest::keyClick(named<ReportView>(window, "reportView")->findBar()->edit(), Qt::Key_Return);
    EXPECT_EQ(named<ReportView>(window, "reportView")->findBar()->status(), QStringLiteral("2 of 2"));
    EXPECT_TRUE(belowTheBar(5)) << anchorTop(5) << " " << barBottom;
    // F3 on the last match goes round to the first, and Shift+F3 on the first goes back to the
    // last.
    QTest::keyClick(named<ReportView>(window, "reportView")->findBar()->edit(), Qt::Key_F3);
    EXPECT_EQ(named<ReportView>(window, "reportView")->findBar()->status(), QStringLiteral("1 of 2"));
    QTest::keyClick(named<ReportView>(window, "reportView")->findBar()->edit(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(named<ReportView>(window, "reportView")->findBar()->status(), QStringLiteral("2 of 2"));
    EXPECT_TRUE(belowTheBar(5));

    // Titles are searched as the rows show them, in all three columns: T01's
    // title stands in every other row's links in.
    EXPECT_EQ(named<ReportView>(window, "reportView")->findBar()->find(QStringLiteral("NUMBER 1")), 12);
    EXPECT_EQ(named<ReportView>(window, "reportView")->findBar()->find(QStringLiteral("number 12")),
              2); // row 12, and row 1's links out
    // The titles' markup is not shown, and their line break is no space.
    EXPECT_EQ(named<ReportView>(window, "reportView")->findBar()->find(QStringLiteral("br")), 0);
    EXPECT_EQ(named<ReportView>(window, "reportView")->findBar()->find(QStringLiteral("title on")), 0);
    EXPECT_EQ(named<ReportView>(window, "reportView")->findBar()->find(QStringLiteral("no such text")), 0);
    EXPECT_EQ(named<ReportView>(window, "reportView")->findBar()->status(), QStringLiteral("0 of 0"));

    QTest::keyClick(named<ReportView>(window, "reportView")->findBar()->edit(), Qt::Key_Escape);
    EXPECT_FALSE(named<ReportView>(window, "reportView")->findBar()->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), named<ReportView>(window, "reportView"));
}

// Find ignores letter case by the rule the jump and the checks follow, and
// marks what it found in the row.
TEST_F(MainWindowTest, FindIgnoresLetterCaseBeyondAscii)
{
    FixtureProject project;
    project.write_file("Topics/Greek.xml", tavrel::testing::topic_xml("\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1", {})); // Άλφα
    // The literal is split because a hexadecimal escape takes in as many hexadecimal digits as
    // follow it, and the letters a and b would be read as part of the number.
    project.write_file("Topics/\xC8\x98" "ablon.xml", tavrel::testing::topic_xml("Template", {}));              // Șablon
    project.write_file("Topics/Other.xml", tavrel::testing::topic_xml("Other", {}));
    window.resize(1000, 400);
    go(QString::fromStdString(project.folder_text()));

    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_F, Qt::ControlModifier);
    FindBar *bar = named<ReportView>(window, "reportView")->findBar();
    // Counts pixels of exactly the marking colour. The count of 0 before the search shows that the
    // page does not use that colour by itself.
    const auto marked = [&] {
        return countPixels(named<ReportView>(window, "reportView")->viewport()->grab().toImage(),
                           [](const QColor &c) { return c == QColor(255, 230, 0); });
    };
    EXPECT_EQ(marked(), 0);
    typeText(bar->edit(), QString::fromUtf8("\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1")); // άλφα
    EXPECT_EQ(bar->status(), QStringLiteral("1 of 1"));
    EXPECT_GT(marked(), 0);
    // The topic's title is "Template", so this match comes from the ID. Find covers that column
    // too, with the same rule for letter case.
    EXPECT_EQ(bar->find(QString::fromUtf8("\xC8\x99" "ABLON")), 1); // șABLON
    EXPECT_EQ(bar->find(QString::fromUtf8("\xCE\x91\xCE\x9B\xCE\xA6\xCE\x91")), 0); // ΑΛΦΑ: no tonos, another letter
}

TEST_F(MainWindowTest, WindowStaysLiveWhileGoRuns)
{
    FixtureProject project;
    writeTwelveTopics(project);
    QSignalSpy finished(&window, &MainWindow::goFinished);
    typeFolder(QString::fromStdString(project.folder_text()));
    QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);

    // The click returns while the run goes on; controls that the run
    // disables take no clicks, and a second GO starts the run afresh: one
    // run ends.
    EXPECT_TRUE(window.goRunning());
    EXPECT_FALSE(named<UpDown>(window, "zoomUpDown")->isEnabled());
    // The cursor is a pointer that is null when no run is going on, so it can be read this way
    // during a run alone.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
    // The zoom control is disabled at this point. The 100% checked after the run shows that the
    // click was dropped and not kept for later.
    QTest::mouseClick(named<UpDown>(window, "zoomUpDown")->downArrow(), Qt::LeftButton);
    waitForGo();
    // Gives a second goFinished, if one were still on its way, time to arrive before the signals
    // are counted.
    QTest::qWait(50);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("100%"));
    EXPECT_TRUE(named<UpDown>(window, "zoomUpDown")->isEnabled());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("    Tavrel        results  listed  for  12  topics"));
    // GO was pressed twice, so a second wait cursor put on top of the first would still be there
    // now.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, ChooseFillsTheFolderOfTheChosenProjectFile)
{
    FixtureProject project;
    project.write_file("Proj.hmxp", "<hmxp/>");
    const QString folder = QString::fromStdString(project.folder_text());
    // The answer is queued before the button is clicked, because the click opens a modal dialog
    // and returns after it has closed. The folder is set first, since the typed name is looked up
    // in it.
    auto answerDialog = [&](const QString &typed) {
        QTimer::singleShot(0, [&, typed] {
            EXPECT_EQ(named<QFileDialog>(window, "projectFileDialog")->windowTitle(),
                      QStringLiteral("        select  HM7  project  file ..."));
            EXPECT_EQ(named<QFileDialog>(window, "projectFileDialog")->nameFilters(),
                      QStringList{QStringLiteral("HM7 project files (*.hmxp)")});
            named<QFileDialog>(window, "projectFileDialog")->setDirectory(folder);
            named<QFileDialog>(window, "projectFileDialog")->selectFile(typed);
            // Called by name through Qt's meta-object system because accept is a protected slot of
            // QFileDialog.
            QMetaObject::invokeMethod(named<QFileDialog>(window, "projectFileDialog"), "accept");
        });
        QTest::mouseClick(named<QPushButton>(window, "chooseButton"), Qt::LeftButton);
    };

    answerDialog(QStringLiteral("Proj")); // typed without its extension
    // The box gets the folder of the file, not the file itself, with the system's separators and a
    // closing one.
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), QDir::toNativeSeparators(folder + u'/'));
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->palette().color(QPalette::Text), QColor(0, 0, 255));
    // The dialog adds the extension to the typed name. Asking for value(0) gives an empty text
    // when nothing is selected, so the test fails cleanly and does not read past the end of the
    // list.
    EXPECT_EQ(named<QFileDialog>(window, "projectFileDialog")->selectedFiles().value(0),
              QDir::fromNativeSeparators(folder) + QStringLiteral("/Proj.hmxp"));

    // Entering the box keeps the chosen folder; a cancelled dialog changes nothing.
    named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), QDir::toNativeSeparators(folder + u'/'));
    // Queued ahead of the click for the same reason as the answers above: the dialog holds up the
    // click until something closes it.
    QTimer::singleShot(0,
                       [&] { QMetaObject::invokeMethod(named<QFileDialog>(window, "projectFileDialog"), "reject"); });
    QTest::mouseClick(named<QPushButton>(window, "chooseButton"), Qt::LeftButton);
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), QDir::toNativeSeparators(folder + u'/'));
}

} // namespace
