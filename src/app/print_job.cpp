/*
 * Carries a print job through in one blocking call, print(), which hands two callbacks to the
 * printing functions: one updates the panel and the caption, the other reads the stop flag.
 * Stopping is therefore a request: askToStop() and stop() set the flag and return, and the job
 * ends once the printing code acts on it. setRunning() brackets the job and clears the flag at
 * both ends.
 */
#include "app/print_job.h"

#include "app/action_button.h"
#include "app/wait_cursor.h"
#include "scan/file_writing.h"
#include "view/page_printer.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>
#include <optional>

PrintJob::PrintJob(QWidget *window, QWidget *client, QAction *stop, std::function<bool(const QString &)> askQuestion,
                   std::function<void(const QString &)> showMessage)
    : QObject(window)
    , m_window(window)
    , m_askQuestion(std::move(askQuestion))
    , m_showMessage(std::move(showMessage))
{
    auto *panel = new QFrame(client);
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    m_panel = panel;
    m_sheetLabel = new QLabel(m_panel);
    m_progressBar = new QProgressBar(m_panel);
    m_progressBar->setRange(0, 100);
    m_stopButton = new QPushButton(stop->text(), m_panel);
    m_stopButton->setFont(client->font());
    // With autoDefault on, Enter presses the button while it has the focus, not just Space.
    m_stopButton->setAutoDefault(true);
    showAction(m_stopButton, stop);
    auto *layout = new QHBoxLayout(m_panel);
    layout->setContentsMargins(8, 3, 8, 3);
    m_sheetLabel->setMinimumWidth(220);
    layout->addWidget(m_sheetLabel);
    layout->addWidget(m_progressBar, 1);
    layout->addWidget(m_stopButton);
    // A child widget would otherwise appear together with client; setRunning() shows the panel for
    // a job.
    m_panel->hide();

    m_panel->setObjectName(QStringLiteral("printPanel"));
    m_sheetLabel->setObjectName(QStringLiteral("printSheetLabel"));
    m_progressBar->setObjectName(QStringLiteral("printProgressBar"));
    m_stopButton->setObjectName(QStringLiteral("stopPrintButton"));
}

void PrintJob::print(QPrinter &printer, const std::shared_ptr<const tavrel::ReportPage> &report, const QString &html,
                     int fontPixelsPerInch, double printScale)
{
    // A request that arrives while a job is still inside this function is dropped without a
    // message: two jobs would share one panel and one stop flag.
    if (m_running)
        return;
    const QString outputFile = printer.outputFileName();
    std::optional<tavrel::FileReplacement> replacement;
    if (!outputFile.isEmpty()) {
        replacement.emplace(outputFile.toStdString());
        if (!replacement->failure().empty()) {
            m_showMessage(printingFailedMessage(printer) + QStringLiteral("\r\r")
                          + QString::fromStdString(replacement->failure()));
            return;
        }
        printer.setOutputFileName(QString::fromStdString(replacement->path_to_write()));
    }
    PrintOutcome outcome = PrintOutcome::failed;
    {
        // The block ends before a printing failure is reported, so the panel is hidden and
        // m_running is false by the time that message shows.
        WaitCursor busy(Qt::BusyCursor);
        // Must be read before the first sheet overwrites the title; showCaption() may replace it
        // during the job.
        m_captionAfterJob = m_window->windowTitle();
        // The widget may be deleted while the job runs; the QPointer then turns null.
        const QPointer<QWidget> focused = QApplication::focusWidget();
        // The destructor ends the running state however the block is left, also by an exception.
        struct Running
        {
            PrintJob &job;
            explicit Running(PrintJob &j)
                : job(j)
            {
                job.setRunning(true);
            }
            ~Running() { job.setRunning(false); }
        } running(*this);

        // fromPage() and toPage() are 0 by default, so they are read for an explicit range alone:
        // sheets 2 to 4 give first = 2 and last = 4.
        const bool ranged = printer.printRange() == QPrinter::PageRange;
        const int first = ranged ? printer.fromPage() : 1;
        const int last = ranged ? printer.toPage() : last_sheet_of_page;
        PrintProgress progress;
        progress.sheetStarted = [this](int sheet, double printedShare) { showProgress(sheet, printedShare); };
        progress.stopRequested = [this] { return m_stopRequested; };
        outcome = report ? printReport(*report, printer, fontPixelsPerInch, printScale, progress, first, last)
                         : printPage(html, printer, fontPixelsPerInch, printScale, progress, first, last);
        // m_running is still true here, so showCaption() would only store the text again.
        m_window->setWindowTitle(m_captionAfterJob);
        if (focused && focused->isEnabled() && focused->isVisible())
            focused->setFocus(Qt::OtherFocusReason);
    }
    QString failure;
    if (replacement) {
        printer.setOutputFileName(outputFile);
        // finish() is reached only by a job that printed to its end. If it fails, the printed job
        // counts as failed and its reason joins the message.
        if (outcome == PrintOutcome::printed && !replacement->finish()) {
            outcome = PrintOutcome::failed;
            failure = QStringLiteral("\r\r") + QString::fromStdString(replacement->failure());
        }
    }
    if (outcome == PrintOutcome::failed)
        m_showMessage(printingFailedMessage(printer) + failure);
}

void PrintJob::askToStop()
{
    if (!m_running || m_askingToStop)
        return;
    m_askingToStop = true;
    const bool stop = m_askQuestion(QStringLiteral("Stop printing?"));
    m_askingToStop = false;
    // stop() may have been called while the question was open, so answering No must not take that
    // request back.
    m_stopRequested = m_stopRequested || stop;
}

void PrintJob::showCaption(const QString &caption)
{
    if (m_running)
        m_captionAfterJob = caption;
    else
        m_window->setWindowTitle(caption);
}

QString PrintJob::caption() const
{
    return m_running ? m_captionAfterJob : m_window->windowTitle();
}

void PrintJob::setRunning(bool on)
{
    m_running = on;
    // Cleared at the start too, so that a stop() called between jobs cannot end the next one.
    m_stopRequested = false;
    m_sheetLabel->clear();
    m_progressBar->setValue(0);
    m_panel->setVisible(on);
    if (on)
        m_panel->raise();
    // Emitted last, so that a receiver calling running() or looking at the panel finds the new
    // state.
    emit runningChanged(on);
}

void PrintJob::showProgress(int sheet, double printedShare)
{
    const QString sheetText = QStringLiteral("printing  sheet  ") + QString::number(sheet) + QStringLiteral(" ...");
    m_window->setWindowTitle(QStringLiteral("    Tavrel        ") + sheetText);
    m_sheetLabel->setText(sheetText);
    // The share runs from 0 to 1 and is rounded: 0.256 shows as 26.
    m_progressBar->setValue(int(std::lround(printedShare * 100)));
}
