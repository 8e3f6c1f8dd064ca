#include "app/go_runner.h"

#include "check/checked_go.h"
#include "go/go_run.h"
#include "report/page_fragments.h"
#include "scan/project_paths.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

namespace {

// The progress is reported at most this often.
constexpr std::chrono::milliseconds progress_interval(50);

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
        auto topicTotal = std::make_shared<std::size_t>(0);
        auto lastProgress = std::make_shared<std::chrono::steady_clock::time_point>();
        tavrel::GoProgress progress;
        progress.scanned = [this, run, topicTotal](const tavrel::ProjectPaths &paths, std::size_t topicCount) {
            *topicTotal = topicCount;
            QMetaObject::invokeMethod(
                this,
                [this, run, topicCount, page = tavrel::please_wait_html(paths.project_path_text, topicCount)] {
                    if (run == m_run)
                        emit scanned(page, topicCount);
                },
                Qt::QueuedConnection);
        };
        progress.topic_reported = [this, run, topicTotal, lastProgress](std::size_t row) {
            const auto now = std::chrono::steady_clock::now();
            if (row != 1 && row != *topicTotal && now - *lastProgress < progress_interval)
                return;
            *lastProgress = now;
            QMetaObject::invokeMethod(
                this,
                [this, run, row] {
                    if (run == m_run)
                        emit this->progress(row);
                },
                Qt::QueuedConnection);
        };
        // The two reading threads report here: the one that comes after the
        // interval takes the turn.
        auto lastRead = std::make_shared<std::atomic<std::chrono::steady_clock::rep>>(0);
        progress.topic_read = [this, run, lastRead](std::size_t count) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            auto last = lastRead->load();
            const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(progress_interval).count();
            if (now - last < interval || !lastRead->compare_exchange_strong(last, now))
                return;
            QMetaObject::invokeMethod(
                this,
                [this, run, count] {
                    if (run == m_run)
                        emit topicsRead(count);
                },
                Qt::QueuedConnection);
        };
        const tavrel::GoBuilt built = [this, run](const tavrel::GoOutcome &outcome) {
            QMetaObject::invokeMethod(
                this,
                [this, run, outcome] {
                    if (run == m_run)
                        emit reportBuilt(outcome);
                },
                Qt::QueuedConnection);
        };
        auto outcome = std::make_shared<tavrel::CheckedGo>();
        QString failure;
        try {
            *outcome = tavrel::run_checked_go(folderText, progress, options, tavrel::CheckSettings(), {},
                                              std::nullopt, runGo, built);
        } catch (const std::exception &error) {
            failure = QString::fromLocal8Bit(error.what());
        } catch (...) {
            failure = QStringLiteral("Sorry, GO failed.");
        }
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
