// The sample data of the documentation pictures: the start-up tree's sums and
// order, the verdicts its Linux places get, the two size sorts, the card scan.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/sampler.h"
#include "diagnostics/snapshot_samples.h"
#include "space/path_profile.h"
#include "space/safety_rules.h"
#include "space/scan_store.h"
#include "spacewindow/treemap_layout.h"
#include "tests/support/qt_app.h"

namespace {

const std::string home = "/home/ada";

SpaceNodePtr child(const SpaceNodePtr& parent, const std::string& name) {
    for (const SpaceNodePtr& c : parent->children)
        if (c->name() == name) return c;
    return nullptr;
}

TEST(SnapshotSamples, SumsSizesAndCounts) {
    // Dates are whole seconds.
    using std::chrono::seconds, std::chrono::system_clock, std::chrono::time_point_cast;
    const auto before = time_point_cast<seconds>(system_clock::now());
    const SampleStartupTree t = sampleStartupTree(home);
    const auto after = time_point_cast<seconds>(system_clock::now());
    ASSERT_TRUE(t.root && t.movies && t.library);
    EXPECT_EQ(t.movies->name(), "影片");
    EXPECT_EQ(t.library->name(), "資源庫");
    EXPECT_EQ(t.movies->size, 727'400'000'000u);
    EXPECT_EQ(t.library->size, 154'000'000'000u);
    // Each leaf's gigabytes are cut to whole bytes.
    EXPECT_EQ(t.root->size, 1'566'399'999'999u);
    for (const SpaceNodePtr& n : {t.root, t.movies, t.library}) EXPECT_EQ(n->files, 0) << n->name();
    EXPECT_EQ(t.root->path(), "/");
    EXPECT_EQ(t.root->children.size(), 9u);
    EXPECT_EQ(t.movies->children.size(), 7u);
    // A leaf: size and count from its gigabytes, dated 12 days ago.
    EXPECT_EQ(t.clip->size, 48'200'000'000u);
    EXPECT_EQ(t.clip->files, 1446);
    ASSERT_TRUE(t.clip->date);
    const auto twelveDays = seconds(1'036'800);
    EXPECT_GE(*t.clip->date, before - twelveDays);
    EXPECT_LE(*t.clip->date, after - twelveDays);
}

TEST(SnapshotSamples, ChildrenAreLargestFirstAndKnowTheirParent) {
    const SampleStartupTree t = sampleStartupTree(home);
    std::vector<SpaceNodePtr> all{t.root};
    for (size_t i = 0; i < all.size(); ++i) {
        const SpaceNodePtr node = all[i];
        for (size_t c = 0; c < node->children.size(); ++c) {
            EXPECT_EQ(node->children[c]->parent.lock(), node);
            if (c > 0) {
                EXPECT_GE(node->children[c - 1]->size, node->children[c]->size) << node->name();
            }
            all.push_back(node->children[c]);
        }
    }
    EXPECT_EQ(all.size(), 23u);
    // "圖片" and its only child measure the same; the largest child goes first.
    EXPECT_EQ(t.root->children.front(), t.movies);
    EXPECT_EQ(child(t.root, "圖片")->size, t.photoLibrary->size);
}

TEST(SnapshotSamples, SortsKeepTiesInOrder) {
    using Sizes = std::vector<std::pair<const char*, uint64_t>>;
    struct Case {
        Sizes sizes;
        const char* order;  // largest first, ties as given
    };
    const Case cases[] = {
        {{{"a", 5}, {"b", 9}, {"c", 5}, {"d", 9}, {"e", 5}}, "bdace"},
        {{{"a", 1}, {"b", 2}, {"c", 3}}, "cba"},
        {{{"a", 7}, {"b", 7}}, "ab"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        std::vector<SpaceNodePtr> nodes;
        std::vector<BigFile> files;
        for (auto [name, size] : c.sizes) {
            nodes.push_back(SpaceNode::make(name, std::string("/") + name, SpaceNode::Kind::file, size, 1));
            files.push_back(BigFile::make(name, std::string("/") + name, size, std::nullopt));
        }
        sortNodesBySize(nodes);
        sortBigFilesBySize(files);
        std::string nodeOrder, fileOrder;
        for (const auto& n : nodes) nodeOrder += n->name();
        for (const auto& f : files) fileOrder += f.name;
        EXPECT_EQ(nodeOrder, c.order);
        EXPECT_EQ(fileOrder, c.order);
    }

    // The tree's builder sorts the same way.
    const SpaceNodePtr tied = sampleSpaceTree("t", "/t", SpaceNode::Kind::dir, 2,
                                              {sampleSpaceTree("x", "/t/x", SpaceNode::Kind::dir, 1),
                                               sampleSpaceTree("y", "/t/y", SpaceNode::Kind::dir, 1)});
    EXPECT_EQ(tied->children[0]->name(), "x");
    EXPECT_EQ(tied->children[1]->name(), "y");
}

// Each sample node's Linux place gets the verdict the original place gets under the original rules.
TEST(SnapshotSamples, LinuxPlacesKeepTheOriginalVerdicts) {
    const std::string H = home;
    const std::map<std::string, std::pair<std::string, std::string>> original{
        {"影片", {H + "/Movies", "影片"}},
        {"城市旅拍 A", {H + "/Movies/城市旅拍 A", "城市旅拍 A"}},
        {"C0012.MXF", {H + "/Movies/城市旅拍 A/C0012.MXF", "C0012.MXF"}},
        {"海邊旅拍 B", {H + "/Movies/海邊旅拍 B", "海邊旅拍 B"}},
        {"山區旅拍 C", {H + "/Movies/山區旅拍 C", "山區旅拍 C"}},
        {"匯出", {H + "/Movies/匯出", "匯出"}},
        {SnapshotSamples::previewFolderName,
         {H + "/Movies/Adobe Premiere Pro Video Previews", "Adobe Premiere Pro Video Previews"}},
        {"Proxies", {H + "/Movies/城市旅拍 A/Proxies", "Proxies"}},
        {"山區旅拍_粗剪.drp", {H + "/Movies/山區旅拍_粗剪.prproj", "山區旅拍_粗剪.prproj"}},
        {"圖片", {H + "/Pictures", "圖片"}},
        {"照片圖庫.photoslibrary", {H + "/Pictures/照片圖庫.photoslibrary", "照片圖庫.photoslibrary"}},
        {"下載項目", {H + "/Downloads", "下載項目"}},
        {"/opt", {"/Applications", "應用程式"}},
        // The system's folders the original left in "System & other" are kept, as /Library is.
        {"/usr", {"/Library", "資源庫（系統）"}},
        {"/var", {"/Library", "資源庫（系統）"}},
        {"資源庫", {H + "/Library", "資源庫"}},
        {"Media Cache Files", {H + "/Library/Application Support/Adobe/Common/Media Cache Files", "Media Cache Files"}},
        {"DerivedData", {H + "/Library/Developer/Xcode/DerivedData", "DerivedData"}},
        {"Backup", {H + "/Library/Application Support/MobileSync/Backup", "Backup"}},
        {"Caches", {H + "/Library/Caches", "Caches"}},
        {"文件", {H + "/Documents", "文件"}},
    };
    const SafetyRules mac = SafetyRules::forMac(macProfile(H));
    const SafetyRules linux = SafetyRules::forLinux(linuxProfile(H));
    const SampleStartupTree t = sampleStartupTree(H);

    std::vector<SpaceNodePtr> nodes(t.root->children);
    int compared = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const SpaceNode& n = *nodes[i];
        for (const SpaceNodePtr& c : n.children) nodes.push_back(c);
        if (n.kind == SpaceNode::Kind::system || n.kind == SpaceNode::Kind::snapshots) {
            // Judged by kind alone, whatever the rules.
            EXPECT_EQ(safetyOfNode(n, linux).safety, safetyOfNode(n, mac).safety) << n.name();
            ++compared;
            continue;
        }
        const auto at = original.find(std::string(n.name()));
        ASSERT_NE(at, original.end()) << n.name();
        const Safety want = mac.info(at->second.first, at->second.second).safety;
        EXPECT_EQ(safetyOfNode(n, linux).safety, want) << n.name() << " at " << n.path();
        ++compared;
    }
    EXPECT_EQ(compared, 22);
    // The rows where the rules decide something: not everything is the default "maybe".
    EXPECT_EQ(mac.info(H + "/Movies/Adobe Premiere Pro Video Previews", "Adobe Premiere Pro Video Previews").safety,
              Safety::app);
    EXPECT_EQ(mac.info(H + "/Library/Developer/Xcode/DerivedData", "DerivedData").safety, Safety::ok);
}

TEST(SnapshotSamples, CardScanIsFreshAndStartupScanListsTwoFiles) {
    testsupport::qtApp<QApplication>("snapshot-samples");
    ScanStore store;
    store.setResult(sampleCardScan());
    const SampleStartupTree t = sampleStartupTree(home);
    const VolumeScanPtr startup = sampleStartupScan(t);
    store.setResult(startup);
    EXPECT_TRUE(store.isFresh(SnapshotSamples::cameraCard()));
    const VolumeScanPtr card = store.result(SnapshotSamples::cameraCard().id.toStdString());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->root->size, 89'600'000'000u);
    EXPECT_EQ(card->media.photos, 342);
    EXPECT_EQ(card->media.videos, 58);

    ASSERT_EQ(startup->top.size(), 2u);
    EXPECT_EQ(startup->top[0].path, home + "/Pictures/照片圖庫.photoslibrary");
    EXPECT_EQ(startup->top[1].name, "C0012.MXF");
    EXPECT_EQ(startup->root, t.root);
    EXPECT_TRUE(store.scanning().empty());
}

TEST(SnapshotSamples, SamplersPublishTheGivenVolumes) {
    testsupport::qtApp<QApplication>("snapshot-samples");
    Snapshot base;
    base.cpuTotal = 12;
    auto sampler = sampleSampler(base, {SnapshotSamples::startupWithSnapshots()});
    ASSERT_EQ(sampler->snap().volumes.size(), 1u);
    EXPECT_EQ(sampler->snap().volumes[0].snapshots, 3);
    EXPECT_EQ(sampler->latest().cpuTotal, 12);
}

}  // namespace
