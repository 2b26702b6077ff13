#pragma once
// What the scan store drives: one scan of one volume with its progress counters and
// its stop flag. The app makes real scanners; tests hand the store scanners they control.
#include "space/space_scanner.h"
#include "space/volume_scan.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct VolumeInfo;

class VolumeScanner {
public:
    virtual ~VolumeScanner();
    // Blocks on the calling (background) thread until the scan ends; none when it was
    // cancelled or failed. Called once per scanner.
    virtual VolumeScanPtr scanVolume(const SpaceVolume& volume) = 0;
    // Any thread.
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
    // Files and bytes counted so far; any thread.
    virtual int64_t files() const = 0;
    virtual uint64_t bytes() const = 0;
};

using ScannerFactory = std::function<std::shared_ptr<VolumeScanner>()>;

// A new SpaceScanner for every scan.
ScannerFactory spaceScannerFactory();

// The key of a volume in the store: its mount path as bytes.
inline std::string volumeKey(const QString& volumeID) { return volumeID.toStdString(); }

// The figures the scan reads of a sampled volume.
SpaceVolume spaceVolume(const VolumeInfo& volume);
