/*
 * Turns plain facts about a volume and its scan into what the header and the cards show; nothing
 * is kept between calls, so a caller asks again when a fact changes.
 */
#include "spacewindow/space_state.h"

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/snapshot.h"

SpaceState spaceState(bool hasResult, bool scanRuns, double duration) {
    SpaceState s;
    // A result wins over a running scan, so a rescan leaves the old result on screen and shows
    // only in the status.
    s.area = hasResult ? SpaceState::Area::result : scanRuns ? SpaceState::Area::scanning : SpaceState::Area::notScanned;
    if (hasResult && scanRuns) s.status = SpaceState::Status::rescanning;
    else if (hasResult && duration > 0) s.status = SpaceState::Status::duration;
    // A result with a duration of 0 and no scan keeps the status none.
    s.rescanEnabled = !scanRuns;
    return s;
}

std::string_view volumeIcon(const VolumeInfo* volume) {
    // The card test comes first: a card that is also ejectable gets the card icon.
    if (volume && volume->isCard) return "sdcard";
    if (volume && volume->ejectable) return "externaldrive";
    return "internaldrive";
}

std::vector<VolumeMenuItem> volumeMenuItems(const std::vector<VolumeInfo>& volumes) {
    std::vector<VolumeMenuItem> items;
    items.reserve(volumes.size());
    for (const VolumeInfo& v : volumes)
        items.push_back({volumeIcon(&v), v.name + QStringLiteral("（") + formatBytes(v.total) + QStringLiteral("）"), v.id});
    return items;
}

QString durationText(double seconds) { return L10n::format(QStringLiteral("%.1f s"), seconds); }

QString durationTooltip(double seconds, int64_t files) {
    return L10n::format(L10n::text("掃描花了"), seconds, formatCount(files));
}

QString progressText(int64_t files, uint64_t bytes) {
    return L10n::format(L10n::text("掃描中進度"), formatCount(files), formatBytes(bytes));
}
