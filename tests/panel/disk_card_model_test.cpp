// What the disk card says for each state of a volume's scan, its media lines,
// its legend and the volume's free-space node.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/prefs.h"
#include "panel/disk_card_model.h"
#include "panel/media_text.h"
#include "platform/runtime/defaults.h"
#include "tests/panel/storage_samples.h"
#include "tests/support/qt_app.h"

namespace {

using K = SpaceNode::Kind;
using Body = DiskCardModel::Body;

using testsupport::cameraCard;

VolumeInfo internal() { return testsupport::startupVolume(); }

// The root starts at 0 and grows with each child, so its size equals the sum of its parts, and an
// empty list gives a root of size 0. Children keep the order given. The media summary is left for
// the test to fill in.
VolumeScanPtr scanOf(const VolumeInfo& v, std::vector<SpaceNodePtr> children) {
    auto root = SpaceNode::make(v.name.toStdString(), v.id.toStdString(), K::dir, 0, 0);
    for (auto& c : children) {
        root->size += c->size;
        root->addChild(c);
    }
    return VolumeScan::make(v.id.toStdString(), v.name.toStdString(), root);
}

SpaceNodePtr node(const char* name, K kind, double gb) { return testsupport::sizedNode(name, kind, gb); }

// The language is static, so it is reset before and after each test, also when one stops at a
// failed ASSERT.
class DiskCardModelTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::language = 0; }
    void TearDown() override { L10n::language = 0; }
};

TEST_F(DiskCardModelTest, BodyByTheFirstStateThatHolds) {
    const ScanStore::Progress running{12'345, 0};
    // Both kinds of volume go through the same four combinations of result and progress. An
    // existing result comes first, then a running scan, then the text for neither.
    for (const VolumeInfo& v : {cameraCard(), internal()}) {
        SCOPED_TRACE(v.id.toStdString());
        // Whether the volume can be ejected decides the body and the width. It is not isCard that
        // does so, which matters for the title checks further down.
        const bool card = v.ejectable;
        const VolumeScanPtr result = scanOf(v, {node("DCIM", K::dir, 80)});

        DiskCardModel m = diskCardModel(v, nullptr, running);
        EXPECT_EQ(m.body, Body::progress);
        EXPECT_EQ(m.text, L10n::format(L10n::text("整理中"), formatCount(12'345)));
        EXPECT_FALSE(m.caption);

        m = diskCardModel(v, result, std::nullopt);
        EXPECT_EQ(m.body, card ? Body::media : Body::map);
        EXPECT_EQ(m.caption.has_value(), !card);
        if (!card) {
            // The result was made a moment ago in this loop, so its age reads as just scanned.
            EXPECT_EQ(*m.caption, "剛剛掃描");
        }

        // A rescan keeps showing the old result, without the caption.
        m = diskCardModel(v, result, running);
        EXPECT_EQ(m.body, card ? Body::media : Body::map);
        EXPECT_FALSE(m.caption);

        m = diskCardModel(v, nullptr, std::nullopt);
        EXPECT_EQ(m.body, card ? Body::reading : Body::notScanned);
        EXPECT_EQ(m.text, card ? "整理中…" : L10n::text("還沒掃描說明"));

        // The width depends on the kind of volume alone, so the card does not change size when a
        // scan starts or ends.
        EXPECT_EQ(m.width, card ? 236 : 224);
        EXPECT_EQ(m.footer, "點一下打開完整分配");
    }
    EXPECT_EQ(diskCardModel(cameraCard(), nullptr, std::nullopt).title, "EOS_DIGITAL・128.0\u00a0GB 卡");
    VolumeInfo drive = cameraCard();
    // Still ejectable, but no longer a card: only the last word of the title changes. The startup
    // volume shows its bare name without a size. The space before GB is a no-break one, so a plain
    // space would fail the comparison.
    drive.isCard = false;
    drive.name = QStringLiteral("T7");
    EXPECT_EQ(diskCardModel(drive, nullptr, std::nullopt).title, "T7・128.0\u00a0GB 硬碟");
    EXPECT_EQ(diskCardModel(internal(), nullptr, std::nullopt).title, "Debian");
    L10n::language = 1;
    EXPECT_EQ(diskCardModel(cameraCard(), nullptr, std::nullopt).title,
              "EOS_DIGITAL・128.0\u00a0GB " + L10n::text("卡"));
}

TEST_F(DiskCardModelTest, MediaLines) {
    const VolumeInfo v = cameraCard();
    // Only videos: one video line, then the dates and the largest file.
    VolumeScanPtr scan = scanOf(v, {});
    // The tree is empty here, so the lines can come from the summary alone. Kinds with a count of
    // 0 get no line. Sizes are decimal: 71,200,000,000 bytes read 71.2 GB.
    scan->media.videos = 58;
    scan->media.videoBytes = 71'200'000'000;
    scan->media.first = spaceDate(1'700'000'000);
    scan->media.last = spaceDate(1'700'600'000);
    scan->media.largestName = "C0041.MP4";
    scan->media.largestBytes = 6'100'000'000;
    MediaLinesModel m = mediaLines(*scan);
    EXPECT_FALSE(m.noMedia);
    ASSERT_EQ(m.lines.size(), 3);
    EXPECT_EQ(m.lines[0], (MediaLinesModel::Line{"影片", "58 支・71.2\u00a0GB"}));
    EXPECT_EQ(m.lines[1], (MediaLinesModel::Line{"檔案日期", dateRangeText(*scan->media.first, *scan->media.last)}));
    EXPECT_EQ(m.lines[2], (MediaLinesModel::Line{"最大的檔案", "C0041.MP4・6.1\u00a0GB"}));

    // All three kinds, no dates, no largest file.
    scan->media = MediaSummary{};
    scan->media.photos = 342;
    scan->media.photoBytes = 18'400'000'000;
    scan->media.videos = 1;
    scan->media.videoBytes = 5'000'000;
    scan->media.audios = 2;
    scan->media.audioBytes = 3'000'000;
    m = mediaLines(*scan);
    ASSERT_EQ(m.lines.size(), 3);
    EXPECT_EQ(m.lines[0].key, "照片");
    // The order is photos, videos, audio. Without dates and a largest file no empty lines follow.
    // Megabytes have no decimals: 3,000,000 bytes read 3 MB.
    EXPECT_EQ(m.lines[2], (MediaLinesModel::Line{"錄音", "2 個・3\u00a0MB"}));

    // No media: the text, then the first three folders or packages.
    scan = scanOf(v, {node("DCIM", K::dir, 9), node("notes.txt", K::file, 8), node("Lib.bundle", K::package, 7),
                      node("MISC", K::dir, 6), node("PRIVATE", K::dir, 5)});
    // With all media counts at 0 the folders step in. notes.txt is passed over although it is the
    // second largest, Lib.bundle counts as a package, and PRIVATE would be the fourth and is left
    // out.
    m = mediaLines(*scan);
    EXPECT_EQ(m.noMedia, "沒有照片、影片或錄音");
    ASSERT_EQ(m.lines.size(), 3);
    EXPECT_EQ(m.lines[0], (MediaLinesModel::Line{"DCIM", "9.0\u00a0GB"}));
    EXPECT_EQ(m.lines[1].key, "Lib.bundle");
    EXPECT_EQ(m.lines[2].key, "MISC");
    // No folders: the text alone.
    m = mediaLines(*scanOf(v, {node("notes.txt", K::file, 8)}));
    EXPECT_EQ(m.noMedia, "沒有照片、影片或錄音");
    EXPECT_TRUE(m.lines.isEmpty());
}

TEST_F(DiskCardModelTest, LegendFollowsTheCellsColours) {
    VolumeInfo v = internal();
    // A snapshot node first is skipped; the next two children are listed.
    VolumeScanPtr scan = scanOf(v, {node("快照", K::snapshots, 900), node("影片", K::dir, 700),
                                    node("系統與其他", K::system, 600), node("圖片", K::dir, 300)});
    // The swatch numbers follow the rank by size among all cells of the map, including the free
    // space, so the size of the free space matters to the folders' colours.
    v.free = 65'200'000'000;  // below both listed children
    DiskCardModel m = diskCardModel(v, scan, std::nullopt);
    // Four children and the free space. The snapshot node stays in the map although the legend
    // leaves it out.
    ASSERT_EQ(m.mapItems.size(), 5u);
    EXPECT_EQ(m.mapItems.back(), diskFreeNode(v));
    ASSERT_EQ(m.legend.size(), 3);
    // The snapshots with 900 GB take entry 0, so the folder with 700 GB has entry 1 although it is
    // the first row.
    EXPECT_EQ(m.legend[0], (LegendRow{LegendRow::Swatch::rank, 1, "影片", "700.0\u00a0GB"}));  // behind the snapshot node
    EXPECT_EQ(m.legend[1], (LegendRow{LegendRow::Swatch::muted, 0, "系統與其他", "600.0\u00a0GB"}));
    EXPECT_EQ(m.legend[2], (LegendRow{LegendRow::Swatch::none, 0, "可用", "65.2\u00a0GB"}));

    // Free space larger than every folder outranks them: the swatches move down with their cells.
    scan = scanOf(v, {node("影片", K::dir, 700), node("圖片", K::dir, 300)});
    v.free = 1'000'000'000'000;
    m = diskCardModel(v, scan, std::nullopt);
    // 1000 GB of free space rank first and take entry 0, which moves 700 GB to entry 1 and 300 GB
    // to entry 2.
    EXPECT_EQ(m.legend[0].paletteEntry, 1);
    EXPECT_EQ(m.legend[1].paletteEntry, 2);
    // Where it ranks below both, entries 0 and 1 as the first two.
    v.free = 100'000'000'000;
    m = diskCardModel(v, scan, std::nullopt);
    EXPECT_EQ(m.legend[0].paletteEntry, 0);
    EXPECT_EQ(m.legend[1].paletteEntry, 1);
}

TEST_F(DiskCardModelTest, FreeNodeIsOnePerVolumeAndFollowsSizeAndLanguage) {
    testsupport::qtApp("test_disk_card_model");
    QTemporaryDir dir;
    // Set before the Defaults are built, so the language chosen below is stored in the temporary
    // directory.
    setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
    Defaults defaults(QStringLiteral("diskcard-free"));
    Prefs prefs(defaults);
    prefs.setLanguage(0);

    VolumeInfo v = internal();
    const SpaceNodePtr first = diskFreeNode(v);
    EXPECT_EQ(first->kind, K::free);
    EXPECT_EQ(first->size, v.free);
    EXPECT_EQ(first->name(), "可用");
    // Free space is no place on the disk, so code that opens or walks a node finds neither a path
    // nor children here.
    EXPECT_TRUE(first->path().empty());
    EXPECT_TRUE(first->children.empty());

    v.free = 1'234;
    prefs.setLanguage(1);
    const SpaceNodePtr again = diskFreeNode(v);
    // This compares pointers. The node is updated in place, so whoever still holds the first one
    // sees the new size and name too.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->size, 1'234u);
    EXPECT_EQ(again->name(), L10n::text("可用").toStdString());
    // Guards the line above, which would also pass if the text had no translation and came back
    // unchanged.
    EXPECT_NE(again->name(), "可用");
    EXPECT_NE(diskFreeNode(cameraCard()), first);
    // Changing the prefs also changed the process-wide language, so it is put back.
    prefs.setLanguage(0);
}

}  // namespace
