/*
 * Adapts SpaceScanner to the VolumeScanner interface and turns a sampled VolumeInfo into the
 * figures a scan takes. Progress and cancellation go straight to the one scanner_ that each
 * adapter owns.
 */
#include "space/volume_scanner.h"

#include "core/snapshot.h"

VolumeScanner::~VolumeScanner() = default;

namespace {

class SpaceVolumeScanner final : public VolumeScanner {
public:
    VolumeScanPtr scanVolume(const SpaceVolume& volume) override {
        // The caller's volume is const, so a missing allocated figure is filled in on a copy.
        SpaceVolume v = volume;
        // A file-system query: made here on the scan's thread, not by the caller.
        if (!v.allocated) v.allocated = fileSystemAllocatedBytes(v.id);
        return scanner_.scanVolume(v);
    }
    void cancel() override { scanner_.cancelled.store(true); }
    bool isCancelled() const override { return scanner_.cancelled.load(); }
    int64_t files() const override { return scanner_.files(); }
    uint64_t bytes() const override { return scanner_.bytes(); }

private:
    SpaceScanner scanner_;
};

}  // namespace

ScannerFactory spaceScannerFactory() {
    // A fresh object per call: cancel() sets a flag that nothing here clears again.
    return [] { return std::make_shared<SpaceVolumeScanner>(); };
}

SpaceVolume spaceVolume(const VolumeInfo& volume) {
    SpaceVolume v;
    v.id = volumeKey(volume.id);
    v.name = volume.name.toStdString();
    v.total = volume.total;
    v.free = volume.free;
    v.purgeable = volume.purgeable;
    v.snapshots = volume.snapshots;
    return v;
}
