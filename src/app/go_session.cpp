/*
 * Keeps the busy pointer and the running flag in step with the runner: the first start sets both,
 * and the end of the run, a stop or the destructor takes the pointer back. Qt stacks override
 * cursors, so a start during a run must not set a second one.
 */
#include "app/go_session.h"

#include "app/go_runner.h"
#include "check/checked_go.h"

#include <QApplication>

#include <exception>

GoSession::GoSession(QObject *parent)
    : QObject(parent)
    , m_runner(new GoRunner(this))
{
    // Found by tests, which replace its runGo to show a run's failures.
    m_runner->setObjectName(QStringLiteral("goRunner"));
    connect(m_runner, &GoRunner::finished, this, &GoSession::finish);
}

GoSession::~GoSession()
{
    // Deleted here because QObject would delete it only after this object's own members are gone.
    delete m_runner;
    if (m_running)
        QApplication::restoreOverrideCursor();
}

void GoSession::start(const std::string &folderText)
{
    m_runner->stop();
    if (!m_running) {
        m_running = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    m_clock.start();
    try {
        m_runner->start(folderText);
    } catch (const std::exception &error) {
        m_runner->stop(); // nothing of the run started is heeded
        finish({}, QString::fromLocal8Bit(error.what()));
    }
}

void GoSession::stop()
{
    if (!m_running)
        return;
    m_runner->stop();
    leaveRunning();
    emit stopped();
}

void GoSession::finish(const tavrel::CheckedGo &run, const QString &failure)
{
    // Left before the signal, so that a handler finds running() false.
    leaveRunning();
    emit finished(run, failure);
}

void GoSession::leaveRunning()
{
    m_running = false;
    QApplication::restoreOverrideCursor();
}
