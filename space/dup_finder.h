#pragma once
// Groups of identical large files among a scan's duplicate candidates: by size,
// then by a SHA-256 of the first and last mebibyte, then by the full SHA-256.
// One hashing worker at utility priority, with a thread that reads ahead of it
// (DupReader); progress and result arrive on the main thread.
#include "space/big_file.h"
#include "space/volume_scan.h"

#include <QObject>
#include <QUuid>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class SafetyRules;

struct DupGroup {
    QUuid id;
    uint64_t size = 0;            // length in bytes of one copy
    std::vector<BigFile> files;   // at least two; oldest first, undated last
};

class DupFinder : public QObject {
    Q_OBJECT
public:
    // Reads like ::read; tests inject failures through it.
    using ReadFunction = ssize_t (*)(int fd, void* buf, size_t count);

    // Candidates are filtered by the app's shared rules, or by `rules`, which must outlive the finder.
    explicit DupFinder(QObject* parent = nullptr);
    explicit DupFinder(const SafetyRules& rules, QObject* parent = nullptr);
    ~DupFinder() override;

    // Main thread only.
    void reset();
    void start(const VolumeScan& scan);
    void remove(const std::set<std::string>& paths);

    const std::vector<DupGroup>& groups() const { return groups_; }
    bool running() const { return running_; }
    bool done() const { return done_; }
    int64_t checked() const { return checked_; }
    int64_t total() const { return total_; }
    const std::string& volumeID() const { return volumeID_; }

    void setReadFunctionForTesting(ReadFunction read) { read_ = read; }
    // Called on the worker's thread as its last act, after it queued its result.
    void setWorkerEndForTesting(std::function<void()> hook) { workerEnd_ = std::move(hook); }

signals:
    // After any published value (groups, running, done, checked, total) changed.
    void changed();

private:
    struct Search;
    void publishTotal(const std::shared_ptr<Search>& search, int64_t total);
    void publishProgress(const std::shared_ptr<Search>& search, int64_t files);
    void publishResult(const std::shared_ptr<Search>& search, std::vector<DupGroup> groups);
    bool isCurrent(const std::shared_ptr<Search>& search) const;

    const SafetyRules& rules_;
    ReadFunction read_;
    std::function<void()> workerEnd_;
    std::shared_ptr<Search> search_;  // the current generation; a replaced one can never publish

    std::vector<DupGroup> groups_;
    bool running_ = false;
    bool done_ = false;
    int64_t checked_ = 0;
    int64_t total_ = 0;
    std::string volumeID_;
};
