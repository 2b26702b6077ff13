#include "diagnostics/snapshot_samples.h"

#include <algorithm>
#include <chrono>

#include "core/sampler.h"
#include "spacewindow/treemap_layout.h"

namespace SnapshotSamples {

namespace {

VolumeInfo external(const char* name, uint64_t total, uint64_t free) {
    VolumeInfo v;
    v.name = QString::fromUtf8(name);
    v.id = QStringLiteral("/media/") + v.name;
    v.total = total;
    v.free = free;
    v.ejectable = true;
    return v;
}

}  // namespace

VolumeInfo startup() {
    VolumeInfo v;
    v.id = QStringLiteral("/");
    v.name = QString::fromUtf8(startupName);
    v.total = 2'000'000'000'000;
    v.free = 65'200'000'000;
    v.finderAvailable = 70'100'000'000;
    v.purgeable = 4'900'000'000;
    return v;
}

VolumeInfo largeExternal() {
    VolumeInfo v = external(largeExternalName, 5'000'000'000'000, 4'650'000'000'000);
    v.readBps = 33'000;
    v.writeBps = 78'800'000;
    return v;
}

VolumeInfo editingDrive() {
    VolumeInfo v = external(editingDriveName, 2'000'000'000'000, 560'100'000'000);
    v.readBps = 156'000;
    v.writeBps = 175'400;
    return v;
}

VolumeInfo startupWithSnapshots() {
    VolumeInfo v;
    v.id = QStringLiteral("/");
    v.name = QString::fromUtf8(startupName);
    v.total = 994'700'000'000;
    v.free = 35'700'000'000;
    v.finderAvailable = 481'830'000'000;
    v.purgeable = 446'130'000'000;
    v.snapshots = 3;
    return v;
}

VolumeInfo cameraCard() {
    VolumeInfo v = external(cameraCardName, 128'000'000'000, 38'400'000'000);
    v.isCard = true;
    return v;
}

}  // namespace SnapshotSamples

namespace {

using Kind = SpaceNode::Kind;

SpaceDate now() { return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()); }

uint64_t gigabytes(double gb) { return static_cast<uint64_t>(gb * 1'000'000'000.0); }

// A folder whose size is that of its children; its file count stays 0.
SpaceNodePtr summed(std::string name, std::string path, std::vector<SpaceNodePtr> children) {
    SpaceNodePtr node = sampleSpaceTree(std::move(name), std::move(path), Kind::dir, 0, std::move(children));
    node->size = 0;
    for (const SpaceNodePtr& child : node->children) node->size += child->size;
    return node;
}

}  // namespace

void sortBigFilesBySize(std::vector<BigFile>& files) {
    std::stable_sort(files.begin(), files.end(), [](const BigFile& a, const BigFile& b) { return a.size > b.size; });
}

SpaceNodePtr sampleSpaceTree(std::string name, std::string path, SpaceNode::Kind kind, double sizeGB,
                             std::vector<SpaceNodePtr> children) {
    SpaceNodePtr node = SpaceNode::make(std::move(name), std::move(path), kind, gigabytes(sizeGB),
                                        static_cast<int64_t>(sizeGB * 30));
    node->date = now() - std::chrono::seconds(1'036'800);
    sortNodesBySize(children);
    for (SpaceNodePtr& child : children) node->addChild(std::move(child));
    return node;
}

// The places keep the roles of the original sample: the XDG user folders,
// /opt for installed applications, the data home for the apps' own data, and
// caches and sandboxed-app data where the safety rules look for them; the system's
// own top-level folders are roots of their own, named by their path.
SampleStartupTree sampleStartupTree(const std::string& home) {
    using namespace SnapshotSamples;
    const std::string h = home;
    const std::string movies = h + "/Videos";
    const std::string trip = movies + "/城市旅拍 A";
    const std::string editorData = h + "/.var/app/org.corvid.Cut";
    SampleStartupTree t;
    t.clip = sampleSpaceTree("C0012.MXF", trip + "/C0012.MXF", Kind::file, 48.2);
    t.movies = summed("影片", movies,
                      {sampleSpaceTree("城市旅拍 A", trip, Kind::dir, 214, {t.clip}),
                       sampleSpaceTree("海邊旅拍 B", movies + "/海邊旅拍 B", Kind::dir, 168),
                       sampleSpaceTree("山區旅拍 C", movies + "/山區旅拍 C", Kind::dir, 142),
                       sampleSpaceTree("匯出", movies + "/匯出", Kind::dir, 96),
                       sampleSpaceTree(previewFolderName, editorData + "/cache/" + previewFolderName, Kind::dir, 64),
                       sampleSpaceTree("Proxies", trip + "/Proxies", Kind::dir, 41),
                       sampleSpaceTree("山區旅拍_粗剪.drp", movies + "/山區旅拍_粗剪.drp", Kind::file, 2.4)});
    t.photoLibrary = sampleSpaceTree("照片圖庫.photoslibrary", h + "/Pictures/照片圖庫.photoslibrary", Kind::package, 356);
    t.library = summed("資源庫", h + "/.local/share",
                       {sampleSpaceTree("Media Cache Files", h + "/.cache/corvid/Media Cache Files", Kind::dir, 74),
                        sampleSpaceTree("DerivedData", h + "/.cache/kiln/DerivedData", Kind::dir, 38),
                        sampleSpaceTree("Backup", h + "/.var/app/org.handsync.HandSync/data/Backup", Kind::dir, 20),
                        sampleSpaceTree("Caches", h + "/.cache", Kind::dir, 22)});
    t.root = summed(startupName, "/",
                    {t.movies,
                     sampleSpaceTree("圖片", h + "/Pictures", Kind::dir, 356, {t.photoLibrary}),
                     sampleSpaceTree("下載項目", h + "/Downloads", Kind::dir, 96),
                     sampleSpaceTree("/opt", "/opt", Kind::dir, 128),
                     sampleSpaceTree("/usr", "/usr", Kind::dir, 18.4),
                     sampleSpaceTree("/var", "/var", Kind::dir, 6.2),
                     t.library,
                     sampleSpaceTree("文件", h + "/Documents", Kind::dir, 64),
                     sampleSpaceTree("系統與其他", "", Kind::system, 16.4)});
    return t;
}

VolumeScanPtr sampleStartupScan(const SampleStartupTree& tree) {
    VolumeScanPtr scan = VolumeScan::make("/", SnapshotSamples::startupName, tree.root);
    const SpaceDate today = now();
    const auto record = [](const SpaceNode& n, SpaceDate date) {
        return BigFile::make(std::string(n.name()), n.path(), n.size, date);
    };
    scan->top = {record(*tree.photoLibrary, today), record(*tree.clip, today - std::chrono::seconds(1'814'400))};
    sortBigFilesBySize(scan->top);
    return scan;
}

VolumeScanPtr sampleCardScan() {
    const VolumeInfo card = SnapshotSamples::cameraCard();
    const std::string id = card.id.toStdString();
    const std::string name = card.name.toStdString();
    VolumeScanPtr scan = VolumeScan::make(id, name, SpaceNode::make(name, id, Kind::dir, 89'600'000'000, 0));
    const SpaceDate today = now();
    MediaSummary& m = scan->media;
    m.photos = 342;
    m.photoBytes = 18'400'000'000;
    m.videos = 58;
    m.videoBytes = 71'200'000'000;
    m.first = today - std::chrono::seconds(604'800);
    m.last = today;
    m.largestName = "C0041.MP4";
    m.largestBytes = 6'100'000'000;
    scan->usedAtScan = card.total - card.free;
    return scan;
}

std::unique_ptr<Sampler> sampleSampler(const Snapshot& base, std::vector<VolumeInfo> volumes) {
    auto sampler = std::make_unique<Sampler>(1.0);
    Snapshot s = base;
    s.volumes = std::move(volumes);
    sampler->record(s);
    sampler->publish();
    return sampler;
}
