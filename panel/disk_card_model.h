#pragma once
// What the disk card beside a volume row shows: its width and title, the
// "just scanned" caption, the body by the first state that holds (a scan
// running without a result, a result, neither), the media lines of an
// ejectable volume or the mini map and legend of any other, and the footer.
#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "core/snapshot.h"
#include "space/scan_store.h"

// Key/value lines of a card, or the no-media text above folder lines.
struct MediaLinesModel {
    struct Line {
        QString key;
        QString value;
        bool operator==(const Line&) const = default;
    };
    std::optional<QString> noMedia;
    QList<Line> lines;
    bool operator==(const MediaLinesModel&) const = default;
};

// Up to five lines (photos, videos, recordings, dates, largest file); with no
// media at all the no-media text and the first three folders or packages.
MediaLinesModel mediaLines(const VolumeScan& scan);

struct LegendRow {
    enum class Swatch { rank, muted, none };
    Swatch swatch = Swatch::none;
    int paletteEntry = 0;  // for Swatch::rank
    QString name;
    QString value;
    bool operator==(const LegendRow&) const = default;
};

struct DiskCardModel {
    enum class Body { progress, media, map, reading, notScanned };

    int width = 224;
    QString title;
    std::optional<QString> caption;
    Body body = Body::notScanned;
    QString text;            // progress, reading and not-scanned bodies
    MediaLinesModel media;   // Body::media
    std::vector<SpaceNodePtr> mapItems;  // Body::map: the root's children, then the free node
    QList<LegendRow> legend;             // Body::map
    QString footer;
    bool operator==(const DiskCardModel&) const = default;
};

// The card's width: wider for an ejectable volume's media lines.
int diskCardWidth(const VolumeInfo& volume);

DiskCardModel diskCardModel(const VolumeInfo& volume, const VolumeScanPtr& result,
                            const std::optional<ScanStore::Progress>& progress);

// The map's legend: the first two children of the root that are no snapshot
// node, each coloured like its cell (the palette entry of its size rank among
// `items`, or the muted fill for system and hidden space), then the free space.
QList<LegendRow> diskLegend(const SpaceNode& root, const std::vector<SpaceNodePtr>& items, uint64_t freeBytes);

// The free-space node of a volume for its map: one object per volume id for
// the life of the process, its size the volume's free bytes and its name the
// current language's, both set again on every call. Main thread only.
SpaceNodePtr diskFreeNode(const VolumeInfo& volume);
