/*
 * Decides what a disk card shows from a volume, its scan result if there is one, and the progress
 * of a running scan. diskCardModel chooses one body: progress, media lines for ejectable volumes,
 * a map with a legend for the others, or a text when nothing has been scanned. The map's items
 * include a free-space node kept per volume, and the legend ranks the folders among those same
 * items so that its colours agree with the map.
 */
#include "panel/disk_card_model.h"

#include <QHash>

#include <algorithm>

#include "core/formatters.h"
#include "core/l10n.h"
#include "panel/media_text.h"
#include "spacewindow/treemap_cells.h"
#include "spacewindow/treemap_layout.h"

namespace {

constexpr int kEjectableWidth = 236;
constexpr int kInternalWidth = 224;
constexpr int kFolderLines = 3;
constexpr int kLegendChildren = 2;

// Names arrive as raw bytes; sequences that are not valid UTF-8 become replacement characters
// instead of failing.
QString text(std::string_view bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

}  // namespace

MediaLinesModel mediaLines(const VolumeScan& scan) {
    MediaLinesModel out;
    const MediaSummary& m = scan.media;
    // Only when all three counts are zero does the card fall back to folder lines; without a root
    // the notice stands alone.
    if (m.photos == 0 && m.videos == 0 && m.audios == 0) {
        out.noMedia = L10n::text("沒有照片、影片或錄音");
        if (!scan.root) return out;
        for (const SpaceNodePtr& child : scan.root->children) {
            // Counts accepted lines, not children visited, so skipped files do not use up the
            // three places. The children are taken in the order the scan holds them.
            if (out.lines.size() == kFolderLines) break;
            if (child->kind != SpaceNode::Kind::dir && child->kind != SpaceNode::Kind::package) continue;
            out.lines.push_back({text(child->name()), formatBytes(child->size)});
        }
        return out;
    }
    if (m.photos > 0)
        out.lines.push_back({L10n::text("照片"), L10n::format(L10n::text("張數大小"), formatCount(m.photos),
                                                                formatBytes(m.photoBytes))});
    if (m.videos > 0)
        out.lines.push_back({L10n::text("影片"), L10n::format(L10n::text("支數大小"), formatCount(m.videos),
                                                                formatBytes(m.videoBytes))});
    if (m.audios > 0)
        out.lines.push_back({L10n::text("錄音"), L10n::format(L10n::text("個數大小"), formatCount(m.audios),
                                                                formatBytes(m.audioBytes))});
    // A range needs both ends; with either missing the line is left out.
    if (m.first && m.last) out.lines.push_back({L10n::text("檔案日期"), dateRangeText(*m.first, *m.last)});
    if (m.largestBytes > 0)
        out.lines.push_back({L10n::text("最大的檔案"),
                             text(m.largestName) + QStringLiteral("・") + formatBytes(m.largestBytes)});
    return out;
}

QList<LegendRow> diskLegend(const SpaceNode& root, const std::vector<SpaceNodePtr>& items, uint64_t freeBytes) {
    // The map colours a cell by its place in the size order of all its items.
    std::vector<SpaceNodePtr> ranked = items;
    // Sorts a copy of the pointers, leaving the caller's order as it was.
    sortNodesBySize(ranked);
    QList<LegendRow> rows;
    for (const SpaceNodePtr& child : root.children) {
        if (rows.size() == kLegendChildren) break;
        if (child->kind == SpaceNode::Kind::snapshots) continue;
        LegendRow row;
        row.name = text(child->name());
        row.value = formatBytes(child->size);
        // These kinds take a muted swatch instead of a rank, though they still use up one of the
        // two legend places.
        if (child->kind == SpaceNode::Kind::system || child->kind == SpaceNode::Kind::hidden) {
            row.swatch = LegendRow::Swatch::muted;
        } else {
            // Compares pointers, so items must hold the very nodes of root.children, not equal
            // copies.
            const auto at = std::find(ranked.begin(), ranked.end(), child);
            row.swatch = LegendRow::Swatch::rank;
            // Ranks beyond the palette share its last entry. Free space takes a rank too: with 300
            // GB free and a largest folder of 200 GB, that folder gets entry 1, not 0.
            row.paletteEntry = std::min(int(at - ranked.begin()), Treemap::paletteSize - 1);
        }
        rows.push_back(row);
    }
    // Added after the loop and outside its limit, so the legend ends with free space even when no
    // child qualifies.
    rows.push_back({LegendRow::Swatch::none, 0, L10n::text("可用"), formatBytes(freeBytes)});
    return rows;
}

// Returns the same node for a volume id on every call and updates it in place. Models that already
// hold the pointer therefore see the new size and name as well.
SpaceNodePtr diskFreeNode(const VolumeInfo& volume) {
    static QHash<QString, SpaceNodePtr> nodes;
    SpaceNodePtr& node = nodes[volume.id];
    if (!node) node = SpaceNode::make(std::string(), std::string(), SpaceNode::Kind::free, 0, 0);
    // Both follow: the free bytes with every sample, the name with the language.
    node->setName(L10n::text("可用").toStdString());
    node->size = volume.free;
    return node;
}

int diskCardWidth(const VolumeInfo& volume) { return volume.ejectable ? kEjectableWidth : kInternalWidth; }

DiskCardModel diskCardModel(const VolumeInfo& volume, const VolumeScanPtr& result,
                            const std::optional<ScanStore::Progress>& progress) {
    DiskCardModel m;
    m.width = diskCardWidth(volume);
    m.title = volume.name;
    if (volume.ejectable)
        m.title += QStringLiteral("・") + formatBytes(volume.total) + QLatin1Char(' ') +
                   L10n::text(volume.isCard ? "卡" : "硬碟");
    // Only an internal volume with a finished result and no scan under way gets the caption.
    if (!volume.ejectable && result && !progress) m.caption = L10n::text("剛剛掃描");
    m.footer = L10n::text("點一下打開完整分配");

    // Progress fills the card only while there is no result; during a rescan the earlier result
    // stays visible.
    if (progress && !result) {
        m.body = DiskCardModel::Body::progress;
        m.text = L10n::format(L10n::text("整理中"), formatCount(progress->files));
    } else if (result && volume.ejectable) {
        m.body = DiskCardModel::Body::media;
        m.media = mediaLines(*result);
    } else if (result) {
        m.body = DiskCardModel::Body::map;
        // A result without a root still gives a map, made of the free-space node alone and without
        // a legend.
        if (result->root) m.mapItems = result->root->children;
        // Must come before diskLegend, which needs free space among the items to arrive at the
        // map's ranks.
        m.mapItems.push_back(diskFreeNode(volume));
        if (result->root) m.legend = diskLegend(*result->root, m.mapItems, volume.free);
    } else {
        // With neither result nor progress, an ejectable volume is shown as being read, while an
        // internal one says it has not been scanned.
        m.body = volume.ejectable ? DiskCardModel::Body::reading : DiskCardModel::Body::notScanned;
        m.text = L10n::text(volume.ejectable ? "整理中…" : "還沒掃描說明");
    }
    return m;
}
