// The window follows the project after a GO: a change from outside re-runs
// it, at the place of the report before, saying what changed; F8 and
// Shift+F8 go through the rows with problems.
#include "window_test.h"

#include "app/entry_edit.h"
#include "app/go_runner.h"
#include "app/problems_model.h"
#include "app/problems_panel.h"
#include "app/project_watch.h"
#include "app/user_settings.h"
#include "check/checks.h"
#include "fixture_project.h"
#include "go/go_run.h"
#include "links/link_model.h"
#include "view/find_bar.h"
#include "view/report_view.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using tavrel::testing::FixtureProject;
using tavrel::testing::topic_xml;

// "updated 14:02:18: " and what follows.
const QRegularExpression updated(QStringLiteral("^updated \\d\\d:\\d\\d:\\d\\d: (.*)$"));

class FollowingTest : public ShownWindowTest
{
protected:
    void go()
    {
        named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
        waitForGo();
        ASSERT_NE(window.linkModel(), nullptr);
    }

    // Waits until that many GO runs have ended since the spy was made.
    static bool waitForRuns(const QSignalSpy &runs, int count)
    {
        return QTest::qWaitFor([&] { return runs.count() >= count && !runs.isEmpty(); }, 5000);
    }

    // What the status bar says of the last re-run, without its time.
    QString rerunSaid() const
    {
        const QRegularExpressionMatch said = updated.match(following()->text());
        return said.hasMatch() ? said.captured(1) : QStringLiteral("(") + following()->text() + u')';
    }
    QLabel *following() const { return named<QLabel>(window, "followingLabel"); }

    ReportView &view() { return *named<ReportView>(window, "reportView"); }
    ProblemsPanel &panel() { return *named<ProblemsPanel>(window, "problemsPanel"); }
    ProblemsModel &model() { return *panel().model(); }

    std::size_t rowOf(const std::string &id) const
    {
        return std::size_t(window.linkModel()->topic_index().find(id)) + 1;
    }
    std::string topicAt(std::size_t row) const { return std::string(window.linkModel()->topic_id(row - 1)); }

    // The problems panel's row of the finding on the topic whose message holds the text; -1 if none.
    int problemRow(const QString &topic, const QString &message)
    {
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().index(row, ProblemsModel::TopicColumn).data() == topic
                && model().index(row, ProblemsModel::MessageColumn).data().toString().contains(message))
                return row;
        return -1;
    }
    QString severityShown(int row) { return model().index(row, ProblemsModel::SeverityColumn).data().toString(); }
    // The topic of the current problem.
    QString currentProblemTopic()
    {
        const QModelIndex current = panel().table()->currentIndex();
        return current.isValid() ? model().index(current.row(), ProblemsModel::TopicColumn).data().toString()
                                 : QString();
    }

    FixtureProject project;
};

// A burst of saves gives one re-run after it: the new page and problems,
// the new finding marked (bold, and "(new)" where a screen reader reads the
// cell), the rows of the changed topics marked, and what changed in the
// status bar.
TEST_F(FollowingTest, ABurstOfChangesGivesOneReRunThatSaysWhatChanged)
{
    writeSixtyTopics(project);
    go();
    EXPECT_FALSE(following()->isVisible());
    QSignalSpy runs(&window, &MainWindow::goFinished);

    project.write_file("Topics/P10.xml", topic_xml("Topic P10", {"P01", "Lost"}));
    for (int number = 20; number < 25; ++number) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        project.write_file("Topics/" + sixtyTopicsId(number) + ".xml", topic_xml("Retitled " + sixtyTopicsId(number), {"P01"}));
    }
    ASSERT_TRUE(waitForRuns(runs, 1));
    QTest::qWait(int(ProjectWatch::changesGathered.count()) + 100);
    EXPECT_EQ(runs.count(), 1);

    EXPECT_TRUE(following()->isVisible());
    EXPECT_EQ(rerunSaid(), QStringLiteral("6 files changed, 1 new error"));
    EXPECT_EQ(window.linkModel()->unmatched_links().size(), 2u);
    const int lost = problemRow(QStringLiteral("P10"), QStringLiteral("Lost"));
    const int gone = problemRow(QStringLiteral("P30"), QStringLiteral("Gone"));
    ASSERT_GE(lost, 0);
    ASSERT_GE(gone, 0);
    EXPECT_EQ(severityShown(lost), QStringLiteral("error (new)"));
    EXPECT_TRUE(model().index(lost, ProblemsModel::MessageColumn).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(severityShown(gone), QStringLiteral("error"));
    EXPECT_FALSE(model().index(gone, ProblemsModel::MessageColumn).data(Qt::FontRole).isValid());
    EXPECT_EQ(
        view().flashedRows(),
        (std::vector<std::size_t>{rowOf("P10"), rowOf("P20"), rowOf("P21"), rowOf("P22"), rowOf("P23"), rowOf("P24")}));
}

// A change while a GO runs is taken up by one re-run once it has ended. A
// re-run that a change started and the user stopped leaves the report
// before it, which is said to be out of date.
TEST_F(FollowingTest, AChangeWhileGoRunsGivesOneReRunAfterIt)
{
    writeSixtyTopics(project);
    go();
    // Shared with the runs, which may outlive the test's body.
    const auto release = std::make_shared<std::atomic<bool>>(false);
    const auto held = std::make_shared<std::atomic<bool>>(false);
    const auto holdRuns = [&] {
        *release = false;
        *held = false;
        named<GoRunner>(window, "goRunner")->runGo = [release, held](std::string_view folderText,
                                                                     const tavrel::GoProgress &progress,
                                                                     const tavrel::GoOptions &options) {
            tavrel::GoProgress holding = progress;
            holding.scanned = [&progress, release, held](const tavrel::ProjectPaths &paths, std::size_t topicCount) {
                progress.scanned(paths, topicCount);
                for (*held = true; !*release;)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            };
            return tavrel::run_go(folderText, holding, options);
        };
    };
    const auto releasedAtTheEnd = qScopeGuard([&] { *release = true; }); // also when a check fails
    holdRuns();
    QSignalSpy runs(&window, &MainWindow::goFinished);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->load(); }, 5000));
    project.write_file("Topics/P10.xml", topic_xml("Topic P10", {"P01", "Lost"}));
    QTest::qWait(int(ProjectWatch::changesGathered.count()) + 100);
    EXPECT_EQ(runs.count(), 0);
    named<GoRunner>(window, "goRunner")->runGo = tavrel::run_go;
    *release = true;

    ASSERT_TRUE(waitForRuns(runs, 2));
    QTest::qWait(int(ProjectWatch::changesGathered.count()) + 100);
    EXPECT_EQ(runs.count(), 2);
    EXPECT_GE(problemRow(QStringLiteral("P10"), QStringLiteral("Lost")), 0);

    holdRuns();
    project.write_file("Topics/P10.xml", topic_xml("Topic P10", {"P01"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->load(); }, 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    *release = true;
    EXPECT_FALSE(window.goRunning());
    EXPECT_EQ(following()->text(), QStringLiteral("Project changed: F5 to update"));
    EXPECT_GE(problemRow(QStringLiteral("P10"), QStringLiteral("Lost")), 0);
}

// Off, a change is only told; F5 takes it up. The choice is remembered, and
// turned on again, a change waiting is taken up at once; putting the problem
// right says it was fixed, and nothing is new.
TEST_F(FollowingTest, FollowChangesOffTellsOfTheChangeAndIsRemembered)
{
    writeSixtyTopics(project);
    QAction *follow = named<QAction>(window, "followChangesAction");
    ASSERT_TRUE(follow->isCheckable());
    EXPECT_TRUE(follow->isChecked());
    go();
    follow->trigger();
    EXPECT_FALSE(follow->isChecked());
    EXPECT_FALSE(UserSettings().value(QStringLiteral("view/followChanges")).toBool());
    {
        MainWindow another;
        EXPECT_FALSE(named<QAction>(another, "followChangesAction")->isChecked());
    }

    QSignalSpy runs(&window, &MainWindow::goFinished);
    project.write_file("Topics/P10.xml", topic_xml("Topic P10", {"P01", "Lost"}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return following()->isVisible() && following()->text() == "Project changed: F5 to update"; }, 5000));
    EXPECT_EQ(runs.count(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    ASSERT_TRUE(waitForRuns(runs, 1));
    EXPECT_EQ(rerunSaid(), QStringLiteral("1 file changed, 1 new error"));

    project.write_file("Topics/P10.xml", topic_xml("Topic P10", {"P01"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return following()->text() == "Project changed: F5 to update"; }, 5000));
    EXPECT_EQ(runs.count(), 1);
    follow->trigger();
    ASSERT_TRUE(waitForRuns(runs, 2));
    EXPECT_EQ(rerunSaid(), QStringLiteral("1 file changed, 1 fixed"));
    EXPECT_EQ(problemRow(QStringLiteral("P10"), QStringLiteral("Lost")), -1);
    for (int row = 0; row < model().rowCount(); ++row)
        EXPECT_FALSE(severityShown(row).contains(QStringLiteral("new"))) << row;
}

// Where the system tells of no changes, the folders are compared instead,
// said once; the project folder deleted is said, and no more is followed.
TEST_F(FollowingTest, PollingIsSaidOnceAndAProjectFolderGoneEndsTheFollowing)
{
    writeSixtyTopics(project);
    auto *watch = named<ProjectWatch>(window, "projectWatch");
    ASSERT_NE(watch, nullptr);
    watch->pollingInterval = std::chrono::milliseconds(50);
    QSignalSpy polling(watch, &ProjectWatch::pollingInstead);
    go();
    ASSERT_TRUE(QTest::qWaitFor([&] { return polling.count() == 1; }, 5000));
    EXPECT_TRUE(following()->text().endsWith("; the folders are compared every 2 seconds instead"))
        << following()->text().toStdString();

    QSignalSpy runs(&window, &MainWindow::goFinished);
    project.write_file("Topics/P10.xml", topic_xml("Topic P10", {"P01", "Lost"}));
    ASSERT_TRUE(waitForRuns(runs, 1));
    EXPECT_EQ(rerunSaid(), QStringLiteral("1 file changed, 1 new error"));
    QTest::qWait(int(ProjectWatch::changesGathered.count()));
    EXPECT_EQ(polling.count(), 1);

    const tavrel::LinkModel *shown = window.linkModel();
    // Windows removes no folder while a file in it is open: tried until it goes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::error_code failed;
            std::filesystem::remove_all(project.root(), failed);
            return !failed;
        },
        5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return following()->text() == "Changes are no longer followed: the project folder is gone"; }, 5000));
    EXPECT_EQ(window.linkModel(), shown);
    EXPECT_EQ(runs.count(), 1);
    EXPECT_TRUE(watch->folderText().empty());
}

// The system's watch, with topic subfolders: a folder removed while it is
// followed goes at once (on Windows a folder stays while a handle on it is
// open) and gives a re-run; the project folder removed ends the following.
TEST_F(FollowingTest, TheSystemsWatchLetsFoldersGoAndTellsOfTheProjectFolderGone)
{
    writeSixtyTopics(project);
    project.write_file("Topics/Snippets/S.xml", topic_xml("Snippet", {"P01"}));
    project.write_file("Topics/Invisible/Multitopics/M.xml", topic_xml("Multi", {"Gone"}));
    QSignalSpy polling(named<ProjectWatch>(window, "projectWatch"), &ProjectWatch::pollingInstead);
    go();
    ASSERT_NE(window.linkModel()->topic_index().find("M"), -1);
    QSignalSpy runs(&window, &MainWindow::goFinished);

    std::error_code failed;
    std::filesystem::remove_all(project.root() / "Topics" / "Invisible", failed);
    EXPECT_FALSE(failed) << failed.message();
    EXPECT_FALSE(std::filesystem::exists(project.root() / "Topics" / "Invisible"));
    ASSERT_TRUE(waitForRuns(runs, 1));
    EXPECT_EQ(window.linkModel()->topic_index().find("M"), -1);

    std::filesystem::remove_all(project.root(), failed);
    EXPECT_FALSE(failed) << failed.message();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return following()->text() == "Changes are no longer followed: the project folder is gone"; }, 5000));
    EXPECT_EQ(polling.count(), 0);
}

// After a re-run the same topic is at the top, as far down it as before, by
// its ID, while rows before it came and went; a topic gone leaves the
// nearest one. The problem selected, the find text, the panel's filter and
// the way back stay.
TEST_F(FollowingTest, AReRunKeepsThePlaceTheProblemTheFindAndTheWayBack)
{
    writeSixtyTopics(project);
    window.resize(1000, 500);
    go();
    named<QAction>(window, "findAction")->trigger();
    QTest::keyClicks(view().findBar()->edit(), QStringLiteral("Topic P5"));
    window.showTopicRow(rowOf("P20"));
    window.showTopicRow(rowOf("P40"));
    view().verticalScrollBar()->setValue(view().verticalScrollBar()->value() + 5);
    const ReportPlace before = view().place();
    ASSERT_EQ(topicAt(before.row), "P40");
    ASSERT_GT(before.offset, 0);
    panel().filterEdit()->setText(QStringLiteral("P3"));
    const int emptyTitle = problemRow(QStringLiteral("P35"), {});
    ASSERT_GE(emptyTitle, 0);
    panel().table()->setCurrentIndex(model().index(emptyTitle, 0));

    QSignalSpy runs(&window, &MainWindow::goFinished);
    // P00 and P000 come first: every row moves down two.
    project.write_file("Topics/P00.xml", topic_xml("Topic P00", {"P01"}));
    project.write_file("Topics/P000.xml", topic_xml("Topic P000", {"P01"}));
    ASSERT_TRUE(waitForRuns(runs, 1));
    ASSERT_EQ(rowOf("P40"), before.row + 2);
    EXPECT_EQ(topicAt(view().place().row), "P40");
    EXPECT_NEAR(view().place().offset, before.offset, 0.5);
    EXPECT_EQ(currentProblemTopic(), QStringLiteral("P35"));
    EXPECT_EQ(panel().filterEdit()->text(), QStringLiteral("P3"));
    EXPECT_EQ(view().findBar()->edit()->text(), QStringLiteral("Topic P5"));
    EXPECT_TRUE(view().findBar()->isOpen());

    // The topic at the top gone: the one below it takes its place.
    std::filesystem::remove(project.root() / "Topics" / "P40.xml");
    ASSERT_TRUE(waitForRuns(runs, 2));
    EXPECT_EQ(topicAt(view().place().row), "P41");

    named<QAction>(window, "backAction")->trigger();
    EXPECT_EQ(topicAt(view().place().row), "P20");
}

// F8 goes to the next row with a problem the panel lists, round to the first
// again; Shift+F8 to the previous one. Each selects its problem.
TEST_F(FollowingTest, F8AndShiftF8GoThroughTheRowsWithProblems)
{
    writeSixtyTopics(project);
    window.resize(1000, 500);
    go();
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8, modifiers);
        return topicAt(view().flashedRow().value_or(1));
    };
    EXPECT_EQ(press(Qt::NoModifier), "P30");
    EXPECT_EQ(currentProblemTopic(), QStringLiteral("P30"));
    EXPECT_EQ(press(Qt::NoModifier), "P35");
    EXPECT_EQ(press(Qt::NoModifier), "P45");
    EXPECT_EQ(currentProblemTopic(), QStringLiteral("P45"));
    EXPECT_EQ(press(Qt::NoModifier), "P30");
    EXPECT_EQ(press(Qt::ShiftModifier), "P45");
    EXPECT_EQ(press(Qt::ShiftModifier), "P35");
    EXPECT_TRUE(named<QAction>(window, "backAction")->isEnabled());

    // Only the problems listed: the errors alone.
    QTest::mouseClick(panel().severityButton(tavrel::Severity::error), Qt::LeftButton);
    EXPECT_EQ(press(Qt::NoModifier), "P30");
    EXPECT_EQ(press(Qt::NoModifier), "P30");
}

} // namespace
