// The panel's pure parts: which rows show, and what the load, temperature and
// memory blocks say in which colour.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/l10n.h"
#include "panel/block_models.h"
#include "panel/panel_rows.h"

namespace {

using enum PanelItem;

QStringList ids(const QList<PanelRow>& rows) {
    QStringList out;
    for (const PanelRow& r : rows) out << r.id();
    return out;
}

// The order uses the enum, but the hidden set holds the items' string names, so a misspelt name
// here still compiles.
struct RowsCase {
    const char* name;
    QList<PanelItem> order;
    QSet<QString> hidden;
    bool hasBattery;
    QStringList rows;
};

// Half-width tiles (cpu, gpu, net, fan) share a row with a half tile that directly follows among
// the items still showing; the others take a full row. Hiding comes before pairing: cpu, temp, gpu
// gives three rows, yet with temp hidden cpu and gpu become neighbours and join as cpu+gpu.
TEST(PanelRows, WalkAndGreedyPairing) {
    const QList<PanelItem> all{cpu, gpu, temp, mem, disk, net, fan, battery};
    const RowsCase cases[] = {
        {"default order", all, {}, true, {"cpu+gpu", "temp", "mem", "disk", "net+fan", "battery"}},
        {"gpu hidden", all, {"gpu"}, true, {"cpu", "temp", "mem", "disk", "net+fan", "battery"}},
        {"no pairing across a full row", {cpu, temp, gpu}, {}, true, {"cpu", "temp", "gpu"}},
        {"third half tile alone", {cpu, gpu, net}, {}, true, {"cpu+gpu", "net"}},
        {"gpu beside net", {temp, gpu, net, mem}, {}, true, {"temp", "gpu+net", "mem"}},
        {"hidden item between halves", {cpu, temp, gpu}, {"temp"}, true, {"cpu+gpu"}},
        {"no battery in the snapshot", all, {}, false, {"cpu+gpu", "temp", "mem", "disk", "net+fan"}},
        {"all hidden", all, {"cpu", "gpu", "temp", "mem", "disk", "net", "fan", "battery"}, true, {}},
    };
    for (const RowsCase& c : cases) EXPECT_EQ(ids(panelRows(c.order, c.hidden, c.hasBattery)), c.rows) << c.name;
}

// The language is a global that the models' texts depend on, and some tests below switch it to 1.
// Resetting it on both sides keeps one test's language out of the next, even when an assertion
// ends a test early.
class BlockModels : public ::testing::Test {
protected:
    void SetUp() override { L10n::language = 0; }
    void TearDown() override { L10n::language = 0; }
};

// Rounding is for the text only; the colour compares the unrounded number with 85. So 84.9 prints
// 85 and stays graph, while 85.0 prints the same and turns hot.
TEST_F(BlockModels, LoadTilesColourTheRawValue) {
    struct Case {
        double cpuTotal;
        std::optional<double> cpuTemp;
        QString value;
        Palette::Role role;
        std::optional<TrailingText> trailing;
    };
    const Case cases[] = {
        {84.9, 84.9, "85", Palette::graph, TrailingText{"85°C", Palette::ink}},
        {85.0, 85.0, "85", Palette::hot, TrailingText{"85°C", Palette::hot}},
        {84.6, 62.4, "85", Palette::graph, TrailingText{"62°C", Palette::ink}},
        {3.0, std::nullopt, "3", Palette::graph, std::nullopt},
        {100.0, 101.0, "100", Palette::hot, TrailingText{"101°C", Palette::hot}},
    };
    for (const Case& c : cases) {
        Snapshot s;
        s.cpuTotal = c.cpuTotal;
        s.cpuTemp = c.cpuTemp;
        const LoadTileModel m = cpuTileModel(s, {10, 20, c.cpuTotal});
        EXPECT_EQ(m.title, "CPU");
        EXPECT_EQ(m.value, c.value) << c.cpuTotal;
        EXPECT_EQ(m.unit, "%");
        EXPECT_EQ(m.valueRole, c.role) << c.cpuTotal;
        EXPECT_EQ(m.sparklineRole, c.role) << c.cpuTotal;
        EXPECT_EQ(m.trailing, c.trailing) << c.cpuTotal;
        EXPECT_EQ(m.history, (QList<double>{10, 20, c.cpuTotal}));
    }
}

// A missing reading shows a dash, not 0, in the normal colour. The temperature is optional on its
// own: 84.99 without one still shows 85 but has no trailing text.
TEST_F(BlockModels, GpuTileWithAndWithoutAReading) {
    struct Case {
        std::optional<double> gpu;
        std::optional<double> gpuTemp;
        QString value;
        Palette::Role valueRole;
        Palette::Role sparklineRole;
        bool trailing;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "—", Palette::graph, Palette::graph, false},
        {40.2, 55.0, "40", Palette::graph, Palette::graph, true},
        {85.0, 90.0, "85", Palette::hot, Palette::hot, true},
        {84.99, std::nullopt, "85", Palette::graph, Palette::graph, false},
    };
    for (const Case& c : cases) {
        Snapshot s;
        s.gpu = c.gpu;
        s.gpuTemp = c.gpuTemp;
        // The history does not depend on the reading: its three points stay even in the case
        // without one.
        const LoadTileModel m = gpuTileModel(s, {0, 0, 7});
        EXPECT_EQ(m.title, "GPU");
        EXPECT_EQ(m.no, 1);
        EXPECT_EQ(m.value, c.value);
        EXPECT_EQ(m.unit, "%");
        EXPECT_EQ(m.valueRole, c.valueRole);
        EXPECT_EQ(m.sparklineRole, c.sparklineRole);
        EXPECT_EQ(m.trailing.has_value(), c.trailing);
        EXPECT_EQ(m.history.size(), 3);
    }
}

// The peak is the largest sample, not the latest: 50, 72.4, 61 gives 72. The colour again follows
// the unrounded number, so 84.9 reads 85 in ink and 85.0 reads 85 in hot. An empty history has no
// peak and so no trailing text.
TEST_F(BlockModels, TemperatureBlockPeak) {
    EXPECT_EQ(tempBlockModel({}).trailing, std::nullopt);
    EXPECT_EQ(tempBlockModel({}).title, L10n::text("溫度歷史"));
    EXPECT_EQ(tempBlockModel({50, 72.4, 61}).trailing, (TrailingText{"最高 72°C", Palette::ink}));
    EXPECT_EQ(tempBlockModel({50, 85.0, 61}).trailing, (TrailingText{"最高 85°C", Palette::hot}));
    L10n::language = 1;
    EXPECT_EQ(tempBlockModel({50, 84.9}).trailing, (TrailingText{"Peak 85°C", Palette::ink}));
}

// Three signals colour different parts. Use from 85 % turns the figure and the bar hot, pressure
// from 2 turns only the bar hot and adds a warning, and swap above 1 GiB turns only the detail
// line hot. A total of 0 must give a fraction of 0 instead of a division by zero.
TEST_F(BlockModels, MemoryBlockTable) {
    // Unsigned 64-bit keeps the edges exact to the byte: 17 * gib is 18,253,611,008, too large for
    // 32 bits, and one byte less already falls below 85 % of 20 * gib.
    constexpr uint64_t gib = 1ULL << 30;
    struct Case {
        const char* name;
        uint64_t used, total, swap;
        int pressure;
        Palette::Role usedRole, barRole, detailRole;
        std::optional<QString> trailing;
        double fraction;
    };
    const Case cases[] = {
        {"85 % at pressure 1", 17 * gib, 20 * gib, 0, 1, Palette::hot, Palette::hot, Palette::ink3, std::nullopt,
         0.85},
        {"a byte under 85 %", 17 * gib - 1, 20 * gib, 0, 1, Palette::graph, Palette::graph, Palette::ink3,
         std::nullopt, double(17 * gib - 1) / double(20 * gib)},
        {"pressure 2 at 50 %", 8 * gib, 16 * gib, 0, 2, Palette::graph, Palette::hot, Palette::ink3,
         QString("壓力偏高"), 0.5},
        {"pressure 3", 8 * gib, 16 * gib, 0, 3, Palette::graph, Palette::hot, Palette::ink3, QString("壓力偏高"), 0.5},
        {"pressure 4", 8 * gib, 16 * gib, 0, 4, Palette::graph, Palette::hot, Palette::ink3, QString("壓力嚴重"), 0.5},
        {"swap of exactly 1 GiB", 4 * gib, 16 * gib, gib, 1, Palette::graph, Palette::graph, Palette::ink3,
         std::nullopt, 0.25},
        {"one byte more", 4 * gib, 16 * gib, gib + 1, 1, Palette::graph, Palette::graph, Palette::hot, std::nullopt,
         0.25},
        {"no total", 4 * gib, 0, 0, 1, Palette::graph, Palette::graph, Palette::ink3, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        Snapshot s;
        s.memUsed = c.used;
        s.memTotal = c.total;
        s.swapUsed = c.swap;
        s.pressure = c.pressure;
        const MemBlockModel m = memBlockModel(s);
        EXPECT_EQ(m.usedRole, c.usedRole) << c.name;
        EXPECT_EQ(m.barRole, c.barRole) << c.name;
        EXPECT_EQ(m.detailRole, c.detailRole) << c.name;
        EXPECT_EQ(m.trailing ? std::optional<QString>(m.trailing->text) : std::nullopt, c.trailing) << c.name;
        // The table holds only the warning's text, so its colour is checked apart, and only when
        // there is a warning to dereference.
        if (m.trailing) {
            EXPECT_EQ(m.trailing->role, Palette::hot) << c.name;
        }
        EXPECT_DOUBLE_EQ(m.fraction, c.fraction) << c.name;
    }
}

// The divisor is 2^30 although the unit reads GB: 16ULL << 30 bytes show as 16.0, where 10^9 would
// give 17.2. The compressed size is an exact tie, 2.25, and is expected to come out as 2.2.
TEST_F(BlockModels, MemoryTextsInGibLabelledGB) {
    Snapshot s;
    s.memUsed = uint64_t(13.6 * (1ULL << 30));
    s.memTotal = 16ULL << 30;
    s.memCompressed = uint64_t(2.25 * (1ULL << 30));
    s.swapUsed = 1ULL << 29;
    MemBlockModel m = memBlockModel(s);
    EXPECT_EQ(m.title, "記憶體");
    EXPECT_EQ(m.no, 2);
    EXPECT_EQ(m.used, "13.6");
    EXPECT_EQ(m.unit, "GB");
    EXPECT_EQ(m.total, "/ 16.0 GB");
    EXPECT_EQ(m.detail, "壓縮 2.2 GB · SSD 交換 0.5 GB");
    L10n::language = 1;
    // The model holds finished strings, so the new language shows only in a model built after the
    // switch.
    m = memBlockModel(s);
    EXPECT_EQ(m.title, "Memory");
    EXPECT_EQ(m.detail, "Compressed 2.2 GB · SSD swap 0.5 GB");
}

}  // namespace
