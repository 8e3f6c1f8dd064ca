#include "app/go_runner.h"

#include "check/checked_go.h"
#include "go/go_run.h"
#include "report/page_fragments.h"
#include "scan/project_paths.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>

namespace {

// The progress is reported at most this often.
constexpr std::chrono::milliseconds progress_interval(50);

// Lets a report through when the interval has passed since the last one,
// from whichever thread asks first.
class ProgressThrottle
{
public:
    bool pass()
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        auto last = m_last.load();
        const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(progress_interval).count();
        return now - last >= interval && m_last.compare_exchange_strong(last, now);
    }

private:
    std::atomic<std::chrono::steady_clock::rep> m_last{0};
};

// Tells the run's thread that the window has handled the report built.
class ReportShown
{
public:
    void tell()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_shown = true;
        }
        m_told.notify_all();
    }
    void wait(std::stop_token stop)
    {
        std::unique_lock lock(m_mutex);
        m_told.wait(lock, stop, [this] { return m_shown; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_told;
    bool m_shown = false;
};

} // namespace

GoRunner::GoRunner(QObject *parent)
    : QObject(parent)
    , runGo([](std::string_view folderText, const tavrel::GoProgress &progress, const tavrel::GoOptions &options) {
        return tavrel::run_go(folderText, progress, options);
    })
{
}

GoRunner::~GoRunner()
{
    // Runs report to this object: each must have ended before it goes.
    m_stop.request_stop();
    for (QThread *thread : findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        thread->wait();
}

void GoRunner::stop()
{
    m_stop.request_stop();
    ++m_run;
}

// Scan, read and build run on a thread of their own; what the run reports
// comes back as queued calls, each of which checks that its run is still the
// current one.
void GoRunner::start(const std::string &folderText)
{
    stop();
    const std::uint64_t run = m_run;
    m_stop = std::stop_source();
    tavrel::GoOptions options;
    options.stop = m_stop.get_token();
    QThread *thread = QThread::create([this, run, options, folderText, runGo = runGo] {
        // Emits on the runner's thread, while this run is the current one.
        const auto report = [this, run](auto emitSignal) {
            QMetaObject::invokeMethod(
                this,
                [this, run, emitSignal] {
                    if (run == m_run)
                        emitSignal();
                },
                Qt::QueuedConnection);
        };
        auto topicTotal = std::make_shared<std::size_t>(0);
        tavrel::GoProgress progress;
        progress.scanned = [this, report, topicTotal](const tavrel::ProjectPaths &paths, std::size_t topicCount) {
            *topicTotal = topicCount;
            report([this, topicCount, page = tavrel::please_wait_html(paths.project_path_text, topicCount)] {
                emit scanned(page, topicCount);
            });
        };
        // The first and the last row always show.
        auto rowThrottle = std::make_shared<ProgressThrottle>();
        progress.topic_reported = [this, report, topicTotal, rowThrottle](std::size_t row) {
            if (rowThrottle->pass() || row == 1 || row == *topicTotal)
                report([this, row] { emit this->progress(row); });
        };
        // Both reading threads report here.
        auto readThrottle = std::make_shared<ProgressThrottle>();
        progress.topic_read = [this, report, readThrottle](std::size_t count) {
            if (readThrottle->pass())
                report([this, count] { emit topicsRead(count); });
        };
        // The checks' reading of the files waits until the window has shown
        // the report, so that it takes none of the cores the showing needs;
        // a stop (or the runner going) ends the wait.
        const tavrel::GoBuilt built = [this, run, stop = options.stop](const tavrel::GoOutcome &outcome) {
            auto shown = std::make_shared<ReportShown>();
            QMetaObject::invokeMethod(
                this,
                [this, run, outcome, shown] {
                    if (run == m_run)
                        emit reportBuilt(outcome);
                    shown->tell();
                },
                Qt::QueuedConnection);
            shown->wait(stop);
        };
        auto outcome = std::make_shared<tavrel::ProjectSession::Run>();
        QString failure;
        try {
            *outcome =
                m_session.run(folderText, progress, options, tavrel::CheckSettings(), {}, std::nullopt, runGo, built);
        } catch (const std::exception &error) {
            failure = QString::fromLocal8Bit(error.what());
        } catch (...) {
            failure = QStringLiteral("Sorry, GO failed.");
        }
        if (!outcome->checked)
            outcome->checked = std::make_shared<const tavrel::CheckedGo>();
        QMetaObject::invokeMethod(
            this,
            [this, run, thread = QThread::currentThread(), outcome, failure] {
                // The run has nothing left to do but end; its thread goes
                // here and nowhere else.
                thread->wait();
                delete thread;
                if (run == m_run)
                    emit finished(*outcome, failure);
            },
            Qt::QueuedConnection);
    });
    thread->setParent(this);
    thread->start();
}
