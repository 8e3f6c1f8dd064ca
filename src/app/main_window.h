#pragma once

#include "scan/project_paths.h"
#include "app/window_status_bar.h"
#include "view/navigation_history.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QStringList>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
class LinkModel;
struct CheckedGo;
struct GoOutcome;
struct ReportPage;
} // namespace tavrel

class ContentsDock;
class EntryEdit;
class GoSession;
class PrintJob;
class WebLinkRun;
class ProblemsPanel;
class ShowChoice;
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

    // The controls, actions and parts of the window carry object names
    // ("goAction", "folderEdit", "reportView", "problemsDock", ...), by
    // which tests find them.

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
    bool goRunning() const;
    // Whether a page prints; the window takes input meanwhile, but no GO,
    // zoom or second print job.
    bool isPrinting() const;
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
    // The window's commands; each is made from its row in createActions()
    // and runs its slot below.
    enum class Command {
        choose,
        go,
        stopGo,
        save,
        print,
        printDialog,
        quit,
        copyAll,
        find,
        checkWebLinks,
        zoomIn,
        zoomOut,
        zoomReset,
        problems,
        contents,
        showAllTopics,
        showTopicsWithProblems,
        showTopicsMatchingFind,
        back,
        forward,
        jumpToTopic,
        help,
        about,
        jump,
        stopPrint,
        cancel,
    };
    // The menus of the menu bar, in its order.
    enum class Menu { file, edit, view, go, help, none };
    struct CommandRow
    {
        Command command;
        QString name; // the action's object name
        QString text;
        QList<QKeySequence> keys = {};
        QString hint = {}; // the tool tip; none shows the text
        Menu menu = Menu::none;
        bool separatedAbove = false;        // from the command above it in its menu
        bool checkable = false;             // starts checked
        std::function<bool()> enabled = {}; // worked out by updateActions(); none: always
        std::function<void()> slot;
    };

    // The slots of the commands.
    void go();
    void chooseProjectFile();
    void copyAll();
    void printOnDefaultPrinter();
    void printWithDialog();
    void saveShownPage();
    void jumpToRow();
    void focusJumpBox();
    void goBack();
    void goForward();
    void toggleProblems();
    void showHelp();
    void showAbout();

    // window_actions.cpp: the commands' rows, their actions and enabled states.
    void createActions();
    QAction *action(Command command) const { return m_actions.at(std::size_t(command)); }
    // Every action's enabled state, and Esc's command, from the window's
    // state: GO running, a page printing, the page shown, the history.
    void updateActions();
    bool jumpPossible() const;
    QString zoomHint() const;
    void showTopicMenu(const QString &address, const QPoint &globalPosition);
    bool passTabOn(QEvent *event);

    void applyZoom();
    void layOutControls();
    // Narrower than the controls were drawn for, the top row wraps below
    // the folder box; gives the top of the page views.
    int placeControls(int width);
    void fitToWindow();
    void orderTabsAsPlaced();
    void clearFolderSample();
    void clearSampleForTyping(const QKeyEvent *key);
    // GO's life cycle as the window shows it.
    void connectGoSession();
    void endGo(const tavrel::CheckedGo &run, const QString &failure);
    void endStoppedGo();
    // All the window showed before the GO, after a stop or a failure.
    void showStateBeforeGo();
    void dropReport();
    void showGoOutcome(const tavrel::GoOutcome &outcome);
    void showStatusPage(std::string html);
    void showReport(const std::string &projectPathText);
    QSize controlsExtent() const;
    void printShownPage(QPrinter &printer);
    // window_files.cpp: false, and says why, when path is a file of a
    // project the window reads; done tells what was not done ("saved").
    bool mayWriteOutside(const QString &path, const QString &done);
    bool folderBoxShowsSample() const;
    void enterFolder(const QString &folder);
    void enterFolderOfProjectFile(const QString &file);
    // A project folder, or the folder of an .hmxp file, as a drop or the
    // command line names it.
    void enterProjectPath(const QString &path);

    // window_menus.cpp: the menu bar from the commands' rows, the status bar.
    void createMenus();
    void createStatusBar();
    // window_files.cpp: the remembered folder, saving, drops, and the
    // window's place and zoom.
    void openAtRememberedPlace();
    void rememberPlace();
    // window_navigation.cpp: back and forward, the jump box's names.
    void setUpNavigation();
    void forgetPageNavigation();
    bool goBackOnBackspace(QObject *watched, QEvent *event);
    bool zoomOnControlWheel(QObject *watched, QEvent *event);
    void offerJumpCompletions();
    // window_problems.cpp: the problems panel and its dock.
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

    std::vector<CommandRow> m_commands;
    std::vector<QAction *> m_actions; // by Command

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
    QFileDialog *m_projectFileDialog;
    PrintJob *m_printJob;
    bool m_closeAfterPrint = false; // the window was closed while a page printed

    WindowStatusBar *m_statusBar = nullptr;
    QDialog *m_helpDialog = nullptr;
    QMessageBox *m_aboutBox = nullptr;
    // Where each control stands in a window as wide as the one it was drawn for.
    QHash<QWidget *, QRect> m_widePlaces;
    NavigationHistory m_history;
    QCompleter *m_jumpCompleter = nullptr; // made at the first name typed
    // The title last jumped to that more topics share, and its row.
    QString m_lastJumpName;
    std::size_t m_lastJumpRow = 0;
    ProblemsPanel *m_problemsPanel;
    QDockWidget *m_problemsDock;
    ContentsDock *m_contentsDock;
    ShowChoice *m_showChoice;

    GoSession *m_goSession;
    WebLinkRun *m_webLinkRun; // Check web links
    std::shared_ptr<const tavrel::LinkModel> m_links;
    std::shared_ptr<const tavrel::ReportPage> m_report; // report_html
    tavrel::ProjectPaths m_reportPaths;                 // the project the report read
    std::string m_statusHtml; // the terms page and the status pages of GO
    // Whichever of the two the view shows: the page is never copied.
    const std::string *m_shownHtml = &m_statusHtml;
    int m_fontPixelsPerInch;
    QString m_goFolder; // the folder box text of the last GO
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
    // The GO running has shown its own report: one may jump in it.
    bool m_runReportShown = false;
    bool m_centred = false;
    bool m_openedAtRememberedPlace = false;
};
