#pragma once
// What the disk-space window shows for the selected volume: which of its three
// areas, the header's status and whether a rescan can start, from whether a
// result exists, whether a scan runs and how long the result's scan took; and
// the texts of the header's volume menu, status and scanning card.
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

struct VolumeInfo;

struct SpaceState {
    enum class Area { notScanned, scanning, result };
    enum class Status { none, rescanning, duration };
    Area area = Area::notScanned;
    Status status = Status::none;
    bool rescanEnabled = true;
    bool operator==(const SpaceState&) const = default;
};

SpaceState spaceState(bool hasResult, bool scanRuns, double duration);

// A memory card, else an ejectable volume, else an internal drive (also for none).
std::string_view volumeIcon(const VolumeInfo* volume);

struct VolumeMenuItem {
    std::string_view icon;
    QString text;  // the name, then the total size in full-width parentheses
    QString id;
};
std::vector<VolumeMenuItem> volumeMenuItems(const std::vector<VolumeInfo>& volumes);

// "12.3 s": the same in every language.
QString durationText(double seconds);
// The duration label's tooltip: the time and the files the scan saw.
QString durationTooltip(double seconds, int64_t files);
// The scanning card's live counts.
QString progressText(int64_t files, uint64_t bytes);
