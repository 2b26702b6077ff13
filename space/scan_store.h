#pragma once
// The one shared cache of volume scans: the last finished scan of each mounted
// volume, at most one running scan per volume with its progress, freshness, and
// the trims that keep stored trees in step with the Trash and the mounted volumes.
// Main thread only; scans run on a global queue and report back on the main queue.
#include "space/space_node.h"
#include "space/volume_scan.h"
#include "space/volume_scanner.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/snapshot.h"
#include "platform/runtime/clock.h"

class RepeatingTimer;

class ScanStore final : public QObject {
    Q_OBJECT
public:
    struct Progress {
        int64_t files = 0;
        uint64_t bytes = 0;
        bool operator==(const Progress&) const = default;
    };
    // Called once on the main thread with the new result, or none.
    using Completion = std::function<void(const VolumeScanPtr&)>;

    static constexpr double progressInterval = 0.4;  // seconds
    static constexpr double freshAge = 600.0;        // seconds
    static constexpr uint64_t freshDifference = 1'000'000'000;

    // Created on first use (on the main thread) and never released.
    static ScanStore& shared();

    // `clock` must outlive the store.
    explicit ScanStore(ScannerFactory factory = spaceScannerFactory(), Clock& clock = Clock::system(),
                       QObject* parent = nullptr);
    // Cancels running scans and waits until their background work has returned.
    ~ScanStore() override;

    // Published: keyed by volume id (the mount path).
    const std::map<std::string, VolumeScanPtr>& results() const { return results_; }
    // Published: an entry exactly while a scan of that volume runs.
    const std::map<std::string, Progress>& scanning() const { return scanning_; }

    VolumeScanPtr result(const std::string& volumeID) const;
    bool isFresh(const VolumeInfo& volume) const;

    // Starts a scan unless one of the volume runs; everybody who asks meanwhile
    // shares its result. Returns at once.
    void scan(const VolumeInfo& volume, Completion completion = {});
    // The stored result at once (before returning) when fresh, else as scan().
    void resultOrScan(const VolumeInfo& volume, Completion completion = {});
    // Asks the running scan of the volume to stop; it then answers none.
    void cancel(const std::string& volumeID);
    // Keeps two levels of every result not yet light and drops its duplicate candidates.
    void lighten();
    // Takes trashed nodes out of the volume's stored tree and side lists.
    void remove(const std::vector<SpaceNodePtr>& nodes, const std::string& volumeID);
    // The same by path, for items gone from the disk (path to size in the tree's measure):
    // the node with that path, or, for a file folded into its folder's rest, its size
    // taken off that rest and the folders above it. Paths the tree lacks change nothing.
    void removeMoved(const std::map<std::string, uint64_t>& moved, const std::string& volumeID);
    // Drops results and cancels scans of every volume not in `keep`.
    void prune(const std::set<std::string>& keep);
    // The same, for the volumes of a sample.
    void prune(const std::vector<VolumeInfo>& mounted);

    // Stores a finished scan made elsewhere (the screenshot mode's samples).
    void setResult(const VolumeScanPtr& scan);

signals:
    void resultsChanged();
    void scanningChanged();

private:
    struct Running {
        std::shared_ptr<VolumeScanner> scanner;
        std::unique_ptr<RepeatingTimer> timer;
        std::vector<Completion> waiters;
        // A scan asked for after this one was cancelled: started once it has wound down.
        std::optional<VolumeInfo> again;
        std::vector<Completion> againWaiters;
    };
    // Background scans not yet returned; the destructor waits for them.
    struct Jobs {
        std::mutex m;
        std::condition_variable cv;
        int count = 0;
    };

    void start(const VolumeInfo& volume, Completion completion);
    void readProgress(const std::string& id, const std::shared_ptr<VolumeScanner>& scanner);
    void finish(const std::string& id, const std::shared_ptr<VolumeScanner>& scanner, const VolumeScanPtr& result);

    ScannerFactory factory_;
    Clock& clock_;
    std::map<std::string, VolumeScanPtr> results_;
    std::map<std::string, Progress> scanning_;
    std::map<std::string, Running> running_;
    std::shared_ptr<Jobs> jobs_ = std::make_shared<Jobs>();
    // Lets work queued for the main thread find out that the store is gone.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
