// The disk card over a real scan store: the automatic scan of an ejectable
// volume (a real folder of photos and videos), the click that opens the
// space window, the legend's colours against the mini map's cells, and the
// card's pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/sampler.h"
#include "core/sampler_readers.h"
#include "diagnostics/snapshot_samples.h"
#include "panel/disk_flyout.h"
#include "panel/flyout.h"
#include "space/scan_store.h"
#include "spacewindow/treemap_view.h"
#include "tests/panel/storage_samples.h"
#include "tests/space/latch_scanner.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/view_pictures.h"

namespace {

using testsupport::waitUntil;
using K = SpaceNode::Kind;
using Body = DiskCardModel::Body;

using testsupport::GB;
using testsupport::cameraCard;
using testsupport::click;
using testsupport::settle;
using testsupport::startupVolume;


SpaceNodePtr node(const char* name, K kind, double gb) { return testsupport::sizedNode(name, kind, gb); }

// The start-up volume's top level of the documentation sample.

VolumeScanPtr startupScan() {
    auto root = SpaceNode::make("Debian", "/", K::dir, 0, 0);
    for (auto c : {node("影片", K::dir, 727.4), node("圖片", K::dir, 356), node("資源庫", K::dir, 154),
                   node("應用程式", K::dir, 128), node("下載項目", K::dir, 96), node("文件", K::dir, 64),
                   node("系統與其他", K::system, 41), node("快照", K::snapshots, 4.9)}) {
        root->size += c->size;
        root->addChild(c);
    }
    root->sortChildren();
    return VolumeScan::make("/", "Debian", root);
}


class DiskFlyoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        L10n::language = 0;
        held = std::make_unique<ScanStore>(latches.factory());
    }
    void TearDown() override {
        latches.releaseAll();
        held.reset();
        L10n::language = 0;
    }
    // Starts a scan of `v` in the held store (unless one runs) and waits until it has counted `files`.
    void scanUntil(const VolumeInfo& v, int64_t files) {
        if (!latchOf.count(v.id)) {
            held->scan(v);
            latchOf[v.id] = latches.made() - 1;
        }
        latches[latchOf[v.id]].files = files;
        ASSERT_TRUE(waitUntil([&] {
            auto it = held->scanning().find(volumeKey(v.id));
            return it != held->scanning().end() && it->second.files == files;
        }));
    }

    spacetest::LatchFactory latches;
    std::map<QString, size_t> latchOf;  // volume id -> its scan among the latches
    std::unique_ptr<ScanStore> held;    // its scans run until the test ends
};

TEST_F(DiskFlyoutTest, ShowingAnEjectableVolumeScansItOnce) {
    // A folder of photos and videos stands as a memory card.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "C0001.MP4"})
        std::ofstream(dir.filePath(name).toStdString()) << std::string(4096, 'x');
    VolumeInfo card;
    card.id = dir.path();
    card.name = QStringLiteral("CARD");
    card.total = 64 * GB;
    card.free = 60 * GB;
    card.ejectable = true;
    card.isCard = true;

    std::atomic<int> scans{0};
    const ScannerFactory real = spaceScannerFactory();
    ScanStore store([&] {
        ++scans;
        return real();
    });
    auto first = std::make_unique<DiskFlyout>(card, [] {}, &store);
    EXPECT_EQ(first->model().body, Body::reading);
    first->show();
    EXPECT_EQ(scans, 1);
    // Shown again while the scan runs: nothing new.
    DiskFlyout second(card, [] {}, &store);
    second.show();
    EXPECT_EQ(scans, 1);

    ASSERT_TRUE(waitUntil([&] { return store.result(volumeKey(card.id)) != nullptr; }));
    settle();
    EXPECT_EQ(first->model().body, Body::media);
    QStringList keys;
    for (const auto& line : first->model().media.lines) keys << line.key;
    EXPECT_EQ(keys.mid(0, 2), (QStringList{"照片", "影片"}));
    EXPECT_EQ(first->model().media.lines[0].value, "2 張・8\u00a0KB");

    // A fresh result starts nothing; an internal volume is never scanned.
    DiskFlyout third(card, [] {}, &store);
    third.show();
    VolumeInfo internal = card;
    internal.ejectable = false;
    internal.id = dir.path() + "/..";
    DiskFlyout fourth(internal, [] {}, &store);
    fourth.show();
    settle();
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(fourth.model().body, Body::notScanned);
}

TEST_F(DiskFlyoutTest, ClickHidesTheCardThenOpensTheSpaceWindow) {
    testsupport::CardPanel p("diskcard-click");
    Flyout& flyout = Flyout::shared();
    ASSERT_NE(p.block, nullptr);
    VolumeRow* row = p.block->row("/");
    ASSERT_NE(row, nullptr);
    testsupport::enter(row);
    ASSERT_EQ(flyout.shownKey(), "disk-/");
    auto* card = flyout.host() ? flyout.host()->findChild<DiskFlyout*>() : nullptr;
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->model().title, "Debian");
    click(card, QPointF(card->width() / 2.0, card->height() / 2.0));
    EXPECT_EQ(p.opened, QStringList{"/"});
    EXPECT_FALSE(flyout.shownKey());
}

TEST_F(DiskFlyoutTest, LegendSwatchesShowTheirCellsColours) {
    // Free space larger than every folder: it outranks them in the map.
    VolumeInfo roomy = startupVolume();
    roomy.free = 1'500 * GB;
    auto root = SpaceNode::make("Debian", "/", K::dir, 0, 0);
    for (auto c : {node("影片", K::dir, 300), node("圖片", K::dir, 150), node("文件", K::dir, 50)}) {
        root->size += c->size;
        root->addChild(c);
    }
    ScanStore store;
    store.setResult(VolumeScan::make("/", "Debian", root));
    for (const testsupport::Look look : testsupport::allLooks) {
        DiskFlyout card(roomy, [] {}, &store);
        card.setShadowed(false);
        ASSERT_EQ(card.model().body, Body::map);
        const QImage image = testsupport::render(card, look);
        ASSERT_NE(card.map(), nullptr);
        const QList<QRect> swatches = card.swatchRects();
        ASSERT_EQ(swatches.size(), 3);
        for (int i = 0; i < 2; ++i) {
            const SpaceNodePtr child = root->children[size_t(i)];
            QRectF cell;
            for (const Treemap::Box& b : card.map()->boxes())
                if (b.node == child) cell = b.rect;
            ASSERT_FALSE(cell.isEmpty());
            const QPoint inMap = card.map()->mapTo(&card, cell.center().toPoint());
            const QPoint inSwatch = swatches[i].center();
            EXPECT_EQ(image.pixelColor(inSwatch), image.pixelColor(inMap))
                << i << " " << testsupport::schemeName(look.scheme);
        }
    }
}

// The card shown beside a row reads the free space of every later sample, as the row
// does: the two never show two readings.
TEST_F(DiskFlyoutTest, TheFreeFigureFollowsEverySample) {
    VolumeInfo v = startupVolume();
    auto root = SpaceNode::make("Debian", "/", K::dir, 0, 0);
    for (auto c : {node("影片", K::dir, 300), node("圖片", K::dir, 150)}) {
        root->size += c->size;
        root->addChild(c);
    }
    ScanStore store;
    store.setResult(VolumeScan::make("/", "Debian", root));
    Sampler sampler(1.0, std::make_unique<SamplerReaders>());
    DiskFlyout card(v, [] {}, &store);
    card.followSamples(sampler);
    ASSERT_EQ(card.model().body, Body::map);
    ASSERT_EQ(card.model().legend.back().value, formatBytes(v.free));

    Snapshot s = Snapshot::empty();
    v.free -= 600'000'000;
    s.volumes = {v};
    sampler.record(s);
    sampler.publish();
    EXPECT_EQ(card.model().legend.back().value, formatBytes(v.free));
    EXPECT_EQ(card.model().mapItems.back()->size, v.free);
}

// The store publishes every progress step of any scan; the card makes its rows
// again only when what it shows changes.
TEST_F(DiskFlyoutTest, ProgressElsewhereLeavesTheRowsAlone) {
    held->setResult(startupScan());
    VolumeInfo other = cameraCard();
    other.id = QStringLiteral("/media/NIKON");
    DiskFlyout disk(startupVolume(), [] {}, held.get());
    DiskFlyout reading(other, [] {}, held.get());
    // Guarded: a new map may come at the old one's address.
    QPointer<TreemapView> map = disk.map();
    ASSERT_NE(map, nullptr);
    for (const int64_t files : {1, 2}) {
        scanUntil(other, files);
        EXPECT_EQ(disk.map(), map.data());
        EXPECT_EQ(reading.model().text, L10n::format(L10n::text("整理中"), QString::number(files)));
    }
    // A rescan of the volume itself drops the caption and keeps the result on
    // show; its progress steps change nothing more.
    scanUntil(startupVolume(), 7);
    EXPECT_EQ(disk.model().body, Body::map);
    EXPECT_FALSE(disk.model().caption);
    map = disk.map();
    scanUntil(startupVolume(), 8);
    EXPECT_EQ(disk.map(), map.data());
    EXPECT_NE(map, nullptr);
}

TEST_F(DiskFlyoutTest, Pictures) {
    ScanStore& store = *held;
    store.setResult(startupScan());
    store.setResult(sampleCardScan());
    VolumeInfo scanning = cameraCard();
    scanning.id = QStringLiteral("/media/NIKON");
    scanning.name = QStringLiteral("NIKON D850");
    scanUntil(scanning, 12'345);
    for (const testsupport::Look look : testsupport::allLooks) {
        L10n::language = look.language;
        DiskFlyout disk(startupVolume(), [] {}, &store);
        EXPECT_EQ(disk.model().body, Body::map);
        EXPECT_FALSE(testsupport::savePicture(testsupport::render(disk, look), "cards", "disk", look).empty());
        DiskFlyout media(SnapshotSamples::cameraCard(), [] {}, &store);
        EXPECT_EQ(media.model().body, Body::media);
        EXPECT_FALSE(testsupport::savePicture(testsupport::render(media, look), "cards", "disk-media", look).empty());
        DiskFlyout reading(scanning, [] {}, &store);
        for (const DiskFlyout* card : {&disk, &media, &reading})
            EXPECT_EQ(card->width(), card->model().width + 2 * FlyCard::margin);
        EXPECT_EQ(reading.model().body, Body::progress);
        EXPECT_FALSE(
            testsupport::savePicture(testsupport::render(reading, look), "cards", "disk-scanning", look).empty());
    }
}

}  // namespace
