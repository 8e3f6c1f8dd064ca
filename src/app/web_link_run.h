#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

namespace tavrel {
struct CheckedGo;
} // namespace tavrel

class QLabel;
class QStatusBar;
class QToolButton;

// "Check web links": the checks of a GO and the web checks together, over
// the project of the last GO, on a thread of its own. Only the window's
// command starts it; its progress ("web links: 120 of 840") and Stop stand in the
// status bar while it runs.
class WebLinkRun : public QObject
{
    Q_OBJECT

public:
    explicit WebLinkRun(QObject *parent = nullptr);
    // Stops the run going on and waits for its thread.
    ~WebLinkRun() override;

    // Puts the progress and Stop into the status bar, where they show while
    // a run goes on, and its messages.
    void attachTo(QStatusBar *statusBar);
    // The project of the last GO that built its results; empty: none, and
    // there is nothing to start.
    void setProject(const std::string &folderText);
    bool hasProject() const { return !m_folder.empty(); }
    // Ends the run going on (a GO does, and a new run); nothing more of it
    // is reported.
    void cancel();
    bool running() const { return m_running; }
    // What the command runs: a run over the project set, after the one going
    // on is ended; nothing without a project or a status bar.
    void start();

signals:
    // The run's GO with every finding, the default checks' among them; sent
    // only for a run that read the project and was not cancelled.
    void finished(std::shared_ptr<const tavrel::CheckedGo> run);

private:
    void showProgress(std::uint64_t run, std::size_t answered, std::size_t total);
    void end(std::uint64_t run);

    QStatusBar *m_statusBar = nullptr;
    QLabel *m_progress = nullptr;
    QToolButton *m_stopButton = nullptr;
    std::string m_folder;
    std::uint64_t m_run = 0; // the current run's number
    bool m_running = false;
    std::stop_source m_stop;
    std::thread m_thread;
};
