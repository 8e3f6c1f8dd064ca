// The window's menu bar, status bar and help, built from its actions.

#include "app/main_window.h"

#include "app/help_pages.h"
#include "app/web_link_run.h"
#include "app/window_status_bar.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <iterator>
#include <utility>

// The menus hold the commands the buttons and keys run, in the order of
// their rows; their titles take Alt with a letter that no control of the
// window uses.
void MainWindow::createMenus()
{
    // The title and object name of each menu, in the order of Menu.
    const std::pair<QString, QString> titles[] = {
        {QStringLiteral("&File"), QStringLiteral("fileMenu")}, {QStringLiteral("&Edit"), QStringLiteral("editMenu")},
        {QStringLiteral("&View"), QStringLiteral("viewMenu")}, {QStringLiteral("&Go"), QStringLiteral("goMenu")},
        {QStringLiteral("&Help"), QStringLiteral("helpMenu")},
    };
    for (std::size_t menu = 0; menu < std::size(titles); ++menu) {
        QMenu *added = menuBar()->addMenu(titles[menu].first);
        added->setObjectName(titles[menu].second);
        for (const CommandRow &row : m_commands) {
            if (row.menu != Menu(menu))
                continue;
            if (row.separatedAbove && !added->isEmpty())
                added->addSeparator();
            added->addAction(action(row.command));
        }
    }
}

void MainWindow::createStatusBar()
{
    m_statusBar = new WindowStatusBar(action(Command::stopGo), this);
    m_statusBar->setObjectName(QStringLiteral("windowStatusBar"));
    setStatusBar(m_statusBar);
    m_webLinkRun->attachTo(m_statusBar);
}

void MainWindow::showHelp()
{
    if (!m_helpDialog) {
        QList<QAction *> commands;
        for (const QAction *menu : menuBar()->actions())
            for (QAction *command : menu->menu()->actions())
                if (!command->isSeparator())
                    commands << command;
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
