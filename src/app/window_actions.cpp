// The window's commands as actions: each with its text, keys, hint, menu
// place and enabled state in one row. Buttons show their actions, so that
// whatever disables a command disables its button and silences its keys alike.

#include "app/main_window.h"

#include "app/action_button.h"
#include "app/contents_dock.h"
#include "app/entry_edit.h"
#include "app/go_session.h"
#include "app/print_job.h"
#include "app/show_choice.h"
#include "app/up_down.h"
#include "app/web_link_run.h"
#include "view/report_view.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

// Joins the keys as the platform writes them: on Windows, Ctrl+Shift+C and F5 give "Ctrl+Shift+C,
// F5", while macOS uses its symbols. An empty list gives an empty string.
QString keyNames(const QList<QKeySequence> &keys)
{
    QStringList names;
    for (const QKeySequence &key : keys)
        names << key.toString(QKeySequence::NativeText);
    return names.join(QStringLiteral(", "));
}

// A hint and, on a line of its own, the keys that also run the command.
QString withKeys(const QString &hint, const QString &keys)
{
    // The line break stands only between two texts; without a hint the keys are returned alone,
    // with no empty line above them.
    return hint.isEmpty() ? keys : hint + u'\n' + keys;
}

} // namespace

// Ties a button to an action both ways: a click triggers the action, and a change of the action is
// carried to the button's enabled state and tool tip. Text and check mark are not carried over, so
// the button has to bring its own text.
void showAction(QPushButton *button, QAction *action)
{
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    const auto follow = [button, action] {
        button->setEnabled(action->isEnabled());
        // Without a hint of its own an action's tool tip is its text, which
        // the button shows already.
        button->setToolTip(action->toolTip() == action->text() ? QString() : action->toolTip());
    };
    // The changed signal tells only of later changes, so the present state is copied here; without
    // this, the button of a command already disabled would stay enabled until the action next
    // changed.
    follow();
    // With the button as context, Qt drops the connection when the button is destroyed, so follow
    // does not run on a dead pointer. The action is the sender and so is alive whenever follow is
    // called by it.
    QObject::connect(action, &QAction::changed, button, follow);
}

// The one table of the window's commands: each row makes its action, with
// its text, keys, hint, menu place and enabled state; the menus, the help
// page and the buttons follow from the actions.
void MainWindow::createActions()
{
    // These lists stand outside the table because a hint names the same keys that its own row or
    // another one binds; change a binding here and the hint follows. The keys of Save page, for
    // one, are named in the hint of COPY ALL.
    const QList<QKeySequence> goAgain{QKeySequence(Qt::Key_F5)};
    const QList<QKeySequence> copyAllKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)};
    const QList<QKeySequence> saveKeys{QKeySequence::Save};
    const QList<QKeySequence> printDialogKeys{QKeySequence::Print};
    // keyBindings gives all the keys the platform has for a command, while a standard key put in
    // braces, like Save above, becomes the platform's first binding only.
    const QList<QKeySequence> backKeys = QKeySequence::keyBindings(QKeySequence::Back);
    const QList<QKeySequence> forwardKeys = QKeySequence::keyBindings(QKeySequence::Forward);
    const QList<QKeySequence> problemsKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)};
    const QList<QKeySequence> contentsKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)};
    // Two grades of busy: idle bars the zoom commands during a GO as well as during a print, while
    // notPrinting bars only the print, so that GO and PRINT stay enabled while a GO runs.
    const auto idle = [this] { return !goRunning() && !isPrinting(); };
    const auto notPrinting = [this] { return !isPrinting(); };

    // A row must name its fields in the order CommandRow declares them; those left out keep their
    // defaults. The rows may stand in any order, since the actions are stored by command value.
    // enabled and slot look at the window's members when they are called, not while the table is
    // built, so m_printJob, for one, need not exist yet. jump, stopPrint and cancel name no menu.
    // stopPrint can hold Esc all the time because a disabled action does not answer its keys.
    m_commands = {
        {.command = Command::choose,
         .name = QStringLiteral("chooseAction"),
         .text = QStringLiteral("CHOOSE ..."),
         .hint = QStringLiteral("choose the project's .hmxp file\n"
                                "or drop the project folder or the file on the window"),
         .menu = Menu::file,
         .slot = [this] { chooseProjectFile(); }},
        {.command = Command::go,
         .name = QStringLiteral("goAction"),
         .text = QStringLiteral("GO"),
         .keys = goAgain,
         .hint = withKeys(QStringLiteral("find comments in all XML files in above folder"),
                          keyNames(goAgain) + QStringLiteral(", or Enter in the folder box")),
         .menu = Menu::file,
         .enabled = notPrinting,
         .slot = [this] { go(); }},
        // Esc is given to Stop only while GO runs (see updateActions).
        {.command = Command::stopGo,
         .name = QStringLiteral("stopGoAction"),
         .text = QStringLiteral("Stop"),
         .hint = QStringLiteral("stop GO and show the page before it (Esc)"),
         .menu = Menu::file,
         .enabled = [this] { return goRunning(); },
         .slot = [this] { m_goSession->stop(); }},
        {.command = Command::save,
         .name = QStringLiteral("saveAction"),
         .text = QStringLiteral("Save page"),
         .keys = saveKeys,
         .menu = Menu::file,
         .separatedAbove = true,
         .slot = [this] { saveShownPage(); }},
        {.command = Command::print,
         .name = QStringLiteral("printAction"),
         .text = QStringLiteral("PRINT"),
         .hint = QStringLiteral("prints on the default printer\n") + keyNames(printDialogKeys)
             + QStringLiteral(": choose the printer, or print to a PDF file"),
         .menu = Menu::file,
         .separatedAbove = true,
         .enabled = notPrinting,
         .slot = [this] { printOnDefaultPrinter(); }},
        {.command = Command::printDialog,
         .name = QStringLiteral("printDialogAction"),
         .text = QStringLiteral("Print ..."),
         .keys = printDialogKeys,
         .menu = Menu::file,
         .slot = [this] { printWithDialog(); }},
        {.command = Command::quit,
         .name = QStringLiteral("quitAction"),
         .text = QStringLiteral("Quit"),
         .keys = {QKeySequence::Quit},
         .menu = Menu::file,
         .separatedAbove = true,
         .slot = [this] { close(); }},
        {.command = Command::copyAll,
         .name = QStringLiteral("copyAllAction"),
         .text = QStringLiteral("COPY ALL"),
         .keys = copyAllKeys,
         .hint = keyNames(copyAllKeys) + QStringLiteral("\n") + keyNames(saveKeys)
             + QStringLiteral(": save the page as an HTML file"),
         .menu = Menu::edit,
         .slot = [this] { copyAll(); }},
        {.command = Command::find,
         .name = QStringLiteral("findAction"),
         .text = QStringLiteral("Find"),
         .keys = {QKeySequence::Find},
         .menu = Menu::edit,
         .slot = [this] { m_reportView->openFindBar(); }},
        // Never run by itself: only this command sends requests.
        {.command = Command::checkWebLinks,
         .name = QStringLiteral("checkWebLinksAction"),
         .text = QStringLiteral("Check web links"),
         .hint = QStringLiteral("ask every web link's page over the network"),
         .menu = Menu::edit,
         .separatedAbove = true,
         .enabled = [this] { return m_webLinkRun->hasProject(); },
         .slot = [this] { m_webLinkRun->start(); }},
        // The up arrow makes the page smaller.
        {.command = Command::zoomIn,
         .name = QStringLiteral("zoomInAction"),
         .text = QStringLiteral("Zoom in"),
         .keys = {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
         .menu = Menu::view,
         .enabled = idle,
         .slot = [this] { m_zoomUpDown->downArrow()->click(); }},
        {.command = Command::zoomOut,
         .name = QStringLiteral("zoomOutAction"),
         .text = QStringLiteral("Zoom out"),
         .keys = {QKeySequence::ZoomOut},
         .menu = Menu::view,
         .enabled = idle,
         .slot = [this] { m_zoomUpDown->upArrow()->click(); }},
        {.command = Command::zoomReset,
         .name = QStringLiteral("zoomResetAction"),
         .text = QStringLiteral("Zoom to 100%"),
         .keys = {QKeySequence(Qt::CTRL | Qt::Key_0)},
         .menu = Menu::view,
         .enabled = idle,
         .slot = [this] { m_zoomUpDown->returnToStart(); }},
        {.command = Command::problems,
         .name = QStringLiteral("problemsAction"),
         .text = QStringLiteral("Problems"),
         .keys = problemsKeys,
         .hint = QStringLiteral("show the problems the checks found, or hide them (") + keyNames(problemsKeys) + u')',
         .menu = Menu::view,
         .separatedAbove = true,
         .checkable = true,
         .slot = [this] { toggleProblems(); }},
        {.command = Command::contents,
         .name = QStringLiteral("contentsAction"),
         .text = QStringLiteral("Contents"),
         .keys = contentsKeys,
         .hint = QStringLiteral("show the table of contents beside the report, or hide it (") + keyNames(contentsKeys)
             + u')',
         .menu = Menu::view,
         .checkable = true,
         .slot = [this] { m_contentsDock->toggle(); }},
        // View > the rows the report shows; one of the three is chosen.
        {.command = Command::showAllTopics,
         .name = QStringLiteral("showAllTopicsAction"),
         .text = QStringLiteral("Show All Topics"),
         .hint = QStringLiteral("show every topic row of the report"),
         .menu = Menu::view,
         .separatedAbove = true,
         .checkable = true,
         .slot = [this] { m_showChoice->choose(ReportView::RowsShown::all); }},
        {.command = Command::showTopicsWithProblems,
         .name = QStringLiteral("showTopicsWithProblemsAction"),
         .text = QStringLiteral("Show Topics with Problems"),
         .hint = QStringLiteral("show only the rows of topics that the checks found problems in"),
         .menu = Menu::view,
         .checkable = true,
         .slot = [this] { m_showChoice->choose(ReportView::RowsShown::listed); }},
        {.command = Command::showTopicsMatchingFind,
         .name = QStringLiteral("showTopicsMatchingFindAction"),
         .text = QStringLiteral("Show Topics Matching the Find Text"),
         .hint = QStringLiteral("show only the rows whose topic, links out or links in show the find text"),
         .menu = Menu::view,
         .checkable = true,
         .slot = [this] { m_showChoice->choose(ReportView::RowsShown::matchingFind); }},
        {.command = Command::back,
         .name = QStringLiteral("backAction"),
         .text = QStringLiteral("Back"),
         .keys = backKeys,
         .hint = QStringLiteral("back to where the report stood before the last jump or link\n") + keyNames(backKeys)
             + QStringLiteral(", Backspace in the report, or the mouse's back button"),
         .menu = Menu::go,
         .enabled = [this] { return m_history.canGoBack(); },
         .slot = [this] { goBack(); }},
        {.command = Command::forward,
         .name = QStringLiteral("forwardAction"),
         .text = QStringLiteral("Forward"),
         .keys = forwardKeys,
         .hint = QStringLiteral("forward again to where Back left\n") + keyNames(forwardKeys)
             + QStringLiteral(", or the mouse's forward button"),
         .menu = Menu::go,
         .enabled = [this] { return m_history.canGoForward(); },
         .slot = [this] { goForward(); }},
        {.command = Command::jumpToTopic,
         .name = QStringLiteral("jumpToTopicAction"),
         .text = QStringLiteral("Jump to topic ..."),
         .keys = {QKeySequence(Qt::CTRL | Qt::Key_J)},
         .hint = QStringLiteral("enter a topic's number in the number box"),
         .menu = Menu::go,
         .separatedAbove = true,
         .enabled = [this] { return jumpPossible(); },
         .slot = [this] { focusJumpBox(); }},
        {.command = Command::help,
         .name = QStringLiteral("helpAction"),
         .text = QStringLiteral("Help"),
         .keys = {QKeySequence::HelpContents},
         .menu = Menu::help,
         .slot = [this] { showHelp(); }},
        {.command = Command::about,
         .name = QStringLiteral("aboutAction"),
         .text = QStringLiteral("About Tavrel"),
         .menu = Menu::help,
         .separatedAbove = true,
         .slot = [this] { showAbout(); }},
        {.command = Command::jump,
         .name = QStringLiteral("jumpAction"),
         .text = QStringLiteral("JUMP TO TOPIC :"),
         .hint = QStringLiteral("Enter in the number box"),
         .enabled = [this] { return jumpPossible(); },
         .slot = [this] { jumpToRow(); }},
        {.command = Command::stopPrint,
         .name = QStringLiteral("stopPrintAction"),
         .text = QStringLiteral("STOP"),
         .keys = {QKeySequence(Qt::Key_Escape)},
         .hint = QStringLiteral("stop printing (Esc)"),
         .enabled = [this] { return isPrinting(); },
         .slot = [this] { m_printJob->askToStop(); }},
        {.command = Command::cancel,
         .name = QStringLiteral("cancelAction"),
         .text = QStringLiteral("CANCEL"),
         .slot = [this] { close(); }},
    };

    // A command of the window, run by its keys wherever the focus is in it.
    m_actions.assign(m_commands.size(), nullptr);
    // The window is the parent of each action and deletes it. The rows stay in m_commands after
    // this loop, because updateActions evaluates their enabled functions again and again.
    for (const CommandRow &row : m_commands) {
        auto *made = new QAction(row.text, this);
        made->setObjectName(row.name);
        made->setShortcuts(row.keys);
        // With no hint the tool tip stays unset and QAction answers with its text instead;
        // showAction compares the two and then gives the button no tool tip.
        if (!row.hint.isEmpty())
            made->setToolTip(row.hint);
        made->setCheckable(row.checkable);
        // A checkable command starts checked. For the three commands that choose the topic rows
        // this is a passing state: ShowChoice clears the marks of the actions it is given, then
        // checks the one for all topics.
        made->setChecked(row.checkable);
        // triggered comes from a click, a key or trigger(), not from setChecked. Code that only
        // moves a check mark, as ShowChoice::followView does, therefore does not run the command
        // again.
        connect(made, &QAction::triggered, this, row.slot);
        // Added to the window itself, an action answers its keys even when it is in no menu.
        // stopPrint depends on this for Esc, since showAction connects a button by signals only
        // and gives it no keys.
        addAction(made);
        // The place is the command's value, not the row's, and must be below the number of rows,
        // or at throws std::out_of_range. Two rows for one command leave another place empty: with
        // four rows of values 0, 1, 3 and 3, place 2 stays null and the check below ends the
        // program.
        m_actions.at(std::size_t(row.command)) = made;
    }
    // A command without its row stops the first window made, in every test.
    if (std::find(m_actions.begin(), m_actions.end(), nullptr) != m_actions.end())
        qFatal("a window command has no row in createActions()");
}

// Enabled states are not followed by themselves: they are worked out when this runs, so it has to
// be called after a GO or a print starts or ends, and after the report, the history or the web
// link project changes. createActions must have run before, and m_webLinkRun, m_zoomUpDown and
// m_jumpEdit must exist.
void MainWindow::updateActions()
{
    // A row without an enabled function is passed over and its action left as it is. The loop
    // comes first because the controls below copy the states it sets. With a GO and a print both
    // going on, Stop is enabled but has no key, so Esc reaches stopPrint alone; two enabled
    // actions sharing a key would be ambiguous to Qt, and neither would be triggered.
    for (const CommandRow &row : m_commands)
        if (row.enabled)
            action(row.command)->setEnabled(row.enabled());
    // The controls that are no buttons go with their commands.
    m_zoomUpDown->setEnabled(action(Command::zoomIn)->isEnabled());
    // Enter in this box runs the jump, so the box takes no input while the jump is disabled.
    m_jumpEdit->setEnabled(action(Command::jump)->isEnabled());
    // Esc stops the print job first, else the GO.
    action(Command::stopGo)->setShortcut(goRunning() && !isPrinting() ? QKeySequence(Qt::Key_Escape) : QKeySequence());
}

// A report shows, and a GO running has shown its own already.
bool MainWindow::jumpPossible() const
{
    // Serves as the enabled function of both jump commands, and through updateActions decides on
    // the number box too. During a GO an older report may still be in m_report, so
    // m_runReportShown has to be set as well; with another view on screen the first test already
    // fails.
    return shownView() == m_reportView && m_report && (!goRunning() || m_runReportShown);
}

// Reads the keys back from the actions instead of repeating them, so createActions must have run
// before. Where the platform's zoom keys are Ctrl++ and Ctrl+-, the second line reads "bigger
// Ctrl++, smaller Ctrl+-, 100% Ctrl+0". For zooming in only the first key is named, which leaves
// out the Ctrl+= that the table also binds.
QString MainWindow::zoomHint() const
{
    return withKeys(QStringLiteral(" change  text  and  print  size "),
                    QStringLiteral("bigger ") + keyNames({action(Command::zoomIn)->shortcut()})
                        + QStringLiteral(", smaller ") + keyNames(action(Command::zoomOut)->shortcuts())
                        + QStringLiteral(", 100% ") + keyNames(action(Command::zoomReset)->shortcuts()));
}

// Tab and Shift+Tab in the status page view move on to the window's next or
// previous control instead of through the links of the page.
bool MainWindow::passTabOn(QEvent *event)
{
    // This test also guards the cast below, which is valid for key events only.
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Tab with Ctrl or Alt is left to whatever else uses it. Shift is not tested here, as it
    // chooses the direction below.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with Shift held is taken as well.
    // This has to stand before the plain Tab test, which does not look at Shift and would move the
    // focus forward.
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier))
        return focusNextPrevChild(false);
    // The window's own focusNextPrevChild is called, so the search goes along the window's chain
    // of controls. Its result is passed on: true when a control took the focus, false when none
    // was found.
    if (key->key() == Qt::Key_Tab)
        return focusNextPrevChild(true);
    return false;
}
