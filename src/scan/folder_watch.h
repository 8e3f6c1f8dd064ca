#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrel {

// Tells when an entry of any of a set of folders is made, written, removed
// or renamed, or a folder itself goes. Not recursive: each folder to watch is
// named. A folder that is not there is watched through the nearest folder
// above it that is, so that its coming is seen. Where the system does not
// tell of changes (its limit of watched folders reached, a network drive
// that sends no events), the folders' entries are compared every few
// seconds instead.
class FolderWatch
{
public:
    // With polled_every, the folders are compared at that interval and the
    // system is not asked (a drive known to send no events).
    explicit FolderWatch(const std::vector<std::string> &folders,
                         std::optional<std::chrono::milliseconds> polled_every = std::nullopt);
    ~FolderWatch();
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    // Empty while the system tells of changes; else why the folders are
    // compared every few seconds instead.
    const std::string &polling_reason() const { return reason; }

    // Waits for a change, then on until quiet has passed without another, so
    // that a burst of changes wakes the caller once. False when the stop
    // came first.
    bool wait_for_changes(std::chrono::milliseconds quiet, std::stop_token stop);

    // How often the folders are compared when the system does not tell.
    static constexpr std::chrono::seconds default_polling_interval{2};

private:
    struct SystemWatch;
    struct Snapshot;

    void poll_instead(std::string why);
    bool polled_change();

    std::vector<std::string> watched;
    std::chrono::milliseconds polling_interval = default_polling_interval;
    std::unique_ptr<SystemWatch> system;
    std::unique_ptr<Snapshot> snapshot;
    std::string reason;
};

} // namespace tavrel
