#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <string>

namespace tavrel {
struct CheckedGo;
}

class GoRunner;

// One GO from its start to its end: the run off the window's thread, the
// busy pointer meanwhile and how long it takes. A start while a run goes on
// replaces that run: it is asked to stop and what it still reports is
// dropped, and the session goes on as one run.
class GoSession : public QObject
{
    Q_OBJECT

public:
    explicit GoSession(QObject *parent = nullptr);
    // The runner's threads end before the session goes.
    ~GoSession() override;

    bool running() const { return m_running; }
    // What the run tells as it goes (the files listed and read, the rows,
    // the report built) comes from the runner's signals.
    const GoRunner *runner() const { return m_runner; }
    // Since the run started last.
    qint64 elapsedMilliseconds() const { return m_clock.elapsed(); }

    // A run that cannot start ends at once, with its failure.
    void start(const std::string &folderText);
    // Ends the run going on; nothing of it is reported but stopped.
    void stop();

signals:
    // The run ended by itself; failure is empty unless it threw.
    void finished(const tavrel::CheckedGo &run, const QString &failure);
    // The run was stopped.
    void stopped();

private:
    void finish(const tavrel::CheckedGo &run, const QString &failure);
    void leaveRunning();

    GoRunner *m_runner;
    bool m_running = false;
    QElapsedTimer m_clock;
};
