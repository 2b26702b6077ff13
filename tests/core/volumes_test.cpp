/*
 * Checks how mounted file systems become volumes: which mounts count, their order, sizes, disk
 * rates and error counts, what is remembered between samples, and which disks are taken for memory
 * or camera cards. Machine writes sysfs entries and a mount table under a fixture root, which
 * VolumeReader and the card functions then read as if they were the system's. Time comes from a
 * ManualClock and sizes from a callback, so a test can change a file, move the clock and sample
 * again. One test samples the real system, and the last ones feed the mount table parser directly.
 */
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>
#include <map>

#include "core/card_tests.h"
#include "core/sampler_readers.h"
#include "core/sampler_volumes.h"
#include "fixture_tree.h"
#include "platform/storage/mounts.h"

namespace {

namespace fs = std::filesystem;

// A machine made of sysfs entries and a mount table under a fixture tree; the
// mount points themselves are real folders, for the card folder tests.
class Machine {
public:
    Machine() : tree_("") { fs::create_directories(mounts()); }
    // The mount folder lies beside the tree, not in it, so it is removed here. tree_ is destroyed
    // only after this body has run, so root() still works.
    ~Machine() { fs::remove_all(mounts()); }

    std::string mounts() const { return tree_.root() + "-mnt"; }
    std::string point(const std::string& name) const {
        fs::create_directories(mounts() + "/" + name);
        return mounts() + "/" + name;
    }

    // A whole disk at `devicePath` (as /sys/devices/... would have it).
    void disk(const std::string& name, unsigned major, const std::string& devicePath, bool removable,
              const std::string& model = "") {
        const std::string dir = "devices/" + devicePath + "/block/" + name;
        fs::create_directories(tree_.root() + "/sys/" + dir);
        // The link targets are relative and climb as many levels as the link is deep: two from
        // /sys/class/block and /sys/dev/block, one from /sys/block, each ending in /sys. The
        // device folder is made first because the writes below go through these links.
        link("/sys/class/block/" + name, "../../" + dir);
        link("/sys/block/" + name, "../" + dir);
        link("/sys/dev/block/" + std::to_string(major) + ":0", "../../" + dir);
        tree_.write("/sys/block/" + name + "/removable", removable ? "1\n" : "0\n");
        if (!model.empty()) tree_.write("/sys/block/" + name + "/device/model", model + "\n");
        stat(name, 0, 0);
    }
    // The partition's folder sits inside its disk's folder, so devicePath must be the one given to
    // disk(): sdb1 ends up at block/sdb/sdb1. It gets no /sys/block link, since the kernel lists
    // only whole disks there.
    void partition(const std::string& disk, const std::string& name, unsigned major, unsigned minor,
                   const std::string& devicePath) {
        const std::string dir = "devices/" + devicePath + "/block/" + disk + "/" + name;
        fs::create_directories(tree_.root() + "/sys/" + dir);
        link("/sys/class/block/" + name, "../../" + dir);
        link("/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor), "../../" + dir);
        tree_.write("/sys/class/block/" + name + "/partition", "1\n");
    }
    // Sectors read are the third number and sectors written the seventh, as in the kernel's stat
    // file, in units of 512 bytes. Pass running totals, not differences.
    void stat(const std::string& disk, uint64_t sectorsRead, uint64_t sectorsWritten) {
        tree_.write("/sys/class/block/" + disk + "/stat",
                    "1 0 " + std::to_string(sectorsRead) + " 0 1 0 " + std::to_string(sectorsWritten) + " 0 0 0 0\n");
    }
    void write(const std::string& path, const std::string& text) { tree_.write(path, text); }

    // One mountinfo line per mount.
    void mount(const std::string& numbers, const std::string& root, const std::string& path, const std::string& fsType,
               const std::string& source) {
        // For numbers 8:17 the first line starts "20 1 8:17 / ". Paths go in as they are, so the
        // caller must already have written a space as \040.
        table_ += std::to_string(id_++) + " 1 " + numbers + " " + root + " " + path + " rw,relatime - " + fsType + " " +
                  source + " rw\n";
        tree_.write("/proc/self/mountinfo", table_);
    }
    void unmountAll() {
        // Leaves an empty table file, not a missing one. The ids go on counting, so a path mounted
        // again gets a new mount id.
        table_.clear();
        tree_.write("/proc/self/mountinfo", table_);
    }

    std::map<std::string, FsStats> sizes;
    VolumeReader::StatFs statFs() {
        // The lambda holds this, so the Machine must outlive a reader that uses it. Sizes are
        // looked up at call time, which lets a test change them between samples. A path without an
        // entry gets 1000 blocks in total and 250 available: 4,096,000 and 1,024,000 bytes.
        return [this](const std::string& path) -> std::optional<FsStats> {
            auto it = sizes.find(path);
            if (it == sizes.end()) return FsStats{4096, 1000, 250};
            return it->second;
        };
    }

private:
    void link(const std::string& path, const std::string& target) {
        fs::create_directories(fs::path(tree_.root() + path).parent_path());
        // Removes the link itself, not what it points to. create_symlink throws when the path
        // exists, so a second link at the same place would otherwise fail.
        fs::remove(tree_.root() + path);
        fs::create_symlink(target, tree_.root() + path);
    }
    FixtureTree tree_;
    std::string table_;
    int id_ = 20;
};

// These are the parts of a sysfs path between devices/ and block/. The bus can be read from them:
// usb2 for the USB disks, ata1 for SATA, mmc_host for the built-in card slot.
constexpr const char* usbPath = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";
constexpr const char* sataPath = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
constexpr const char* nvmePath = "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1";
constexpr const char* mmcPath = "pci0000:00/0000:00:14.5/mmc_host/mmc0/mmc0:aaaa";

std::vector<QString> ids(const Snapshot& s) {
    std::vector<QString> out;
    for (const auto& v : s.volumes) out.push_back(v.id);
    return out;
}

TEST(Volumes, WhichMountsAreVolumesAndTheirOrder) {
    Machine m;
    ManualClock clock;
    m.disk("sdb", 8, usbPath, true, "Flash Disk");
    m.partition("sdb", "sdb1", 8, 17, usbPath);
    m.disk("nvme0n1", 259, nvmePath, false, "Samsung SSD");
    m.partition("nvme0n1", "nvme0n1p1", 259, 1, nvmePath);
    m.partition("nvme0n1", "nvme0n1p2", 259, 2, nvmePath);
    // The names pin down the sort order: ! (33) comes before B (66), a (97) and w (119). Ignoring
    // case would put archive before Backup and fail the test.
    const std::string backup = m.point("Backup"), archive = m.point("archive"), spaced = m.point("with space"),
                      bang = m.point("!first"), empty = m.point("Empty"), hidden = m.point("Hidden"),
                      bind = m.point("bind");
    m.mount("0:30", "/", "/", "overlay", "overlay");  // "/" whatever its type
    m.mount("0:21", "/", "/proc", "proc", "proc");
    m.mount("259:1", "/", "/boot/efi", "vfat", "/dev/nvme0n1p1");
    m.mount("259:2", "/", backup, "ext4", "/dev/nvme0n1p2");
    m.mount("8:17", "/", archive, "exfat", "/dev/sdb1");
    m.mount("8:17", "/sub", bind, "exfat", "/dev/sdb1");  // a bind mount of a folder
    m.mount("0:50", "/", m.point("share"), "nfs4", "server:/export");
    // The device is the same as for Backup and both are expected, so sharing a device does not
    // merge mounts whose root is "/".
    m.mount("259:2", "/", m.mounts() + "/with\\040space", "ext4", "/dev/nvme0n1p2");
    m.mount("259:2", "/", bang, "ext4", "/dev/nvme0n1p2");
    m.mount("259:2", "/", empty, "ext4", "/dev/nvme0n1p2");
    m.mount("259:2", "/", hidden, "ext4", "/dev/nvme0n1p2");
    // The kernel's own table does not carry x-gvfs-hide. It has to be picked up from utab, matched
    // to the mount by TARGET.
    m.write("/run/mount/utab", "SRC=/dev/nvme0n1p2 TARGET=" + hidden + " ROOT=/ ATTRS=x-gvfs-hide\n");
    m.sizes[empty] = FsStats{4096, 0, 0};

    VolumeReader reader(clock, m.statFs());
    Snapshot s = Snapshot::empty(clock);
    reader.read(s);
    EXPECT_EQ(ids(s), (std::vector<QString>{"/", QString::fromStdString(bang), QString::fromStdString(backup),
                                             QString::fromStdString(archive), QString::fromStdString(spaced)}));
    ASSERT_EQ(s.volumes.size(), 5u);
    const VolumeInfo& root = s.volumes[0];
    EXPECT_FALSE(root.ejectable);
    EXPECT_FALSE(root.isCard);
    EXPECT_EQ(root.total, 4096u * 1000);
    EXPECT_EQ(root.free, 4096u * 250);
    EXPECT_EQ(s.volumes[4].name, "with space");
    EXPECT_TRUE(s.volumes[3].ejectable);   // USB
    EXPECT_FALSE(s.volumes[2].ejectable);  // internal NVMe
}

TEST(Volumes, ImportantUseSpaceIsTheFreeSpaceOnItsOwnClock) {
    Machine m;
    ManualClock clock;
    m.mount("0:30", "/", "/", "ext4", "/dev/root");
    VolumeReader reader(clock, m.statFs());
    Snapshot first = Snapshot::empty(clock);
    reader.read(first);
    ASSERT_EQ(first.volumes.size(), 1u);
    EXPECT_EQ(first.volumes[0].finderAvailable, 4096u * 250);
    EXPECT_EQ(first.volumes[0].purgeable, 0u);
    EXPECT_EQ(first.volumes[0].snapshots, 0);

    // The free space follows each sample, while finderAvailable is refreshed more slowly. At 5
    // seconds it still holds 250 blocks; at 5 + 6 = 11 it is due again and shows 100.
    m.sizes["/"] = FsStats{4096, 1000, 100};
    clock.advance(5);
    Snapshot early = Snapshot::empty(clock);
    reader.read(early);
    EXPECT_EQ(early.volumes[0].free, 4096u * 100);
    EXPECT_EQ(early.volumes[0].finderAvailable, 4096u * 250);  // not due yet
    clock.advance(6);
    Snapshot due = Snapshot::empty(clock);
    reader.read(due);
    EXPECT_EQ(due.volumes[0].finderAvailable, 4096u * 100);
}

TEST(Volumes, PartitionsOfOneDiskShareItsRatesAndErrors) {
    Machine m;
    ManualClock clock;
    m.disk("sdb", 8, usbPath, false, "Portable SSD");
    m.partition("sdb", "sdb1", 8, 17, usbPath);
    m.partition("sdb", "sdb2", 8, 18, usbPath);
    m.write("/sys/block/sdb/device/ioerr_cnt", "0x3\n");
    m.stat("sdb", 1000, 2000);
    m.mount("0:30", "/", "/", "ext4", "/dev/root");
    m.mount("8:17", "/", m.point("One"), "ext4", "/dev/sdb1");
    m.mount("8:18", "/", m.point("Two"), "ext4", "/dev/sdb2");
    VolumeReader reader(clock, m.statFs());
    Snapshot first = Snapshot::empty(clock);
    reader.read(first);
    ASSERT_EQ(first.volumes.size(), 3u);
    EXPECT_EQ(first.volumes[1].readBps, 0);  // first sample
    EXPECT_EQ(first.volumes[1].ioErrors, 3);

    m.stat("sdb", 1000 + 4096, 2000 + 2048);
    clock.advance(2);
    Snapshot s = Snapshot::empty(clock);
    reader.read(s);
    // Index 0 is "/", with One and Two after it. 4096 sectors * 512 / 2 s is 1,048,576 bytes a
    // second read, and 2048 sectors give 524,288 written. Each partition shows the whole disk's
    // rate, not a share of it.
    for (int i : {1, 2}) {
        EXPECT_DOUBLE_EQ(s.volumes[i].readBps, 4096.0 * 512 / 2);
        EXPECT_DOUBLE_EQ(s.volumes[i].writeBps, 2048.0 * 512 / 2);
        EXPECT_EQ(s.volumes[i].ioErrors, 3);
        EXPECT_FALSE(s.volumes[i].isCard);  // not removable, no card words
    }
    // No disk was made for 0:30, so the root volume has no counters and must give zeros instead of
    // borrowing the USB disk's.
    EXPECT_EQ(s.volumes[0].readBps, 0);
    EXPECT_EQ(s.volumes[0].ioErrors, 0);
}

TEST(Volumes, CachesAreForgottenWhenAPathLeavesTheSample) {
    Machine m;
    ManualClock clock;
    m.disk("sdb", 8, usbPath, true, "Flash Disk");
    m.partition("sdb", "sdb1", 8, 17, usbPath);
    m.disk("sdc", 65, sataPath, false, "Internal HDD");
    m.partition("sdc", "sdc1", 65, 1, sataPath);
    const std::string point = m.point("Data");
    m.mount("8:17", "/", point, "vfat", "/dev/sdb1");
    VolumeReader reader(clock, m.statFs());
    Snapshot s = Snapshot::empty(clock);
    reader.read(s);
    ASSERT_EQ(s.volumes.size(), 1u);
    EXPECT_TRUE(s.volumes[0].ejectable);
    EXPECT_TRUE(s.volumes[0].finderAvailable.has_value());

    // Ejected, then an internal disk mounted at the same path.
    m.unmountAll();
    clock.advance(1);
    s = Snapshot::empty(clock);
    // This sample without the path is what makes the reader drop what it kept for it.
    reader.read(s);
    EXPECT_TRUE(s.volumes.empty());
    m.mount("65:1", "/", point, "ext4", "/dev/sdc1");
    clock.advance(1);
    s = Snapshot::empty(clock);
    // Only two seconds have passed since the first query. The old figure went with the volume, but
    // the next query is not due yet, so the field stays empty instead of showing the other disk's
    // space.
    reader.read(s);
    ASSERT_EQ(s.volumes.size(), 1u);
    EXPECT_FALSE(s.volumes[0].ejectable);
    EXPECT_FALSE(s.volumes[0].finderAvailable.has_value());  // until the next due query

    // Swapped within one tick: the device numbers tell.
    m.unmountAll();
    m.mount("8:17", "/", point, "vfat", "/dev/sdb1");
    clock.advance(1);
    s = Snapshot::empty(clock);
    // The path is in both samples around this swap, so nothing is cleared by its absence. The
    // change from 65:1 to 8:17 must do it.
    reader.read(s);
    EXPECT_TRUE(s.volumes[0].ejectable);
}

// No mount is added, so the mount table file is never written, unlike after unmountAll, which
// leaves an empty one. The read must still return, with an empty list.
TEST(Volumes, UnreadableMountTableGivesNoVolumes) {
    Machine m;
    ManualClock clock;
    VolumeReader reader(clock, m.statFs());
    Snapshot s = Snapshot::empty(clock);
    reader.read(s);
    EXPECT_TRUE(s.volumes.empty());
}

TEST(CardTests, DecisionTable) {
    Machine m;
    m.disk("mmcblk0", 179, mmcPath, false);
    m.partition("mmcblk0", "mmcblk0p1", 179, 1, mmcPath);
    m.write("/sys/block/mmcblk0/device/type", "SD\n");
    m.write("/sys/block/mmcblk0/device/name", "SD64G\n");
    m.disk("sdb", 8, usbPath, true, "Flash Disk");
    m.partition("sdb", "sdb1", 8, 17, usbPath);
    m.disk("sdc", 65, usbPath, false, "Portable SSD");
    m.partition("sdc", "sdc1", 65, 1, usbPath);
    m.disk("nvme0n1", 259, nvmePath, false, "Samsung SSD");
    m.partition("nvme0n1", "nvme0n1p2", 259, 2, nvmePath);
    m.disk("loop0", 7, "virtual", false);
    m.disk("sdd", 66, usbPath, false, "USB3.0 Card Reader");
    m.partition("sdd", "sdd1", 66, 1, usbPath);

    struct Case {
        const char* what;
        const char* numbers;
        const char* folder;  // made under the mount point, or ""
        bool camera, memory;
    };
    // A camera folder turns the plain external SSD into both kinds of card, while the internal
    // disk with DCIM stays neither, so the folder alone is not enough. The model's words are what
    // set the card reader apart from the Portable SSD on the same bus.
    const Case cases[] = {
        {"SD card in a built-in reader", "179:1", "", false, true},
        {"USB stick with DCIM", "8:17", "DCIM", true, true},
        {"USB stick without folders (removable, external)", "8:17", "", false, true},
        {"external SSD with only PRIVATE/M4ROOT", "65:1", "PRIVATE/M4ROOT", true, true},
        {"external SSD, nothing else", "65:1", "", false, false},
        {"internal disk with DCIM", "259:2", "DCIM", false, false},
        {"disk image", "7:0", "", false, false},
        {"USB card reader by its model", "66:1", "", false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string point = m.point("v" + std::to_string(n++));
        if (*c.folder) fs::create_directories(point + "/" + c.folder);
        m.unmountAll();
        // The source is /dev/x in each case, so only the device numbers can lead to the disk.
        m.mount(c.numbers, "/", point, "vfat", "/dev/x");
        EXPECT_EQ(isCameraCard(point), c.camera) << c.what;
        EXPECT_EQ(isMemoryCard(point), c.memory) << c.what;
    }

    // A file named DCIM is no camera folder.
    const std::string filePoint = m.point("file");
    // The temporary stream closes at the end of the statement, so the file exists before the
    // check. The mount is the external SSD that counted as a camera card when it had a camera
    // folder.
    std::ofstream(filePoint + "/DCIM") << "x";
    m.unmountAll();
    m.mount("65:1", "/", filePoint, "vfat", "/dev/sdc1");
    EXPECT_FALSE(isCameraCard(filePoint));
    // A path nothing is mounted at.
    EXPECT_FALSE(isMemoryCard(m.point("nowhere")));
}

TEST(CardTests, DescriptionRules) {
    struct Case {
        const char* what;
        DiskDescription d;
        bool card;
    };
    const Case cases[] = {
        {"protocol SD, any case", {"", "sd", {}, false, true, false}, true},
        {"built-in slot: internal, removable and ejectable", {{}, "PCI", {}, true, true, true}, true},
        {"internal removable but not ejectable, no words", {{}, "SATA", {}, true, true, false}, false},
        {"disk image that calls itself removable", {"Disk Image", "Disk Image", {}, true, false, true}, false},
        {"media name with a card word", {"Generic", "USB", "SDXC Card", false, true, false}, true},
        {"external SSD", {"Portable SSD", "USB", {}, false, false, false}, false},
        {"nothing known", {}, false},
    };
    // Each description is judged alone, with no mount or folder behind it. The PCI row with all
    // three flags set is a card without any card word; the SATA row, whose last flag is false, is
    // not.
    for (const auto& c : cases) EXPECT_EQ(describesMemoryCard(c.d), c.card) << c.what;
}

TEST(Volumes, RealSampleListsTheRootVolume) {
    // Other tests point the prefix at a fixture tree; the empty one makes the readers use the real
    // /proc and /sys.
    SysRoot::setPrefixForTesting("");
    auto readers = makeSystemReaders();
    Snapshot s = Snapshot::empty();
    readers->readVolumes(s);
    ASSERT_FALSE(s.volumes.empty());
    EXPECT_EQ(s.volumes[0].id, "/");
    EXPECT_GT(s.volumes[0].total, 0u);
    // The used figure is df's Used: the blocks handed out, less than total - free by the
    // blocks kept for root, read from the same statvfs call as the free space.
    struct statvfs st {};
    ASSERT_EQ(::statvfs("/", &st), 0);
    ASSERT_TRUE(s.volumes[0].used.has_value());
    const uint64_t block = st.f_frsize ? st.f_frsize : st.f_bsize;
    const uint64_t used = *s.volumes[0].used, free = s.volumes[0].free;
    EXPECT_EQ(used % block, 0u);
    EXPECT_EQ(free % block, 0u);
    EXPECT_LE(used + free, s.volumes[0].total);
    const uint64_t reserved = s.volumes[0].total - used - free;  // f_bfree - f_bavail blocks
    // The reader and this test call statvfs at different moments on a live file system, so the two
    // figures may differ by up to 1e9 bytes.
    EXPECT_NEAR(double(reserved), double(uint64_t(st.f_bfree - st.f_bavail) * block), 1e9);
}

TEST(Volumes, UsedLeavesOutTheBlocksKeptForRoot) {
    // The last number is the free blocks including root's share. Used is 1000 - 300 = 700 blocks,
    // and the 50 between 300 and 250 belong to neither figure.
    const FsStats s{4096, 1000, 250, 300};
    EXPECT_EQ(volumeUsedBytes(s), 700u * 4096);
    EXPECT_EQ(volumeFreeBytes(s), 250u * 4096);
    EXPECT_EQ(volumeUsedBytes(FsStats{4096, 1000, 250}), std::nullopt) << "unknown: the row falls back to total - free";
    // 20 free blocks out of 10 cannot be true, so there is no value instead of a wrapped 10 - 20.
    EXPECT_EQ(volumeUsedBytes(FsStats{4096, 10, 5, 20}), std::nullopt);
}

TEST(Mounts, OctalEscapesAreDecoded) {
    EXPECT_EQ(decodeMountField("/media/a\\040b\\011c\\134d"), "/media/a b\tc\\d");
    // Two digits are not a full escape and 9 is no octal digit, so this text and the next come
    // through unchanged.
    EXPECT_EQ(decodeMountField("/trailing\\04"), "/trailing\\04");
    EXPECT_EQ(decodeMountField("/not\\999octal"), "/not\\999octal");
}

// Short, truncated and over-long lines are passed over; each table line is one
// mount table of its own, read through the fixture root.
TEST(Mounts, MalformedLinesArePassedOver) {
    struct Case {
        const char* what;
        std::string table;
        std::vector<std::string> paths;  // mount paths read, in order
    };
    const std::string good = "36 35 98:0 / /mnt rw - ext3 /dev/root rw\n";
    const std::string longField(70000, 'x');
    // An empty list means the line is dropped whole. 4294967296 is 2^32, one more than 32 bits
    // hold, and must not be read as device 0. The 70000-character fields must come back uncut.
    const Case cases[] = {
        {"a whole line", good, {"/mnt"}},
        {"optional fields", "36 35 98:0 / /opt rw shared:1 master:2 - ext4 /dev/sda1 rw\n", {"/opt"}},
        {"no super options", "36 35 98:0 / /mnt rw - ext3 /dev/root\n", {}},
        {"optional field, no super options", "36 35 98:0 / /mnt rw shared:1 - ext3 /dev/root\n", {}},
        {"only the type after the separator", "36 35 98:0 / /mnt rw -  ext3\n", {}},
        {"ends at the separator", "36 35 98:0 / /mnt rw -\n", {}},
        {"no separator", "36 35 98:0 / /mnt rw ext3 /dev/root rw\n", {}},
        {"separator too early", "36 35 98:0 / - /mnt rw ext3 /dev/root rw\n", {}},
        {"five fields", "36 35 98:0 / /mnt\n", {}},
        {"a lone separator", "-\n", {}},
        {"empty and blank lines", "\n \n\t\n" + good, {"/mnt"}},
        {"no line end", good.substr(0, good.size() - 1), {"/mnt"}},
        {"no minor number", "36 35 98 / /mnt rw - ext3 /dev/root rw\n", {}},
        {"device numbers past 32 bits", "36 35 4294967296:0 / /mnt rw - ext3 /dev/root rw\n", {}},
        {"device number of 40 digits", "36 35 1" + std::string(39, '9') + ":0 / /mnt rw - ext3 /a rw\n", {}},
        {"over-long fields", "36 35 98:0 / /" + longField + " rw - ext3 /dev/" + longField + " rw\n", {"/" + longField}},
        {"bad lines around a good one", "x\n36 35 98:0 / /mnt rw - ext3\n" + good + "1 2 3:4 / /b rw -\n", {"/mnt"}},
        {"over-long line of separators", std::string(100000, '-') + "\n" + good, {"/mnt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTree tree("");
        tree.write("/proc/self/mountinfo", c.table);
        auto table = readMountTable();
        // A table without one usable line is still a table: the result is set, but empty.
        ASSERT_TRUE(table);
        std::vector<std::string> paths;
        for (const auto& m : *table) paths.push_back(m.mountPath);
        EXPECT_EQ(paths, c.paths);
    }
}

TEST(Mounts, FieldsOfALine) {
    FixtureTree tree("");
    tree.write("/proc/self/mountinfo", "36 35 259:3 /sub /media/my\\040disk rw,nosuid shared:7 - ext4 /dev/nvme0n1p3 rw,errors=remount-ro\n");
    auto table = readMountTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 1u);
    const MountRecord& m = table->front();
    EXPECT_EQ(m.major, 259u);
    EXPECT_EQ(m.minor, 3u);
    EXPECT_EQ(m.root, "/sub");
    EXPECT_EQ(m.mountPath, "/media/my disk");
    EXPECT_EQ(m.fsType, "ext4");
    EXPECT_EQ(m.source, "/dev/nvme0n1p3");
    // The mount's own options come first, then those of the file system from the end of the line.
    // rw is in both and stays twice; the optional field shared:7 is left out.
    EXPECT_EQ(m.options, (std::vector<std::string>{"rw", "nosuid", "rw", "errors=remount-ro"}));
}

}  // namespace
