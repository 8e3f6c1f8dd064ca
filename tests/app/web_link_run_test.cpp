// "Check web links" in the window, against a loopback server of the test's own.
#include "app/entry_edit.h"
#include "app/problems_model.h"
#include "app/problems_panel.h"
#include "app/web_link_run.h"
#include "fixture_project.h"
#include "web/http_client.h"
#include "web/loopback_server.h"
#include "window_test.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

namespace {

using tavrel::testing::LoopbackServer;
using tavrel::testing::ServedReply;
using tavrel::testing::ServedRequest;

// Gives the server its reply for each request. "/slow" is answered with 200 only after 5 seconds,
// and any other path, such as "/gone", with 404 and no delay.
ServedReply answer(const ServedRequest &request)
{
    if (request.path == "/slow")
        return {200, {}, {}, std::chrono::milliseconds(5000)};
    return {404, {}, {}, {}};
}

// Puts a project whose one web link points at the test's own server through GO. The problems panel
// then tells what the link check found, and the server's request count tells whether it asked at
// all.
class WebLinkRunTest : public ShownWindowTest
{
protected:
    void SetUp() override
    {
        // The skip comes before the base class's SetUp, and GoogleTest then leaves out the test
        // body too.
        if (!tavrel::built_with_web_support())
            GTEST_SKIP() << "built without an HTTP client";
        ShownWindowTest::SetUp();
        // The run keeps its cache in the user's cache folder: the test's own
        // (XDG_CACHE_HOME on Linux, LOCALAPPDATA on Windows); and it talks to
        // the test's server, never through a proxy.
        const QByteArray cache = QString::fromStdU16String((project.root() / "cache").u16string()).toLocal8Bit();
        qputenv("XDG_CACHE_HOME", cache);
        qputenv("LOCALAPPDATA", cache);
        qputenv("no_proxy", "*");
    }

    // The path is appended to the server's origin as it stands, so it has to begin with a slash
    // and hold nothing that XML would need escaped. Returns once GO has ended, so the caller may
    // start the link check at once.
    void goWithLink(const std::string &path)
    {
        project.write_file("Topics/a.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<topic><title>A</title><body><para>"
                           "<link type=\"weblink\" href=\""
                               + server.origin() + path + "\">w</link></para></body></topic>\n");
        named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
        waitForGo();
    }

    // Reads the rows as they are at the call. Rows that a run adds later need another call.
    QStringList checksShown()
    {
        QStringList checks;
        ProblemsModel &model = *named<ProblemsPanel>(window, "problemsPanel")->model();
        for (int row = 0; row < model.rowCount(); ++row)
            checks << model.index(row, ProblemsModel::CheckColumn).data().toString();
        return checks;
    }

    QAction &action() { return *named<QAction>(window, "checkWebLinksAction"); }
    WebLinkRun &run() { return *named<WebLinkRun>(window, "webLinkRun"); }
    QLabel &progress() { return *window.statusBar()->findChild<QLabel *>(QStringLiteral("webLinkProgress")); }
    // Found by its tool tip, which tells it from other tool buttons in the status bar. A missing
    // button throws, because a reference can't be null.
    QToolButton &stop()
    {
        for (QToolButton *button : window.statusBar()->findChildren<QToolButton *>())
            if (button->toolTip() == QStringLiteral("Stop checking web links"))
                return *button;
        throw std::logic_error("no Stop of the web links in the status bar");
    }

    LoopbackServer server{answer};
    tavrel::testing::FixtureProject project;
};

TEST_F(WebLinkRunTest, RunsOnlyWhenAskedAndAddsItsFindingsToTheProblems)
{
    const QMenu *edit = named<QMenu>(window, "editMenu");
    ASSERT_TRUE(edit->actions().contains(&action()));
    EXPECT_FALSE(action().isEnabled()); // no GO yet
    goWithLink("/gone");
    EXPECT_TRUE(action().isEnabled());
    // Gives a request that GO itself might have started the time to reach the server before the
    // count is read.
    QTest::qWait(100);
    EXPECT_EQ(server.request_count(), 0u);
    EXPECT_FALSE(checksShown().contains(QStringLiteral("web-link-broken")));

    action().trigger();
    // Nothing waits between the trigger and these checks, so the run has to show its progress and
    // Stop before trigger() returns.
    EXPECT_TRUE(progress().isVisibleTo(&window));
    EXPECT_TRUE(progress().text().startsWith(QStringLiteral("web links: "))) << progress().text().toStdString();
    EXPECT_TRUE(stop().isVisibleTo(&window));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !run().running(); }, 10000));
    // One link costs one request: the 404 is taken as the answer and not asked for again.
    EXPECT_EQ(server.request_count(), 1u);
    const QStringList checks = checksShown();
    EXPECT_TRUE(checks.contains(QStringLiteral("web-link-broken"))) << checks.join(' ').toStdString();
    EXPECT_TRUE(checks.contains(QStringLiteral("orphan-topic"))); // the GO's own checks stay
    EXPECT_FALSE(progress().isVisibleTo(&window));
    EXPECT_FALSE(stop().isVisibleTo(&window));
}

TEST_F(WebLinkRunTest, StopAndANewGoEndTheRunWithoutFindings)
{
#ifdef _WIN32
    GTEST_SKIP() << "under wine a WinHTTP request that is closed holds the run until the server answers";
#endif
    goWithLink("/slow");
    // The first round ends the run by Stop, the second by a new GO.
    for (const bool byGo : {false, true}) {
        // The server counts on over both rounds, so each round compares with the count at its own
        // start.
        const std::size_t asked = server.request_count();
        action().trigger();
        // Waiting for the request to arrive makes sure that the run is ended while it waits for an
        // answer, not before it has asked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.request_count() > asked; }, 5000));
        if (byGo) {
            QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
            waitForGo();
        } else {
            QTest::mouseClick(&stop(), Qt::LeftButton);
        }
        EXPECT_FALSE(run().running());
        EXPECT_FALSE(progress().isVisibleTo(&window));
        // A finding that came in late would show up within this time.
        QTest::qWait(300);
        EXPECT_FALSE(checksShown().contains(QStringLiteral("web-link-broken")));
        EXPECT_TRUE(action().isEnabled()) << byGo;
    }
}

} // namespace
