#pragma once
// What the space window's models stand on in tests: a real Sampler whose volume
// reader the test sets, a real ScanStore whose scanners answer what the test
// prepares, and small size trees.
#include "core/sampler.h"
#include "core/sampler_readers.h"
#include "platform/runtime/clock.h"
#include "space/scan_store.h"
#include "space/space_node.h"
#include "space/volume_scan.h"
#include "space/volume_scanner.h"
#include "tests/support/qt_app.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace spacetest {

// Volumes for every sample, and a count of the samples taken.
class VolumeReaders final : public SamplerReaders {
public:
    struct Shared {
        std::mutex m;
        std::vector<VolumeInfo> volumes;
        std::atomic<int> samples{0};
    };
    explicit VolumeReaders(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
    void readVolumes(Snapshot& snap) override {
        std::lock_guard lock(s_->m);
        snap.volumes = s_->volumes;
        ++s_->samples;
    }

private:
    std::shared_ptr<Shared> s_;
};

// A scan that returns at once with the answer the test prepared (none by default).
class PreparedScanner final : public VolumeScanner {
public:
    explicit PreparedScanner(VolumeScanPtr answer) : answer_(std::move(answer)) {}
    VolumeScanPtr scanVolume(const SpaceVolume&) override { return cancelled_ ? nullptr : answer_; }
    void cancel() override { cancelled_ = true; }
    bool isCancelled() const override { return cancelled_; }
    int64_t files() const override { return 0; }
    uint64_t bytes() const override { return 0; }

private:
    VolumeScanPtr answer_;
    std::atomic<bool> cancelled_{false};
};

inline VolumeInfo volume(const std::string& id, uint64_t total = 1'000'000'000'000, uint64_t free = 400'000'000'000) {
    VolumeInfo v;
    v.id = QString::fromStdString(id);
    v.name = QString::fromStdString(id);
    v.total = total;
    v.free = free;
    return v;
}

inline SpaceNodePtr node(const std::string& path, SpaceNode::Kind kind, uint64_t size,
                         std::vector<SpaceNodePtr> children = {}) {
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto n = SpaceNode::make(name.empty() ? path : name, path, kind, size, kind == SpaceNode::Kind::file ? 1 : 0);
    for (auto& c : children) {
        n->files += c->files;
        n->addChild(std::move(c));
    }
    return n;
}
inline SpaceNodePtr dir(const std::string& path, std::vector<SpaceNodePtr> children) {
    uint64_t size = 0;
    for (const auto& c : children) size += c->size;
    return node(path, SpaceNode::Kind::dir, size, std::move(children));
}
inline SpaceNodePtr file(const std::string& path, uint64_t size) { return node(path, SpaceNode::Kind::file, size); }

// The child of `folder` with that path, or none.
inline SpaceNodePtr childAt(const SpaceNodePtr& folder, const std::string& path) {
    for (const auto& c : folder->children)
        if (c->path() == path) return c;
    return nullptr;
}

// A sampler, a store and the scans it started; the test process must have a QApplication.
class SpaceWorld {
public:
    SpaceWorld()
        : sampler(1.0, std::make_unique<VolumeReaders>(readers)),
          store(std::make_unique<ScanStore>(
              [this] {
                  ++scansStarted;
                  return std::make_shared<PreparedScanner>(nextAnswer);
              },
              clock)) {}
    ~SpaceWorld() { store.reset(); }

    // The sampler's latest snapshot lists these volumes (and later samples too).
    void mount(std::vector<VolumeInfo> volumes) {
        {
            std::lock_guard lock(readers->m);
            readers->volumes = volumes;
        }
        Snapshot s;
        s.volumes = std::move(volumes);
        sampler.record(s);
    }
    // A finished scan of `v` whose root holds `children`, stored as the volume's result.
    VolumeScanPtr storeScan(const VolumeInfo& v, std::vector<SpaceNodePtr> children, double age = 0) {
        auto scan = makeScan(v, std::move(children), age);
        store->setResult(scan);
        return scan;
    }
    VolumeScanPtr makeScan(const VolumeInfo& v, std::vector<SpaceNodePtr> children, double age = 0) {
        auto scan = VolumeScan::make(v.id.toStdString(), v.name.toStdString(), dir(v.id.toStdString(), std::move(children)));
        scan->usedAtScan = v.total - v.free;
        scan->finished = clock.wallNow() - std::chrono::duration_cast<Clock::WallTime::duration>(
                                              std::chrono::duration<double>(age));
        return scan;
    }
    // Serves the main queue until no scan runs.
    void settle() {
        testsupport::waitUntil([&] { return store->scanning().empty(); });
    }

    std::shared_ptr<VolumeReaders::Shared> readers = std::make_shared<VolumeReaders::Shared>();
    ManualClock clock;
    int scansStarted = 0;
    VolumeScanPtr nextAnswer;
    Sampler sampler;
    std::unique_ptr<ScanStore> store;
};

}  // namespace spacetest
