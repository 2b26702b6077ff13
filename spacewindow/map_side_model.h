#pragma once
// What the map tab shows, without pixels: the treemap's nodes, and the side
// panel's breadcrumb, heading, reclaimable sums, rows with their tick slots,
// lock notice and selection bar. Texts are looked up when the model is made;
// the tab makes it again when the folder, the ticks, the selection or the
// language change, never on a paint.
#include "kit/palette.h"
#include "space/safety_info.h"
#include "space/space_node.h"
#include "space/volume_scan.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SpaceModel;

struct MapCrumb {
    QString text;
    std::optional<size_t> goTo;  // the levels a click keeps; none for the last entry (plain, semibold)
};

struct MapHeading {
    QString figure;               // the big number
    std::optional<QString> unit;  // "available", beside the figure at a volume's top
    QString caption;              // "of <total>" at the top, else the folder's path
    bool volume = false;          // the volume's free space (46 light) or the folder's size (40 light)
};

struct MapSumLabel {
    std::string_view symbol;
    QString text;
    Palette::Role color;
    QString tooltip;
};

struct MapSums {
    uint64_t ok = 0;   // children with verdict ok
    uint64_t app = 0;  // children with verdict app
    std::vector<MapSumLabel> labels;  // empty: the near-empty line
};

enum class MapTickSlot {
    ticked,    // checkmark.square.fill in hot
    hotBox,    // square in hot: an unticked ok item
    quietBox,  // square in ink3: an unticked item of another verdict
    icon,      // the safety icon of a row that cannot be ticked
    empty,     // the icon of maybe, which draws nothing
};

struct MapRow {
    SpaceNodePtr node;
    MapTickSlot slot = MapTickSlot::empty;
    Safety verdict = Safety::maybe;
    QString name;
    QString sizeText;  // followed by " ›" for a folder with children
    bool selected = false;
};

struct MapLockNotice {
    QString text;
    QString tooltip;
};

struct MapSelectionBar {
    uint64_t bytes = 0;
    QString sizeText;
    QString buttonText;
};

struct MapSide {
    int language = 0;              // of the texts
    std::vector<MapCrumb> crumbs;  // empty at the top: no breadcrumb and no back button
    MapHeading heading;
    MapSums sums;
    std::vector<MapRow> rows;
    std::optional<MapLockNotice> lock;
    std::optional<MapSelectionBar> selection;
};

inline constexpr size_t mapMaxRows = 60;
inline constexpr uint64_t mapSumThreshold = 100'000'000;

// The folder shown: the model's current folder, else the scan's root.
SpaceNodePtr mapCurrentFolder(const SpaceModel& model, const VolumeScan& scan);
// The treemap's nodes: the folder's displayed children, and at the top the free-space node last.
std::vector<SpaceNodePtr> mapTreemapNodes(SpaceModel& model, const VolumeScan& scan);
// The side panel; `home` shortens the folder's path.
MapSide mapSideModel(const SpaceModel& model, const VolumeScan& scan, const std::string& home);
// The action of a row's tick box and of the menu's tick item: toggles the node
// while it may still be ticked.
void mapToggleTick(SpaceModel& model, const SpaceNodePtr& node);
