#pragma once
// The render watcher's view of a machine, scripted by the test.
#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "core/process_helpers.h"
#include "platform/runtime/dispatch.h"

namespace testsupport {

// A machine whose loads the test sets tick by tick.
class ScriptedSource final : public ProcessSource {
public:
    struct Proc {
        int32_t ppid = 1;
        QString name;
        uint64_t cpuNs = 0, gpuNs = 0;
    };

    // Loads of the coming second: machine CPU and GPU, and per-process shares
    // (CPU share of the whole machine, GPU share of one GPU).
    void load(double cpu, double gpu, std::map<int32_t, double> procCPU = {}, std::map<int32_t, double> procGPU = {}) {
        std::lock_guard lock(m);
        ticks[0] += static_cast<uint64_t>(std::llround(cpu * 1000));
        ticks[2] += static_cast<uint64_t>(std::llround((1 - cpu) * 1000));
        // Machine GPU time lands on a client of its own unless a process takes it.
        double rest = gpu;
        for (auto [pid, share] : procGPU) {
            procs[pid].gpuNs += static_cast<uint64_t>(share * 1e9);
            rest -= share;
        }
        if (rest > 1e-9) procs[kCompositor].gpuNs += static_cast<uint64_t>(rest * 1e9);
        for (auto [pid, share] : procCPU) procs[pid].cpuNs += static_cast<uint64_t>(share * 1e9 * kCores);
    }
    void add(int32_t pid, int32_t ppid, const char* name) {
        std::lock_guard lock(m);
        procs[pid].ppid = ppid;
        procs[pid].name = name;
    }
    void remove(int32_t pid) {
        std::lock_guard lock(m);
        procs.erase(pid);
    }

    std::optional<std::array<uint64_t, 4>> hostCPUTicks() override {
        std::lock_guard lock(m);
        ++machineReads;
        return ticks;
    }
    std::vector<int32_t> allPIDs() override {
        std::lock_guard lock(m);
        ++listings;
        std::vector<int32_t> out;
        for (const auto& [pid, p] : procs) out.push_back(pid);
        return out;
    }
    std::optional<uint64_t> cpuTimeNs(int32_t pid) override {
        std::lock_guard lock(m);
        auto it = procs.find(pid);
        if (it == procs.end()) return std::nullopt;
        return it->second.cpuNs;
    }
    std::map<int32_t, uint64_t> gpuTimeByPID() override {
        std::lock_guard lock(m);
        std::map<int32_t, uint64_t> out;
        for (const auto& [pid, p] : procs) out[pid] = p.gpuNs;  // every process holds a GPU client
        return out;
    }
    std::optional<int32_t> parentPID(int32_t pid) override {
        std::lock_guard lock(m);
        auto it = procs.find(pid);
        if (it == procs.end()) return std::nullopt;
        return it->second.ppid;
    }
    QString processName(int32_t pid) override {
        std::lock_guard lock(m);
        auto it = procs.find(pid);
        return it == procs.end() ? QString() : it->second.name;
    }
    std::map<int32_t, QString> runningAppNames() override {
        EXPECT_TRUE(mainQueue().isCurrent());  // read on the main thread, as every query of applications
        ++appQueries;
        std::lock_guard lock(m);
        return apps;
    }
    int activeCPUCount() override { return kCores; }
    std::atomic<int> appQueries{0};

    static constexpr int kCores = 4;
    static constexpr int32_t kCompositor = 900;
    std::mutex m;
    std::array<uint64_t, 4> ticks{0, 0, 0, 0};
    std::map<int32_t, Proc> procs{{1, {0, "init"}}};
    std::atomic<int> listings{0};  // process listings asked for
    std::atomic<int> machineReads{0};  // machine-wide readings asked for: one a tick
    std::map<int32_t, QString> apps;
};

}  // namespace testsupport
