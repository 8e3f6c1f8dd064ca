#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tavrel {
struct ReportPage;
}

class QAction;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QWidget;

// A page printing, one job at a time. The window stays live while the sheets
// fill: a panel over the foot of the view shows the sheet being printed, how
// far the job has come, and STOP, which asks whether to stop; the caption
// shows the sheet, and captions meant for the window meanwhile wait for the
// job's end.
class PrintJob : public QObject
{
    Q_OBJECT

public:
    // The panel is made in client; its STOP button shows the stop action.
    PrintJob(QWidget *window, QWidget *client, QAction *stop, std::function<bool(const QString &)> askQuestion,
             std::function<void(const QString &)> showMessage);

    bool running() const { return m_running; }
    // For the window's layout.
    QWidget *panel() const { return m_panel; }

    // Prints the report page, else the status page's html, at the view's
    // resolution and the print scale: all sheets, or the range a print
    // dialog set on the printer. A PDF file is written through a new file
    // that takes its place once the job is done. A job that cannot start or
    // finish is reported.
    void print(QPrinter &printer, const std::shared_ptr<const tavrel::ReportPage> &report, const QString &html,
               int fontPixelsPerInch, double printScale);
    // Asks "Stop printing?"; the job waits while the question is open.
    void askToStop();
    // Ends the job at the next sheet without asking.
    void stop() { m_stopRequested = true; }

    // The window's caption, now or once the job has ended.
    void showCaption(const QString &caption);
    QString caption() const;

signals:
    void runningChanged(bool running);

private:
    void setRunning(bool on);
    void showProgress(int sheet, double printedShare);

    QWidget *m_window;
    std::function<bool(const QString &)> m_askQuestion;
    std::function<void(const QString &)> m_showMessage;
    QWidget *m_panel;
    QLabel *m_sheetLabel;
    QProgressBar *m_progressBar;
    QPushButton *m_stopButton;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_askingToStop = false; // the question is open
    QString m_captionAfterJob;
};
