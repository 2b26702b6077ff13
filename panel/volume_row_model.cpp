/*
 * Turns a snapshot into display-ready text, sizes and colour roles. storageBlockModel fills the
 * block's heading and calls volumeRowModel for each volume, in the snapshot's order. A row works
 * out its sizes first, because the reclaim part, the bar colour and the texts reuse them. Nothing
 * is kept between calls.
 */
#include "panel/volume_row_model.h"

#include <algorithm>
#include <limits>

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/number_text.h"

namespace {

constexpr uint64_t kPurgeableShown = 1'000'000'000;
constexpr uint64_t kFinderLineShown = 10'000'000'000;
constexpr double kBusyRate = 1'000'000;
constexpr double kHotFullness = 90;

// Compares b with the room left above a before adding, since an unsigned sum would wrap to a small
// number: the maximum minus 5, plus 10, gives the maximum.
uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

QString rates(const VolumeInfo& v, const char* gap) {
    return QStringLiteral("↓") + formatRate(v.readBps) + QLatin1String(gap) + QStringLiteral("↑") +
           formatRate(v.writeBps);
}

}  // namespace

VolumeRowModel volumeRowModel(const VolumeInfo& v, const QSet<QString>& expandedDisks, std::optional<double> ssdTemp) {
    VolumeRowModel m;
    m.id = v.id;
    m.name = v.name;
    m.ejectable = v.ejectable;
    // I/O errors force a row open, so a collapsed ejectable volume cannot hide its error line.
    m.expanded = !v.ejectable || expandedDisks.contains(v.id) || v.ioErrors > 0;

    // df's figure where the sample has it: the blocks reserved for root are not in use.
    m.used = v.used ? std::min(*v.used, v.total) : (v.free < v.total ? v.total - v.free : 0);
    m.usage = v.total == 0 ? 0 : double(m.used) / double(v.total);
    // Capped at the total, so the subtraction below cannot wrap. With total 100, free 30,
    // purgeable 20 and no df figure, counted is 50 and fullness 50, while used is 70 and usage
    // 0.7.
    const uint64_t counted = std::min(v.total, saturatingAdd(v.free, v.purgeable));
    m.fullness = double(v.total - counted) / double(v.total == 0 ? 1 : v.total) * 100;
    if (m.expanded && v.total != 0 && v.purgeable >= kPurgeableShown)
        m.reclaim = double(std::min(m.used, v.purgeable)) / double(v.total);
    m.busy = v.readBps + v.writeBps > kBusyRate;
    m.barRole = m.fullness >= kHotFullness ? Palette::hot : Palette::graph;

    if (v.id == QLatin1String("/") && ssdTemp) m.temperature = fixedNumberText(*ssdTemp, 0) + QStringLiteral("°C");
    if (m.busy && !m.expanded) m.rates = rates(v, " ");
    m.freeLabel = L10n::text("剩");
    m.free = formatBytes(v.free);
    m.chevronHelp = L10n::text(m.expanded ? "點一下收起" : "點一下展開");

    m.usedLine = L10n::text("已用") + QLatin1Char(' ') + formatBytes(m.used) + QStringLiteral(" / ") +
                 L10n::text("共") + QLatin1Char(' ') + formatBytes(v.total);
    // Errors take the place of the rates, as both share the one detail slot.
    if (v.ioErrors >= 1)
        m.detail = TrailingText{L10n::format(L10n::text("讀寫錯誤"), v.ioErrors), Palette::hot};
    else if (v.ejectable)
        m.detail = TrailingText{rates(v, "  "), m.busy ? Palette::ink : Palette::ink3};
    if (v.purgeable >= kPurgeableShown) {
        m.purgeable = L10n::format(L10n::text(v.snapshots > 0 ? "時光機快照佔用" : "可清除空間佔用"),
                                   formatBytes(v.purgeable));
        m.purgeableHelp = L10n::text("可清除空間說明");
    }
    // Shows counted, the free space including what can be purged, not the plain free figure.
    if (v.purgeable >= kFinderLineShown) m.finderFree = L10n::format(L10n::text("快照說明"), formatBytes(counted));
    m.help = L10n::text("點一下打開空間分配");
    return m;
}

StorageBlockModel storageBlockModel(const Snapshot& s, const QSet<QString>& expandedDisks) {
    StorageBlockModel m;
    m.title = L10n::text("儲存空間");
    m.trailing = TrailingText{QStringLiteral("↓") + formatRate(s.diskRead) + QStringLiteral("  ↑") +
                                  formatRate(s.diskWrite),
                              Palette::ink2};
    for (const VolumeInfo& v : s.volumes) m.rows << volumeRowModel(v, expandedDisks, s.ssdTemp);
    return m;
}
