/*
 * Runs the web checks on a thread of its own and brings progress and result back to the object's
 * thread as queued calls. start numbers the run and each queued call carries that number; cancel
 * raises it, so that calls still waiting find a mismatch and do nothing. The thread works on
 * copies of the folder, the number and the stop token, and reads no member. attachTo must come
 * before start, which does nothing without a status bar.
 */
#include "app/web_link_run.h"

#include "check/checked_go.h"
#include "web/web_link_checker.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

namespace {

constexpr qint64 progress_interval_ms = 50;

} // namespace

WebLinkRun::WebLinkRun(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("webLinkRun"));
}

void WebLinkRun::attachTo(QStatusBar *statusBar)
{
    m_statusBar = statusBar;
    m_progress = new QLabel(statusBar);
    m_progress->setObjectName(QStringLiteral("webLinkProgress"));
    m_stopButton = new QToolButton(statusBar);
    m_stopButton->setText(QStringLiteral("Stop"));
    m_stopButton->setToolTip(QStringLiteral("Stop checking web links"));
    connect(m_stopButton, &QToolButton::clicked, this, &WebLinkRun::cancel);
    statusBar->addPermanentWidget(m_progress);
    statusBar->addPermanentWidget(m_stopButton);
    m_progress->hide();
    m_stopButton->hide();
}

WebLinkRun::~WebLinkRun()
{
    // The thread posts its calls through this object, and destroying a std::thread that is still
    // joinable ends the program, so it is joined here.
    m_stop.request_stop();
    if (m_thread.joinable())
        m_thread.join();
}

void WebLinkRun::setProject(const std::string &folderText)
{
    m_folder = folderText;
}

void WebLinkRun::cancel()
{
    ++m_run; // what the run still reports is dropped
    // This only asks: the thread may go on for a moment, and start or the destructor joins it.
    m_stop.request_stop();
    m_running = false;
    if (m_statusBar) {
        m_progress->hide();
        m_stopButton->hide();
    }
}

void WebLinkRun::start()
{
    if (m_folder.empty() || !m_statusBar)
        return;
    // This also gives the new run its number: if run 4 is going on, the new one becomes 5 and late
    // calls bearing 4 are dropped.
    cancel();
    // The run asked to stop ends at its next look at the token, within a
    // tenth of a second.
    if (m_thread.joinable())
        m_thread.join();
    // A stop source once asked to stop stays so, and the new run would end at once with the old
    // one.
    m_stop = std::stop_source();
    m_running = true;
    const std::uint64_t run = m_run;
    m_progress->setText(QStringLiteral("web links: ..."));
    m_progress->show();
    m_stopButton->show();
    m_thread = std::thread([this, run, folder = m_folder, stop = m_stop.get_token()] {
        tavrel::WebCheckOptions options;
        options.cache_path = tavrel::default_web_cache_path();
        QElapsedTimer sinceShown;
        sinceShown.start();
        options.progress = [&](std::size_t answered, std::size_t total) {
            // Reports that follow too soon are skipped, but not the last: 839 of 840 after 20 ms
            // is dropped, 840 of 840 goes through.
            if (answered < total && sinceShown.elapsed() < progress_interval_ms)
                return;
            sinceShown.restart();
            QMetaObject::invokeMethod(
                this, [this, run, answered, total] { showProgress(run, answered, total); }, Qt::QueuedConnection);
        };
        // A warning (a damaged cache) is shown as the run ends.
        auto warnings = std::make_shared<QString>();
        // A later warning replaces an earlier one. The string is shared because the queued call
        // may read it after the thread's function has returned.
        options.warn = [warnings](std::string_view warning) {
            *warnings = QString::fromUtf8(warning.data(), qsizetype(warning.size()));
        };
        const tavrel::NetworkWebLinkChecker checker(options);
        tavrel::CheckSettings settings;
        for (const tavrel::CheckInfo &check : tavrel::all_checks())
            if (check.asks_network && check.on_by_default)
                settings.turn_on(check.check);
        settings.set_web_checker(&checker);
        tavrel::GoOptions go;
        go.build_page = false;
        go.stop = stop;
        const auto checked = std::make_shared<tavrel::CheckedGo>(tavrel::run_checked_go(folder, {}, go, settings, {}));
        QMetaObject::invokeMethod(
            this,
            [this, run, checked, warnings] {
                if (run != m_run)
                    return;
                // The run is ended before finished is sent, so a slot that asks running() gets
                // false.
                end(run);
                if (checked->results)
                    emit finished(checked);
                else if (checked->outcome.status != tavrel::GoStatus::stopped)
                    m_statusBar->showMessage(
                        QStringLiteral("Web links unchecked: the project could not be read again."));
                if (!warnings->isEmpty())
                    m_statusBar->showMessage(*warnings);
            },
            Qt::QueuedConnection);
    });
}

void WebLinkRun::showProgress(std::uint64_t run, std::size_t answered, std::size_t total)
{
    if (run == m_run && m_running)
        m_progress->setText(QStringLiteral("web links: %1 of %2").arg(answered).arg(total));
}

void WebLinkRun::end(std::uint64_t run)
{
    if (run != m_run)
        return;
    m_running = false;
    m_progress->hide();
    m_stopButton->hide();
}
