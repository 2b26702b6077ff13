/*
 * Builds fixed sample volumes, a folder tree for the start-up volume, scans over that tree and a
 * memory card, and samplers that hold one prepared snapshot. The figures are tied together: the
 * tree is filled up to the used space of startup(), and the card scan repeats the used space of
 * cameraCard(). Changing a volume's size or free space therefore means checking the trees and
 * scans too. Callers build the tree first and pass it to sampleStartupScan, which shares its
 * nodes.
 */
#include "diagnostics/snapshot_samples.h"

#include <algorithm>
#include <chrono>

#include "core/l10n.h"
#include "core/sampler.h"
#include "spacewindow/treemap_layout.h"

namespace SnapshotSamples {

namespace {

// The id is the mount path made from the name, so two samples with the same name would also share
// an id.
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

// Free and purgeable space add up to the available figure: 65.2 + 4.9 = 70.1 GB. The used space,
// 2000 - 65.2 = 1934.8 GB, is what sampleStartupTree fills.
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

// Has the same id and name as startup(), so the two stand for one volume in different states. Here
// nearly all available space is purgeable: 35.7 + 446.13 = 481.83 GB.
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

// Leaves 128 - 38.4 = 89.6 GB used, the figure sampleCardScan relies on.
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
    // The children are moved into the node, so the sum below has to read node->children; the
    // parameter is no longer usable by then.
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
    // The size is taken as given and not checked against the children: a folder of 214 GB may hold
    // a single listed file of 48.2 GB. Use summed where the two must agree.
    SpaceNodePtr node = SpaceNode::make(std::move(name), std::move(path), kind, gigabytes(sizeGB),
                                        static_cast<int64_t>(sizeGB * 30));
    node->date = now() - std::chrono::seconds(1'036'800);
    // Sorting comes before the children are attached, so the first child is the largest; the disk
    // pictures rely on this when they take the front one.
    sortNodesBySize(children);
    for (SpaceNodePtr& child : children) node->addChild(std::move(child));
    return node;
}

namespace {

// The sample's folder and file names in each language of the text lookup: the
// XDG user folders as xdg-user-dirs names them in that language, and the
// user's own folders as a user of that language would name them.
struct SampleNames {
    const char* videos;
    const char* pictures;
    const char* downloads;
    const char* documents;
    const char* tripA;
    const char* tripB;
    const char* tripC;
    const char* exports;
    const char* roughCut;
};
// Rows are indexed by the language number and fields are matched by position, so the order of both
// matters. A further language needs a row here and a wider clamp in sampleStartupTree.
constexpr SampleNames sampleNames[] = {
    {"影片", "圖片", "下載", "文件", "城市旅拍 A", "海邊旅拍 B", "山區旅拍 C", "匯出", "山區旅拍_粗剪.drp"},
    {"Videos", "Pictures", "Downloads", "Documents", "City trip A", "Beach trip B", "Mountain trip C", "Exports",
     "Mountain trip C rough cut.drp"},
    {"视频", "图片", "下载", "文档", "城市旅拍 A", "海边旅拍 B", "山区旅拍 C", "导出", "山区旅拍_粗剪.drp"},
    {"ビデオ", "画像", "ダウンロード", "ドキュメント", "街歩き A", "海辺の旅 B", "山の旅 C", "書き出し",
     "山の旅 C_仮編集.drp"},
    {"Vídeos", "Imágenes", "Descargas", "Documentos", "Viaje a la ciudad A", "Viaje a la playa B",
     "Viaje a la montaña C", "Exportaciones", "Viaje a la montaña C montaje.drp"},
    {"Vídeos", "Imagens", "Downloads", "Documentos", "Viagem à cidade A", "Viagem à praia B", "Viagem à montanha C",
     "Exportações", "Viagem à montanha C corte.drp"},
};

}  // namespace

// Linux places with the roles of the original sample: the XDG user folders, /opt
// for installed applications, the per-user caches, sandboxed-app data where the
// safety rules look for them, and the system's own top-level folders as roots
// of their own, named by their path. Every node is named as its folder is;
// "System & other" is what the volume holds beyond the folders, as a scan
// finds it, so the cells add up to the volume's used space.
SampleStartupTree sampleStartupTree(const std::string& home) {
    using namespace SnapshotSamples;
    // An unexpected language number falls back to the nearest row instead of reading past the
    // table.
    const SampleNames& n = sampleNames[std::clamp(L10n::language.load(), 0, 5)];
    const std::string h = home;
    const std::string movies = h + "/" + n.videos;
    const std::string trip = movies + "/" + n.tripA;
    const std::string downloads = h + "/" + n.downloads;
    const std::string editorData = h + "/.var/app/org.corvid.Cut";
    SampleStartupTree t;
    // Kept in the result as well as in the tree, so that a scan can list this same node as a big
    // file.
    t.clip = sampleSpaceTree("C0012.MXF", trip + "/C0012.MXF", Kind::file, 48.2);
    // Adds up to 727.4 GB. The preview folder is placed here by its position in the tree, while
    // its path lies in the editor's cache.
    t.movies = summed(n.videos, movies,
                      {sampleSpaceTree(n.tripA, trip, Kind::dir, 214, {t.clip}),
                       sampleSpaceTree(n.tripB, movies + "/" + n.tripB, Kind::dir, 168),
                       sampleSpaceTree(n.tripC, movies + "/" + n.tripC, Kind::dir, 142),
                       sampleSpaceTree(n.exports, movies + "/" + n.exports, Kind::dir, 96),
                       sampleSpaceTree(previewFolderName, editorData + "/cache/" + previewFolderName, Kind::dir, 64),
                       sampleSpaceTree("Proxies", trip + "/Proxies", Kind::dir, 41),
                       sampleSpaceTree(n.roughCut, movies + "/" + n.roughCut, Kind::file, 2.4)});
    t.diskImage = sampleSpaceTree("vm-disk.qcow2", downloads + "/vm-disk.qcow2", Kind::file, 64);
    // Adds up to 74 + 38 + 22 = 134 GB.
    t.library = summed(".cache", h + "/.cache",
                       {sampleSpaceTree("corvid", h + "/.cache/corvid", Kind::dir, 74),
                        sampleSpaceTree("kiln", h + "/.cache/kiln", Kind::dir, 38),
                        sampleSpaceTree("thumbnails", h + "/.cache/thumbnails", Kind::dir, 22)});
    std::vector<SpaceNodePtr> top{t.movies,
                                  sampleSpaceTree(n.pictures, h + "/" + n.pictures, Kind::dir, 700),
                                  sampleSpaceTree(n.downloads, downloads, Kind::dir, 96, {t.diskImage}),
                                  sampleSpaceTree("/opt", "/opt", Kind::dir, 128),
                                  sampleSpaceTree("/usr", "/usr", Kind::dir, 18.4),
                                  sampleSpaceTree("/var", "/var", Kind::dir, 6.2),
                                  t.library,
                                  summed(".var", h + "/.var",
                                         {sampleSpaceTree("org.handsync.HandSync", h + "/.var/app/org.handsync.HandSync",
                                                          Kind::dir, 20)}),
                                  sampleSpaceTree(n.documents, h + "/" + n.documents, Kind::dir, 64)};
    // The folders come to 1894 GB. Against 1934.8 GB used, that leaves about 40.8 GB for the
    // system node.
    uint64_t folders = 0;
    for (const SpaceNodePtr& node : top) folders += node->size;
    const VolumeInfo volume = startup();
    const uint64_t used = volume.total - volume.free;
    const std::string systemName = L10n::text("系統與其他").toStdString();
    // Has an empty path because it stands for no folder; its size is filled in below.
    SpaceNodePtr system = sampleSpaceTree(systemName, "", Kind::system, 0);
    // The comparison guards the unsigned subtraction: if the folders were ever enlarged beyond the
    // used space, the node would be empty instead of enormous.
    system->size = used > folders ? used - folders : 0;
    top.push_back(std::move(system));
    // Sorts once more, so the system node takes its place by size although it was appended last.
    t.root = summed(startupName, "/", std::move(top));
    return t;
}

// Needs a tree whose diskImage and clip are set, since both are dereferenced.
VolumeScanPtr sampleStartupScan(const SampleStartupTree& tree) {
    VolumeScanPtr scan = VolumeScan::make("/", SnapshotSamples::startupName, tree.root);
    const SpaceDate today = now();
    const auto record = [](const SpaceNode& n, SpaceDate date) {
        return BigFile::make(std::string(n.name()), n.path(), n.size, date);
    };
    // The big files have dates of their own, today and 21 days ago, independent of the dates on
    // the tree nodes. Sorting puts the 64 GB image before the 48.2 GB clip.
    scan->top = {record(*tree.diskImage, today), record(*tree.clip, today - std::chrono::seconds(1'814'400))};
    sortBigFilesBySize(scan->top);
    return scan;
}

VolumeScanPtr sampleCardScan() {
    const VolumeInfo card = SnapshotSamples::cameraCard();
    const std::string id = card.id.toStdString();
    const std::string name = card.name.toStdString();
    // The size must match the media figures below: 18.4 GB of photos and 71.2 GB of videos make
    // 89.6 GB, which is also what usedAtScan comes to.
    VolumeScanPtr scan = VolumeScan::make(id, name, SpaceNode::make(name, id, Kind::dir, 89'600'000'000, 0));
    const SpaceDate today = now();
    MediaSummary& m = scan->media;
    m.photos = 342;
    m.photoBytes = 18'400'000'000;
    m.videos = 58;
    m.videoBytes = 71'200'000'000;
    // The pictures on the card span the last seven days.
    m.first = today - std::chrono::seconds(604'800);
    m.last = today;
    m.largestName = "C0041.MP4";
    m.largestBytes = 6'100'000'000;
    scan->usedAtScan = card.total - card.free;
    return scan;
}

std::unique_ptr<Sampler> sampleSampler(const Snapshot& base, std::vector<VolumeInfo> volumes) {
    auto sampler = std::make_unique<Sampler>(1.0);
    // Works on a copy, so the base can be the live sampler's own snapshot. Readings other than the
    // volumes stay those of the base.
    Snapshot s = base;
    s.volumes = std::move(volumes);
    // Recording and publishing happen before the sampler is returned, so its latest() can be read
    // at once.
    sampler->record(s);
    sampler->publish();
    return sampler;
}
