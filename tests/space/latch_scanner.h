#pragma once
// Scanners for the scan store whose end the test decides, with counters it sets.
#include "space/volume_scanner.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace spacetest {

// One scan whose end the test decides; it keeps running after a cancel until released.
class LatchScan {
public:
    std::atomic<bool> cancelled{false};
    std::atomic<int64_t> files{0};
    std::atomic<uint64_t> bytes{0};

    VolumeScanPtr run(const SpaceVolume& v) {
        std::unique_lock lock(m_);
        volume_ = v;
        started_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return released_; });
        return cancelled.load() ? nullptr : answer_;
    }
    // Lets the scan return `answer` (none: the scan failed).
    void finish(VolumeScanPtr answer) {
        std::lock_guard lock(m_);
        answer_ = std::move(answer);
        released_ = true;
        cv_.notify_all();
    }
    void waitStarted() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return started_; });
    }
    SpaceVolume volume() {
        std::lock_guard lock(m_);
        return volume_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool started_ = false;
    bool released_ = false;
    VolumeScanPtr answer_;
    SpaceVolume volume_;
};

class LatchScanner final : public VolumeScanner {
public:
    explicit LatchScanner(std::shared_ptr<LatchScan> s) : s_(std::move(s)) {}
    VolumeScanPtr scanVolume(const SpaceVolume& v) override { return s_->run(v); }
    void cancel() override { s_->cancelled.store(true); }
    bool isCancelled() const override { return s_->cancelled.load(); }
    int64_t files() const override { return s_->files.load(); }
    uint64_t bytes() const override { return s_->bytes.load(); }

private:
    std::shared_ptr<LatchScan> s_;
};

// Makes latch scanners and keeps them for the test (main thread only).
class LatchFactory {
public:
    ScannerFactory factory() {
        return [this] {
            scans_.push_back(std::make_shared<LatchScan>());
            return std::make_shared<LatchScanner>(scans_.back());
        };
    }
    size_t made() const { return scans_.size(); }
    LatchScan& operator[](size_t i) { return *scans_.at(i); }
    void releaseAll() {
        for (auto& s : scans_) s->finish(nullptr);
    }

private:
    std::vector<std::shared_ptr<LatchScan>> scans_;
};

}  // namespace spacetest
