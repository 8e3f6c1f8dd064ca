#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// Follows the folders of a project off the window's thread: a change, or a
// burst of them, is told once, after a quiet moment. The folders are looked
// at again at each change, so that a folder the project comes to use is
// followed too, and a change made while the window re-runs is told after it.
class ProjectWatch : public QObject
{
    Q_OBJECT

public:
    explicit ProjectWatch(QObject *parent = nullptr);
    // The watching threads end before the watch goes.
    ~ProjectWatch() override;

    // Follows the project that the folder box text names, in place of the
    // one followed before.
    void follow(const std::string &folderText);
    void stop();
    // The folder box text of the project followed; empty when none is.
    const std::string &folderText() const { return m_folderText; }

    // How long a burst of changes must have been quiet before it is told.
    static constexpr std::chrono::milliseconds changesGathered{300};
    // When set, the folders are compared at this interval and the system is
    // not asked, as on a drive that sends no events (tests).
    std::optional<std::chrono::milliseconds> pollingInterval;

signals:
    void changed();
    // The system tells of no changes in these folders: why. Their entries
    // are compared every few seconds instead. Told once per project.
    void pollingInstead(const QString &reason);
    // The watch has ended by itself (the project folder is gone): why.
    void ended(const QString &reason);

private:
    // Emits on the watch's thread, while the project is still the one followed.
    template<typename Emit>
    void report(std::uint64_t followed, Emit emitSignal);
    // On the watch's thread: tells of each change until the stop, or until
    // the project folder is gone.
    void watchUntilStopped(std::uint64_t followed, const std::string &folderText,
                           std::optional<std::chrono::milliseconds> interval, std::stop_token end);

    std::string m_folderText;
    std::uint64_t m_followed = 0; // counts the projects followed, so that a late report of one before is dropped
    std::jthread m_thread;
    // Threads asked to stop, which the window does not wait for: one may be
    // taking the first look at a slow drive's folders. Each says when it
    // has ended; all are joined when the watch goes.
    struct Stopping
    {
        std::jthread thread;
        std::shared_ptr<const std::atomic<bool>> ended;
    };
    std::vector<Stopping> m_stopping;
    std::shared_ptr<std::atomic<bool>> m_ended; // the current thread's
};
