// The scan across mount points, in a mount namespace of this test's own: btrfs
// subvolumes of the volume's file system, other file systems, and bind mounts.
#include "core/l10n.h"
#include "private_mounts.h"
#include "space/space_scanner.h"
#include "space_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

using Kind = SpaceNode::Kind;

// Before main: the namespace can only be entered while the process has one thread.
const std::string g_refused = enterPrivateMounts();

// Translates the key as the program does, so label checks don't depend on the language.
std::string text(const char* key) { return L10n::text(key).toStdString(); }

// Looks at direct children only and returns null if none matches. The node belongs to the tree, so
// the pointer lasts only as long as the tree does.
const SpaceNode* child(const SpaceNode& n, const std::string& name) {
    for (const auto& c : n.children)
        if (c->name() == name) return c.get();
    return nullptr;
}

// Allocated bytes, not length. A path that can't be read gives 0, so a sum of these needs a lower
// bound check before it is trusted as an expected value.
uint64_t onDisk(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_blocks) * 512 : 0;
}

// The id is separate from the path measured, so a scratch mount can be scanned under the id "/".
SpaceVolume volumeAt(const std::string& id, const std::string& mountPath) {
    struct statvfs s{};
    ::statvfs(mountPath.c_str(), &s);
    SpaceVolume v;
    v.id = id;
    v.name = "Disk";
    // Block counts from statvfs are in units of f_frsize, not f_bsize. Free uses f_bavail, so
    // blocks kept back from ordinary users count as used.
    v.total = uint64_t(s.f_blocks) * s.f_frsize;
    v.free = uint64_t(s.f_bavail) * s.f_frsize;
    v.allocated = fileSystemAllocatedBytes(mountPath);
    return v;
}

class Mounts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_refused.empty()) GTEST_SKIP() << g_refused;
    }
    TempTree t;
    // Declared after t and so destroyed before it, while the directories used as mount points
    // still exist.
    TestMounts mounts;
};

TEST_F(Mounts, StartupVolumeOnBtrfsHoldsTheHomeSubvolume) {
    BtrfsVolume vol(t, mounts);
    if (!vol.error.empty()) GTEST_SKIP() << vol.error;
    const std::string r = vol.root;
    t.dir("root/home/user");
    t.dir("root/home/user/Documents");
    t.file("root/home/user/Documents/report.bin", 6 << 20);
    t.dir("root/home/user/Music");
    t.file("root/home/user/Music/song.flac", 3 << 20);
    // A subvolume inside the home subvolume, mounted nowhere (as container tools make them).
    ASSERT_TRUE(makeSubvolume(r + "/home/user", "containers"));
    t.file("root/home/user/containers/disk.raw", 2 << 20);
    // Another file system below a root: out, whatever it holds.
    t.dir("root/home/user/Downloads");
    ASSERT_TRUE(mounts.tmpfs(r + "/home/user/Downloads"));
    t.file("root/home/user/Downloads/big.iso", 5 << 20);
    t.dir("root/opt");
    t.file("root/opt/tool", 1 << 20);
    t.dir("root/opt/cache");
    ASSERT_TRUE(mounts.tmpfs(r + "/opt/cache"));
    t.file("root/opt/cache/blob", 4 << 20);
    // A start-up root that is another file system altogether.
    t.dir("root/srv");
    ASSERT_TRUE(mounts.tmpfs(r + "/srv"));
    t.file("root/srv/site", 1 << 20);
    // Comes after the last write and before sizes are read: btrfs allocates blocks late, so
    // st_blocks and the free count can still move after a write.
    vol.settle();

    const uint64_t home = onDisk(r + "/home/user/Documents/report.bin") + onDisk(r + "/home/user/Music/song.flac") +
                          onDisk(r + "/home/user/containers/disk.raw");
    const uint64_t tool = onDisk(r + "/opt/tool");
    // The three files hold 6 + 3 + 2 = 11 MiB. A missing file, counted as 0 by onDisk, would fail
    // here.
    ASSERT_GE(home, uint64_t(11) << 20);

    PathProfile p = linuxProfile(r + "/home/user");
    p.startupMount = r;
    p.startupTopLevel = false;  // only the roots named here
    // The home root's folders appear directly under the volume, while /opt appears as one cell of
    // its own.
    p.startupRoots = {{r + "/home/user", 0}, {r + "/opt", 1}, {r + "/usr/local", 1}, {r + "/srv", 1}};
    // These roots are named by their full path, which is why the lookups below ask for r + "/opt"
    // and not "opt".
    p.pathNamed = {r + "/opt", r + "/srv"};
    SpaceScanner s(p);
    const SpaceVolume v = volumeAt("/", r);
    auto scan = s.scanVolume(v);
    ASSERT_TRUE(scan);
    const SpaceNode& root = *scan->root;

    const SpaceNode* documents = child(root, "Documents");
    ASSERT_NE(documents, nullptr) << "the home subvolume's folders are on the start-up volume";
    EXPECT_EQ(documents->size, onDisk(r + "/home/user/Documents/report.bin"));
    ASSERT_NE(child(root, "Music"), nullptr);
    const SpaceNode* containers = child(root, "containers");
    ASSERT_NE(containers, nullptr) << "a subvolume below the home folder is walked";
    EXPECT_EQ(containers->size, onDisk(r + "/home/user/containers/disk.raw"));
    EXPECT_EQ(child(root, "Downloads"), nullptr) << "a tmpfs mounted on a home folder";
    const SpaceNode* opt = child(root, r + "/opt");
    ASSERT_NE(opt, nullptr);
    EXPECT_EQ(opt->size, tool) << "the tmpfs below it is left out";
    EXPECT_EQ(child(*opt, "cache"), nullptr);
    EXPECT_EQ(child(root, r + "/srv"), nullptr) << "a start-up root on another file system";
    // report.bin, song.flac, disk.raw and tool; the files on the three tmpfs mounts stay out.
    EXPECT_EQ(root.files, 4);

    uint64_t scanned = 0;
    for (const auto& c : root.children)
        if (c->kind != Kind::system) scanned += c->size;
    EXPECT_EQ(scanned, home + tool);
    const SpaceNode* system = child(root, text("系統與其他"));
    // The cells add up to total - free; what the file system holds back is part of "System & other".
    const uint64_t used = v.total - v.free;
    // Guards the unsigned subtractions below, which would wrap to huge values if more were scanned
    // than is used.
    ASSERT_GE(used, scanned);
    EXPECT_EQ(system ? system->size : 0, used - scanned) << "the home folder's bytes are not in it";
    EXPECT_EQ(root.size, used);
    // What the file system holds back is capped by the system cell it belongs to. With 100 used,
    // 90 allocated and 20 scanned, it is min(10, 80) = 10.
    EXPECT_EQ(scan->reservedBytes, std::min(used - *v.allocated, used - scanned));
}

TEST_F(Mounts, AnotherVolumeStopsAtEveryMountBelowIt) {
    BtrfsVolume vol(t, mounts);
    if (!vol.error.empty()) GTEST_SKIP() << vol.error;
    const std::string r = vol.root;
    t.dir("root/home/user");
    t.file("root/home/user/notes", 2 << 20);
    t.dir("root/data");
    t.file("root/data/a", 1 << 20);
    // btrfs gives every subvolume its own device number, mounted or not. Comparing device numbers
    // alone would drop this folder, yet only a mounted subvolume should end the walk.
    ASSERT_TRUE(makeSubvolume(r + "/data", "nested"));
    t.file("root/data/nested/b", 1 << 20);
    vol.settle();

    SpaceScanner s(linuxProfile(t.path("nobody")));
    auto scan = s.scanVolume(volumeAt(r, r));
    ASSERT_TRUE(scan);
    EXPECT_EQ(child(*scan->root, "home"), nullptr) << "a subvolume mounted below the volume is a mount like any";
    const SpaceNode* data = child(*scan->root, "data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->size, onDisk(r + "/data/a") + onDisk(r + "/data/nested/b"));
    EXPECT_EQ(scan->root->files, 2);
}

TEST_F(Mounts, AFolderBoundIntoItselfCountsOnce) {
    t.dir("v");
    t.dir("v/data");
    t.file("v/data/blob", 1 << 20);
    t.dir("v/data/sub");
    for (int round = 0; round < 3; ++round) ASSERT_TRUE(mounts.bind(t.path("v/data"), t.path("v/data/sub")));
    // Each round doubles the views of the file.
    struct stat st;
    // Proves that the nested views really exist, so the count of 1 below can't come from binds
    // that did nothing.
    ASSERT_EQ(::stat(t.path("v/data/sub/sub/sub/blob").c_str(), &st), 0);

    for (bool readdir : {false, true}) {
        SpaceScanner s(linuxProfile(t.path("home")));
        s.useReaddirListing = readdir;
        SpaceVolume v;
        v.id = t.path("v");
        v.name = "Vol";
        auto scan = s.scanVolume(v);
        ASSERT_TRUE(scan);
        // A bind mount keeps the device number of its source, so a device check alone would walk
        // the same file again through sub.
        EXPECT_EQ(scan->root->files, 1) << readdir;
        EXPECT_EQ(scan->root->size, onDisk(t.path("v/data/blob"))) << readdir;
        ASSERT_EQ(scan->top.size(), 1u);
        // The path kept is the direct one, not one that leads through sub.
        EXPECT_EQ(scan->top[0].path, t.path("v/data/blob"));
    }
}

}  // namespace
