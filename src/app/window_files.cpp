// What the window keeps and hands out beyond the buttons: the remembered
// folder, place and zoom, saving the page, and drops of a project on the
// window.

#include "app/main_window.h"

#include "app/contents_dock.h"
#include "app/entry_edit.h"
#include "app/project_drop.h"
#include "app/remembered_entries.h"
#include "app/up_down.h"
#include "app/window_placement.h"
#include "check/written_files.h"
#include "report/standalone_page.h"
#include "scan/file_writing.h"
#include "view/report_view.h"
#include "view/status_page_view.h"

#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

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
    rememberProblemsPanel();
    m_contentsDock->rememberSettings();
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

// The save dialog offers the three formats, the page for a browser first;
// choosing one changes the name's ending to suit it.
SaveChoice MainWindow::askWhereToSave(const QString &suggestedPath)
{
    struct Format
    {
        SaveFormat format;
        QString filter;
        QString suffix;
    };
    const Format formats[] = {
        {SaveFormat::htmlPage, QStringLiteral("HTML page (*.html *.htm)"), QStringLiteral("html")},
        {SaveFormat::table, QStringLiteral("Table (TSV) (*.tsv *.txt)"), QStringLiteral("tsv")},
        {SaveFormat::exactPage, QStringLiteral("Report page as shown (exact) (*.html *.htm)"), QStringLiteral("html")},
    };
    QFileDialog dialog(this, QStringLiteral("save the page"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const Format &format : formats)
        filters << format.filter;
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
    dialog.setDefaultSuffix(formats[0].suffix);
    const QFileInfo suggested(suggestedPath);
    dialog.setDirectory(suggested.absolutePath());
    dialog.selectFile(suggested.fileName());
    QString baseName = suggested.completeBaseName();
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
        const qsizetype chosen = filters.indexOf(filter);
        if (chosen < 0)
            return;
        dialog.setDefaultSuffix(formats[chosen].suffix);
        dialog.selectFile(baseName + u'.' + formats[chosen].suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const qsizetype chosen = std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter()));
    return {dialog.selectedFiles().constFirst(), formats[chosen].format};
}

void MainWindow::writeSavedPage(std::ostream &out, SaveFormat format) const
{
    const bool report = shownView() == m_reportView && m_links;
    switch (format) {
    case SaveFormat::htmlPage:
        tavrel::write_standalone_page(out, *m_shownHtml, projectName(m_goFolder).toStdString(),
                                      report ? m_links.get() : nullptr);
        return;
    case SaveFormat::table:
        // The byte-order mark tells spreadsheet programs on Windows that the
        // table is UTF-8, not the system's code page.
        out << "\xEF\xBB\xBF" << (report ? m_reportView->reportText() : m_statusView->toPlainText().toStdString());
        return;
    case SaveFormat::exactPage:
        out.write(m_shownHtml->data(), std::streamsize(m_shownHtml->size()));
        return;
    }
}

// The projects of the last GO and of the folder box, whatever the window
// shows: a failed GO read the project too, and the one the box names is
// the one the next GO reads.
bool MainWindow::mayWriteOutside(const QString &path, const QString &done)
{
    std::vector<std::string> projects;
    if (!m_goFolder.isEmpty())
        projects.push_back(m_goFolder.toStdString());
    if (!folderBoxShowsSample())
        projects.push_back(m_folderEdit->text().toStdString());
    if (!tavrel::project_file_at(path.toStdString(), projects, {}))
        return true;
    showMessage(QStringLiteral("The page was not ") + done + QStringLiteral(": ") + QDir::toNativeSeparators(path)
                + QStringLiteral(" is a file of the project, and Tavrel never writes into the project."));
    return false;
}

// Saves the page shown in the format chosen, replacing a file only once the
// whole page is written, and never over a file of the project.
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
    const SaveChoice choice =
        chooseSaveFile(QDir(folder).filePath(projectName(m_goFolder) + QStringLiteral(".html")));
    if (choice.path.isEmpty())
        return;
    if (!mayWriteOutside(choice.path, QStringLiteral("saved")))
        return;
    std::ostringstream failure;
    const bool saved = tavrel::write_file_replacing(
        choice.path.toStdString(), "page", [&](std::ostream &out) { writeSavedPage(out, choice.format); }, failure);
    if (!saved) {
        showMessage(QStringLiteral("The page could not be saved as ") + QDir::toNativeSeparators(choice.path)
                    + QStringLiteral("\r\r") + QString::fromStdString(failure.str()).trimmed());
        return;
    }
    remember(Remembered::SaveFolder, QFileInfo(choice.path).absolutePath());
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
    connect(drop, &ProjectDrop::dropped, this, &MainWindow::enterProjectPath);
}
