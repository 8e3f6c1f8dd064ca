// The window's commands as actions: each with its text, keys, hint and
// enabled state in one place. Buttons show their actions, so that whatever
// disables a command disables its button and silences its keys alike.

#include "app/main_window.h"

#include "app/action_button.h"
#include "app/up_down.h"
#include "view/report_view.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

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
    return hint.isEmpty() ? keys : hint + u'\n' + keys;
}

} // namespace

void showAction(QPushButton *button, QAction *action)
{
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    const auto follow = [button, action] {
        button->setEnabled(action->isEnabled());
        // Without a hint of its own an action's tool tip is its text, which
        // the button shows already.
        button->setToolTip(action->toolTip() == action->text() ? QString() : action->toolTip());
    };
    follow();
    QObject::connect(action, &QAction::changed, button, follow);
}

void MainWindow::createActions()
{
    // A command of the window, run by its keys wherever the focus is in it.
    const auto command = [this](const QString &text, const QList<QKeySequence> &keys, const QString &hint,
                                auto slot) {
        auto *action = new QAction(text, this);
        action->setShortcuts(keys);
        if (!hint.isEmpty())
            action->setToolTip(hint);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };

    const QList<QKeySequence> goAgain{QKeySequence(Qt::Key_F5)};
    const QList<QKeySequence> copyAll{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)};
    const QList<QKeySequence> save{QKeySequence::Save};
    const QList<QKeySequence> printDialog{QKeySequence::Print};

    m_goAction = command(QStringLiteral("GO"), goAgain,
                         withKeys(QStringLiteral("find comments in all XML files in above folder"),
                                  keyNames(goAgain) + QStringLiteral(", or Enter in the folder box")),
                         &MainWindow::go);
    m_chooseAction = command(QStringLiteral("CHOOSE ..."), {},
                             QStringLiteral("choose the project's .hmxp file\n"
                                            "or drop the project folder or the file on the window"),
                             &MainWindow::chooseProjectFile);
    m_copyAllAction = command(QStringLiteral("COPY ALL"), copyAll,
                              keyNames(copyAll) + QStringLiteral("\n") + keyNames(save)
                                  + QStringLiteral(": save the page as an HTML file"),
                              &MainWindow::copyAll);
    m_saveAction = command(QStringLiteral("Save page"), save, {}, &MainWindow::saveShownPage);
    m_printAction = command(QStringLiteral("PRINT"), {},
                            QStringLiteral("prints on the default printer\n") + keyNames(printDialog)
                                + QStringLiteral(": choose the printer, or print to a PDF file"),
                            &MainWindow::printOnDefaultPrinter);
    m_printDialogAction = command(QStringLiteral("Print ..."), printDialog, {}, &MainWindow::printWithDialog);
    m_stopPrintAction = command(QStringLiteral("STOP"), {QKeySequence(Qt::Key_Escape)},
                                QStringLiteral("stop printing (Esc)"), &MainWindow::askToStopPrinting);
    m_stopPrintAction->setEnabled(false); // only while a page prints
    m_cancelAction = command(QStringLiteral("CANCEL"), {}, {}, &QWidget::close);
    m_jumpAction = command(QStringLiteral("JUMP TO TOPIC :"), {}, QStringLiteral("Enter in the number box"),
                           &MainWindow::jumpToRow);
    m_jumpAction->setEnabled(false); // until a report is shown
    m_findAction = command(QStringLiteral("Find"), {QKeySequence::Find}, {},
                           [this] { m_reportView->openFindBar(); });
    // The up arrow makes the page smaller.
    m_zoomInAction = command(QStringLiteral("Zoom in"), {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                             {}, [this] { m_zoomUpDown->downArrow()->click(); });
    m_zoomOutAction = command(QStringLiteral("Zoom out"), {QKeySequence::ZoomOut}, {},
                              [this] { m_zoomUpDown->upArrow()->click(); });
    m_backAction = command(QStringLiteral("Back"), QKeySequence::keyBindings(QKeySequence::Back),
                           QStringLiteral("back to where the report stood before the last jump or link\n")
                               + keyNames(QKeySequence::keyBindings(QKeySequence::Back))
                               + QStringLiteral(", Backspace in the report, or the mouse's back button"),
                           &MainWindow::goBack);
    m_forwardAction = command(QStringLiteral("Forward"), QKeySequence::keyBindings(QKeySequence::Forward),
                              QStringLiteral("forward again to where Back left\n")
                                  + keyNames(QKeySequence::keyBindings(QKeySequence::Forward))
                                  + QStringLiteral(", or the mouse's forward button"),
                              &MainWindow::goForward);
    m_zoomResetAction = command(QStringLiteral("Zoom to 100%"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, {},
                                [this] { m_zoomUpDown->returnToStart(); });
    // Esc is given to Stop only while GO runs (see assignEscape).
    m_stopGoAction = command(QStringLiteral("Stop"), {}, QStringLiteral("stop GO and show the page before it (Esc)"),
                             &MainWindow::stopGo);
    m_stopGoAction->setEnabled(false);
    m_quitAction = command(QStringLiteral("Quit"), {QKeySequence::Quit}, {}, &QWidget::close);
    m_jumpToTopicAction = command(QStringLiteral("Jump to topic ..."), {QKeySequence(Qt::CTRL | Qt::Key_J)},
                                  QStringLiteral("enter a topic's number in the number box"),
                                  &MainWindow::focusJumpBox);
    m_jumpToTopicAction->setEnabled(false); // with the number box
    m_helpAction = command(QStringLiteral("Help"), {QKeySequence::HelpContents}, {}, &MainWindow::showHelp);
    m_aboutAction = command(QStringLiteral("About Tavrel"), {}, {}, &MainWindow::showAbout);
}

QString MainWindow::zoomHint() const
{
    return withKeys(QStringLiteral(" change  text  and  print  size "),
                    QStringLiteral("bigger ") + keyNames({m_zoomInAction->shortcut()}) + QStringLiteral(", smaller ")
                        + keyNames(m_zoomOutAction->shortcuts()) + QStringLiteral(", 100% ")
                        + keyNames(m_zoomResetAction->shortcuts()));
}

// Tab and Shift+Tab in the status page view move on to the window's next or
// previous control instead of through the links of the page.
bool MainWindow::passTabOn(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier))
        return focusNextPrevChild(false);
    if (key->key() == Qt::Key_Tab)
        return focusNextPrevChild(true);
    return false;
}
