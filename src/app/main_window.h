#pragma once

#include <QWidget>

#include <functional>
#include <memory>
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
class QFileDialog;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QUrl;
class ReportView;
class StatusPageView;
class UpDown;

// The one main window: the folder entry, GO, the report view and the view
// commands. Every command is an action, shown by a button where it has one.
class MainWindow : public QWidget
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
    // The findings of the last GO's checks, under the report; its
    // countsChanged gives the problems per severity.
    ProblemsPanel *problemsPanel() const { return m_problemsPanel; }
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
    // Asks where to save the page, starting at the suggested path; empty when
    // the user cancels.
    std::function<QString(const QString &suggestedPath)> chooseSaveFile;
    // Hands a file or folder to the system's handler for it.
    std::function<void(const QUrl &address)> openUrl;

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

    void layOutControls();
    void fitToWindow();
    void clearFolderSample();
    void endGo(const tavrel::CheckedGo &run, const QString &failure);
    void showGoOutcome(const tavrel::GoOutcome &outcome);
    // GO's captions wait while a page prints, whose caption shows the sheets.
    void showGoCaption(const QString &caption);
    void showStatusPage(std::string html);
    void showReport(const std::string &projectPathText);
    QSize controlsExtent() const;
    // Prints the page on show, with the sheets' progress in the caption and
    // the print panel.
    void printShownPage(QPrinter &printer);
    void showPrintProgress(int sheet, double printedShare);
    void setPrinting(bool on);
    void setZoomEnabled(bool on);
    void setJumpEnabled(bool on);
    bool folderBoxShowsSample() const;
    void enterFolder(const QString &folder);
    void enterFolderOfProjectFile(const QString &file);

    // window_actions.cpp: the commands as actions, their keys and hints.
    void createActions();
    QString zoomHint() const;
    void showTopicMenu(const QString &address, const QPoint &globalPosition);
    bool passTabOn(QEvent *event);
    // window_problems.cpp: the problems panel, its action and its place.
    void createProblemsPanel();
    void placeProblemsPanel();
    void showProblems(const tavrel::CheckedGo &run);
    void showTopicRow(int topic);
    // window_files.cpp: the remembered folder, saving, drops.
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
    QAction *m_problemsAction;
    ProblemsPanel *m_problemsPanel;

    GoRunner *m_goRunner;
    std::shared_ptr<const tavrel::LinkModel> m_links;
    std::shared_ptr<const tavrel::ReportPage> m_report; // report_html
    std::string m_reportTopicsRoot;                     // the Topics folder of the report
    std::string m_statusHtml; // the terms page and the status pages of GO
    // Whichever of the two the view shows: the page is never copied.
    const std::string *m_shownHtml = &m_statusHtml;
    int m_fontPixelsPerInch;
    QString m_goFolder; // the folder box text of the last GO
    bool m_goRunning = false;
    bool m_printing = false;
    bool m_printStop = false;        // the user chose to stop the job
    bool m_askingPrintStop = false;  // the question is open
    bool m_closeAfterPrint = false;  // the window was closed while a page printed
    QString m_captionAfterPrint;
    bool m_centred = false;
};
