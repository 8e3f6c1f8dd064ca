// The window's menu bar, status bar and help, built from its actions.

#include "app/main_window.h"

#include "app/contents_dock.h"
#include "app/help_pages.h"
#include "app/show_choice.h"
#include "app/window_status_bar.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

// The menus hold the commands the buttons and keys run; their titles take
// Alt with a letter that no control of the window uses.
void MainWindow::createMenus()
{
    const auto menu = [this](const QString &title, const QString &name, const QList<QAction *> &actions) {
        QMenu *added = menuBar()->addMenu(title);
        added->setObjectName(name);
        for (QAction *action : actions) {
            if (action)
                added->addAction(action);
            else
                added->addSeparator();
        }
        return added;
    };
    m_fileMenu = menu(QStringLiteral("&File"), QStringLiteral("fileMenu"),
                      {m_chooseAction, m_goAction, m_stopGoAction, nullptr, m_saveAction, nullptr, m_printAction,
                       m_printDialogAction, nullptr, m_quitAction});
    m_editMenu = menu(QStringLiteral("&Edit"), QStringLiteral("editMenu"), {m_copyAllAction, m_findAction});
    m_viewMenu = menu(QStringLiteral("&View"), QStringLiteral("viewMenu"),
                      {m_zoomInAction, m_zoomOutAction, m_zoomResetAction, nullptr, m_problemsAction,
                       m_contentsDock->showAction()});
    m_viewMenu->addSeparator();
    m_viewMenu->addMenu(m_showChoice->menu());
    m_goMenu = menu(QStringLiteral("&Go"), QStringLiteral("goMenu"),
                    {m_backAction, m_forwardAction, nullptr, m_jumpToTopicAction});
    m_helpMenu = menu(QStringLiteral("&Help"), QStringLiteral("helpMenu"), {m_helpAction, nullptr, m_aboutAction});
}

void MainWindow::createStatusBar()
{
    m_statusBar = new WindowStatusBar(m_stopGoAction, this);
    setStatusBar(m_statusBar);
}

void MainWindow::setProblemCounts(int errors, int warnings, int notes)
{
    m_statusBar->setProblemCounts(errors, warnings, notes);
}

void MainWindow::showHelp()
{
    if (!m_helpDialog) {
        QList<QAction *> commands;
        for (const QMenu *menu : {m_fileMenu, m_editMenu, m_viewMenu, m_goMenu, m_helpMenu})
            for (QAction *action : menu->actions())
                if (action->menu())
                    commands << action->menu()->actions(); // the choices of View > Show
                else if (!action->isSeparator())
                    commands << action;
        m_helpDialog = makeHelpDialog(commands, this);
    }
    m_helpDialog->show();
    m_helpDialog->raise();
    m_helpDialog->activateWindow();
}

// Opened without a loop of its own: the window stays live behind it.
void MainWindow::showAbout()
{
    if (!m_aboutBox)
        m_aboutBox = makeAboutBox(this);
    m_aboutBox->open();
}
