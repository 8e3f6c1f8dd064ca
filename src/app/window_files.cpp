// What the window keeps and hands out beyond the buttons: the remembered
// folder, place and zoom, saving the page, and drops of a project on the
// window.

#include "app/main_window.h"

#include "app/entry_edit.h"
#include "app/project_drop.h"
#include "app/remembered_entries.h"
#include "app/up_down.h"
#include "app/window_placement.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The project folder's own name, from the folder box text as GO took it.
QString projectName(const QString &folderText)
{
    // Either separator: the box may hold a Windows path on any system.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = folderText.trimmed().split(separators, Qt::SkipEmptyParts);
    return parts.isEmpty() ? QStringLiteral("Tavrel") : parts.constLast();
}

// The frame of a window before the system has drawn one: a title bar and
// thin borders, as most systems draw them.
const QMargins usual_frame(8, 31, 8, 8);

} // namespace

// The window opens where it was last closed, if that is on a screen, else
// centred; at first with a client area of 1200 x 800 below the menu bar, or
// as much of it as the screen holds. The zoom is the one last used.
void MainWindow::openAtRememberedPlace()
{
    const std::optional<WindowPlace> place = rememberedWindowPlace();
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary) {
        const QSize wanted(1200, 800 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
        const QRect opening = openingGeometry(wanted, minimumSizeHint(), usual_frame,
                                              place ? std::optional(place->geometry) : std::nullopt, areas,
                                              primary->availableGeometry());
        m_openedAtRememberedPlace = place && opening.topLeft() == place->geometry.topLeft();
        setGeometry(opening);
    }
    if (place && place->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    m_zoomUpDown->moveTo(rememberedZoomPosition(m_zoomUpDown->position()));
}

void MainWindow::rememberPlace()
{
    rememberWindowPlace({normalGeometry(), isMaximized()});
    rememberZoomPosition(m_zoomUpDown->position());
}

void MainWindow::restoreRememberedFolder()
{
    const QString folder = remembered(Remembered::ProjectFolder);
    if (!folder.isEmpty())
        enterFolder(folder);
}

// The folder GO runs on names the saved page, and the user's own folder is
// remembered for the next start; the grey sample is not.
void MainWindow::noteGoFolder()
{
    m_goFolder = m_folderEdit->text();
    if (!folderBoxShowsSample())
        remember(Remembered::ProjectFolder, m_goFolder);
}

// Writes the page shown, byte for byte, to an .html file the user chooses.
void MainWindow::saveShownPage()
{
    // The folder saved to last, else the user's documents or home folder.
    QString folder = remembered(Remembered::SaveFolder);
    for (const QString &fallback :
         {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            break;
        folder = fallback;
    }
    const QString path = chooseSaveFile(QDir(folder).filePath(projectName(m_goFolder) + QStringLiteral(".html")));
    if (path.isEmpty())
        return;
    const std::string &page = *m_shownHtml;
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly)
                       && file.write(page.data(), qint64(page.size())) == qint64(page.size()) && file.commit();
    if (!saved) {
        showMessage(QStringLiteral("The page could not be saved as ") + QDir::toNativeSeparators(path)
                    + QStringLiteral("\r\r") + file.errorString());
        return;
    }
    remember(Remembered::SaveFolder, QFileInfo(path).absolutePath());
}

// A project folder or .hmxp file dropped anywhere on the window fills the
// folder box as CHOOSE ... does.
void MainWindow::acceptProjectDrops()
{
    auto *drop = new ProjectDrop(this);
    drop->watch(this);
    for (QWidget *control : findChildren<QWidget *>())
        if (control->acceptDrops() && control->window() == this)
            drop->watch(control);
    connect(drop, &ProjectDrop::dropped, this, [this](const QString &path) {
        if (QFileInfo(path).isDir()) {
            QString folder = QDir::cleanPath(path);
            if (!folder.endsWith(u'/'))
                folder += u'/';
            enterFolder(QDir::toNativeSeparators(folder));
        } else {
            enterFolderOfProjectFile(path);
        }
    });
}
