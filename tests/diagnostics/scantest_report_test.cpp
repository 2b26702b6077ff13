// The report's lines from hand-built scans: which children, grandchildren and
// files are listed, and how each line is put together.
#include "diagnostics/scan_report.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/formatters.h"
#include "panel/media_text.h"

namespace {

// The shared safety rules are built once, from HOME at first use.
class TesterHome : public ::testing::Environment {
public:
    // The third argument overwrites a HOME that is already set, so the verdicts expected below for
    // paths under /home/tester do not depend on who runs the tests.
    void SetUp() override { ::setenv("HOME", "/home/tester", 1); }
};
// Registering during static initialisation puts SetUp ahead of the first test, which is in time
// for that first use of HOME. The test framework owns the object and deletes it.
const auto* const testerHome = ::testing::AddGlobalTestEnvironment(new TesterHome);

// The ideographic space U+3000, which stands between name, size and verdict in the listed lines.
const QString sp(QChar(0x3000));
// The report writes sizes with ordinary blanks (the views keep number and unit together).
QString B(uint64_t n) { return formatBytes(n).replace(QChar(0xA0), QLatin1Char(' ')); }

SpaceNodePtr node(const std::string& name, const std::string& path, SpaceNode::Kind kind, uint64_t size) {
    return SpaceNode::make(name, path, kind, size, 1);
}
// The name is the last part of the path: "/home/tester/.cache/pip" gives "pip". The path must
// contain a slash and must not end in one, or the name comes out wrong or empty.
SpaceNodePtr dir(const std::string& path, uint64_t size) {
    return node(path.substr(path.rfind('/') + 1), path, SpaceNode::Kind::dir, size);
}

TEST(ScanReport, HeaderInUtc) {
    const auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1772357400));  // 2026-03-01 09:30:00 UTC
    EXPECT_EQ(scanReportHeader(t), QStringLiteral("掃描實測 2026-03-01 09:30:00 +0000\n"));
}

TEST(ScanReport, VolumeLine) {
    VolumeInfo v;
    v.id = QStringLiteral("/media/u/CARD");
    v.name = QStringLiteral("CARD");
    v.total = 64'000'000'000;
    v.free = 60'000'000'000;
    v.ejectable = true;
    v.isCard = true;
    // Used is total minus free here: 64 GB less 60 GB gives 4 GB.
    EXPECT_EQ(scanReportVolumeLine(v), "\n== CARD（/media/u/CARD）共 " + B(64'000'000'000) + "、已用 " + B(4'000'000'000) +
                                           "、可退出 true、記憶卡 true\n");

    // More free than total (a file system that over-reports) shows nothing used.
    v.free = 70'000'000'000;
    v.ejectable = false;
    v.isCard = false;
    // A line break inside a name has to come out as the four characters \x0a, otherwise the name
    // would split the volume's line in two.
    v.name = QStringLiteral("two\nlines");
    EXPECT_EQ(scanReportVolumeLine(v), "\n== two\\x0alines（/media/u/CARD）共 " + B(64'000'000'000) + "、已用 0 KB" +
                                           "、可退出 false、記憶卡 false\n");

    // With the file system's used blocks the figure is df's Used: the root reserve is not in it.
    v.free = 13'000'000'000;
    // The second argument replaces the subtraction: 64 GB less 13 GB free would give 51 GB, but
    // the 46 GB handed in is what gets printed. The 5 GB between them is the reserve.
    EXPECT_EQ(scanReportVolumeLine(v, 46'000'000'000), "\n== two\\x0alines（/media/u/CARD）共 " + B(64'000'000'000) +
                                                           "、已用 " + B(46'000'000'000) + "、可退出 false、記憶卡 false\n");
}

TEST(ScanReport, ReserveLine) {
    auto root = SpaceNode::make("Disk", "/", SpaceNode::Kind::dir, 0, 0);
    root->addChild(SpaceNode::make("系統與其他", "", SpaceNode::Kind::system, 168'000'000'000, 0));
    VolumeScan scan("/", "Disk", root);
    // As long as reservedBytes is not set the line must be missing altogether, even though the
    // system node is there.
    EXPECT_FALSE(scanReportSection(scan, 1, 1).contains(QStringLiteral("保留給 root")));
    scan.reservedBytes = 167'800'000'000;
    EXPECT_TRUE(scanReportSection(scan, 1, 1).contains(QStringLiteral("  系統與其他含保留給 root 的 ") + B(167'800'000'000) + "\n"));
}

TEST(ScanReport, FixedLines) {
    EXPECT_EQ(scanReportFailureLine(), QStringLiteral("  掃描失敗\n"));
    EXPECT_EQ(scanReportClosing(), QStringLiteral("\n完成\n"));
}

TEST(ScanReport, SectionListsChildrenGrandchildrenAndSideLists) {
    const std::string h = "/home/tester";
    auto root = node("Home", h, SpaceNode::Kind::dir, 0);

    // Its children are ok, unlike the folder itself: both listed.
    auto cache = dir(h + "/.cache", 9000);
    cache->addChild(dir(h + "/.cache/pip", 5000));
    cache->addChild(dir(h + "/.cache/thumbnails", 4000));
    root->addChild(cache);

    // The first four share the folder's verdict; the fifth differs but is not looked at.
    auto config = dir(h + "/.config", 8000);
    for (const char* name : {"a", "b", "c", "d", "node_modules"}) config->addChild(dir(h + "/.config/" + name, 100));
    root->addChild(config);

    // A package gets no mark, but its children are still looked at.
    auto package = node("Tool.app", h + "/Tool.app", SpaceNode::Kind::package, 7000);
    package->addChild(dir(h + "/.var/app", 7000));
    // The child's path lies outside Tool.app and earns a verdict of its own, [到原 App 刪] against
    // the package's [看情況]. That difference is what gets it listed.
    root->addChild(package);

    root->addChild(dir(h + "/Empty", 6000));
    root->addChild(node("notes.txt", h + "/notes.txt", SpaceNode::Kind::file, 5000));
    // This node has no path to judge, yet it still gets a verdict, [系統自己管].
    root->addChild(SpaceNode::make("時光機快照", "", SpaceNode::Kind::snapshots, 4000, 0));
    // The six nodes above plus these 14 exceed the 14 lines the section lists, so only f0 to f7
    // appear. Their sizes rise from 100 to 113, so f0 coming first also shows that the section
    // keeps the order of the tree and does not sort.
    for (int i = 0; i < 14; ++i) root->addChild(dir(h + "/f" + std::to_string(i), 100 + i));  // 20 in all
    // Set by hand once the children are in. The section's first line prints this figure, which is
    // not the sum of the children.
    root->size = 123'456'789;

    VolumeScan scan("/", "Home", root);
    scan.deniedCount = 2;
    scan.media.photos = 3;
    scan.media.photoBytes = 30'000;
    scan.media.audios = 1;
    scan.media.audioBytes = 4'000;
    scan.media.first = spaceDate(1'700'000'000);
    scan.media.last = spaceDate(1'710'000'000);
    // Six files from 900 MB down to 400 MB in steps of 100 MB. The section names the first five,
    // so sixth.bin must not appear, and each verdict follows from the file's own path.
    const char* topPaths[] = {"/.cache/x.bin", "/Videos/a.mov", "/.var/app/d.db", "/.config/rc", "/b.iso", "/sixth.bin"};
    uint64_t size = 900'000'000;
    for (const char* p : topPaths) {
        const std::string path = h + p;
        scan.top.push_back(BigFile::make(path.substr(path.rfind('/') + 1), path, size, std::nullopt));
        size -= 100'000'000;
    }
    // The three candidates are left empty because the expected text needs nothing but their
    // number.
    scan.dupCandidates.resize(3);

    const QString expected =
        "  花 3.0 秒・" + formatCount(1234) + " 個檔案・沒權限 2 個資料夾・合計 " + B(123'456'789) + "\n" +
        "  .cache" + sp + B(9000) + sp + "[看情況] ›\n" +
        "      └ pip" + sp + B(5000) + sp + "[可以刪]\n" +
        "      └ thumbnails" + sp + B(4000) + sp + "[可以刪]\n" +
        "  .config" + sp + B(8000) + sp + "[不要刪] ›\n" +
        "  Tool.app" + sp + B(7000) + sp + "[看情況]\n" +
        "      └ app" + sp + B(7000) + sp + "[到原 App 刪]\n" +
        "  Empty" + sp + B(6000) + sp + "[看情況]\n" +
        "  notes.txt" + sp + B(5000) + sp + "[看情況]\n" +
        "  時光機快照" + sp + B(4000) + sp + "[系統自己管]\n" +
        [&] {
            // Six listed nodes plus these eight make the 14 lines; f8 to f13 are cut off without
            // any remark.
            QString fillers;
            for (int i = 0; i < 8; ++i) fillers += "  f" + QString::number(i) + sp + B(100 + i) + sp + "[看情況]\n";
            return fillers;
        }() +
        "  照片 3 張 " + B(30'000) + "、影片 0 支 " + B(0) + "、錄音 1 個 " + B(4'000) + "、" +
        dateRangeText(*scan.media.first, *scan.media.last) + "\n" +
        "  最大的檔案：x.bin " + B(900'000'000) + " [可以刪]；a.mov " + B(800'000'000) + " [看情況]；d.db " +
        B(700'000'000) + " [到原 App 刪]；rc " + B(600'000'000) + " [不要刪]；b.iso " + B(500'000'000) + " [看情況]\n" +
        "  50 MB 以上（找重複用）：3 個\n";
    // 3.04 seconds is printed with one decimal as 3.0. Comparing as std::string lets a mismatch
    // show up as readable text.
    EXPECT_EQ(scanReportSection(scan, 3.04, 1234).toStdString(), expected.toStdString());
}

TEST(ScanReport, SectionOfAnEmptyVolume) {
    auto root = node("Empty", "/media/u/E", SpaceNode::Kind::dir, 0);
    VolumeScan scan("/media/u/E", "Empty", root);
    // Without first and last dates the media line ends after the audio size, with no separator
    // left hanging. The label for the biggest files stays even when there are none to name, and
    // 0.04 seconds rounds to 0.0.
    EXPECT_EQ(scanReportSection(scan, 0.04, 0).toStdString(),
              "  花 0.0 秒・0 個檔案・沒權限 0 個資料夾・合計 0 KB\n"
              "  照片 0 張 0 KB、影片 0 支 0 KB、錄音 0 個 0 KB\n"
              "  最大的檔案：\n"
              "  50 MB 以上（找重複用）：0 個\n");
}

}  // namespace
