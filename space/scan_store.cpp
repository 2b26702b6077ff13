/*
 * Runs disk scans in the background and brings their outcome back to the main thread. A request
 * passes through scan() into start(), which registers a Running entry, starts a timer that polls
 * the scanner's counters and sends the walk to a global queue; finish() later removes that entry,
 * stores the scan and answers the callers. The maps are used on the main thread without a lock,
 * while a mutex guards the count of background jobs. When items leave the disk, remove() and
 * removeMoved() correct the stored sizes and lists in place, which spares a rescan.
 */
#include "space/scan_store.h"

#include <algorithm>
#include <chrono>

#include "platform/runtime/dispatch.h"

ScanStore& ScanStore::shared() {
    // Held by a plain pointer, so the destructor with its wait for background jobs does not run at
    // process exit.
    static ScanStore* instance = new ScanStore();
    return *instance;
}

ScanStore::ScanStore(ScannerFactory factory, Clock& clock, QObject* parent)
    : QObject(parent), factory_(std::move(factory)), clock_(clock) {}

ScanStore::~ScanStore() {
    for (auto& [id, run] : running_) {
        run.timer->stop();
        run.scanner->cancel();
    }
    // The scans read the clock when they return; it may go away with the store.
    std::unique_lock lock(jobs_->m);
    // Blocks the main thread, so a finish() queued there meanwhile runs after life_ is gone and
    // does nothing: callers still waiting get no answer.
    jobs_->cv.wait(lock, [&] { return jobs_->count == 0; });
}

VolumeScanPtr ScanStore::result(const std::string& volumeID) const {
    auto it = results_.find(volumeID);
    return it == results_.end() ? nullptr : it->second;
}

bool ScanStore::isFresh(const VolumeInfo& volume) const {
    const VolumeScanPtr r = result(volumeKey(volume.id));
    if (!r) return false;
    const uint64_t used = volume.total > volume.free ? volume.total - volume.free : 0;
    // Both values are unsigned, so the smaller is taken from the larger. After a scan at 50 GB
    // used, 50.4 GB now still counts as fresh, but 48.9 GB does not, however recent the scan is.
    const uint64_t difference = used > r->usedAtScan ? used - r->usedAtScan : r->usedAtScan - used;
    const double age = std::chrono::duration<double>(clock_.wallNow() - r->finished).count();
    return age < freshAge && difference < freshDifference;
}

void ScanStore::scan(const VolumeInfo& volume, Completion completion) {
    auto it = running_.find(volumeKey(volume.id));
    if (it == running_.end()) {
        start(volume, std::move(completion));
        return;
    }
    Running& run = it->second;
    // A cancelled scan keeps its entry until finish(), so finding one here does not yet mean that
    // a caller can join it.
    if (!run.scanner->isCancelled()) {
        if (completion) run.waiters.push_back(std::move(completion));
        return;
    }
    // The running scan was called off and will answer none: ask again once it has wound down.
    run.again = volume;
    if (completion) run.againWaiters.push_back(std::move(completion));
}

void ScanStore::resultOrScan(const VolumeInfo& volume, Completion completion) {
    if (isFresh(volume)) {
        if (completion) completion(result(volumeKey(volume.id)));
        return;
    }
    scan(volume, std::move(completion));
}

void ScanStore::start(const VolumeInfo& volume, Completion completion) {
    const std::string id = volumeKey(volume.id);
    Running& run = running_[id];
    run.scanner = factory_();
    if (completion) run.waiters.push_back(std::move(completion));
    // Added together with the running_ entry and erased together with it in finish(), which keeps
    // the published progress in step.
    scanning_[id] = Progress{};

    std::weak_ptr<int> life = life_;
    // Held weakly, so the timer's callback does not keep the scanner alive.
    std::weak_ptr<VolumeScanner> weakScanner = run.scanner;
    run.timer = std::make_unique<RepeatingTimer>(
        mainQueue(),
        [this, life, weakScanner, id] {
            auto scanner = weakScanner.lock();
            if (!life.lock() || !scanner) return;
            readProgress(id, scanner);
        },
        clock_);
    run.timer->start(progressInterval);

    {
        // Counted before the job is queued, or the destructor could see zero while a job is still
        // to run.
        std::lock_guard lock(jobs_->m);
        ++jobs_->count;
    }
    // `this` is only passed along on this thread. The job owns a share of jobs_, because the store
    // may be destroyed once the count reaches zero.
    globalQueue(QoS::userInitiated)
        .async([this, life, scanner = run.scanner, target = spaceVolume(volume), id, jobs = jobs_, clock = &clock_] {
            const double begun = clock->uptime();
            VolumeScanPtr result = scanner->scanVolume(target);
            if (result) result->duration = clock->uptime() - begun;
            // Posted before the count drops. The store is destroyed on the main thread too, so it
            // cannot vanish between the check of `life` and finish().
            mainQueue().async([this, life, scanner, id, result] {
                if (life.lock()) finish(id, scanner, result);
            });
            std::lock_guard lock(jobs->m);
            if (--jobs->count == 0) jobs->cv.notify_all();
        });
    emit scanningChanged();
}

void ScanStore::readProgress(const std::string& id, const std::shared_ptr<VolumeScanner>& scanner) {
    auto it = scanning_.find(id);
    if (it == scanning_.end()) return;
    const Progress now{scanner->files(), scanner->bytes()};
    // Unchanged counters are not announced again.
    if (it->second == now) return;
    it->second = now;
    emit scanningChanged();
}

void ScanStore::finish(const std::string& id, const std::shared_ptr<VolumeScanner>& scanner,
                       const VolumeScanPtr& result) {
    auto it = running_.find(id);
    if (it == running_.end() || it->second.scanner != scanner) return;
    // Moved out and erased before any signal or callback, so a waiter can ask for the same volume
    // again and get a new run.
    Running run = std::move(it->second);
    run.timer->stop();
    running_.erase(it);
    scanning_.erase(id);
    // Without a new result, the previous one stays stored.
    if (result) results_[id] = result;
    emit scanningChanged();
    if (result) emit resultsChanged();
    for (Completion& waiter : run.waiters) waiter(result);
    if (!run.again) return;
    if (run.againWaiters.empty()) {
        scan(*run.again, {});
    } else {
        // The first call starts the scan and the next ones join it, unless a callback above has
        // already started one that they can join.
        for (Completion& waiter : run.againWaiters) scan(*run.again, std::move(waiter));
    }
}

void ScanStore::cancel(const std::string& volumeID) {
    auto it = running_.find(volumeID);
    if (it == running_.end()) return;
    Running& run = it->second;
    run.scanner->cancel();
    // A scan asked for after an earlier cancel is called off too; its callers hear none.
    run.again.reset();
    // With `again` cleared, finish() returns before it reaches againWaiters, so these callers move
    // to the list it does answer.
    for (Completion& waiter : run.againWaiters) run.waiters.push_back(std::move(waiter));
    run.againWaiters.clear();
}

void ScanStore::lighten() {
    for (auto& [id, scan] : results_) {
        if (!scan->light) scan->lighten();
    }
}

namespace {

bool isUnderPath(const std::string& p, const std::string& r) {
    // The separator check keeps siblings apart: "/a/b" lies under "/a", but "/ab" does not. A root
    // such as "/" already ends in the separator.
    return !r.empty() && (p == r || (p.size() > r.size() && p.starts_with(r) && (r.back() == '/' || p[r.size()] == '/')));
}

// Takes `size` bytes and `files` files off `from` and every folder above it.
void subtractUp(const SpaceNodePtr& from, uint64_t size, int64_t files) {
    for (SpaceNodePtr up = from; up; up = up->parent.lock()) {
        // Clamped, since unsigned sizes would wrap: taking 500 from 300 leaves 0.
        up->size = up->size > size ? up->size - size : 0;
        up->files = std::max<int64_t>(up->files - files, 0);
    }
}

// Drops the side lists' entries that lie at or below any of `paths`.
void dropListed(VolumeScan& scan, const std::vector<std::string>& paths) {
    const auto removed = [&](const BigFile& f) {
        return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return isUnderPath(f.path, p); });
    };
    std::erase_if(scan.top, removed);
    // A later duplicate search must not offer a file that went to the Trash.
    std::erase_if(scan.dupCandidates, removed);
}

}  // namespace

void ScanStore::remove(const std::vector<SpaceNodePtr>& nodes, const std::string& volumeID) {
    for (const SpaceNodePtr& node : nodes) {
        SpaceNodePtr parent = node->parent.lock();
        if (parent) subtractUp(parent, node->size, node->files);
        if (parent) std::erase(parent->children, node);
    }
    if (VolumeScanPtr scan = result(volumeID)) {
        std::vector<std::string> paths;
        paths.reserve(nodes.size());
        // A synthetic node has no path and stands for no file.
        for (const SpaceNodePtr& n : nodes)
            if (std::string p = n->path(); !p.empty()) paths.push_back(std::move(p));
        dropListed(*scan, paths);
    }
    emit resultsChanged();
}

void ScanStore::removeMoved(const std::map<std::string, uint64_t>& moved, const std::string& volumeID) {
    const VolumeScanPtr scan = result(volumeID);
    if (!scan || moved.empty()) return;
    std::vector<std::string> paths;
    for (const auto& [path, size] : moved) {
        if (path.empty()) continue;
        paths.push_back(path);
        // Down the tree to the node with the path, or to the deepest folder holding it.
        SpaceNodePtr at = scan->root;
        // The root has no parent to be taken from, but its path still counts for the side lists
        // below.
        if (!at || path == at->path()) continue;
        SpaceNodePtr found;
        // Goes down one level per pass: for "/home/u/f" from "/", `at` becomes "/home", then
        // "/home/u", and stops where no child matches or holds the path.
        while (!found) {
            SpaceNodePtr next;
            for (const SpaceNodePtr& child : at->children) {
                if (child->kind == SpaceNode::Kind::others) continue;
                const std::string p = child->path();
                if (p == path) {
                    found = child;
                    break;
                }
                if (isUnderPath(path, p)) {
                    next = child;
                    break;
                }
            }
            if (found || !next) break;
            at = next;
        }
        if (found) {
            subtractUp(at, found->size, found->files);
            std::erase(at->children, found);
            continue;
        }
        // Folded into the rest of its own folder: only a file straight inside `at`.
        const std::string folder = at->path();
        if (!isUnderPath(path, folder)) continue;
        // With folder "/home/u", "/home/u/f" gives "f" and is handled here, while "/home/u/d/f"
        // gives "d/f" and is skipped as too deep.
        const std::string name = path.substr(std::min(path.size(), folder.size() + (folder.back() == '/' ? 0 : 1)));
        if (name.empty() || name.find('/') != std::string::npos) continue;
        for (const SpaceNodePtr& child : at->children) {
            if (child->kind != SpaceNode::Kind::others) continue;
            // The folders above lose just what the rest could give: a rest of 300 asked for 500
            // gives 300.
            const uint64_t taken = std::min(child->size, size);
            child->size -= taken;
            child->files = std::max<int64_t>(child->files - 1, 0);
            subtractUp(at, taken, 1);
            break;
        }
    }
    dropListed(*scan, paths);
    emit resultsChanged();
}

void ScanStore::prune(const std::set<std::string>& keep) {
    std::vector<std::string> gone;
    for (const auto& [id, scan] : results_)
        if (!keep.count(id)) gone.push_back(id);
    // Ids are gathered first because erasing, or a slot reacting to the signal, would disturb a
    // loop over results_ itself.
    for (const std::string& id : gone) {
        results_.erase(id);
        emit resultsChanged();
    }
    std::vector<std::string> stale;
    for (const auto& [id, run] : running_)
        if (!keep.count(id)) stale.push_back(id);
    for (const std::string& id : stale) cancel(id);
}

void ScanStore::prune(const std::vector<VolumeInfo>& mounted) {
    std::set<std::string> keep;
    for (const VolumeInfo& v : mounted) keep.insert(volumeKey(v.id));
    prune(keep);
}

// `scan` must not be null. A running scan of the volume goes on and replaces this result if it
// delivers one.
void ScanStore::setResult(const VolumeScanPtr& scan) {
    results_[scan->volumeID] = scan;
    emit resultsChanged();
}
