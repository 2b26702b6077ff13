/*
 * Maps one snapshot and the sampled histories to what the tiles and blocks display. Each model
 * function reads only its arguments and the current language, and returns a complete value that
 * the views compare with the one they hold. A missing reading becomes a dash or an absent trailing
 * text, not a zero.
 */
#include "panel/block_models.h"

#include <algorithm>

#include "core/l10n.h"
#include "core/number_text.h"

namespace {

// 2^30 bytes, the divisor behind the figures labelled GB: 17179869184 bytes print as "16.0 GB".
constexpr double gib = 1073741824.0;

QString degrees(double celsius) { return fixedNumberText(celsius, 0) + QStringLiteral("°C"); }

// A missing sensor value stays an empty optional, so the title line has no trailing text.
std::optional<TrailingText> temperatureTrailing(const std::optional<double>& celsius) {
    if (!celsius) return std::nullopt;
    return TrailingText{degrees(*celsius), temperatureRole(*celsius)};
}

QString gibText(uint64_t bytes) { return fixedNumberText(double(bytes) / gib, 1) + QStringLiteral(" GB"); }

}  // namespace

// The limit itself is hot. 84.6 prints as "85" but keeps the graph colour.
Palette::Role loadRole(double percent) { return percent >= 85 ? Palette::hot : Palette::graph; }
Palette::Role temperatureRole(double celsius) { return celsius >= 85 ? Palette::hot : Palette::ink; }

LoadTileModel cpuTileModel(const Snapshot& s, const std::vector<double>& cpuHistory) {
    LoadTileModel m;
    m.title = QStringLiteral("CPU");
    m.no = 0;
    m.trailing = temperatureTrailing(s.cpuTemp);
    m.value = fixedNumberText(s.cpuTotal, 0);
    m.unit = QStringLiteral("%");
    m.valueRole = loadRole(s.cpuTotal);
    m.history = QList<double>(cpuHistory.begin(), cpuHistory.end());
    m.sparklineRole = m.valueRole;
    return m;
}

LoadTileModel gpuTileModel(const Snapshot& s, const std::vector<double>& gpuHistory) {
    LoadTileModel m;
    m.title = QStringLiteral("GPU");
    m.no = 1;
    m.trailing = temperatureTrailing(s.gpuTemp);
    m.unit = QStringLiteral("%");
    // Without a GPU reading the tile keeps its unit and history and shows a dash in the normal
    // colour.
    if (s.gpu) {
        m.value = fixedNumberText(*s.gpu, 0);
        m.valueRole = loadRole(*s.gpu);
    } else {
        m.value = QStringLiteral("—");
        m.valueRole = Palette::graph;
    }
    m.history = QList<double>(gpuHistory.begin(), gpuHistory.end());
    m.sparklineRole = s.gpu && *s.gpu >= 85 ? Palette::hot : Palette::graph;
    return m;
}

TempBlockModel tempBlockModel(const std::vector<double>& tempHistory) {
    TempBlockModel m;
    m.title = L10n::text("溫度歷史");
    m.no = 0;
    // The guard is required: max_element on an empty range returns its end, which must not be
    // dereferenced. A history of 60, 91, 72 gives "最高 91°C" in hot.
    if (!tempHistory.empty()) {
        const double peak = *std::max_element(tempHistory.begin(), tempHistory.end());
        m.trailing = TrailingText{L10n::text("最高") + QLatin1Char(' ') + degrees(peak), temperatureRole(peak)};
    }
    m.history = QList<double>(tempHistory.begin(), tempHistory.end());
    return m;
}

MemBlockModel memBlockModel(const Snapshot& s) {
    MemBlockModel m;
    // A total of zero gives a fraction of 0 and avoids the division.
    const double u = s.memTotal > 0 ? double(s.memUsed) / double(s.memTotal) : 0;
    m.title = L10n::text("記憶體");
    m.no = 2;
    // The higher level is tested first because 4 also satisfies the second test; below 2 there is
    // no trailing text.
    if (s.pressure >= 4)
        m.trailing = TrailingText{L10n::text("壓力嚴重"), Palette::hot};
    else if (s.pressure >= 2)
        m.trailing = TrailingText{L10n::text("壓力偏高"), Palette::hot};
    m.used = fixedNumberText(double(s.memUsed) / gib, 1);
    m.unit = QStringLiteral("GB");
    m.usedRole = u * 100 >= 85 ? Palette::hot : Palette::graph;
    m.total = QStringLiteral("/ ") + gibText(s.memTotal);
    m.fraction = u;
    // Pressure alone heats the bar but not the figure: level 2 at 60 % use gives a hot bar beside
    // a graph-coloured number.
    m.barRole = s.pressure >= 2 || u * 100 >= 85 ? Palette::hot : Palette::graph;
    m.detail = L10n::text("壓縮") + QLatin1Char(' ') + gibText(s.memCompressed) + QStringLiteral(" · ") +
               L10n::text("SSD 交換") + QLatin1Char(' ') + gibText(s.swapUsed);
    // Strictly more than 1 GiB of swap; exactly 1 GiB keeps ink3.
    m.detailRole = s.swapUsed > uint64_t(gib) ? Palette::hot : Palette::ink3;
    return m;
}
