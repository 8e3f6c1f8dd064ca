// Moving about the report: back and forward, the mark on the row landed on,
// the jump box's IDs and titles, the link menu from the keyboard, zooming
// by the wheel, the find bar's place, and saving the page in its three
// formats.

#include "app/entry_edit.h"
#include "app/main_window.h"
#include "app/window_test.h"
#include "fixture_project.h"
#include "links/link_model.h"
#include "view/find_bar.h"
#include "view/report_view.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using tavrel::testing::FixtureProject;

// The helpers work the window through its own widgets, looked up by object name, so a test follows
// the path a user's click takes. A project must be written before go(), because GO reads it from
// disk. jump() then moves the view, and anchorTop(), navigable() and the scroll bar tell where it
// ended.
class NavigationTest : public ShownWindowTest
{
protected:
    // Topics T01 to T20 in rows 1 to 20; T01 links to every other one and
    // each of them back. Titles on two lines, with a character reference.
    void writeTopics(const FixtureProject &project)
    {
        // Only T01 gets this list, T02 to T20, as its links; the other topics get the single link
        // T01. Row 1 therefore holds a link to any row a test wants to click through to.
        std::vector<std::string> all;
        for (int i = 2; i <= 20; ++i)
            all.push_back(id(i));
        // The title mixes a character reference, a line break and bold markup, so its plain form,
        // such as "Topic & number 7 in bold", shows that the reference is decoded, the break read
        // as a space and the tags dropped. Later tests type that plain form.
        for (int i = 1; i <= 20; ++i)
            project.write_file("Topics/" + id(i) + ".xml",
                               tavrel::testing::topic_xml("Topic &amp; number " + std::to_string(i) + "<br>in <b>bold</b>",
                                                          i == 1 ? all : std::vector<std::string>{"T01"}));
    }
    // Pads to two digits, 9 giving T09 and 10 giving T10, so that the IDs sort in the order of
    // their numbers.
    static std::string id(int row) { return (row < 10 ? "T0" : "T") + std::to_string(row); }

    // Returns void because the ASSERT macros need it. A failed assertion here leaves go() alone,
    // not the test that called it.
    void go(const FixtureProject &project)
    {
        named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
        named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
        waitForGo();
        // A link model exists only once a GO has succeeded, so this also tells a finished GO from
        // a failed one.
        ASSERT_NE(window.linkModel(), nullptr);
    }

    // Goes by the button rather than Enter, and sets the text in one piece instead of typing it.
    void jump(const QString &boxText)
    {
        named<EntryEdit>(window, "jumpEdit")->setText(boxText);
        QTest::mouseClick(named<QPushButton>(window, "jumpButton"), Qt::LeftButton);
    }

    // The top of the row anchor's line in the viewport; -1 off screen.
    int anchorTop(int row)
    {
        // Row anchors carry the number sign in their own name, so row 9 is looked up as "#9".
        const std::optional<QRect> line =
            named<ReportView>(window, "reportView")->anchorLineRect(u'#' + QString::number(row));
        // A row that a move has landed on stands at 0, the upper edge of the view. The -1 keeps a
        // row that is off screen from passing for one at the top.
        return line ? line->top() : -1;
    }

    QPoint linkCentre(const QString &href)
    {
        // A missing link is reported without stopping, since an ASSERT cannot be used in a
        // function that returns a value. The caller then gets the point (0, 0).
        const std::optional<QPoint> centre = named<ReportView>(window, "reportView")->linkCentre(href);
        if (!centre)
            ADD_FAILURE() << "no link to " << href.toStdString();
        return centre.value_or(QPoint());
    }

    // Whether Back and Forward are enabled.
    std::pair<bool, bool> navigable() const
    {
        // The order is Back, then Forward: (true, false) means there is a way back but none
        // forward.
        return {named<QAction>(window, "backAction")->isEnabled(),
                named<QAction>(window, "forwardAction")->isEnabled()};
    }

    // In a Qt scroll area the viewport is the widget that takes mouse and wheel events, so clicks
    // and wheel turns are sent here and not to the view around it.
    QWidget *viewport() const { return named<ReportView>(window, "reportView")->viewport(); }
    QScrollBar *scrollBar() const { return named<ReportView>(window, "reportView")->verticalScrollBar(); }
};

TEST_F(NavigationTest, BackAndForwardRetraceJumpsAndLinksByKeysAndMouseButtons)
{
    FixtureProject project;
    writeTopics(project);
    // A low window keeps the page much longer than the view. A row can reach the upper edge only
    // while enough page is left below it to scroll.
    window.resize(1000, 400);
    go(project);
    EXPECT_EQ(navigable(), std::pair(false, false));

    jump(QStringLiteral("1"));
    // The jump to row 1 comes first because T01's row holds the link to T09. Together with the
    // next call this lays the trail top, 1, 9, 14 that the steps below walk along.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, linkCentre(QStringLiteral("T09")));
    ASSERT_EQ(anchorTop(9), 0);
    window.showTopicRow(14); // as another part of the window asks
    ASSERT_EQ(anchorTop(14), 0);
    EXPECT_EQ(navigable(), std::pair(true, false));

    // Each way back and forward lands where the view stood.
    const struct
    {
        const char *how;
        // Each lambda has a type of its own; std::function lets them stand in one array.
        std::function<void()> step;
        int row; // 0: the top of the page
        std::pair<bool, bool> enabled;
    } steps[] = {
        {"Alt+Left",
         [&] { QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_Left, Qt::AltModifier); },
         9,
         {true, true}},
        {"Backspace",
         [&] { QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_Backspace); },
         1,
         {true, true}},
        {"back button", [&] { QTest::mouseClick(viewport(), Qt::BackButton); }, 0, {false, true}},
        {"Back at the start",
         [&] { QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_Left, Qt::AltModifier); },
         0,
         {false, true}},
        {"Alt+Right",
         [&] { QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_Right, Qt::AltModifier); },
         1,
         {true, true}},
        {"forward button", [&] { QTest::mouseClick(viewport(), Qt::ForwardButton); }, 9, {true, true}},
        {"Forward action", [&] { named<QAction>(window, "forwardAction")->trigger(); }, 14, {true, false}},
        {"Back action", [&] { named<QAction>(window, "backAction")->trigger(); }, 9, {true, true}},
    };
    // The steps are one walk, each starting where the last one ended, so their order matters. From
    // row 14 they go back to 9, 1 and the top, stay there once, go forward to 1, 9 and 14, and
    // back to 9.
    for (const auto &s : steps) {
        s.step();
        // The top of the page is no row, so it has no anchor to measure and the scroll bar is read
        // instead.
        if (s.row == 0)
            EXPECT_EQ(scrollBar()->value(), 0) << s.how;
        else
            EXPECT_EQ(anchorTop(s.row), 0) << s.how;
        EXPECT_EQ(navigable(), s.enabled) << s.how;
    }

    // A new move forgets the way forward; Backspace elsewhere edits.
    jump(QStringLiteral("T03"));
    EXPECT_EQ(anchorTop(3), 0);
    // The walk ended on row 9 with row 14 still ahead. The jump to T03 drops 14, so Forward goes
    // off while Back stays on.
    EXPECT_EQ(navigable(), std::pair(true, false));
    named<EntryEdit>(window, "jumpEdit")->setFocus();
    named<EntryEdit>(window, "jumpEdit")->setText(QStringLiteral("12"));
    // Puts the caret behind the 2 with nothing selected, so Backspace takes away one character and
    // "12" becomes "1". With the whole text selected it would empty the box.
    named<EntryEdit>(window, "jumpEdit")->end(false);
    QTest::keyClick(named<EntryEdit>(window, "jumpEdit"), Qt::Key_Backspace);
    EXPECT_EQ(named<EntryEdit>(window, "jumpEdit")->text(), QStringLiteral("1"));
    EXPECT_EQ(anchorTop(3), 0);

    // A new GO starts with no way back.
    go(project);
    EXPECT_EQ(navigable(), std::pair(false, false));
    // With no history Backspace must leave the view alone, at the top where the GO put it.
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_Backspace);
    EXPECT_EQ(scrollBar()->value(), 0);
}

// Keys pressed as on a keyboard: through the window to the focused control.
TEST_F(NavigationTest, BackspaceInTheFocusedReportGoesBack)
{
    FixtureProject project;
    writeTopics(project);
    window.resize(1000, 400);
    go(project);
    jump(QStringLiteral("14"));
    ASSERT_EQ(anchorTop(14), 0);
    // The key below goes to whichever widget has the focus, so the test means something only if
    // the jump has left the focus in the report.
    ASSERT_EQ(QApplication::focusWidget(), named<ReportView>(window, "reportView"));
    // Back's own keys as X11 desktops give them, without Backspace (some
    // platform themes add it to Back).
    named<QAction>(window, "backAction")->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Left)});
    // Sent to the native window, the key takes Qt's own route to the focused widget. With
    // Backspace no longer among the action's shortcuts, the report itself has to act on it.
    QTest::keyClick(window.windowHandle(), Qt::Key_Backspace);
    EXPECT_EQ(scrollBar()->value(), 0);
    // The jump to row 14 was the only move, so one step back reaches the top and uses up the way
    // back.
    EXPECT_EQ(navigable(), std::pair(false, true));
}

// The box holds a title, a GO on another project empties it, and Enter on a
// title that topics share goes from one of them to the next.
TEST_F(NavigationTest, JumpBoxHoldsTitlesAndGoesThroughTopicsOfOneTitle)
{
    FixtureProject project;
    writeTopics(project);
    // Three topics under one title give Enter something to step through. They have no links, so
    // they add nothing to the link counts of the others.
    for (const char *id : {"S1", "S2", "S3"})
        project.write_file(std::string("Topics/") + id + ".xml", tavrel::testing::topic_xml("Shared title", {}));
    window.resize(1000, 400);
    go(project);
    // The box has to be wide enough for a title, not just for a row number: at least twenty
    // characters of average width.
    EXPECT_GE(named<EntryEdit>(window, "jumpEdit")->width(),
              20 * named<EntryEdit>(window, "jumpEdit")->fontMetrics().averageCharWidth());
    EXPECT_EQ(named<EntryEdit>(window, "jumpEdit")->text(), QString()); // the first GO empties the "000"

    const auto &ids = window.linkModel()->inventory().topic_list;
    // The S topics join the list, so a topic's row can no longer be read off its ID. Rows count
    // from 1 and the list from 0, hence the added 1.
    const auto rowOf = [&](const std::string &name) {
        return std::size_t(std::find(ids.begin(), ids.end(), name) - ids.begin()) + 1;
    };
    named<EntryEdit>(window, "jumpEdit")->setFocus(Qt::ShortcutFocusReason);
    named<EntryEdit>(window, "jumpEdit")->setText(QStringLiteral("shared TITLE"));
    // S1 stands at both ends of the list: after S3, the last topic of that title, the next Enter
    // must come round to the first.
    for (const char *id : {"S1", "S2", "S3", "S1"}) {
        // Each Enter needs the focus still in the box. A title that topics share therefore must
        // not hand it to the report, unlike a title of one topic, which is tried after the loop.
        ASSERT_EQ(QApplication::focusWidget(), named<EntryEdit>(window, "jumpEdit")) << id;
        QTest::keyClick(named<EntryEdit>(window, "jumpEdit"), Qt::Key_Return);
        EXPECT_EQ(named<ReportView>(window, "reportView")->flashedRow(), std::optional(rowOf(id))) << id;
        EXPECT_EQ(anchorTop(int(rowOf(id))), 0) << id;
    }
    // A title of one topic leads there, and the report takes the focus.
    named<EntryEdit>(window, "jumpEdit")->setText(QStringLiteral("Topic & number 7 in bold"));
    QTest::keyClick(named<EntryEdit>(window, "jumpEdit"), Qt::Key_Return);
    EXPECT_EQ(anchorTop(int(rowOf("T07"))), 0);
    EXPECT_EQ(QApplication::focusWidget(), named<ReportView>(window, "reportView"));

    named<EntryEdit>(window, "jumpEdit")->setText(QStringLiteral("T05"));
    go(project);
    EXPECT_EQ(named<EntryEdit>(window, "jumpEdit")->text(), QStringLiteral("T05")); // the same project
    FixtureProject other;
    writeTopics(other);
    // The other project has the same topic IDs, T05 among them. The box is thus emptied because
    // the project changed, not because its text no longer names a topic.
    go(other);
    EXPECT_EQ(named<EntryEdit>(window, "jumpEdit")->text(), QString());
}

// The Menu key and Shift+F10 ask for the focused link's menu, once each.
TEST_F(NavigationTest, LinkMenuFromTheKeyboard)
{
    FixtureProject project;
    writeTopics(project);
    go(project);
    QObject::disconnect(named<ReportView>(window, "reportView"), &ReportView::linkMenuRequested, &window,
                        nullptr); // no modal menu
    // With the window's own handler cut off, the signal is still emitted, and the spy records each
    // request with its arguments.
    QSignalSpy asked(named<ReportView>(window, "reportView"), &ReportView::linkMenuRequested);
    QTest::keyClick(window.windowHandle(), Qt::Key_Menu); // no link focused yet
    EXPECT_EQ(asked.count(), 0);
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab); // T01's first link out
    // Guards the next line and the loop at the end, which both dereference the focused link.
    ASSERT_TRUE(named<ReportView>(window, "reportView")->focusedLink());
    const QString focused = named<ReportView>(window, "reportView")->focusedLink()->href;
    QTest::keyClick(window.windowHandle(), Qt::Key_Menu);
    QTest::keyClick(window.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    // The keyboard's menu event that X11 and Windows add to the Menu key
    // asks for no second menu.
    QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, QPoint(1, 1));
    QApplication::sendEvent(named<ReportView>(window, "reportView"), &fromKeyboard);
    // One request from the Menu key and one from Shift+F10. The press before any link had the
    // focus and the context menu event sent last must add none.
    ASSERT_EQ(asked.count(), 2);
    for (const QList<QVariant> &request : asked) {
        EXPECT_EQ(request.at(0).toString(), focused);
        const QRect link =
            named<ReportView>(window, "reportView")->linkRect(*named<ReportView>(window, "reportView")->focusedLink());
        // The link's rectangle is in the viewport's coordinates and the request carries a screen
        // position, so the lower left corner is mapped before the two are compared.
        EXPECT_EQ(request.at(1).toPoint(), viewport()->mapToGlobal(link.bottomLeft()));
    }
}

// Ctrl with the wheel zooms as Ctrl+Plus and Ctrl+Minus do; the wheel alone
// scrolls.
TEST_F(NavigationTest, ControlWheelZooms)
{
    FixtureProject project;
    writeTopics(project);
    window.resize(1000, 400);
    go(project);
    // Sends a wheel event to the middle of the viewport. Qt counts in eighths of a degree and a
    // common wheel notch is 15 degrees, so one step is 120; a positive step turns away from the
    // user, a negative one scrolls down.
    const auto wheel = [&](int steps, Qt::KeyboardModifiers modifiers) {
        const QPointF centre = QRectF(viewport()->rect()).center();
        QWheelEvent event(centre, viewport()->mapToGlobal(centre), {}, QPoint(0, 120 * steps), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
    };
    const int atStart = window.fontPixelsPerInch();
    wheel(1, Qt::ControlModifier);
    const int zoomedIn = window.fontPixelsPerInch();
    EXPECT_GT(zoomedIn, atStart);
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_Minus, Qt::ControlModifier);
    // One notch in and one Ctrl+Minus must cancel out exactly. Steps of different sizes would
    // leave the font a little off its starting size.
    EXPECT_EQ(window.fontPixelsPerInch(), atStart); // a wheel step is a key's step
    wheel(-1, Qt::ControlModifier);
    EXPECT_LT(window.fontPixelsPerInch(), atStart);
    // The page still stands at the top after a downward notch with Ctrl held, so the view did not
    // scroll as well as zoom.
    EXPECT_EQ(scrollBar()->value(), 0);
    const int zoomedOut = window.fontPixelsPerInch();
    // The same downward notch without Ctrl. From the top of the page only a downward turn can show
    // that the view scrolls.
    wheel(-1, {});
    EXPECT_GT(scrollBar()->value(), 0);
    EXPECT_EQ(window.fontPixelsPerInch(), zoomedOut);
}

// The find bar stands above the text, not over its top rows.
TEST_F(NavigationTest, FindBarCoversNoText)
{
    FixtureProject project;
    writeTopics(project);
    go(project);
    // Kept so that closing the bar can be checked to give back exactly the room that opening it
    // took.
    const QRect before = viewport()->geometry();
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_F, Qt::ControlModifier);
    FindBar *bar = named<ReportView>(window, "reportView")->findBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->geometry().intersects(viewport()->geometry()));
    EXPECT_GT(viewport()->geometry().top(), before.top());
    // The key goes to whatever widget has the focus once the bar is open, as a user's Escape
    // would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(viewport()->geometry().top(), before.top());
}

TEST_F(NavigationTest, RowLandedOnIsMarkedForAMoment)
{
    FixtureProject project;
    writeTopics(project);
    window.resize(1000, 400);
    go(project);
    // The band: the page's colours under a strong yellow.
    const auto banded = [](const QColor &c) { return c.red() >= 235 && c.green() >= 190 && c.blue() < 165; };
    // No pixel may pass the colour test before the jump, or the later counts would prove nothing.
    // White, for one, has blue 255 and fails the limit of 165, while a yellow such as (255, 230,
    // 100) passes.
    EXPECT_EQ(countPixels(viewport()->grab().toImage(), banded), 0);

    jump(QStringLiteral("6"));
    EXPECT_EQ(named<ReportView>(window, "reportView")->flashedRow(), std::optional<std::size_t>(6));
    const QImage marked = viewport()->grab().toImage();
    const std::optional<QRect> line = named<ReportView>(window, "reportView")->anchorLineRect(QStringLiteral("#6"));
    ASSERT_TRUE(line);
    // Counts pixels within the strip of the landed row's line only. An image 980 pixels wide needs
    // more than 490 of them, which asks for a real band and not a few stray dots.
    EXPECT_GT(countPixels(marked.copy(0, line->top(), marked.width(), line->height()), banded), marked.width() / 2);
    // Only that row: the next row's line is not marked.
    const std::optional<QRect> next = named<ReportView>(window, "reportView")->anchorLineRect(QStringLiteral("#7"));
    ASSERT_TRUE(next);
    EXPECT_EQ(countPixels(marked.copy(0, next->top(), marked.width(), next->height()), banded), 0);
    // Not part of the page, its copy or what is selected.
    EXPECT_EQ(window.shownHtml(), window.reportHtml());

    // qWaitFor keeps the event loop running while it polls, so the mark can end by itself. It
    // gives up after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !named<ReportView>(window, "reportView")->flashedRow(); }, 5000));
    // The row being forgotten is not enough; the band must also be gone from what is painted.
    EXPECT_EQ(countPixels(viewport()->grab().toImage(), banded), 0);
}

TEST_F(NavigationTest, JumpBoxTakesRowNumbersIdsAndTitles)
{
    FixtureProject project;
    writeTopics(project);
    // An ID that is another topic's title: the ID wins.
    project.write_file("Topics/Beta.xml", tavrel::testing::topic_xml("Alpha", {}));
    project.write_file("Topics/Alpha.xml", tavrel::testing::topic_xml("Q&amp;A <i>notes</i>", {}));
    window.resize(1000, 400);
    go(project);
    const auto &ids = window.linkModel()->inventory().topic_list;
    // Alpha and Beta share the list with the T topics, so an ID's row is looked up and not taken
    // from its digits.
    const auto rowOf = [&](const std::string &name) {
        return int(std::find(ids.begin(), ids.end(), name) - ids.begin()) + 1;
    };

    // The box is tried as a row number, decimal or hexadecimal, then as an ID, then as a title.
    // Letter case and outer spaces do not count, but a title must be typed as it reads: with
    // "&amp;" written out it is not found. Text that is no number gets a second sentence in its
    // message; a number without a row, such as 99, does not.
    const struct
    {
        QString box;
        int row; // 0: the message
        QString message;
    } cases[] = {
        {QStringLiteral("7"), 7, {}}, // row numbers as ever
        {QStringLiteral("0x2"), 2, {}},
        {QStringLiteral("t05"), rowOf("T05"), {}},
        {QStringLiteral("T12"), rowOf("T12"), {}},
        {QStringLiteral("topic & number 8 in BOLD"), rowOf("T08"), {}},
        {QStringLiteral("  Topic & Number 3 in bold "), rowOf("T03"), {}},
        {QStringLiteral("alpha"), rowOf("Alpha"), {}},
        {QStringLiteral("q&a notes"), rowOf("Alpha"), {}},
        {QStringLiteral("Topic &amp; number 8 in bold"), 0, QStringLiteral("Topic Topic &amp; number 8 in bold does not exist.\r\rEnter a whole number.")},
        {QStringLiteral("nothing"), 0, QStringLiteral("Topic nothing does not exist.\r\rEnter a whole number.")},
        {QStringLiteral("99"), 0, QStringLiteral("Topic 99 does not exist.")},
    };
    for (const auto &c : cases) {
        // Back to the top before each case, so the landing of the case before cannot pass for this
        // one's, and a refused entry can be seen to have moved nothing.
        named<ReportView>(window, "reportView")->verticalScrollBar()->setValue(0);
        messages.clear();
        jump(c.box);
        if (c.row > 0) {
            EXPECT_TRUE(messages.isEmpty()) << c.box.toStdString();
            EXPECT_EQ(named<ReportView>(window, "reportView")->flashedRow(), std::optional<std::size_t>(c.row))
                << c.box.toStdString();
            EXPECT_EQ(anchorTop(c.row), 0) << c.box.toStdString();
        } else {
            // Comparing the whole list also checks that the message came exactly once.
            EXPECT_EQ(messages, QStringList{c.message}) << c.box.toStdString();
            EXPECT_EQ(scrollBar()->value(), 0) << c.box.toStdString();
        }
    }
}

TEST_F(NavigationTest, JumpBoxOffersIdsAndTitlesAsTyped)
{
    FixtureProject project;
    writeTopics(project);
    go(project);
    // What the completion offers for the text typed.
    const auto offered = [&](const QString &typed) {
        named<EntryEdit>(window, "jumpEdit")->setFocus();
        named<EntryEdit>(window, "jumpEdit")->clear();
        // The text is typed key by key because completion answers to typing.
        QTest::keyClicks(named<EntryEdit>(window, "jumpEdit"), typed);
        QStringList names;
        QCompleter *completer = named<EntryEdit>(window, "jumpEdit")->completer();
        if (!completer)
            return names;
        // setCurrentRow() returns false for a row past the last completion, which ends the loop
        // with the names in the order they are offered.
        for (int row = 0; completer->setCurrentRow(row); ++row)
            names << completer->currentCompletion();
        return names;
    };
    // IDs are matched from their beginning and without regard to case, so "t1" brings T10 to T19
    // but not T01.
    EXPECT_EQ(offered(QStringLiteral("t1")),
              (QStringList{"T10", "T11", "T12", "T13", "T14", "T15", "T16", "T17", "T18", "T19"}));
    // Titles, too, match from the start: number 2 and number 20 are offered, number 12 is not.
    EXPECT_EQ(offered(QStringLiteral("TOPIC & NUMBER 2")),
              (QStringList{"Topic & number 2 in bold", "Topic & number 20 in bold"}));
    EXPECT_TRUE(named<EntryEdit>(window, "jumpEdit")->completer()->popup()->isVisible());
    EXPECT_EQ(offered(QStringLiteral("1")), QStringList{}); // numbers are rows
    // Typing on past the last name offered goes on typing.
    EXPECT_EQ(offered(QStringLiteral("t1x")), QStringList{});
    QTest::keyClicks(named<EntryEdit>(window, "jumpEdit"), QStringLiteral("yz"));
    EXPECT_EQ(named<EntryEdit>(window, "jumpEdit")->text(), QStringLiteral("t1xyz"));

    // A new GO gathers the names of its own page.
    project.write_file("Topics/Zulu.xml", tavrel::testing::topic_xml("Last one", {}));
    // Zulu was written after the first GO, so its name can be offered only if this GO gathers the
    // names afresh.
    go(project);
    EXPECT_EQ(offered(QStringLiteral("zu")), QStringList{"Zulu"});
}

// A name the completion offers is a name the jump finds: both ignore letter
// case by one rule.
TEST_F(NavigationTest, CompletedNamesAreFoundBeyondAscii)
{
    FixtureProject project;
    writeTopics(project);
    project.write_file("Topics/Greek.xml", tavrel::testing::topic_xml("\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1", {})); // Άλφα
    project.write_file("Topics/\xD4\xB1\xD5\xBA\xD6\x80\xD5\xA1\xD5\xB6\xD6\x84.xml",
                       tavrel::testing::topic_xml("Goods", {})); // Ապրանք
    window.resize(1000, 400);
    go(project);
    const auto &ids = window.linkModel()->inventory().topic_list;
    const auto rowOf = [&](const std::string &name) {
        return std::size_t(std::find(ids.begin(), ids.end(), name) - ids.begin()) + 1;
    };
    const QString alpha = QString::fromUtf8("\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1");
    const QString goods = QString::fromUtf8("\xD4\xB1\xD5\xBA\xD6\x80\xD5\xA1\xD5\xB6\xD6\x84");
    // Clears the traces of the part before: scroll position, messages and the text in the box.
    // What is checked afterwards then comes from this typing alone.
    const auto typeIn = [&](const QString &typed) {
        named<ReportView>(window, "reportView")->verticalScrollBar()->setValue(0);
        messages.clear();
        named<EntryEdit>(window, "jumpEdit")->setFocus();
        named<EntryEdit>(window, "jumpEdit")->clear();
        typeText(named<EntryEdit>(window, "jumpEdit"), typed);
    };

    // Typed whole in lower case, then Enter with the completion showing.
    typeIn(QString::fromUtf8("\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1")); // άλφα
    QCompleter *completer = named<EntryEdit>(window, "jumpEdit")->completer();
    ASSERT_NE(completer, nullptr);
    EXPECT_TRUE(completer->popup()->isVisible());
    // The completion shows the title with its capital as the topic has it, though the box holds
    // small letters. Matching that folded only ASCII letters would find nothing here.
    EXPECT_EQ(completer->currentCompletion(), alpha);
    // Enter goes to the box while the list is open and must look up the typed small letters, not
    // depend on an entry being chosen.
    QTest::keyClick(named<EntryEdit>(window, "jumpEdit"), Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{});
    EXPECT_EQ(named<ReportView>(window, "reportView")->flashedRow(), std::optional(rowOf("Greek")));

    // Begun in capitals and chosen from the list.
    typeIn(QString::fromUtf8("\xD5\xA1\xD5\xBA\xD6\x80")); // ապր
    ASSERT_TRUE(completer->popup()->isVisible());
    EXPECT_EQ(completer->completionCount(), 1);
    // Down moves to the only entry and Return takes it. That fills the box with the name as
    // written and makes the jump as well; no button is pressed here.
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(named<EntryEdit>(window, "jumpEdit")->text(), goods);
    EXPECT_EQ(messages, QStringList{});
    EXPECT_EQ(named<ReportView>(window, "reportView")->flashedRow(), std::optional(rowOf(goods.toStdString())));
}

TEST_F(NavigationTest, SaveWritesEachFormatAndNeverIntoTheProject)
{
    FixtureProject project;
    writeTopics(project);
    go(project);
    QTemporaryDir folder;
    SaveChoice choice;
    // Stands in for the save dialog. It refers to the variable, not a copy of it, so each save
    // gets the path and format set just before Ctrl+S is pressed.
    window.chooseSaveFile = [&](const QString &) { return choice; };
    const auto saved = [&](const QString &name, SaveFormat format) {
        choice = {folder.filePath(name), format};
        QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_S, Qt::ControlModifier);
        QFile file(choice.path);
        // A file that was not written reads as "(none)", which shows up in a failed comparison
        // more plainly than an empty string.
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
    };

    const std::string page = saved(QStringLiteral("page.html"), SaveFormat::htmlPage);
    const std::string projectName = QDir(QString::fromStdString(project.folder_text())).dirName().toStdString();
    // rfind with position 0 can match only at the very start, so this tests a prefix. The title is
    // the last part of the project's folder path.
    EXPECT_EQ(page.rfind("<html><head><meta charset=\"utf-8\"><title>" + projectName + "</title>", 0), 0) << page.substr(0, 200);
    EXPECT_NE(page.find("font-family: Arial, \"Liberation Sans\", sans-serif"), std::string::npos);
    // In a link %23 stands for the number sign, so "#%239" leads to the anchor named "#9" within
    // the saved page. The checks below see that no link to a bare topic ID is left and that the
    // row anchors are there to be reached.
    EXPECT_NE(page.find("<a href=\"#%239\">"), std::string::npos); // T09's row
    EXPECT_EQ(page.find("<a href=\"T"), std::string::npos);
    EXPECT_NE(page.find("<a name=\"#20\"></a>"), std::string::npos);

    EXPECT_EQ(saved(QStringLiteral("page-exact.html"), SaveFormat::exactPage), window.reportHtml());

    // The table is COPY ALL's text behind a UTF-8 byte-order mark, which
    // spreadsheet programs on Windows need to read it as UTF-8.
    const std::string table = saved(QStringLiteral("table.tsv"), SaveFormat::table);
    QTest::mouseClick(named<QPushButton>(window, "copyAllButton"), Qt::LeftButton);
    ASSERT_EQ(table.rfind("\xEF\xBB\xBF", 0), 0u) << table.substr(0, 20);
    // The byte-order mark takes three bytes, so the comparison with the clipboard begins at the
    // fourth.
    EXPECT_EQ(QString::fromStdString(table.substr(3)), QApplication::clipboard()->mimeData()->text());
    EXPECT_NE(table.find("T20"), std::string::npos) << table.substr(0, 300);
    messages.clear();

    // A file the GO read is never replaced.
    const QString topicFile = QString::fromStdString((project.root() / "Topics" / "T05.xml").string());
    const QByteArray before = [&] { QFile f(topicFile); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    choice = {topicFile, SaveFormat::htmlPage};
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_S, Qt::ControlModifier);
    // The list was cleared above, so the refusal is the only message. The assertion also keeps
    // front() off an empty list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("The page was not saved: "))) << messages.front().toStdString();
    QFile after(topicFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// Ctrl+S and a print to a PDF file keep to the one rule of every file
// Tavrel writes, whatever the window shows: after a GO, after one that
// failed, and before any, when the folder box names the project.
TEST_F(NavigationTest, SaveAndPrintToAFileNeverReplaceAFileOfTheProject)
{
    enum class State { afterGo, afterFailedGo, beforeGo };
    enum class Command { save, print };
    const struct
    {
        const char *name;
        State state;
        Command command;
        std::string file;
        bool refused;
    } cases[] = {
        {"save over a topic file after a failed GO", State::afterFailedGo, Command::save, "Topics/a.xml", true},
        {"print over the table of contents", State::afterGo, Command::print, "Maps/table_of_contents.xml", true},
        {"print over a topic file before any GO", State::beforeGo, Command::print, "Topics/a.xml", true},
        {"save over the ignore file", State::afterGo, Command::save, ".tavrelignore", true},
        {"save over an image of the searchpath", State::afterGo, Command::save, "Graphics/pic.png", true},
        {"save over an image of the project folder", State::afterGo, Command::save, "logo.png", true},
        {"save over the project file before any GO", State::beforeGo, Command::save, "Project.hmxp", true},
        {"print over an image of Baggage after a failed GO", State::afterFailedGo, Command::print, "Baggage/b.gif", true},
        {"save beside the project's files", State::afterGo, Command::save, "report.html", false},
        {"print beside the project's files after a failed GO", State::afterFailedGo, Command::print, "page.pdf", false},
    };
    // Every case has a project of its own, but one window serves them all. "Before any GO"
    // therefore means that the folder box names this case's project and no GO has been run on it.
    for (const auto &c : cases) {
        FixtureProject project;
        project.write_file("Topics/a.xml", tavrel::testing::topic_xml("A", {}));
        project.write_file("Maps/table_of_contents.xml", "<map/>");
        // The searchpath names Graphics, which is what makes pic.png there an image of the
        // project.
        project.write_file("Project.hmxp", "<helpproject><config><config-value name=\"searchpath\">Graphics"
                                           "</config-value></config></helpproject>");
        project.write_file(".tavrelignore", "x*\n");
        project.write_file("Graphics/pic.png", "png");
        project.write_file("Baggage/b.gif", "gif");
        project.write_file("logo.png", "png");
        // These two lie in the project's folder without belonging to it. They exist beforehand, so
        // the cases that are allowed show a real replacement of "old".
        project.write_file("report.html", "old");
        project.write_file("page.pdf", "old");
        // A plain file under the name of a folder that the GO needs makes the GO fail; the check
        // on the link model below confirms it.
        if (c.state == State::afterFailedGo)
            project.write_file("Topics/Invisible", "a file where the folder belongs");
        const QString folderText = QString::fromStdString(project.folder_text());
        if (c.state == State::beforeGo) {
            named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
            named<EntryEdit>(window, "folderEdit")->setText(folderText);
        } else {
            named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
            named<EntryEdit>(window, "folderEdit")->setText(folderText);
            QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
            waitForGo();
            EXPECT_EQ(window.linkModel() != nullptr, c.state == State::afterGo) << c.name;
        }
        const std::filesystem::path file = project.root() / tavrel::testing::native(c.file);
        const QString path = QString::fromStdString(file.string());
        window.chooseSaveFile = [&](const QString &) { return SaveChoice{path, SaveFormat::htmlPage}; };
        // Acts as a user who picks a PDF file and accepts; returning true lets the print go ahead.
        window.runPrintDialog = [&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        };
        const std::string before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll().toStdString(); }();
        messages.clear();
        // The key goes to the folder box and not the report, so the commands have to work from
        // there too.
        QTest::keyClick(named<EntryEdit>(window, "folderEdit"), c.command == Command::save ? Qt::Key_S : Qt::Key_P,
                        Qt::ControlModifier);
        const std::string after = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll().toStdString(); }();
        if (c.refused) {
            const QString verb = c.command == Command::save ? QStringLiteral("saved") : QStringLiteral("printed");
            EXPECT_EQ(messages, QStringList{QStringLiteral("The page was not ") + verb + QStringLiteral(": ")
                                            + QDir::toNativeSeparators(path)
                                            + QStringLiteral(" is a file of the project, and Tavrel never writes into the project.")})
                << c.name;
            // A message alone would not do: the file's bytes must be the same as before the
            // command.
            EXPECT_EQ(after, before) << c.name;
        } else {
            EXPECT_EQ(messages, QStringList{}) << c.name;
            // The old content gave way to a page or to a PDF file, which begins with "%PDF".
            EXPECT_TRUE(after.starts_with(c.command == Command::save ? "<html>" : "%PDF")) << c.name;
        }
    }
}

TEST_F(NavigationTest, SaveDialogOffersTheThreeFormatsHtmlPageFirst)
{
    QStringList filters;
    QString selected;
    auto *poll = new QTimer(&window);
    // The dialog blocks the call below until it is closed, so only something run by the dialog's
    // own event loop can look at it. The timer does this, and does nothing while no file dialog is
    // up.
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first so that the dialog is read and dismissed just once. The filters are read
        // before reject() closes it.
        poll->stop();
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        dialog->reject();
    });
    // Must be started before the call that follows, which does not return until the timer has
    // dismissed the dialog.
    poll->start(10);
    const SaveChoice choice = window.chooseSaveFile(QDir::temp().filePath(QStringLiteral("project.html")));
    // A dialog that was dismissed yields an empty path.
    EXPECT_TRUE(choice.path.isEmpty());
    EXPECT_EQ(filters, (QStringList{"HTML page (*.html *.htm)", "Table (TSV) (*.tsv *.txt)",
                                    "Report page as shown (exact) (*.html *.htm)"}));
    // value(0) gives an empty string for an empty list, so a dialog that was never seen does not
    // cause a read out of range.
    EXPECT_EQ(selected, filters.value(0));
}

} // namespace
