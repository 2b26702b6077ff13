/*
 * Parses a text list of volumes and wraps a set of sampler readers so that the list takes the
 * place of the mounted volumes. Parsing sorts each non-empty line into accepted volumes or
 * rejected line numbers and carries on after a bad one. The wrapper owns the inner readers and
 * passes every other reading straight to them, so they must not be null.
 */
#include "diagnostics/scan_test_volumes.h"

#include <algorithm>
#include <optional>

#include "core/sampler_volumes.h"
#include "platform/system/proc_stats.h"

namespace {

// Empty parts are kept: "a,,b" split at the comma gives "a", "" and "b", and empty text gives one
// empty part. The field count and line numbers rely on this. The parts are views into `s` and must
// not outlive its text.
std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t end = s.find(separator, start);
        parts.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

QString utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

class FixtureVolumeReaders final : public SamplerReaders {
public:
    FixtureVolumeReaders(std::unique_ptr<SamplerReaders> inner, std::vector<VolumeInfo> volumes)
        : inner_(std::move(inner)), volumes_(std::move(volumes)) {}

    void start() override { inner_->start(); }
    void readCPU(Snapshot& s) override { inner_->readCPU(s); }
    std::optional<double> readGPU() override { return inner_->readGPU(); }
    void readMemory(Snapshot& s) override { inner_->readMemory(s); }
    void readVolumes(Snapshot& s) override {
        // The inner volume reader is never called. The list is added to whatever the snapshot
        // already holds, and the stable sort keeps the given order among volumes that volumeOrder
        // ranks equal.
        s.volumes.insert(s.volumes.end(), volumes_.begin(), volumes_.end());
        std::stable_sort(s.volumes.begin(), s.volumes.end(), volumeOrder);
    }
    void readDiskIO(Snapshot& s) override { inner_->readDiskIO(s); }
    void readNetwork(Snapshot& s) override { inner_->readNetwork(s); }
    void readHIDTemps(HidTemps& t) override { inner_->readHIDTemps(t); }
    void readSMCTemps(Snapshot& s) override { inner_->readSMCTemps(s); }
    void readFans(Snapshot& s) override { inner_->readFans(s); }
    std::optional<BatteryInfo> readBattery() override { return inner_->readBattery(); }
    QString smcSummary() const override { return inner_->smcSummary(); }

private:
    std::unique_ptr<SamplerReaders> inner_;
    std::vector<VolumeInfo> volumes_;
};

}  // namespace

FixtureVolumeList parseFixtureVolumes(std::string_view text) {
    FixtureVolumeList list;
    const auto lines = split(text, '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // Skipped but still counted, so a malformed line after a blank second line is reported as
        // 3. A final line feed also ends up here.
        if (line.empty()) continue;
        const auto fields = split(line, '\t');
        std::optional<uint64_t> total, free;
        if (fields.size() == 4) {
            total = parseU64(fields[2]);
            free = parseU64(fields[3]);
        }
        // With a field count other than four, `total` is empty and the test stops there, before
        // fields[1] could be read out of range.
        if (!total || !free || fields[0].empty() || fields[0][0] != '/' || fields[1].empty()) {
            list.rejectedLines.push_back(int(i) + 1);
            continue;
        }
        VolumeInfo v;
        v.id = utf8(fields[0]);
        v.name = utf8(fields[1]);
        v.total = *total;
        v.free = *free;
        v.finderAvailable = *free;
        list.volumes.push_back(std::move(v));
    }
    return list;
}

std::unique_ptr<SamplerReaders> withFixtureVolumes(std::unique_ptr<SamplerReaders> inner, std::vector<VolumeInfo> volumes) {
    return std::make_unique<FixtureVolumeReaders>(std::move(inner), std::move(volumes));
}
