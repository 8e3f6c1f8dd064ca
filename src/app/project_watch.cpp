/*
 * Watches one project folder on a thread of its own and hands what it sees to this object's thread
 * as queued calls. follow() first retires the thread before it through stop(), which asks it to
 * end without waiting. Each stop raises m_followed, so calls queued for an earlier folder are
 * dropped on arrival.
 */
#include "app/project_watch.h"

#include "check/written_files.h"
#include "scan/file_reading.h"
#include "scan/folder_watch.h"
#include "scan/project_paths.h"

#include <QScopeGuard>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

ProjectWatch::ProjectWatch(QObject *parent)
    : QObject(parent)
{
}

ProjectWatch::~ProjectWatch()
{
    stop();
    m_stopping.clear(); // each thread joined
}

template<typename Emit>
void ProjectWatch::report(std::uint64_t followed, Emit emitSignal)
{
    QMetaObject::invokeMethod(
        this,
        [this, followed, emitSignal] {
            // Checked on arrival, not on sending: a call queued under number 3 does nothing once a
            // stop has made it 4.
            if (followed == m_followed)
                emitSignal();
        },
        Qt::QueuedConnection);
}

void ProjectWatch::stop()
{
    ++m_followed;
    m_folderText.clear();
    // Destroying a std::jthread joins it, so only threads that have set their flag are erased
    // here; one still running would hold up the caller.
    std::erase_if(m_stopping, [](const Stopping &stopping) { return stopping.ended->load(); });
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_stopping.push_back({std::move(m_thread), std::move(m_ended)});
    }
}

void ProjectWatch::follow(const std::string &folderText)
{
    stop();
    m_folderText = folderText;
    m_ended = std::make_shared<std::atomic<bool>>(false);
    // The values are copied into the thread, as the members may change while it runs.
    m_thread = std::jthread([this, followed = m_followed, folderText, interval = pollingInterval,
                             threadEnded = m_ended](std::stop_token end) {
        // Sets the flag on every way out, the early return after an exception included.
        const auto endedAtTheEnd = qScopeGuard([&] { *threadEnded = true; });
        const auto endWith = [&](const QString &reason) {
            report(followed, [this, reason] {
                m_folderText.clear();
                emit ended(reason);
            });
        };
        try {
            watchUntilStopped(followed, folderText, interval, end);
        } catch (const std::exception &error) {
            endWith(QString::fromLocal8Bit(error.what()));
            return;
        }
        // A return without a stop request means the folder was not there any more.
        if (!end.stop_requested())
            endWith(QStringLiteral("the project folder is gone"));
    });
}

void ProjectWatch::watchUntilStopped(std::uint64_t followed, const std::string &folderText,
                                     std::optional<std::chrono::milliseconds> interval, std::stop_token end)
{
    const std::string projectFolder = tavrel::path_in_project(tavrel::make_project_paths(folderText), "");
    bool pollingTold = false;
    std::unique_ptr<tavrel::FolderWatch> watch;
    // Made anew before the window hears of a change, so that what changes
    // while it re-runs wakes the watch again.
    const auto watchAgain = [&] {
        watch = std::make_unique<tavrel::FolderWatch>(tavrel::folders_project_uses(folderText), interval);
        if (pollingTold || watch->polling_reason().empty())
            return;
        // The reason for polling is reported once per follow, though the watch is made anew after
        // each change.
        pollingTold = true;
        report(followed,
               [this, reason = QString::fromStdString(watch->polling_reason())] { emit pollingInstead(reason); });
    };
    watchAgain();
    while (watch->wait_for_changes(changesGathered, end)) {
        // The watch lets go of the folders first: on Windows a folder
        // removed is there until the last handle on it is closed.
        watch.reset();
        if (!tavrel::is_folder(projectFolder))
            return;
        watchAgain();
        report(followed, [this] { emit changed(); });
    }
}
