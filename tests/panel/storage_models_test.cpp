// What the storage block's volume rows show, from sample volumes and the edges
// of each rule: sizes, fractions, colours, which texts appear.
#include <gtest/gtest.h>

#include "core/formatters.h"
#include "core/l10n.h"
#include "panel/volume_row_model.h"

namespace {

VolumeInfo volume(const char* id, uint64_t total, uint64_t free, uint64_t purgeable = 0, bool ejectable = false) {
    VolumeInfo v;
    v.id = QString::fromUtf8(id);
    v.name = QStringLiteral("Disk");
    v.total = total;
    v.free = free;
    v.purgeable = purgeable;
    v.ejectable = ejectable;
    return v;
}

class StorageModels : public ::testing::Test {
protected:
    void SetUp() override { L10n::language = 0; }
    void TearDown() override { L10n::language = 0; }
};

TEST_F(StorageModels, SampleVolumes) {
    VolumeInfo startup = volume("/", 2'000'000'000'000, 65'200'000'000, 4'900'000'000);
    startup.name = QStringLiteral("Debian");
    VolumeInfo large = volume("/media/ARC", 5'000'000'000'000, 4'650'000'000'000, 0, true);
    large.readBps = 33'000;
    large.writeBps = 78'800'000;
    VolumeInfo editing = volume("/media/T7 剪輯用", 2'000'000'000'000, 560'100'000'000, 0, true);
    editing.readBps = 156'000;
    editing.writeBps = 175'400;
    VolumeInfo snapshots = volume("/", 994'700'000'000, 35'700'000'000, 446'130'000'000);
    snapshots.snapshots = 3;
    VolumeInfo card = volume("/media/EOS_DIGITAL", 128'000'000'000, 38'400'000'000, 0, true);
    card.isCard = true;

    struct Case {
        VolumeInfo v;
        bool expanded;
        double usage, fullness, reclaim;
        Palette::Role bar;
        std::optional<QString> rates;
        QString usedLine;
        std::optional<TrailingText> detail;
        std::optional<QString> purgeable, finderFree;
    };
    const Case cases[] = {
        {startup, true, 0.9674, 96.495, 0.00245, Palette::hot, {}, "已用 1.93\u00a0TB / 共 2.00\u00a0TB", {},
         "系統可清除空間 4.9\u00a0GB（仍佔用中）", {}},
        {large, false, 0.07, 7, 0, Palette::graph, "↓33\u00a0KB/s ↑78.8\u00a0MB/s", "已用 350.0\u00a0GB / 共 5.00\u00a0TB",
         TrailingText{"↓33\u00a0KB/s  ↑78.8\u00a0MB/s", Palette::ink}, {}, {}},
        {editing, false, 0.71995, 71.995, 0, Palette::graph, {}, "已用 1.44\u00a0TB / 共 2.00\u00a0TB",
         TrailingText{"↓156\u00a0KB/s  ↑175\u00a0KB/s", Palette::ink3}, {}, {}},
        // Drawn 96 % full, but with the purgeable part counted as free only half full.
        {snapshots, true, 0.96411, 51.560, 0.44851, Palette::graph, {}, "已用 959.0\u00a0GB / 共 994.7\u00a0GB", {},
         L10n::format(L10n::text("時光機快照佔用"), QStringLiteral("446.1\u00a0GB")),
         L10n::format(L10n::text("快照說明"), QStringLiteral("481.8\u00a0GB"))},
        {card, false, 0.7, 70, 0, Palette::graph, {}, "已用 89.6\u00a0GB / 共 128.0\u00a0GB",
         TrailingText{"↓0\u00a0KB/s  ↑0\u00a0KB/s", Palette::ink3}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.id.toStdString());
        const VolumeRowModel m = volumeRowModel(c.v, {}, 41.0);
        EXPECT_EQ(m.expanded, c.expanded);
        EXPECT_EQ(m.ejectable, c.v.ejectable);
        EXPECT_NEAR(m.usage, c.usage, 1e-5);
        EXPECT_NEAR(m.fullness, c.fullness, 1e-3);
        EXPECT_NEAR(m.reclaim, c.reclaim, 1e-5);
        EXPECT_EQ(m.barRole, c.bar);
        EXPECT_EQ(m.rates, c.rates);
        EXPECT_EQ(m.usedLine, c.usedLine);
        EXPECT_EQ(m.detail, c.detail);
        EXPECT_EQ(m.purgeable, c.purgeable);
        EXPECT_EQ(m.finderFree, c.finderFree);
        EXPECT_EQ(m.free, formatBytes(c.v.free));
        EXPECT_EQ(m.freeLabel, "剩");
        EXPECT_EQ(m.temperature, c.v.id == "/" ? std::optional<QString>("41°C") : std::nullopt);
        EXPECT_EQ(VolumeRowModel::spacing(m.expanded), c.expanded ? 5 : 3);
        EXPECT_EQ(VolumeRowModel::barHeight(m.expanded), c.expanded ? 5 : 3);
    }
}

TEST_F(StorageModels, EdgesOfTheRules) {
    // Total 0: an empty bar, not full, sizes written as zero.
    VolumeRowModel m = volumeRowModel(volume("/media/empty", 0, 0, 5'000'000'000), {}, {});
    EXPECT_EQ(m.usage, 0);
    EXPECT_EQ(m.fullness, 0);
    EXPECT_EQ(m.reclaim, 0);
    EXPECT_EQ(m.barRole, Palette::graph);
    EXPECT_EQ(m.usedLine, "已用 0\u00a0KB / 共 0\u00a0KB");

    // df's Used where the sample has it: the blocks the file system keeps for root are
    // neither free for the user nor in use (here 167.9 GB of them).
    VolumeInfo reserved = volume("/", 270'600'000'000, 67'700'000'000);
    reserved.used = 35'000'000'000;
    m = volumeRowModel(reserved, {}, {});
    EXPECT_EQ(m.used, 35'000'000'000u);
    EXPECT_EQ(m.usedLine, "已用 35.0\u00a0GB / 共 270.6\u00a0GB");
    EXPECT_DOUBLE_EQ(m.usage, 35.0 / 270.6);
    EXPECT_EQ(m.free, formatBytes(67'700'000'000));
    reserved.used = 300'000'000'000;  // never above the total
    EXPECT_EQ(volumeRowModel(reserved, {}, {}).used, 270'600'000'000u);

    // Free above total: nothing used.
    m = volumeRowModel(volume("/media/odd", 100'000'000'000, 120'000'000'000), {}, {});
    EXPECT_EQ(m.used, 0u);
    EXPECT_EQ(m.usage, 0);
    EXPECT_EQ(m.fullness, 0);

    // Purgeable space: the line and the lighter part from 10^9, the second line from 10^10,
    // and never the lighter part in a collapsed row.
    struct Purge {
        uint64_t purgeable;
        bool ejectable;
        bool line, lighter, finder;
    };
    const Purge purges[] = {
        {999'999'999, false, false, false, false},
        {1'000'000'000, false, true, true, false},
        {10'000'000'000, false, true, true, true},
        {10'000'000'000, true, true, false, true},  // collapsed
    };
    for (const Purge& p : purges) {
        SCOPED_TRACE(p.purgeable);
        m = volumeRowModel(volume("/media/x", 500'000'000'000, 100'000'000'000, p.purgeable, p.ejectable), {}, {});
        EXPECT_EQ(m.expanded, !p.ejectable);
        EXPECT_EQ(m.purgeable.has_value(), p.line);
        EXPECT_EQ(m.reclaim > 0, p.lighter);
        EXPECT_EQ(m.finderFree.has_value(), p.finder);
    }

    // Fullness counts purgeable space as free: 89.9 stays graph, 90 is hot.
    m = volumeRowModel(volume("/", 1'000'000'000'000, 0, 101'000'000'000), {}, {});
    EXPECT_NEAR(m.fullness, 89.9, 1e-9);
    EXPECT_EQ(m.barRole, Palette::graph);
    m = volumeRowModel(volume("/", 1'000'000'000'000, 0, 100'000'000'000), {}, {});
    EXPECT_NEAR(m.fullness, 90, 1e-9);
    EXPECT_EQ(m.barRole, Palette::hot);

    // Busy means above 1,000,000 B/s together.
    for (auto [read, busy] : {std::pair{1'000'000.0, false}, std::pair{1'000'001.0, true}}) {
        VolumeInfo v = volume("/media/x", 1'000'000'000, 500'000'000, 0, true);
        v.readBps = read - 400'000;
        v.writeBps = 400'000;
        m = volumeRowModel(v, {}, {});
        EXPECT_EQ(m.busy, busy) << read;
        EXPECT_EQ(m.rates.has_value(), busy) << read;
        // An expanded row shows them in its details instead.
        EXPECT_FALSE(volumeRowModel(v, {"/media/x"}, {}).rates) << read;
    }
}

TEST_F(StorageModels, ExpansionErrorsAndTemperature) {
    VolumeInfo v = volume("/media/card", 64'000'000'000, 10'000'000'000, 0, true);
    EXPECT_FALSE(volumeRowModel(v, {}, {}).expanded);
    EXPECT_EQ(volumeRowModel(v, {}, {}).chevronHelp, "點一下展開完整資訊");
    EXPECT_TRUE(volumeRowModel(v, {"/media/card"}, {}).expanded);
    EXPECT_EQ(volumeRowModel(v, {"/media/card"}, {}).chevronHelp, "點一下收起");

    // Errors keep it open whatever the set holds, with the count in hot instead of the rates.
    v.ioErrors = 3;
    v.readBps = 5'000'000;
    for (const QSet<QString>& set : {QSet<QString>{}, QSet<QString>{"/media/card"}}) {
        const VolumeRowModel m = volumeRowModel(v, set, {});
        EXPECT_TRUE(m.expanded);
        EXPECT_EQ(m.detail, (TrailingText{"讀寫錯誤 3 次", Palette::hot}));
        EXPECT_FALSE(m.rates);
    }
    L10n::language = 1;
    EXPECT_EQ(volumeRowModel(v, {}, {}).detail->text, "3 I/O errors");
    L10n::language = 0;

    // Only "/" carries the drive temperature, and only when there is one.
    EXPECT_EQ(volumeRowModel(volume("/", 1, 1), {}, 40.6).temperature, "41°C");
    EXPECT_FALSE(volumeRowModel(volume("/", 1, 1), {}, {}).temperature);
    EXPECT_FALSE(volumeRowModel(volume("/home", 1, 1), {}, 40.6).temperature);
    // A volume that cannot be ejected is always open and shows no rates.
    VolumeInfo home = volume("/home", 1'000'000'000, 1'000);
    home.readBps = 9'000'000;
    EXPECT_TRUE(volumeRowModel(home, {}, {}).expanded);
    EXPECT_FALSE(volumeRowModel(home, {}, {}).detail);
}

TEST_F(StorageModels, BlockTitleCarriesTheMachineRates) {
    Snapshot s;
    s.diskRead = 189'000;
    s.diskWrite = 78'975'400;
    s.volumes = {volume("/", 10, 5), volume("/media/b", 10, 5, 0, true)};
    const StorageBlockModel m = storageBlockModel(s, {});
    EXPECT_EQ(m.title, "儲存空間");
    EXPECT_EQ(m.trailing, (TrailingText{"↓189\u00a0KB/s  ↑79.0\u00a0MB/s", Palette::ink2}));
    ASSERT_EQ(m.rows.size(), 2);
    EXPECT_EQ(m.rows[1].id, "/media/b");
}

}  // namespace
