#pragma once

#include "scan/project_paths.h"
#include "app/window_status_bar.h"
#include "view/navigation_history.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QRect>
#include <QStringList>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace tavrel {
class LinkModel;
struct CheckedGo;
struct GoOutcome;
struct ReportPage;
} // namespace tavrel

class EntryEdit;
class GoRunner;
class ProblemsPanel;
class QAction;
class QDialog;
class QDockWidget;
class QCompleter;
class QFileDialog;
class QKeyEvent;
class QLabel;
class QMenu;
class QMessageBox;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QUrl;
class ReportView;
class StatusPageView;
class UpDown;

// What Ctrl+S saves: a page that works in a browser on its own, the table
// COPY ALL gives as text, or the page shown byte for byte.
enum class SaveFormat { htmlPage, table, exactPage };
struct SaveChoice
{
    QString path; // empty when the user cancels
    SaveFormat format = SaveFormat::htmlPage;
};

// The one main window: the folder entry, GO, the report view and the view
// commands. Every command is an action, shown by a button where it has one,
// and in a menu of the menu bar.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    EntryEdit *folderEdit() const { return m_folderEdit; }
    EntryEdit *jumpEdit() const { return m_jumpEdit; }
    QPushButton *goButton() const { return m_goButton; }
    QPushButton *chooseButton() const { return m_chooseButton; }
    QPushButton *jumpButton() const { return m_jumpButton; }
    QPushButton *copyAllButton() const { return m_copyAllButton; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    UpDown *zoomUpDown() const { return m_zoomUpDown; }
    QLabel *zoomPercentLabel() const { return m_zoomPercentLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QFileDialog *projectFileDialog() const { return m_projectFileDialog; }
    StatusPageView *statusView() const { return m_statusView; } // the terms page and GO's status pages
    ReportView *reportView() const { return m_reportView; }     // the report, in the same place
    // Shown over the foot of the view while a page prints: the sheet being
    // printed, how far the job has come, and STOP.
    QWidget *printPanel() const { return m_printPanel; }
    QLabel *printSheetLabel() const { return m_printSheetLabel; }
    QProgressBar *printProgressBar() const { return m_printProgressBar; }
    QPushButton *stopPrintButton() const { return m_stopPrintButton; }
    // Runs GO; its runGo can be replaced so that a run's failures can be shown.
    GoRunner *goRunner() const { return m_goRunner; }
    // The menus, for commands to be added to them.
    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *editMenu() const { return m_editMenu; }
    QMenu *viewMenu() const { return m_viewMenu; }
    QMenu *goMenu() const { return m_goMenu; }
    QMenu *helpMenu() const { return m_helpMenu; }
    WindowStatusBar *windowStatusBar() const { return m_statusBar; }
    // Ends the GO running (Esc while it runs) and shows again what it replaced.
    QAction *stopGoAction() const { return m_stopGoAction; }
    QAction *helpAction() const { return m_helpAction; }
    QAction *aboutAction() const { return m_aboutAction; }
    // Null until first shown.
    QDialog *helpDialog() const { return m_helpDialog; }
    QMessageBox *aboutBox() const { return m_aboutBox; }
    // The counts of the project's problems, shown in the status bar.
    void setProblemCounts(int errors, int warnings, int notes);
    // The findings of the last GO's checks, in a dock under the report; its
    // countsChanged gives the problems per severity.
    ProblemsPanel *problemsPanel() const { return m_problemsPanel; }
    QDockWidget *problemsDock() const { return m_problemsDock; }
    QAction *problemsAction() const { return m_problemsAction; } // shows or hides the panel

    // Every message box goes through here, so that tests can see the
    // messages without a modal loop.
    std::function<void(const QString &text)> showMessage;
    // Asks in a modal box with Yes and No; true for Yes.
    std::function<bool(const QString &question)> askQuestion;
    // Points the printer at the system's default printer; false when there
    // is none. Tests point it at a file instead.
    std::function<bool(QPrinter &printer)> selectPrinter;
    // Runs the print dialog on the printer; false when the user cancels it.
    std::function<bool(QPrinter &printer)> runPrintDialog;
    // Asks where and how to save the page, starting at the suggested path.
    std::function<SaveChoice(const QString &suggestedPath)> chooseSaveFile;
    // Hands a file or folder to the system's handler for it; false when
    // nothing took it.
    std::function<bool(const QUrl &address)> openUrl;

    // What the window does with the arguments it is started with (the
    // program's name left out): one, a project folder or its .hmxp file,
    // fills the folder box and runs GO; none changes nothing; more are
    // refused with a message.
    void openFromCommandLine(const QStringList &arguments);

    // Brings the topic's row (from 1) into view and marks it; Back returns
    // to where the view stood.
    void showTopicRow(std::size_t row);
    QAction *backAction() const { return m_backAction; }
    QAction *forwardAction() const { return m_forwardAction; }

    // The context menu of a topic link in the report: copy the topic's ID,
    // open its file, show its folder. Null when the address names no topic.
    QMenu *topicMenu(const QString &address);

    // The page last loaded into the view, and the report of the last GO
    // (empty when it built none).
    const std::string &shownHtml() const { return *m_shownHtml; }
    const std::string &reportHtml() const;
    // The links of the last report built; null when the last GO built none.
    const tavrel::LinkModel *linkModel() const { return m_links.get(); }
    // Whether GO runs; its work goes on off the window's thread meanwhile.
    bool goRunning() const { return m_goRunning; }
    // Whether a page prints; the window takes input meanwhile, but no GO,
    // zoom or second print job.
    bool isPrinting() const { return m_printing; }
    // Whichever of the two views shows the page.
    QWidget *shownView() const;
    // The zoom: the views' font_pixels_per_inch and the print scale with it.
    int fontPixelsPerInch() const { return m_fontPixelsPerInch; }
    double printScale() const;

signals:
    // A GO run ended, whatever its outcome.
    void goFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The commands.
    void go();
    void chooseProjectFile();
    void copyAll();
    void printOnDefaultPrinter();
    void printWithDialog();
    void saveShownPage();
    void applyZoom();
    void jumpToRow();
    void askToStopPrinting();
    void stopGo();
    void focusJumpBox();

    void layOutControls();
    // Narrower than the controls were drawn for, the top row wraps below
    // the folder box; gives the top of the page views.
    int placeControls(int width);
    void fitToWindow();
    void orderTabsAsPlaced();
    void clearFolderSample();
    void clearSampleForTyping(const QKeyEvent *key);
    void endGo(const tavrel::CheckedGo &run, const QString &failure);
    // The cursor, the zoom, Stop and the progress as they are between runs.
    void leaveGoRunning();
    // All the window showed before the GO, after a stop or a failure.
    void showStateBeforeGo();
    void dropReport();
    // Esc stops GO or printing, whichever runs; printing goes first.
    void assignEscape();
    void showGoOutcome(const tavrel::GoOutcome &outcome);
    // GO's captions wait while a page prints, whose caption shows the sheets.
    void showGoCaption(const QString &caption);
    void showStatusPage(std::string html);
    void showReport(const std::string &projectPathText);
    QSize controlsExtent() const;
    // Prints the page on show, with the sheets' progress in the caption and
    // the print panel.
    void printShownPage(QPrinter &printer);
    // window_files.cpp: false, and says why, when path is a file of a
    // project the window reads; done tells what was not done ("saved").
    bool mayWriteOutside(const QString &path, const QString &done);
    void showPrintProgress(int sheet, double printedShare);
    void setPrinting(bool on);
    void setZoomEnabled(bool on);
    void setJumpEnabled(bool on);
    bool folderBoxShowsSample() const;
    void enterFolder(const QString &folder);
    void enterFolderOfProjectFile(const QString &file);
    // A project folder, or the folder of an .hmxp file, as a drop or the
    // command line names it.
    void enterProjectPath(const QString &path);

    // window_actions.cpp: the commands as actions, their keys and hints.
    void createActions();
    QString zoomHint() const;
    void showTopicMenu(const QString &address, const QPoint &globalPosition);
    bool passTabOn(QEvent *event);
    // window_menus.cpp: the menu bar, status bar, help and About.
    void createMenus();
    void createStatusBar();
    void showHelp();
    void showAbout();
    // window_files.cpp: the remembered folder, saving, drops, and the
    // window's place and zoom.
    void openAtRememberedPlace();
    void rememberPlace();
    // window_navigation.cpp: back and forward, the jump box's names.
    void setUpNavigation();
    void goBack();
    void goForward();
    void updateNavigationActions();
    void forgetPageNavigation();
    bool goBackOnBackspace(QObject *watched, QEvent *event);
    bool zoomOnControlWheel(QObject *watched, QEvent *event);
    void offerJumpCompletions();
    // window_problems.cpp: the problems panel, its dock and its action.
    void createProblemsPanel();
    void showProblems(const tavrel::CheckedGo &run);
    // The panel's sort, filters and columns and the dock's height, for the next start.
    void rememberProblemsPanel();
    int defaultProblemsHeight() const;
    void bringFirstRowsIntoView();
    // The panel holds the run's findings, or why there are none.
    void fillProblemsPanel(const std::shared_ptr<const tavrel::CheckedGo> &run);
    // window_files.cpp: the remembered folder, saving, drops.
    SaveChoice askWhereToSave(const QString &suggestedPath);
    void writeSavedPage(std::ostream &out, SaveFormat format) const;
    void restoreRememberedFolder();
    void noteGoFolder();
    void acceptProjectDrops();

    QScrollArea *m_scrollArea;
    QWidget *m_client;
    QLabel *m_titleLabel;
    QLabel *m_subtitleLabel;
    QLabel *m_folderLabel;
    QLabel *m_copyrightLabel;
    QLabel *m_engineLabel;
    EntryEdit *m_folderEdit;
    QPushButton *m_chooseButton;
    QPushButton *m_goButton;
    QPushButton *m_copyAllButton;
    QPushButton *m_printButton;
    QPushButton *m_cancelButton;
    QPushButton *m_jumpButton;
    EntryEdit *m_jumpEdit;
    QWidget *m_zoomPanel;
    QLabel *m_zoomLabel;
    QLabel *m_zoomPercentLabel;
    UpDown *m_zoomUpDown;
    StatusPageView *m_statusView;
    ReportView *m_reportView;
    QWidget *m_printPanel;
    QLabel *m_printSheetLabel;
    QProgressBar *m_printProgressBar;
    QPushButton *m_stopPrintButton;
    QFileDialog *m_projectFileDialog;

    QAction *m_goAction;
    QAction *m_chooseAction;
    QAction *m_copyAllAction;
    QAction *m_saveAction;
    QAction *m_printAction;
    QAction *m_printDialogAction;
    QAction *m_stopPrintAction;
    QAction *m_cancelAction;
    QAction *m_jumpAction;
    QAction *m_findAction;
    QAction *m_zoomInAction;
    QAction *m_zoomOutAction;
    QAction *m_zoomResetAction;
    QAction *m_stopGoAction;
    QAction *m_quitAction;
    QAction *m_jumpToTopicAction;
    QAction *m_helpAction;
    QAction *m_aboutAction;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_goMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    WindowStatusBar *m_statusBar = nullptr;
    QDialog *m_helpDialog = nullptr;
    QMessageBox *m_aboutBox = nullptr;
    // Where each control stands in a window as wide as the one it was drawn for.
    QHash<QWidget *, QRect> m_widePlaces;
    QAction *m_backAction;
    QAction *m_forwardAction;
    NavigationHistory m_history;
    QCompleter *m_jumpCompleter = nullptr; // made at the first name typed
    // The title last jumped to that more topics share, and its row.
    QString m_lastJumpName;
    std::size_t m_lastJumpRow = 0;
    QAction *m_problemsAction;
    ProblemsPanel *m_problemsPanel;
    QDockWidget *m_problemsDock;

    GoRunner *m_goRunner;
    std::shared_ptr<const tavrel::LinkModel> m_links;
    std::shared_ptr<const tavrel::ReportPage> m_report; // report_html
    tavrel::ProjectPaths m_reportPaths;                 // the project the report read
    std::string m_statusHtml; // the terms page and the status pages of GO
    // Whichever of the two the view shows: the page is never copied.
    const std::string *m_shownHtml = &m_statusHtml;
    int m_fontPixelsPerInch;
    QString m_goFolder; // the folder box text of the last GO
    bool m_goRunning = false;
    QElapsedTimer m_goClock;
    // What the window showed when the GO started: a run stopped or failed
    // leaves all of it as it was, even where its report showed already.
    struct ShownBeforeGo
    {
        QString caption;
        bool reportShown = false;
        std::string statusHtml;
        std::shared_ptr<const tavrel::LinkModel> links;
        std::shared_ptr<const tavrel::ReportPage> report;
        tavrel::ProjectPaths reportPaths;
        ReportPlace place;
        std::shared_ptr<const tavrel::CheckedGo> checks;
        std::optional<WindowStatusBar::LastGo> lastGo;
    };
    ShownBeforeGo m_beforeGo;
    // The run whose findings the problems panel shows.
    std::shared_ptr<const tavrel::CheckedGo> m_checksShown;
    // The running GO's outcome shows already, its checks not yet done.
    bool m_goOutcomeShown = false;
    bool m_printing = false;
    bool m_printStop = false;        // the user chose to stop the job
    bool m_askingPrintStop = false;  // the question is open
    bool m_closeAfterPrint = false;  // the window was closed while a page printed
    QString m_captionAfterPrint;
    bool m_centred = false;
    bool m_openedAtRememberedPlace = false;
};
