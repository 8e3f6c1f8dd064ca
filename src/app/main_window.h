#pragma once


#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace tavrel {
class LinkModel;
struct GoOptions;
struct GoOutcome;
struct GoProgress;
struct ReportPage;
} // namespace tavrel

class EntryEdit;
class QFileDialog;
class QLabel;
class QMenu;
class QUrl;
class QPrinter;
class QProgressBar;
class QPushButton;
class QShortcut;
class QScrollArea;
class QThread;
class ReportView;
class THTMLViewer;
class UpDown;

// The one main window: the folder entry, GO, the report view and the view
// commands.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QLabel *Label1;
    EntryEdit *Edit1;
    QLabel *Label2;
    QPushButton *cancel_button;
    QPushButton *go_button;
    THTMLViewer *html_viewer; // the terms page and the status pages of GO
    ReportView *report_view;  // the report, in the same place
    QLabel *Label3;
    QPushButton *print_button;
    QLabel *Label6;
    QPushButton *choose_button;
    QFileDialog *open_dialog;
    QLabel *Label4;
    QPushButton *copy_all_button;
    QWidget *zoom_panel;
    QLabel *zoom_label;
    QLabel *zoom_percent_label;
    UpDown *text_updown;
    QPushButton *jump_button;
    EntryEdit *jump_edit;
    // Shown over the foot of the view while a page prints: the sheet being
    // printed, how far the job has come, and STOP.
    QWidget *print_panel;
    QLabel *print_sheet_label;
    QProgressBar *print_progress;
    QPushButton *stop_print_button;

    // Every message box goes through here, so that tests can see the
    // messages without a modal loop.
    std::function<void(const QString &text)> showMessage;
    // Asks in a modal box with Yes and No; true for Yes.
    std::function<bool(const QString &question)> askQuestion;
    // The GO run itself, called off the window's thread: tavrel::run_go,
    // replaceable as the boxes are, so that a run's failures can be shown.
    std::function<tavrel::GoOutcome(std::string_view folderText, const tavrel::GoProgress &progress,
                                    const tavrel::GoOptions &options)>
        runGo;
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
    const std::string &shownHtml() const { return *shown_html; }
    const std::string &reportHtml() const;
    // The links of the last report built; null when the last GO built none.
    const tavrel::LinkModel *linkModel() const { return links.get(); }
    // Whether GO runs; its work goes on off the window's thread meanwhile.
    bool goRunning() const { return go_running; }
    // Whether a page prints; the window takes input meanwhile, but no GO,
    // zoom or second print job.
    bool isPrinting() const { return printing; }
    // Whichever of the two views shows the page.
    QWidget *shownView() const;

signals:
    // A GO run ended, whatever its outcome.
    void goFinished();

public slots:
    void Edit1Enter();
    void cancel_buttonClick();
    void print_buttonClick();
    void go_buttonClick();
    void choose_buttonClick();
    void copy_all_buttonClick();
    void text_updownClick();
    void jump_buttonClick();
    void jump_editEnter();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormResize();
    void startGo();
    void endGo(const tavrel::GoOutcome &outcome, const QString &failure);
    void finishGo(const tavrel::GoOutcome &outcome);
    // GO's captions wait while a page prints, whose caption shows the sheets.
    void showGoCaption(const QString &caption);
    void showStatusPage(std::string html);
    void showReport(const std::string &project_path_text);
    QSize controlsExtent() const;
    // Prints the page on show, with the sheets' progress in the caption and
    // the print panel.
    void printShownPage(QPrinter &printer);
    void showPrintProgress(int sheet, double printedShare);
    void askToStopPrinting();
    void setPrinting(bool on);
    bool folderBoxShowsSample() const;
    void enterFolder(const QString &folder);
    void enterFolderOfProjectFile(const QString &file);

    // window_keys.cpp: the keys beside the buttons and their hints.
    void addWindowKeys();
    void showTopicMenu(const QString &address, const QPoint &globalPosition);
    bool passTabOn(QEvent *event);
    // window_files.cpp: the remembered folder, saving, the print dialog, drops.
    void restoreRememberedFolder();
    void noteGoFolder();
    void saveShownPage();
    void printWithDialog();
    void acceptProjectDrops();

    QScrollArea *scroll_area;
    QWidget *client;
    std::shared_ptr<const tavrel::LinkModel> links;
    std::shared_ptr<const tavrel::ReportPage> report; // report_html
    std::string report_topics_root;                   // the Topics folder of the report
    std::string status_html; // the terms page and the status pages of GO
    // Whichever of the two the view shows: the page is never copied.
    const std::string *shown_html = &status_html;
    QString go_folder; // the folder box text of the last GO
    bool go_running = false;
    std::uint64_t go_run = 0; // the current run's number; older runs' reports are dropped
    std::stop_source go_stop; // of the current run
    bool printing = false;
    bool print_stop = false;         // the user chose to stop the job
    bool asking_print_stop = false;  // the question is open
    bool close_after_print = false;  // the window was closed while a page printed
    QString caption_after_print;
    QShortcut *stop_print_key;
    bool centred = false;
};
