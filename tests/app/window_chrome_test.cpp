// The window around the report: its menus, status bar, GO's progress and
// Stop, help, and a size and place that fit the screen.

#include "app/go_runner.h"
#include "app/main_window.h"
#include "app/problems_model.h"
#include "app/problems_panel.h"
#include "app/up_down.h"
#include "app/user_settings.h"
#include "app/window_placement.h"
#include "app/window_status_bar.h"
#include "app/window_test.h"
#include "fixture_project.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "view/find_bar.h"
#include "view/report_view.h"
#include "view/status_page_view.h"
#include "app/entry_edit.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h> // mkfifo: a FIFO in the settings file's place
#endif

namespace {

using tavrel::testing::FixtureProject;

// Works the shown window as a user does, over small projects written to disk. A run can be held
// right after its scan, which gives a test the time to look at the window in the middle of GO and
// to stop it there.
class WindowChromeTest : public ShownWindowTest
{
protected:
    // Three topics; A links to B twice and to a missing topic.
    static void writeProject(const FixtureProject &project)
    {
        // Three links leave A, one leaves B and one leaves C: 5 in all, with "gone" the only one
        // that has no topic. Nothing links to C. The status bar test counts on these numbers.
        project.write_file("Topics/A.xml", tavrel::testing::topic_xml("Alpha", {"B", "B", "gone"}));
        project.write_file("Topics/B.xml", tavrel::testing::topic_xml("Beta", {"A"}));
        project.write_file("Topics/C.xml", tavrel::testing::topic_xml("Gamma", {"A"}));
    }

    // Only starts GO. The caller waits with waitForGo() for its end, or with waitForHeldScan()
    // when the project's runs are held.
    void startGo(const FixtureProject &project)
    {
        named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
        named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
    }

    // A project of five topics whose runs are held after their scan.
    void writeHeldProject(const FixtureProject &project)
    {
        for (const char *id : {"a", "b", "c", "d", "e"})
            project.write_file(std::string("Topics/") + id + ".xml", tavrel::testing::topic_xml(id, {}));
        // The hold stays on the window's runner for the rest of the test, but touches this
        // folder's runs alone, so other projects can still go through to their end.
        holdRunsOf(project);
    }

    // A project to show and one whose runs are held; gives the report a held
    // run lists while its checks would still run.
    tavrel::GoOutcome writeShownAndHeldProjects(const FixtureProject &shown, const FixtureProject &held)
    {
        writeProject(shown);
        writeHeldProject(held);
        // Called directly and not through the window's runner, so this run isn't held and comes
        // back complete. The tests hand its outcome to the window later, through the runner's
        // signal.
        return tavrel::run_go(held.folder_text());
    }

    void waitForHeldScan()
    {
        // qWaitFor keeps the event loop going while it polls, which lets the run's reports reach
        // the window and its page.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window.shownHtml().find("topics found") != std::string::npos; }, 20000));
    }

    // The runs of the project are held after their scan until asked to stop.
    void holdRunsOf(const FixtureProject &project)
    {
        // The hook keeps its own copy of the folder's text, since it stays on the runner after
        // this method has returned.
        named<GoRunner>(window, "goRunner")->runGo = [folder =
                                                          project.folder_text()](std::string_view folderText,
                                                                                 const tavrel::GoProgress &progress,
                                                                                 const tavrel::GoOptions &options) {
            // A run over any other folder goes straight on with nothing changed.
            if (folderText != folder)
                return tavrel::run_go(folderText, progress, options);
            // A copy with just the scan's report replaced: all the other progress still reaches
            // the window as usual.
            tavrel::GoProgress held = progress;
            held.scanned = [&](const tavrel::ProjectPaths &paths, std::size_t topicCount) {
                // The window is told of the scan before the wait begins. The other way round, the
                // page would not show the topics found until the hold was over.
                progress.scanned(paths, topicCount);
                // Looks for a stop request every 5 ms, so Stop ends the hold almost at once. 4000
                // rounds of 5 ms make about 20 seconds, after which a run that nobody stops goes
                // on by itself.
                for (int waited = 0; waited < 4000 && !options.stop.stop_requested(); ++waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            };
            return tavrel::run_go(folderText, held, options);
        };
    }

    WindowStatusBar *bar() { return named<WindowStatusBar>(window, "windowStatusBar"); }

    // Separators come out as "-", so a comparison of the lists checks the grouping of a menu as
    // well as its commands and their order.
    QStringList menuTexts(QMenu *menu)
    {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
};

// Stop while the checks still run after the report is listed: all of the
// window comes back as it was before the GO, the report, its problems, the
// status bar and the caption, from the start page and from a report.
TEST_F(WindowChromeTest, StopAfterTheReportIsListedLeavesAllAsItWasBefore)
{
    FixtureProject shown;
    FixtureProject held;
    const tavrel::GoOutcome listed = writeShownAndHeldProjects(shown, held);
    ASSERT_EQ(listed.status, tavrel::GoStatus::report_built);

    // The first round starts from the start page, where there is no report to come back to. The
    // second lets GO over the other project end first, so that a report with problems has to come
    // back.
    for (const bool fromReport : {false, true}) {
        if (fromReport) {
            startGo(shown);
            waitForGo();
            ASSERT_GT(named<ProblemsPanel>(window, "problemsPanel")->model()->rowCount(), 0);
        }
        const std::string pageBefore = window.shownHtml();
        const QString captionBefore = window.windowTitle();
        // Kept as a pointer and compared as one: after Stop the window must hold the very same
        // model again, not one built anew. On the start page it is null.
        const tavrel::LinkModel *linksBefore = window.linkModel();
        const auto labels = [this] {
            QStringList texts;
            // A hidden label is noted as such and its text left out, so a label that was hidden
            // before has to be hidden again, whatever text it holds by then.
            for (QLabel *label : {named<QLabel>(*bar(), "topicsLabel"), named<QLabel>(*bar(), "linksLabel"),
                                  named<QLabel>(*bar(), "problemsLabel"), named<QLabel>(*bar(), "lastGoLabel")})
                texts << (label->isVisible() ? label->text() : QStringLiteral("(hidden)"));
            return texts;
        };
        const QStringList labelsBefore = labels();
        const int problemsBefore = named<ProblemsPanel>(window, "problemsPanel")->model()->rowCount();

        startGo(held);
        waitForHeldScan();
        // Sends the signal by hand while the real run is still held after its scan. The window
        // lists the report and still counts GO as running, the state between the report and the
        // end of the checks.
        emit named<GoRunner>(window, "goRunner")->reportBuilt(listed);
        // Proves that the new report did replace the old one. Without this the comparisons below
        // would pass even if the report had never been listed.
        ASSERT_EQ(window.linkModel(), listed.model.get());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Checked with no wait: the window has to count the run as ended as soon as the key is
        // handled, even if the worker is still on its way out.
        ASSERT_FALSE(window.goRunning());

        EXPECT_EQ(window.shownHtml(), pageBefore) << fromReport;
        EXPECT_EQ(window.linkModel(), linksBefore) << fromReport;
        EXPECT_EQ(window.shownView() == named<ReportView>(window, "reportView"), fromReport);
        // From the start page the report view must be empty again, so the page listed in the
        // meantime has to be let go and not just hidden behind the start page.
        EXPECT_EQ(named<ReportView>(window, "reportView")->page() != nullptr, fromReport);
        EXPECT_EQ(window.windowTitle(), captionBefore) << fromReport;
        EXPECT_EQ(labels(), labelsBefore) << fromReport;
        EXPECT_EQ(named<ProblemsPanel>(window, "problemsPanel")->model()->rowCount(), problemsBefore) << fromReport;
        EXPECT_EQ(named<QPushButton>(window, "jumpButton")->isEnabled(), fromReport);
    }
}

// Each command is enabled by the window's state alone: GO running, its own
// report listed or not yet, a report shown, the rows gone through. The zoom
// box goes with the zoom, the number box with the jump, and Esc is Stop's
// while GO runs.
TEST_F(WindowChromeTest, EveryCommandIsEnabledAsTheWindowsStateHasIt)
{
    // Collects the object names of the window's enabled actions, then the two boxes that are no
    // actions, and "Esc" while the Stop action holds that shortcut. Sorting makes the order of the
    // actions irrelevant.
    const auto enabled = [this] {
        QStringList names;
        for (const QAction *action : window.actions())
            if (action->isEnabled())
                names << action->objectName();
        if (named<UpDown>(window, "zoomUpDown")->isEnabled())
            names << QStringLiteral("zoomUpDown");
        if (named<EntryEdit>(window, "jumpEdit")->isEnabled())
            names << QStringLiteral("jumpEdit");
        if (named<QAction>(window, "stopGoAction")->shortcut() == QKeySequence(Qt::Key_Escape))
            names << QStringLiteral("Esc");
        names.sort();
        return names;
    };
    // The docks and the choice of the rows shown, too: a choice made before
    // a report holds for the next.
    const QStringList always{"aboutAction",       "cancelAction",   "chooseAction", "copyAllAction",
                             "findAction",        "goAction",       "helpAction",   "printAction",
                             "printDialogAction", "problemsAction", "quitAction",   "saveAction",
                             "contentsAction",    "showAllTopicsAction", "showTopicsWithProblemsAction",
                             "showTopicsMatchingFindAction", "followChangesAction"};
    const QStringList zoom{"zoomInAction", "zoomOutAction", "zoomResetAction", "zoomUpDown"};
    const QStringList jump{"jumpAction", "jumpEdit", "jumpToTopicAction", "nextProblemAction",
                           "previousProblemAction"};
    const QStringList stop{"Esc", "stopGoAction"};
    const QStringList web{"checkWebLinksAction"}; // the project of a GO that ended
    // Compares one joined string with another, so a command that is enabled but not expected fails
    // the test just as a missing one does, and the message shows both lists in full. The stage
    // names the moment that failed.
    const auto expect = [&](const char *stage, const QList<QStringList> &parts) {
        QStringList wanted = always;
        for (const QStringList &part : parts)
            wanted += part;
        wanted.sort();
        EXPECT_EQ(enabled().join(u' ').toStdString(), wanted.join(u' ').toStdString()) << stage;
    };

    FixtureProject shown;
    FixtureProject held;
    const tavrel::GoOutcome listed = writeShownAndHeldProjects(shown, held);
    ASSERT_EQ(listed.status, tavrel::GoStatus::report_built);

    // No GO has run yet: the page can be zoomed, but there are no rows to jump to and no project
    // whose links could be checked.
    expect("the terms page", {zoom});
    startGo(held);
    waitForHeldScan();
    expect("GO running", {stop});
    emit named<GoRunner>(window, "goRunner")->reportBuilt(listed);
    // The listed rows can be jumped to at once, but the zoom and the check of web links wait for
    // the end of GO.
    expect("GO running, its report listed", {stop, jump});
    // Over the folder whose report shows, the report stays until the new
    // one replaces it.
    startGo(held);
    // goAction is among the commands that are always enabled, so GO can be pressed while the run
    // before is still held.
    expect("GO again while the report of the one before shows", {stop, jump});
    waitForHeldScan();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The jump commands go with the report that Stop took back. Web links stay off too, as no GO
    // has come to its end so far.
    expect("GO stopped on the terms page", {zoom});

    startGo(shown);
    waitForGo();
    expect("a report", {zoom, jump, web});
    window.showTopicRow(2);
    // Going to a row leaves a place to go back to. Going back then swaps the two: forwardAction is
    // enabled and backAction no longer is.
    expect("a row shown", {zoom, jump, web, {"backAction"}});
    named<QAction>(window, "backAction")->trigger();
    expect("back", {zoom, jump, web, {"forwardAction"}});
}

TEST_F(WindowChromeTest, MenusHoldTheCommandsAndRunThem)
{
    // One entry for each menu, in the order of the menu bar, because the loop below compares them
    // by position.
    const struct
    {
        QMenu *menu;
        QString name;
        QString title;
        QStringList actions;
    } menus[] = {
        {named<QMenu>(window, "fileMenu"),
         QStringLiteral("fileMenu"),
         QStringLiteral("&File"),
         {QStringLiteral("CHOOSE ..."), QStringLiteral("GO"), QStringLiteral("Stop"), QStringLiteral("-"),
          QStringLiteral("Save page"), QStringLiteral("-"), QStringLiteral("PRINT"), QStringLiteral("Print ..."),
          QStringLiteral("-"), QStringLiteral("Quit")}},
        {named<QMenu>(window, "editMenu"),
         QStringLiteral("editMenu"),
         QStringLiteral("&Edit"),
         {QStringLiteral("COPY ALL"), QStringLiteral("Find"), QStringLiteral("-"), QStringLiteral("Check web links")}},
        {named<QMenu>(window, "viewMenu"),
         QStringLiteral("viewMenu"),
         QStringLiteral("&View"),
         {QStringLiteral("Zoom in"), QStringLiteral("Zoom out"), QStringLiteral("Zoom to 100%"), QStringLiteral("-"),
          QStringLiteral("Problems"), QStringLiteral("Contents"), QStringLiteral("-"),
          QStringLiteral("Show All Topics"), QStringLiteral("Show Topics with Problems"),
          QStringLiteral("Show Topics Matching the Find Text"), QStringLiteral("-"),
          QStringLiteral("Follow changes")}},
        {named<QMenu>(window, "goMenu"),
         QStringLiteral("goMenu"),
         QStringLiteral("&Go"),
         {QStringLiteral("Back"), QStringLiteral("Forward"), QStringLiteral("-"), QStringLiteral("Jump to topic ..."),
          QStringLiteral("-"), QStringLiteral("Next problem"), QStringLiteral("Previous problem")}},
        {named<QMenu>(window, "helpMenu"),
         QStringLiteral("helpMenu"),
         QStringLiteral("&Help"),
         {QStringLiteral("Help"), QStringLiteral("-"), QStringLiteral("About Tavrel")}},
    };
    QList<QAction *> barMenus = window.menuBar()->actions();
    // An assertion and not an expectation, since the loop reads five entries of this list.
    ASSERT_EQ(barMenus.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const auto &m = menus[i];
        ASSERT_NE(m.menu, nullptr);
        // Compares pointers: the menu found by its object name has to be the one that hangs in the
        // bar at this place.
        EXPECT_EQ(barMenus[i]->menu(), m.menu);
        EXPECT_EQ(m.menu->objectName(), m.name);
        EXPECT_EQ(m.menu->title(), m.title);
        EXPECT_EQ(menuTexts(m.menu), m.actions) << m.name.toStdString();
    }

    // The menus' Alt letters are no control's: no button or label of the
    // window takes Alt with a letter.
    for (const QAbstractButton *button : window.centralWidget()->findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->text().contains(u'&')) << button->text().toStdString();
    // A label's ampersand makes an Alt key only when the label has a buddy, so without one it is
    // allowed.
    for (const QLabel *label : window.centralWidget()->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(u'&') && label->buddy()) << label->text().toStdString();

    // Run from the menus: the commands the buttons run.
    const auto item = [&](QMenu *menu, const QString &text) {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no " << text.toStdString();
        // The cast gives this return the same type as the one in the loop; a lambda with a deduced
        // return type needs them to agree.
        return static_cast<QAction *>(nullptr);
    };
    item(named<QMenu>(window, "viewMenu"), QStringLiteral("Zoom in"))->trigger();
    // One step of the zoom is 5 points, so a single "Zoom in" from 100% gives 105%.
    EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("105%"));
    item(named<QMenu>(window, "viewMenu"), QStringLiteral("Zoom to 100%"))->trigger();
    EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("100%"));
    item(named<QMenu>(window, "editMenu"), QStringLiteral("COPY ALL"))->trigger();
    // The copy reports itself in exactly one message, and the menu command has to lead to it as
    // the button does.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("The list contents have been copied.")));
    EXPECT_FALSE(item(named<QMenu>(window, "fileMenu"), QStringLiteral("Stop"))->isEnabled());

    FixtureProject project;
    writeProject(project);
    named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
    // GO from the menu takes the folder from the same box as the button, so the text has to be set
    // before.
    item(named<QMenu>(window, "fileMenu"), QStringLiteral("GO"))->trigger();
    waitForGo();
    ASSERT_NE(window.linkModel(), nullptr);
    // Jump to topic takes the keyboard to the number box, its text selected.
    QAction *jumpToTopic = item(named<QMenu>(window, "goMenu"), QStringLiteral("Jump to topic ..."));
    EXPECT_TRUE(jumpToTopic->isEnabled());
    // The key goes to the report view and not to the box, which shows that the shortcut works from
    // where a reader of the report has the keyboard.
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), named<EntryEdit>(window, "jumpEdit"));
    // With the whole number selected, the next digit typed replaces it.
    EXPECT_EQ(named<EntryEdit>(window, "jumpEdit")->selectedText(), named<EntryEdit>(window, "jumpEdit")->text());

    // Comes last because it closes the window that all the steps above use.
    item(named<QMenu>(window, "fileMenu"), QStringLiteral("Quit"))->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowChromeTest, StatusBarShowsTheCountsOfTheLastGo)
{
    // Before the first GO there is nothing to count, so the labels are hidden instead of showing
    // zeros.
    EXPECT_FALSE(named<QLabel>(*bar(), "topicsLabel")->isVisible());
    EXPECT_FALSE(named<QLabel>(*bar(), "problemsLabel")->isVisible());
    EXPECT_FALSE(named<QLabel>(*bar(), "lastGoLabel")->isVisible());

    FixtureProject project;
    writeProject(project);
    startGo(project);
    waitForGo();
    ASSERT_NE(window.linkModel(), nullptr);
    EXPECT_EQ(named<QLabel>(*bar(), "topicsLabel")->text(), QStringLiteral("3 topics"));
    // A's two links to B count separately: 3 from A, 1 from B and 1 from C make 5, and the one to
    // the missing topic is unmatched.
    EXPECT_EQ(named<QLabel>(*bar(), "linksLabel")->text(), QStringLiteral("5 links, 1 unmatched"));
    EXPECT_TRUE(named<QLabel>(*bar(), "topicsLabel")->isVisible());
    // The time taken and the clock differ from run to run, so only the form is checked. "last GO:
    // 0.12 s at 14:03:59" would match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^last GO: \\d+\\.\\d\\d s at \\d\\d:\\d\\d:\\d\\d$"))
                    .match(named<QLabel>(*bar(), "lastGoLabel")->text())
                    .hasMatch())
        << named<QLabel>(*bar(), "lastGoLabel")->text().toStdString();
    // The checks that run with GO counted them: the broken link is one error.
    EXPECT_TRUE(named<QLabel>(*bar(), "problemsLabel")->isVisible());
    // Only the errors are fixed here; the numbers of warnings and notes that follow are left open.
    EXPECT_TRUE(named<QLabel>(*bar(), "problemsLabel")->text().startsWith(QStringLiteral("1 error, ")))
        << named<QLabel>(*bar(), "problemsLabel")->text().toStdString();

    // Sets the counts directly to check the wording: errors, warnings and notes in this order,
    // with the singular for 1 and the plural for both 2 and 0.
    bar()->setProblemCounts(1, 2, 0);
    EXPECT_TRUE(named<QLabel>(*bar(), "problemsLabel")->isVisible());
    EXPECT_EQ(named<QLabel>(*bar(), "problemsLabel")->text(), QStringLiteral("1 error, 2 warnings, 0 notes"));

    // A GO that finds no topic leaves no counts.
    named<EntryEdit>(window, "folderEdit")->setText(QStringLiteral("/no/such/project"));
    // The labels still show the counts of the GO before, so this also checks that they are taken
    // away and not just left unset.
    QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
    waitForGo();
    EXPECT_FALSE(named<QLabel>(*bar(), "topicsLabel")->isVisible());
    EXPECT_FALSE(named<QLabel>(*bar(), "linksLabel")->isVisible());
    EXPECT_FALSE(named<QLabel>(*bar(), "problemsLabel")->isVisible());
}

// While GO runs the status bar shows its progress and Stop; Stop (or Esc)
// ends the run and brings back the page and caption from before it.
TEST_F(WindowChromeTest, StopEndsTheRunAndLeavesThePageBeforeIt)
{
    FixtureProject shown;
    writeProject(shown);
    FixtureProject held;
    writeHeldProject(held);

    // From the start page, then from a report; by the button and by Esc.
    const struct { bool fromReport; bool byEscape; } cases[] = {{false, true}, {true, false}, {true, true}};
    // The order of the cases matters: the start page has to come first, since once a report is
    // shown the window keeps it for the cases after.
    for (const auto &c : cases) {
        const std::string label = std::string(c.fromReport ? "report" : "start page") + (c.byEscape ? " Esc" : " Stop");
        // Only the second case needs this GO. The third finds the report that Stop brought back in
        // the second.
        if (c.fromReport && !window.linkModel()) {
            startGo(shown);
            waitForGo();
        }
        const std::string pageBefore = window.shownHtml();
        const QString captionBefore = window.windowTitle();
        QWidget *viewBefore = window.shownView();

        // Created after the GO above has ended, so it counts the end of the held run alone.
        QSignalSpy finished(&window, &MainWindow::goFinished);
        startGo(held);
        // The please-wait page (the report says "topics found" too).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Asks for the kind of view as well as the words; otherwise the report from before
                // could end the wait too early.
                return window.shownView() == named<StatusPageView>(window, "statusView")
                    && window.shownHtml().find("topics found") != std::string::npos;
            },
            20000))
            << label;
        EXPECT_TRUE(named<QProgressBar>(*bar(), "goProgressBar")->isVisible());
        EXPECT_TRUE(named<QToolButton>(*bar(), "stopGoButton")->isVisible());
        EXPECT_TRUE(named<QToolButton>(*bar(), "stopGoButton")->isEnabled());
        EXPECT_EQ(named<QProgressBar>(*bar(), "goProgressBar")->maximum(), 5);
        // The run is held inside the report of its scan, so the 5 topics are known but none has
        // been read yet.
        EXPECT_EQ(named<QProgressBar>(*bar(), "goProgressBar")->text(), QStringLiteral("0 of 5 topics read"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("    Tavrel")) << label; // no result of the last run
        EXPECT_EQ(named<QAction>(window, "stopGoAction")->shortcut(), QKeySequence(Qt::Key_Escape));

        if (c.byEscape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(named<QToolButton>(*bar(), "stopGoButton"), Qt::LeftButton);
        EXPECT_FALSE(window.goRunning()) << label;
        // Stop has to announce the end of GO by itself and once only; the wait that follows must
        // not be needed for it.
        EXPECT_EQ(finished.count(), 1) << label;
        QTest::qWait(100); // what the stopped run still reports is dropped
        EXPECT_EQ(window.shownHtml(), pageBefore) << label;
        // The view has to be the same widget as before, the status page or the report, and the
        // next check makes sure that it can be seen.
        EXPECT_EQ(window.shownView(), viewBefore) << label;
        EXPECT_TRUE(viewBefore->isVisible()) << label;
        EXPECT_EQ(window.windowTitle(), captionBefore) << label;
        EXPECT_EQ(named<QPushButton>(window, "jumpButton")->isEnabled(), c.fromReport) << label;
        EXPECT_EQ(window.linkModel() != nullptr, c.fromReport) << label;
        EXPECT_TRUE(named<UpDown>(window, "zoomUpDown")->isEnabled());
        EXPECT_FALSE(named<QProgressBar>(*bar(), "goProgressBar")->isVisible());
        EXPECT_FALSE(named<QAction>(window, "stopGoAction")->isEnabled());
        // The shortcut is taken off the action and not only disabled with it, which leaves Esc to
        // other parts of the window such as the find bar.
        EXPECT_TRUE(named<QAction>(window, "stopGoAction")->shortcut().isEmpty());
        // No busy cursor may be left over from the run.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(messages.isEmpty());
    }
    // Escape with no run going on is the find bar's again.
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(named<ReportView>(window, "reportView")->findBar()->isOpen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(named<ReportView>(window, "reportView")->findBar()->isOpen());
}

TEST_F(WindowChromeTest, ProgressCountsTheTopicsReadAndListed)
{
    FixtureProject project;
    // 40 topics give the progress bar enough steps to report; each of them links to the first, t0.
    for (int i = 0; i < 40; ++i)
        project.write_file("Topics/t" + std::to_string(i) + ".xml", tavrel::testing::topic_xml("T", {"t0"}));
    QStringList texts;
    // Notes the bar's text at each change of its value, since after GO the bar is hidden and the
    // steps between can no longer be seen.
    QObject::connect(named<QProgressBar>(*bar(), "goProgressBar"), &QProgressBar::valueChanged,
                     [&] { texts << named<QProgressBar>(*bar(), "goProgressBar")->text(); });
    // Once the report shows, the status bar says that the checks still run.
    // Once the report shows, the status bar says that the checks still run,
    // with a busy bar: how long they take is not known.
    QString stageWithReport;
    bool busyWithReport = false;
    // Slots run in the order of their connection, so this one, connected last, sees the status bar
    // after the window has dealt with the signal.
    QObject::connect(named<GoRunner>(window, "goRunner"), &GoRunner::reportBuilt, &window, [&] {
        stageWithReport = named<QLabel>(*bar(), "goStageLabel")->text();
        // Qt draws a progress bar as busy, with no percentage, when its minimum and maximum are
        // both 0.
        busyWithReport = named<QProgressBar>(*bar(), "goProgressBar")->maximum() == 0;
    });
    startGo(project);
    waitForGo();
    EXPECT_EQ(stageWithReport, QStringLiteral("GO: running the checks"));
    EXPECT_TRUE(busyWithReport);
    ASSERT_FALSE(texts.isEmpty());
    // The full count has to show for the topics listed. For the topics read any count will do, as
    // the next check asks only for the form of the text.
    EXPECT_TRUE(texts.contains(QStringLiteral("40 of 40 topics listed"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.filter(QRegularExpression(QStringLiteral("^\\d+ of 40 topics read$"))).isEmpty()) << texts.join(u'|').toStdString();
    EXPECT_FALSE(named<QProgressBar>(*bar(), "goProgressBar")->isVisible());
}

// At its smallest size the window holds every control whole, apart and on
// screen, with no scroll bar; so it does at widths between that and the
// width the controls were drawn for.
TEST_F(WindowChromeTest, EveryControlStaysInTheWindowDownToItsMinimumSize)
{
    // Asks for far less than the window allows, so Qt gives it the smallest size it may have, and
    // that size is then used below.
    window.resize(10, 10);
    QTest::qWait(20);
    const QSize smallest = window.size();
    // expandedTo takes the larger width and the larger height of the two minimums, which is the
    // limit that holds for a resize.
    EXPECT_EQ(smallest, window.minimumSize().expandedTo(window.minimumSizeHint()));
    EXPECT_LE(smallest.width(), 640);
    EXPECT_LE(smallest.height(), 420);

    const QList<QWidget *> controls{
        named<QPushButton>(window, "chooseButton"), named<QPushButton>(window, "goButton"),
        named<EntryEdit>(window, "folderEdit"),     named<QPushButton>(window, "copyAllButton"),
        named<QPushButton>(window, "printButton"),  named<QPushButton>(window, "cancelButton"),
        named<QPushButton>(window, "jumpButton"),   named<EntryEdit>(window, "jumpEdit"),
        named<UpDown>(window, "zoomUpDown"),        named<QLabel>(window, "zoomPercentLabel"),
        named<QLabel>(window, "titleLabel")};
    // Starts at the smallest width the window reported itself. The last two widths are one pixel
    // apart, so a layout that changed at 1200 would be seen on both sides. The height stays at its
    // smallest throughout.
    for (const int width : {smallest.width(), 700, 900, 1199, 1200}) {
        window.resize(width, smallest.height());
        QTest::qWait(20);
        const QRect client = window.centralWidget()->rect();
        auto *scrollArea = window.findChild<QScrollArea *>();
        EXPECT_FALSE(scrollArea->horizontalScrollBar()->isVisible()) << width;
        EXPECT_FALSE(scrollArea->verticalScrollBar()->isVisible()) << width;
        QList<QRect> placed;
        for (QWidget *control : controls) {
            // All places are mapped to the central widget, because controls with different parents
            // could not be compared by their own coordinates.
            const QRect at(control->mapTo(window.centralWidget(), QPoint(0, 0)), control->size());
            EXPECT_TRUE(client.contains(at)) << width << ' ' << control->metaObject()->className();
            EXPECT_TRUE(control->isVisible());
            // The zoom box and its percent label are not compared with the controls placed before
            // them, but they do go into the list, so the title label after them must keep clear of
            // both.
            if (control != named<UpDown>(window, "zoomUpDown")
                && control != named<QLabel>(window, "zoomPercentLabel")) {
                for (const QRect &other : placed)
                    EXPECT_FALSE(other.intersects(at)) << width << ' ' << control->metaObject()->className();
            }
            placed << at;
        }
        const QRect view(named<StatusPageView>(window, "statusView")->mapTo(window.centralWidget(), QPoint(0, 0)),
                         named<StatusPageView>(window, "statusView")->size());
        EXPECT_TRUE(client.contains(view)) << width;
        // The page must keep a usable height even in the smallest window, and no control may lie
        // over it.
        EXPECT_GE(view.height(), 100) << width;
        for (const QRect &control : placed)
            EXPECT_FALSE(control.intersects(view)) << width;
    }
}

TEST_F(WindowChromeTest, SizePlaceAndZoomAreRememberedForTheNextStart)
{
    window.setGeometry(QRect(140, 90, 900, 600));
    // The down arrow raises the zoom: two clicks of 5 points each take it from 100% to 110%.
    QTest::mouseClick(named<UpDown>(window, "zoomUpDown")->downArrow(), Qt::LeftButton);
    QTest::mouseClick(named<UpDown>(window, "zoomUpDown")->downArrow(), Qt::LeftButton);
    ASSERT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("110%"));
    // Read before the window closes, as this is the geometry that the next window has to come up
    // with.
    const QRect closedAt = window.normalGeometry();
    window.close();

    MainWindow next;
    // Checked before show(), so the place and the zoom have to be restored when the window is
    // constructed. The same check after show() makes sure that showing it does not move it.
    EXPECT_EQ(next.geometry(), closedAt);
    EXPECT_EQ(named<QLabel>(next, "zoomPercentLabel")->text(), QStringLiteral("110%"));
    // The remembered zoom has to reach the page itself and not only the label that shows it.
    EXPECT_EQ(named<StatusPageView>(next, "statusView")->fontPixelsPerInch(), 119);
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    EXPECT_EQ(next.geometry(), closedAt);

    // Maximised, it opens maximised again.
    next.showMaximized();
    QTest::qWait(20);
    next.close();
    {
        // The state is read without showing the window, so it too has to be set on construction.
        MainWindow maximised;
        EXPECT_TRUE(maximised.windowState() & Qt::WindowMaximized);
    }

    // A place on a screen that is gone: centred on the screen there is.
    QSettings().setValue(QStringLiteral("window/geometry"), QRect(5000, 3000, 900, 600));
    // The window closed above was maximised and left that remembered; without this reset the next
    // one would open maximised and its size would tell nothing.
    QSettings().setValue(QStringLiteral("window/maximized"), false);
    MainWindow moved;
    const QRect screen = moved.screen()->availableGeometry();
    EXPECT_EQ(moved.size(), QSize(900, 600));
    // The saved size is kept but the place is not: the whole window has to lie on the screen that
    // is there.
    EXPECT_TRUE(screen.contains(moved.geometry()));
    // Centred to within 20 pixels, since the frame around the contents can shift their middle a
    // little.
    EXPECT_NEAR(moved.geometry().center().x(), screen.center().x(), 20);
}

// Tests the calculation alone, with made-up screens and no window, so the results do not depend on
// the machine. A place that is remembered and still usable is kept; otherwise the window is
// centred on the primary screen, with the frame counted in.
TEST(WindowPlacement, OpensWithinTheScreenItIsOn)
{
    // Left, top, right and bottom: the frame adds 16 to the width and 39 to the height. A window
    // of 1200 x 850 thus takes 1216 x 889, and its contents start 8 right of and 31 below the
    // frame's corner.
    const QMargins frame(8, 31, 8, 8);
    const QSize wanted(1200, 850);
    const QSize minimum(600, 360);
    // The wanted 889 with frame do not fit into 738, so the contents shrink to 738 - 39 = 699
    // high. The width fits and is centred: (1366 - 1216) / 2 + 8 = 83.
    const QRect laptop(0, 0, 1366, 738); // 1366 x 768 less a task bar
    // Here the full size fits: x is (1920 - 1216) / 2 + 8 = 360 and y is (1050 - 889) / 2 + 31 =
    // 111, the halves rounded down. The damaged places at the end of the table have to give the
    // same result.
    const QRect desktop(0, 0, 1920, 1050);
    // Joins the desktop on its right. The place 2000, 100 is kept while this screen is listed;
    // with the desktop alone the same window of 900 x 600 is centred at 510, 236.
    const QRect second(1920, 0, 1280, 1000);
    const struct
    {
        const char *name;
        // Empty at a first start, when there is nothing to come back to.
        std::optional<QRect> remembered;
        QList<QRect> areas;
        QRect primary;
        QRect expected; // without the frame
    } cases[] = {
        {"first start on a laptop: shrunk to fit, frame and all", {}, {laptop}, laptop,
         QRect((1366 - 1216) / 2 + 8, 31, 1200, 738 - 39)},
        {"first start on a desktop: full size, centred", {}, {desktop}, desktop,
         QRect((1920 - 1216) / 2 + 8, (1050 - 889) / 2 + 31, 1200, 850)},
        {"remembered on the second screen", QRect(2000, 100, 900, 600), {desktop, second}, desktop,
         QRect(2000, 100, 900, 600)},
        {"remembered half off the screen: moved onto it", QRect(1500, 700, 900, 600), {desktop}, desktop,
         QRect(1920 - 8 - 900, 1050 - 8 - 600, 900, 600)},
        {"remembered larger than the screen now: shrunk", QRect(0, 0, 1800, 1000), {laptop}, laptop,
         QRect(8, 31, 1366 - 16, 738 - 39)},
        {"remembered on a screen that is gone: centred", QRect(2000, 100, 900, 600), {desktop}, desktop,
         QRect((1920 - 916) / 2 + 8, (1050 - 639) / 2 + 31, 900, 600)},
        {"remembered with only a sliver on screen: centred", QRect(-880, 100, 900, 600), {desktop}, desktop,
         QRect((1920 - 916) / 2 + 8, (1050 - 639) / 2 + 31, 900, 600)},
        {"a screen smaller than the minimum: the minimum", {}, {QRect(0, 0, 500, 300)}, QRect(0, 0, 500, 300),
         QRect(8, 31, 600, 360)},
        // Damaged places: as at the first start, with no sum overflowing.
        {"remembered at the far corner of the coordinates", QRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), {desktop},
         desktop, QRect((1920 - 1216) / 2 + 8, (1050 - 889) / 2 + 31, 1200, 850)},
        {"remembered as large as can be", QRect(0, 0, INT_MAX, INT_MAX), {desktop}, desktop,
         QRect((1920 - 1216) / 2 + 8, (1050 - 889) / 2 + 31, 1200, 850)},
        {"remembered at the last coordinate", QRect(INT_MAX - 900, INT_MAX - 600, 900, 600), {desktop}, desktop,
         QRect((1920 - 1216) / 2 + 8, (1050 - 889) / 2 + 31, 1200, 850)},
    };
    for (const auto &c : cases) {
        // The place at 1500, 700 shows how a window is moved: 900 x 600 would stick out on the
        // right and below, so it goes to 1920 - 8 - 900 = 1012 and 1050 - 8 - 600 = 442. At -880
        // only 20 pixels of the window would be on the screen, which is too little, so it is
        // centred instead.
        const QRect opened = openingGeometry(wanted, minimum, frame, c.remembered, c.areas, c.primary);
        EXPECT_EQ(opened, c.expected) << c.name;
    }
}

// A settings file that is no regular file (a FIFO blocks whoever opens it
// to read, until some writer comes): the window starts without remembered
// settings and writes none over it.
TEST(UserSettingsFile, OneThatIsNoRegularFileIsNeitherReadNorWritten)
{
    const QString file = userSettingsFile();
    ASSERT_FALSE(file.isEmpty());
    // Only the folder around the file is made here. The entry itself has to be free, as mkdir and
    // mkfifo both fail where something exists.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    const struct
    {
        const char *name;
        // Tells whether the entry could be made, so that a round does not go on with nothing in
        // the file's place.
        std::function<bool(const QString &)> make;
    } kinds[] = {
        {"a folder", [](const QString &path) { return QDir().mkdir(path); }},
#ifndef _WIN32
        {"a FIFO", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
#endif
    };
    for (const auto &kind : kinds) {
        // An earlier test may have left a real settings file here. Removing one that is not there
        // does no harm, so the result is not looked at.
        QFile::remove(file);
        ASSERT_TRUE(kind.make(file)) << kind.name;
        // Clears the place at the end of each round, also when an assertion leaves the test early.
        // The next kind and the last check both need it free.
        struct Removed
        {
            QString path;
            ~Removed()
            {
                // QFile::remove takes away a FIFO but fails on a folder, which is then removed
                // with all that is in it.
                if (!QFile::remove(path))
                    QDir(path).removeRecursively();
            }
        } removed{file};
        EXPECT_FALSE(UserSettings().usable()) << kind.name;
        {
            // The window lives in a block of its own, so it is closed and destroyed before the
            // entry is looked at again. With a FIFO in place, a read of the settings would block
            // here.
            MainWindow window;
            window.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window)) << kind.name;
            // With no settings to read, the folder box shows the sample just as at a first start.
            EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), sampleFolderText()) << kind.name;
            // Changes the zoom, so that there is something new to remember when the window closes.
            named<UpDown>(window, "zoomUpDown")->moveTo(named<UpDown>(window, "zoomUpDown")->position() - 10);
            window.close();
        }
        const QFileInfo after(file);
        // Both parts count: the entry must not have been deleted, and no regular file may have
        // taken its place.
        EXPECT_TRUE(after.exists() && !after.isFile()) << kind.name;
    }
    // The guard has cleared the entry by now, and a settings file that does not exist yet counts
    // as usable.
    EXPECT_TRUE(UserSettings().usable());
}

TEST_F(WindowChromeTest, F1OpensTheHelpAndAboutTellsTheVersion)
{
    // The dialog is made only when it is first asked for.
    EXPECT_EQ(named<QDialog>(window, "helpDialog"), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    ASSERT_NE(named<QDialog>(window, "helpDialog"), nullptr);
    EXPECT_TRUE(named<QDialog>(window, "helpDialog")->isVisible());
    auto *browser = named<QDialog>(window, "helpDialog")->findChild<QTextBrowser *>();
    ASSERT_NE(browser, nullptr);
    const QString help = browser->toPlainText();
    // In the plain text a command and its shortcut stand on lines of their own, so each pair here
    // checks that the right shortcut follows the command.
    for (const QString &told : {QStringLiteral("The report"), QStringLiteral("COPY ALL\nCtrl+Shift+C"),
                                QStringLiteral("Zoom in\nCtrl++"), QStringLiteral("Help\nF1"),
                                QStringLiteral("Esc in the find bar")})
        EXPECT_TRUE(help.contains(told)) << told.toStdString() << '\n' << help.toStdString();
    // The browser must not follow links by itself, which would replace the help text in the
    // dialog.
    EXPECT_FALSE(browser->openLinks());
    named<QDialog>(window, "helpDialog")->close();

    named<QAction>(window, "aboutAction")->trigger();
    ASSERT_NE(named<QMessageBox>(window, "aboutBox"), nullptr);
    EXPECT_TRUE(named<QMessageBox>(window, "aboutBox")->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), named<QMessageBox>(window, "aboutBox")); // the window's loop goes on
    const QString about = named<QMessageBox>(window, "aboutBox")->text();
    EXPECT_TRUE(about.contains(QStringLiteral("Tavrel</b> 1.0.0"))) << about.toStdString();
    // qVersion() gives the version of the Qt library that is running, which can be newer than the
    // one the program was built with.
    EXPECT_TRUE(about.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion())));
    EXPECT_TRUE(about.contains(QStringLiteral("MIT License")));
    EXPECT_TRUE(about.contains(QStringLiteral("Lesser General Public License")));
    named<QMessageBox>(window, "aboutBox")->accept();
    // Accepting hides the box, but it can still be found by its name afterwards.
    EXPECT_FALSE(named<QMessageBox>(window, "aboutBox")->isVisible());
}

} // namespace
