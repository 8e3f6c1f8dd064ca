#pragma once

#include "check/project_session.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

// Runs GO off the window's thread, one run at a time: starting a run asks
// the one going on to stop and drops whatever that one still reports. What a
// run reports arrives as signals on the runner's thread. A run over the
// folder of the last run that built its results reads again only the files
// that changed since, and tells which findings came and went.
class GoRunner : public QObject
{
    Q_OBJECT

public:
    using RunGo = std::function<tavrel::GoOutcome(std::string_view folderText, const tavrel::GoProgress &progress,
                                                  const tavrel::GoOptions &options)>;

    explicit GoRunner(QObject *parent = nullptr);
    // Stops the run going on and waits for its thread.
    ~GoRunner() override;

    // The GO run itself, called off the runner's thread: tavrel::run_go,
    // replaceable so that a run's failures can be shown. The checks run
    // over what it read, in the same run.
    RunGo runGo;

    void start(const std::string &folderText);
    // Asks the run going on to stop; nothing more of it is reported.
    void stop();

signals:
    // The topic files are listed: the please-wait page to show meanwhile,
    // and how many there are.
    void scanned(const std::string &pleaseWaitHtml, std::size_t topicCount);
    // How many topic files have been read; at most every few dozen
    // milliseconds.
    void topicsRead(std::size_t count);
    // The report has come to this row; at most every few dozen milliseconds,
    // and always at the first and the last row.
    void progress(std::size_t row);
    // The report is built; the checks run on meanwhile.
    void reportBuilt(const tavrel::GoOutcome &outcome);
    // The run ended, with the findings of the default checks when it built
    // its results; failure is empty unless it threw (run.checked is then an
    // empty run).
    void finished(const tavrel::ProjectSession::Run &run, const QString &failure);

private:
    tavrel::ProjectSession m_session; // used by the runs' threads, which end before it goes
    std::uint64_t m_run = 0; // the current run's number
    std::stop_source m_stop; // of the current run
};
