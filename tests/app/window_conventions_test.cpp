// The window behaves as people expect of a desktop program: its captions,
// the keyboard, remembered entries, saving, the print dialog and dropping.

#include "app/application.h"
#include "app/entry_edit.h"
#include "app/main_window.h"
#include "app/window_test.h"
#include "fixture_project.h"
#include "links/link_model.h"
#include "app/up_down.h"
#include "view/status_page_view.h"
#include "view/report_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using tavrel::testing::FixtureProject;

// Drives a real, shown main window with simulated keys, clicks and drops, and reads the result
// back from its widgets, which named() finds by object name. Most tests write a small project into
// a folder of its own, run GO on it with go() and then check focus, text, scroll position or saved
// files. Modal dialogs block the click that opens them, so whatever is to happen inside one has to
// be queued before that click. Message texts are read from the messages list, except where a test
// puts the real message box back.
class WindowConventionsTest : public ShownWindowTest
{
protected:
    // Three topics that link to each other, in a project of their own.
    void writeProject(const FixtureProject &project)
    {
        // The second argument lists the link targets: A links to B and C, B to A, C to A and B.
        // That makes three topics, so 3 is the highest number the jump box accepts and 4 is the
        // first that does not exist.
        project.write_file("Topics/A.xml", tavrel::testing::topic_xml("Alpha", {"B", "C"}));
        project.write_file("Topics/B.xml", tavrel::testing::topic_xml("Beta", {"A"}));
        project.write_file("Topics/C.xml", tavrel::testing::topic_xml("Gamma", {"A", "B"}));
    }

    void go(const FixtureProject &project)
    {
        // The focus comes before the text, so whatever entering the box does to its content cannot
        // touch the path set next.
        named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
        named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
        QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
        // GO is not finished when the click returns; the link model and the report may be read
        // only after this wait.
        waitForGo();
        // A fatal assertion needs a function that returns void, and it leaves only this helper:
        // the calling test goes on after it.
        ASSERT_NE(window.linkModel(), nullptr);
    }


    // Runs the action on the next modal window to open, once it is active.
    void onNextModal(std::function<void(QWidget *modal)> action)
    {
        // Must be called before the click or key that opens the modal window. That call stays in
        // the dialog's own event loop until the dialog closes, and the timer fires inside that
        // loop. The action is copied, but what it captures by reference has to live until then.
        auto *poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, [poll, action] {
            QWidget *modal = QApplication::activeModalWidget();
            // A modal window can exist before it is the active one. Keys sent to the focus widget
            // reach it only once it is active, so the poll tries again 10 ms later.
            if (!modal || QApplication::activeWindow() != modal)
                return;
            // Stopped before the action runs, because an action may itself run the event loop, as
            // a qWaitFor() does, and the timer would then start the same action a second time.
            poll->stop();
            // The timer is still emitting timeout here, so it cannot be deleted on the spot.
            poll->deleteLater();
            action(modal);
        });
        poll->start(10);
    }

    // The file name that the CHOOSE ... dialog shows when it opens.
    QString fileNameInDialog(MainWindow *shownWindow = nullptr)
    {
        // A default argument cannot name a member of the object, so null stands for the test's own
        // window.
        if (!shownWindow)
            shownWindow = &window;
        // Filled in while the click below is still blocked. The action reads the name and then
        // rejects the dialog, which lets the click return, so the value is there when it is handed
        // back.
        QString shown;
        onNextModal([&](QWidget *) {
            shown = named<QFileDialog>(*shownWindow, "projectFileDialog")
                        ->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                        ->text();
            QMetaObject::invokeMethod(named<QFileDialog>(*shownWindow, "projectFileDialog"), "reject");
        });
        QTest::mouseClick(named<QPushButton>(*shownWindow, "chooseButton"), Qt::LeftButton);
        return shown;
    }

    // Pixels of the widget drawn in a strong blue, as the entry text is.
    static int bluePixels(QWidget *widget)
    {
        // The pure entry blue (0, 0, 255) passes all three limits. A grey fails since its red
        // equals its blue, and a half-blended edge pixel such as (128, 128, 255) fails on red, so
        // only the solid parts of letters count.
        return countPixels(widget->grab().toImage(), [](const QColor &pixel) {
            return pixel.blue() > 200 && pixel.red() < 80 && pixel.green() < 80;
        });
    }

};

TEST_F(WindowConventionsTest, CtrlTabLeavesTheReportViewWhichTabReachesAfterTheJumpBox)
{
    FixtureProject project;
    writeProject(project);
    window.resize(900, 300);
    go(project);
    ASSERT_EQ(QApplication::focusWidget(), named<ReportView>(window, "reportView"));
    // focusPolicy() is a set of flags; masking with TabFocus tells whether Tab may enter the view,
    // whatever else it allows.
    EXPECT_TRUE(named<ReportView>(window, "reportView")->focusPolicy() & Qt::TabFocus);

    // Ctrl+Tab goes on to the first control, the page stays where it was.
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), named<EntryEdit>(window, "folderEdit"));
    EXPECT_EQ(named<ReportView>(window, "reportView")->verticalScrollBar()->value(), 0);

    // Ctrl+Shift+Tab goes back to the last control before it.
    named<ReportView>(window, "reportView")->setFocus(Qt::MouseFocusReason);
    // Qt reports Tab with Shift held as Key_Backtab, so the test has to send that key together
    // with the Shift modifier.
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), named<EntryEdit>(window, "jumpEdit"));

    // Tab from the jump box enters the view; the status page is passed by.
    QTest::keyClick(named<EntryEdit>(window, "jumpEdit"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), named<ReportView>(window, "reportView"));
    // Back to the folder box, from where the loop sends 12 Tabs, each to the widget that has the
    // focus at that moment, and checks after every step that the status page did not get it.
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_Tab, Qt::ControlModifier);
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), named<StatusPageView>(window, "statusView"));
    }
}

TEST_F(WindowConventionsTest, ChoosingByTypingLeavesNoCompletionPopup)
{
    FixtureProject project;
    project.write_file("Proj.hmxp", "<hmxp/>");
    project.write_file("Other.hmxp", "<hmxp/>");
    const QString folder = QString::fromStdString(project.folder_text());
    bool popupSeen = false;
    // Queued before the CHOOSE click further down. The action types a whole path into the name
    // box, waits for the completion popup, confirms with Enter and, should the dialog still be
    // open, rejects it so that the click can return.
    onNextModal([&](QWidget *) {
        auto *nameBox =
            named<QFileDialog>(window, "projectFileDialog")->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameBox, nullptr);
        nameBox->setFocus();
        QTest::keyClicks(nameBox, folder + QStringLiteral("/Proj.hmxp"));
        QCompleter *completer = nameBox->completer();
        ASSERT_NE(completer, nullptr);
        // Keeps the event loop running until the popup shows, for 3 seconds at most. The result is
        // checked after the dialog has closed; without a popup having been open, the later checks
        // that none is left would prove nothing.
        popupSeen = QTest::qWaitFor([&] { return completer->popup()->isVisible(); }, 3000);
        // Keys go to the open popup, which hands them to the box.
        auto enter = [&] {
            // Looked up anew for each press: the first Enter may close the popup, and the second
            // then has to go to the name box itself.
            QWidget *popup = completer->popup();
            QTest::keyClick(popup->isVisible() ? popup : static_cast<QWidget *>(nameBox), Qt::Key_Return);
        };
        enter();
        if (named<QFileDialog>(window, "projectFileDialog")
                ->isVisible()) // the first Enter may only take the completion
            enter();
        if (named<QFileDialog>(window, "projectFileDialog")->isVisible())
            QMetaObject::invokeMethod(named<QFileDialog>(window, "projectFileDialog"), "reject");
    });
    QTest::mouseClick(named<QPushButton>(window, "chooseButton"), Qt::LeftButton);
    EXPECT_TRUE(popupSeen);
    // Choosing a project file enters its folder, not the file: the path ends in a separator, and
    // Proj.hmxp is not part of it.
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), QDir::toNativeSeparators(folder + u'/'));
    // Gives a popup that opens late, from an event still queued, the time to appear before the
    // checks.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The active popup covers only what the application has open as a popup at this moment, so
    // each completer of the dialog is asked as well.
    for (QCompleter *completer : named<QFileDialog>(window, "projectFileDialog")->findChildren<QCompleter *>())
        EXPECT_FALSE(completer->popup()->isVisible());
}

TEST_F(WindowConventionsTest, DisabledJumpBoxIsNotDrawnInTheEntryBlue)
{
    // Before the first GO the jump box is disabled; this is the state whose drawing is checked.
    ASSERT_FALSE(named<EntryEdit>(window, "jumpEdit")->isEnabled());
    EXPECT_EQ(bluePixels(named<EntryEdit>(window, "jumpEdit")), 0);

    FixtureProject project;
    writeProject(project);
    go(project);
    ASSERT_TRUE(named<EntryEdit>(window, "jumpEdit")->isEnabled());
    // The box needs some text, or there would be nothing drawn in blue to count. Setting it does
    // not need a valid topic number, as no jump is made.
    named<EntryEdit>(window, "jumpEdit")->setText(QStringLiteral("12"));
    EXPECT_GT(bluePixels(named<EntryEdit>(window, "jumpEdit")), 0);
}

TEST_F(WindowConventionsTest, MessageBoxBreaksLinesOnlyWhereTheTextDoes)
{
    // Puts the real message box in place, because its layout is what is measured here.
    window.showMessage = realShowMessage;
    QStringList shownLines;
    int widestLine = 0;
    int labelWidth = 0;
    int labelHeight = 0;
    int lineSpacing = 0;
    QString caption;
    // Everything is measured while the box is open, as its labels are gone or hidden afterwards.
    // The COPY ALL click returns once the box is closed, so the captured values are complete by
    // then.
    onNextModal([&](QWidget *box) {
        caption = box->windowTitle();
        for (QLabel *label : box->findChildren<QLabel *>()) {
            // A message box may hold other labels, such as the one for its icon; the word picks
            // out the one with the message.
            if (!label->text().contains(QStringLiteral("copied")))
                continue;
            shownLines = label->text().split(u'\n');
            // Measured in the label's own font, so the comparison with the label's width holds for
            // any font or screen scaling.
            for (const QString &line : shownLines)
                widestLine = std::max(widestLine, label->fontMetrics().horizontalAdvance(line));
            labelWidth = label->contentsRect().width();
            labelHeight = label->contentsRect().height();
            lineSpacing = label->fontMetrics().lineSpacing();
        }
        // Enter presses the box's OK button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Should Enter not have closed the box, this does, so that a failure shows up in the
        // checks and does not leave the click waiting.
        if (box->isVisible())
            box->close();
    });
    QTest::mouseClick(named<QPushButton>(window, "copyAllButton"), Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(caption, QStringLiteral("Tavrel"));
    // Empty lines count too, since split() keeps them. The assertion also guards the index 4 used
    // next.
    ASSERT_EQ(shownLines.size(), 6);
    EXPECT_EQ(shownLines[4], QStringLiteral("Or if pasted into a scratch topic in the HM7 project, the links will become clickable"));
    // The label is at least as wide as its longest line, so no line has to wrap.
    EXPECT_GE(labelWidth, widestLine);
    // Six lines need about six line spacings, and one wrapped line would make it seven. With a
    // spacing of 16 pixels, 96 passes and 112 does not.
    EXPECT_LT(labelHeight, 7 * lineSpacing);
}

TEST_F(WindowConventionsTest, EnterPressesTheFocusedButton)
{
    FixtureProject project;
    writeProject(project);
    go(project);
    window.selectPrinter = [](QPrinter &) { return false; }; // PRINT only reports
    // CHOOSE is pressed twice, once for each key, and its dialog blocks each time. A repeating
    // timer closes it on both occasions, where onNextModal() would act only once.
    QTimer closeChooseDialog;
    QObject::connect(&closeChooseDialog, &QTimer::timeout, [&] {
        if (named<QFileDialog>(window, "projectFileDialog")->isVisible())
            QMetaObject::invokeMethod(named<QFileDialog>(window, "projectFileDialog"), "reject");
    });
    closeChooseDialog.start(10);

    // CANCEL stands last because pressing it closes the window. The first five buttons get both
    // keys and CANCEL only Return, which makes 11 presses.
    for (QPushButton *button :
         {named<QPushButton>(window, "goButton"), named<QPushButton>(window, "chooseButton"),
          named<QPushButton>(window, "jumpButton"), named<QPushButton>(window, "copyAllButton"),
          named<QPushButton>(window, "printButton"), named<QPushButton>(window, "cancelButton")}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            if (button == named<QPushButton>(window, "cancelButton") && key == Qt::Key_Enter)
                continue; // closes the window: once is enough
            window.show();
            // A new spy for each press, so the expected count is 1 and not a running total.
            QSignalSpy clicked(button, &QPushButton::clicked);
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, key);
            EXPECT_EQ(clicked.count(), 1) << button->objectName().toStdString() << ' ' << key;
        }
    }
    // CANCEL was pressed last, so the window is closed when the loop ends.
    EXPECT_FALSE(window.isVisible());
}

TEST(ApplicationSetUp, LeavesTheCaptionsAsTheWindowSetsThem)
{
    // Once an application display name is set, Qt appends it to every
    // caption that does not end with it. Without one, the display name
    // follows the application name: that is what shows none was set.
    setUpApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Tavrel"));
    // With no display name set, Qt gives back the application name, so the probe comes through; a
    // display name set by setUpApplication() would hide it.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    const QString displayName = QGuiApplication::applicationDisplayName();
    // Runs before the check so that the application has its own name back, and the probe does not
    // stay behind for the tests that follow.
    setUpApplication();
    EXPECT_EQ(displayName, QStringLiteral("probe"));
}

TEST_F(WindowConventionsTest, EnterInTheBoxesRunsGoAndJumps)
{
    FixtureProject project;
    writeProject(project);
    // A low window, so that jumping to the third topic has to scroll the page and the scroll bar
    // leaves 0.
    window.resize(900, 250);
    named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
    // Typed key by key, unlike in go(), because the test is about what a user does in the box with
    // the keyboard alone.
    QTest::keyClicks(named<EntryEdit>(window, "folderEdit"), QString::fromStdString(project.folder_text()));
    QTest::keyClick(named<EntryEdit>(window, "folderEdit"), Qt::Key_Return);
    waitForGo();
    ASSERT_NE(window.linkModel(), nullptr);
    EXPECT_EQ(window.shownHtml(), window.reportHtml());

    named<EntryEdit>(window, "jumpEdit")->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(named<EntryEdit>(window, "jumpEdit"), QStringLiteral("3"));
    // Key_Enter is the one on the number pad and Key_Return the main one. Both are used in this
    // box, as Qt treats them as different keys.
    QTest::keyClick(named<EntryEdit>(window, "jumpEdit"), Qt::Key_Enter);
    EXPECT_GT(named<ReportView>(window, "reportView")->verticalScrollBar()->value(), 0);
    EXPECT_EQ(QApplication::focusWidget(), named<ReportView>(window, "reportView"));
    named<EntryEdit>(window, "jumpEdit")->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(named<EntryEdit>(window, "jumpEdit"), QStringLiteral("4"));
    QTest::keyClick(named<EntryEdit>(window, "jumpEdit"), Qt::Key_Return);
    // The message names 4 and not 34, so the 3 typed before must be gone by the time the new digit
    // arrives. It is also the only message, so the jump to 3 raised none.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Topic 4 does not exist.")});
}

TEST_F(WindowConventionsTest, KeysBesideTheButtons)
{
    FixtureProject project;
    writeProject(project);
    // Sends the key to whatever has the focus, so each shortcut is tried from the place the user
    // would be in. A test moves the focus first to choose that place.
    auto press = [&](QKeyCombination key) {
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    };

    // F5 runs GO again on the folder in the box.
    named<EntryEdit>(window, "folderEdit")->setFocus(Qt::MouseFocusReason);
    named<EntryEdit>(window, "folderEdit")->setText(QString::fromStdString(project.folder_text()));
    press(Qt::Key_F5);
    waitForGo();
    ASSERT_NE(window.linkModel(), nullptr);
    EXPECT_EQ(window.linkModel()->size(), 3u);
    // A fourth topic is added on disk between the two runs. Only a GO that reads the folder again
    // can bring the count from 3 to 4.
    project.write_file("Topics/D.xml", tavrel::testing::topic_xml("Delta", {"A"}));
    press(Qt::Key_F5);
    waitForGo();
    ASSERT_NE(window.linkModel(), nullptr);
    EXPECT_EQ(window.linkModel()->size(), 4u);
    EXPECT_EQ(QApplication::focusWidget(), named<ReportView>(window, "reportView"));

    // Zoom in, out and back to 100%, from the view and from a box.
    const struct { QKeyCombination key; QString percent; } zooms[] = {
        {Qt::CTRL | Qt::Key_Plus, QStringLiteral("105%")},
        {Qt::CTRL | Qt::Key_Equal, QStringLiteral("110%")},
        {Qt::CTRL | Qt::Key_Minus, QStringLiteral("105%")},
        {Qt::CTRL | Qt::Key_Minus, QStringLiteral("100%")},
        {Qt::CTRL | Qt::Key_Minus, QStringLiteral("95%")},
        {Qt::CTRL | Qt::Key_0, QStringLiteral("100%")},
        {Qt::CTRL | Qt::Key_Plus, QStringLiteral("105%")},
        {Qt::CTRL | Qt::Key_0, QStringLiteral("100%")},
    };
    // The rows build on each other, so their order matters: 100 goes to 105, 110, 105, 100, 95,
    // then Ctrl+0 brings 100, and once more 105 and 100. The rows on either side of Ctrl+0 show
    // that it resets from below as well as from above.
    for (const auto &zoom : zooms) {
        press(zoom.key);
        EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), zoom.percent) << zoom.key.toCombined();
        // The first key is pressed from the report view; from here on the jump box has the focus
        // for the remaining rows.
        named<EntryEdit>(window, "jumpEdit")->setFocus(Qt::MouseFocusReason);
    }
    // The last row went back to 100%, so this is the value of a page without zoom.
    EXPECT_EQ(named<ReportView>(window, "reportView")->fontPixelsPerInch(), 108);
    EXPECT_EQ(window.shownHtml(), window.reportHtml());

    // Ctrl+Shift+C is COPY ALL, from a box and from the view.
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    named<ReportView>(window, "reportView")->setFocus(Qt::MouseFocusReason);
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    // One message for each press, and none from the two GO runs or the zoom keys before.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.front(), messages.back());
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("The list contents have been copied.")));

    // The hints keep their texts and name the keys.
    EXPECT_TRUE(named<QPushButton>(window, "goButton")
                    ->toolTip()
                    .startsWith(QStringLiteral("find comments in all XML files in above folder\n")));
    EXPECT_TRUE(named<QPushButton>(window, "goButton")->toolTip().contains(QStringLiteral("F5")));
    EXPECT_TRUE(named<QPushButton>(window, "goButton")->toolTip().contains(QStringLiteral("Enter in the folder box")));
    EXPECT_TRUE(named<UpDown>(window, "zoomUpDown")
                    ->toolTip()
                    .startsWith(QStringLiteral(" change  text  and  print  size \n")));
    EXPECT_TRUE(named<UpDown>(window, "zoomUpDown")->toolTip().contains(QStringLiteral("Ctrl+0")));
    EXPECT_TRUE(named<QPushButton>(window, "copyAllButton")->toolTip().contains(QStringLiteral("Ctrl+Shift+C")));
    EXPECT_TRUE(named<QPushButton>(window, "copyAllButton")->toolTip().contains(QStringLiteral("Ctrl+S")));
    EXPECT_TRUE(named<QPushButton>(window, "printButton")->toolTip().contains(QStringLiteral("Ctrl+P")));
    EXPECT_TRUE(named<QPushButton>(window, "jumpButton")->toolTip().contains(QStringLiteral("Enter")));
}

TEST_F(WindowConventionsTest, ZoomKeysWaitWhileTheZoomIsDisabled)
{
    named<UpDown>(window, "zoomUpDown")->setEnabled(false);
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Minus}) {
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("100%"));
    }
    // At 100% an ignored Ctrl+0 would look the same as one that worked. The zoom is therefore
    // taken to 95% first, then disabled, and has to stay there.
    named<UpDown>(window, "zoomUpDown")->setEnabled(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier);
    named<UpDown>(window, "zoomUpDown")->setEnabled(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(named<QLabel>(window, "zoomPercentLabel")->text(), QStringLiteral("95%"));
}

TEST_F(WindowConventionsTest, RemembersTheFolderAndTheChosenFileBetweenRuns)
{
    FixtureProject project;
    writeProject(project);
    project.write_file("Proj.hmxp", "<hmxp/>");
    const QString folder = QString::fromStdString(project.folder_text());

    // GO on the grey sample remembers nothing, and before any choice the
    // dialog's file name is empty.
    QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
    {
        // A second window stands for the next start of the program: it takes up the remembered
        // entries when it is constructed. The block ends its life before the test goes on with the
        // first window.
        MainWindow next;
        EXPECT_EQ(named<EntryEdit>(next, "folderEdit")->text(), sampleFolderText());
    }
    EXPECT_EQ(fileNameInDialog(), QString());

    // Queued before the click, the call runs as soon as the dialog's own event loop does.
    QTimer::singleShot(0, [&] {
        // The directory goes first, as the file is then selected by its bare name within it.
        named<QFileDialog>(window, "projectFileDialog")->setDirectory(folder);
        named<QFileDialog>(window, "projectFileDialog")->selectFile(QStringLiteral("Proj.hmxp"));
        // QFileDialog makes accept() protected; calling the slot by name gets at it all the same.
        QMetaObject::invokeMethod(named<QFileDialog>(window, "projectFileDialog"), "accept");
    });
    QTest::mouseClick(named<QPushButton>(window, "chooseButton"), Qt::LeftButton);
    named<EntryEdit>(window, "folderEdit")->setText(folder); // typed over after choosing
    QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);

    MainWindow next;
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    // The text as typed at GO, without the closing separator that CHOOSE had put there, so it is
    // the entry used for GO that is remembered and not the chosen one.
    EXPECT_EQ(named<EntryEdit>(next, "folderEdit")->text(), folder);
    EXPECT_EQ(named<EntryEdit>(next, "folderEdit")->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(QApplication::focusWidget(), named<EntryEdit>(next, "folderEdit"));
    named<EntryEdit>(next, "folderEdit")->setFocus(Qt::MouseFocusReason); // the first entry keeps it
    EXPECT_EQ(named<EntryEdit>(next, "folderEdit")->text(), folder);
    // The file name comes from the earlier choice, although the box was typed over since: folder
    // and chosen file are remembered separately.
    EXPECT_EQ(fileNameInDialog(&next), QStringLiteral("Proj.hmxp"));
    EXPECT_EQ(named<QFileDialog>(next, "projectFileDialog")->directory(), QDir(folder));
}

// Folder names beyond ASCII pass unchanged through CHOOSE ..., a drop, GO and
// the folder remembered for the next start.
TEST_F(WindowConventionsTest, FolderNamesBeyondAsciiPassChooseDropGoAndTheNextStart)
{
    FixtureProject project;
    // Cyrillic, CJK and accented Latin letters in one name, so no single 8-bit code page can hold
    // it. The bytes are UTF-8, which is what QString::fromStdString() expects.
    const std::string below = "Справка 項目 Ünïcode";
    project.write_file(below + "/Proj.hmxp", "<hmxp/>");
    project.write_file(below + "/Topics/A.xml", tavrel::testing::topic_xml("Alpha", {"B"}));
    project.write_file(below + "/Topics/B.xml", tavrel::testing::topic_xml("Beta", {"A"}));
    const QString folder = QDir::toNativeSeparators(QString::fromStdString(project.folder_text() + "/" + below));
    // CHOOSE and a drop both enter the folder with a separator at its end, so this is the text
    // expected after each of them.
    const QString entered = folder + QDir::separator();

    QTimer::singleShot(0, [&] {
        named<QFileDialog>(window, "projectFileDialog")->setDirectory(folder);
        named<QFileDialog>(window, "projectFileDialog")->selectFile(QStringLiteral("Proj.hmxp"));
        QMetaObject::invokeMethod(named<QFileDialog>(window, "projectFileDialog"), "accept");
    });
    QTest::mouseClick(named<QPushButton>(window, "chooseButton"), Qt::LeftButton);
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), entered);

    // Overwrites what CHOOSE entered; otherwise the check after the drop would pass even if the
    // drop did nothing.
    named<EntryEdit>(window, "folderEdit")->setText(QStringLiteral("typed"));
    QMimeData data;
    // The events below only point to this data, so it has to outlive both of them.
    data.setUrls({QUrl::fromLocalFile(folder)});
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), entered);

    QTest::mouseClick(named<QPushButton>(window, "goButton"), Qt::LeftButton);
    waitForGo();
    // Two topics in the caption show that GO really read the files below the folder with this
    // name.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("    Tavrel        results  listed  for  2  topics"));
    MainWindow next;
    EXPECT_EQ(named<EntryEdit>(next, "folderEdit")->text(), entered);
}

TEST_F(WindowConventionsTest, CtrlSSavesThePageByteForByte)
{
    FixtureProject project;
    writeProject(project);
    // The title holds a two-byte and a three-byte UTF-8 character, so a save in another encoding
    // would not match the report. Each hex escape ends where the next character is no hex digit,
    // as the l of lta is; a letter from a to f there would be taken into the escape.
    project.write_file("Topics/D.xml", tavrel::testing::topic_xml("D\xC3\xA9lta \xE2\x80\xA2", {"A"}));
    go(project);
    QTemporaryDir saveFolder;
    QStringList suggested;
    QString answer = saveFolder.filePath(QStringLiteral("report.html"));
    // Stands in for the save dialog: it notes the path suggested and returns the current answer.
    // The answer is captured by reference, so the test steers the later saves by changing it.
    window.chooseSaveFile = [&](const QString &path) {
        suggested << path;
        return SaveChoice{answer, SaveFormat::exactPage};
    };

    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(suggested.size(), 1);
    // The suggested name is that of the project folder itself with .html added.
    EXPECT_EQ(QFileInfo(suggested.front()).fileName(), QDir(QString::fromStdString(project.folder_text())).dirName() + QStringLiteral(".html"));
    QFile saved(answer);
    // Opened without the Text flag, so line ends are not translated and the comparison sees the
    // bytes as they are on disk.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_EQ(std::string(bytes.constData(), std::size_t(bytes.size())), window.reportHtml());
    EXPECT_TRUE(messages.isEmpty());

    // The next save starts in the folder saved to; a cancelled one writes nothing.
    answer.clear();
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(suggested.size(), 2);
    EXPECT_EQ(QFileInfo(suggested.back()).absolutePath(), QFileInfo(saveFolder.path()).absoluteFilePath());
    EXPECT_TRUE(messages.isEmpty());

    // A file that cannot be written is reported.
    answer = saveFolder.filePath(QStringLiteral("no/such/folder/report.html"));
    QTest::keyClick(named<ReportView>(window, "reportView"), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("The page could not be saved as ")));
    EXPECT_FALSE(QFileInfo::exists(answer));
}

TEST_F(WindowConventionsTest, CtrlPPrintsThroughThePrintDialog)
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    int dialogs = 0;
    int defaultPrinters = 0;
    // Takes the place of the dialog and, like a user who chooses a PDF printer, sends the output
    // to a file that can be looked at. Returning true means the dialog was confirmed.
    window.runPrintDialog = [&](QPrinter &printer) {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    // False means that no default printer was found; the PRINT button then only shows the message
    // checked below.
    window.selectPrinter = [&](QPrinter &) {
        ++defaultPrinters;
        return false;
    };

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));

    // PRINT keeps to the default printer, without a dialog.
    QTest::mouseClick(named<QPushButton>(window, "printButton"), Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(defaultPrinters, 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("There is no default printer currently selected")});

    // A cancelled dialog prints nothing.
    printed.close();
    QFile::remove(pdf);
    window.runPrintDialog = [](QPrinter &) { return false; };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(WindowConventionsTest, DroppingAProjectFillsTheFolderBox)
{
    FixtureProject project;
    project.write_file("Proj.hmxp", "<hmxp/>");
    project.write_file("notes.txt", "notes");
    const QString folder = QString::fromStdString(project.folder_text());
    const QString withSeparator = QDir::toNativeSeparators(folder + u'/');
    auto urls = [](const QStringList &paths) {
        QList<QUrl> list;
        for (const QString &path : paths)
            list << QUrl::fromLocalFile(path);
        return list;
    };
    // A folder or the project file in it is taken. Another kind of file, two items at once and a
    // web address are refused, even where one of the two would be taken alone.
    const struct { QList<QUrl> dropped; bool taken; } cases[] = {
        {urls({folder}), true},
        {urls({folder + QStringLiteral("/Proj.hmxp")}), true},
        {urls({folder + QStringLiteral("/notes.txt")}), false},
        {urls({folder, folder + QStringLiteral("/Proj.hmxp")}), false},
        {{QUrl(QStringLiteral("https://example.com/Proj.hmxp"))}, false},
    };
    // The view may consist of inner widgets; this finds the one a pointer at its centre would
    // really be over.
    QWidget *viewUnderPointer = named<StatusPageView>(window, "statusView")
                                    ->childAt(named<StatusPageView>(window, "statusView")->rect().center());
    ASSERT_NE(viewUnderPointer, nullptr);
    // A drag goes to the innermost widget under the pointer that accepts drops.
    auto dropTarget = [](QWidget *under) {
        // sendEvent() delivers to exactly the widget it is given, so the test itself has to climb
        // to the one that accepts drops. Stopping at the window keeps the parent from becoming
        // null.
        while (!under->acceptDrops() && !under->isWindow())
            under = under->parentWidget();
        return under;
    };
    for (QWidget *under : {static_cast<QWidget *>(&window),
                           static_cast<QWidget *>(named<EntryEdit>(window, "folderEdit")), viewUnderPointer}) {
        QWidget *target = dropTarget(under);
        for (const auto &c : cases) {
            // Reset for each case, so the folder found afterwards must come from this drop and not
            // from the one before.
            named<EntryEdit>(window, "folderEdit")->setText(QStringLiteral("typed"));
            QMimeData data;
            data.setUrls(c.dropped);
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            EXPECT_EQ(enter.isAccepted(), c.taken) << target->objectName().toStdString();
            // After a refused enter no drop follows in a real drag, so none is sent here.
            if (!c.taken)
                continue;
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction); // never a move of the user's files
            QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            // The folder and the project file inside it give the same entry, with the separator at
            // the end.
            EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->text(), withSeparator)
                << target->objectName().toStdString();
            // Blue marks a real entry, as opposed to the grey sample text.
            EXPECT_EQ(named<EntryEdit>(window, "folderEdit")->palette().color(QPalette::Text), QColor(0, 0, 255));
        }
    }
}

} // namespace
