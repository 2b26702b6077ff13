/*
 * Builds real folder trees, scans them with SpaceScanner and compares the resulting node tree,
 * largest-file list, duplicate candidates, media sums and denied count with values known from the
 * setup or read from the file system. Small trees check single rules; seeded and very deep ones
 * are scanned repeatedly with other thread counts, split depths, cache states or limits on held
 * folders, and the text dumps of the results must be equal. checkInvariants covers what holds for
 * any tree. Volumes with the id "/" take their roots from a PathProfile that points into the
 * temporary tree, while total, free and allocated space are made up by the tests. The concurrency
 * setting is shared by the process, so a test that changes it sets it back to 0 at its end.
 */
#include "core/formatters.h"
#include "core/l10n.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/spawn.h"
#include "space/safety_rules.h"
#include "space/space_scanner.h"
#include "space_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace {

using Kind = SpaceNode::Kind;

// Synthetic nodes carry translated names, so the tests find them through the same key in the
// current language.
std::string text(const char* key) { return L10n::text(key).toStdString(); }

// Memory-backed where the system has it: making and taking apart thousands of files
// on a busy disk takes far longer than scanning them.
std::string memoryFolder() { return ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : std::string(); }

// Bytes a file occupies.
uint64_t onDisk(const std::string& path) {
    struct stat st;
    // st_blocks counts units of 512 bytes whatever the file system's own block size is. A path
    // that cannot be read gives 0.
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_blocks) * 512 : 0;
}

// Looks one level down only and returns the first match, or null. The pointer belongs to the tree
// and is valid as long as the scan is kept.
const SpaceNode* child(const SpaceNode& n, const std::string& name) {
    for (const auto& c : n.children)
        if (c->name() == name) return c.get();
    return nullptr;
}

// Writes one line per node, parents before children and children in their stored order, so a
// different order shows up as a difference too. A node without a date gets -1. It recurses once
// per level, so it suits trees of moderate depth.
void dumpNode(std::ostream& o, const SpaceNode& n, int indent) {
    o << std::string(indent, ' ') << int(n.kind) << '|' << n.name() << '|' << n.path() << '|' << n.size << '|'
      << n.files << '|' << (n.date ? (*n.date).time_since_epoch().count() : -1) << '|' << n.denied << '\n';
    for (const auto& c : n.children) {
        // The link upwards is a weak pointer; it must still resolve, and to this very node.
        EXPECT_EQ(c->parent.lock().get(), &n);
        dumpNode(o, *c, indent + 1);
    }
}

// Turns everything that should be equal between two scans of one tree into text. The ids of the
// listed records are left out, since they are not the same from scan to scan.
std::string dump(const VolumeScan& s) {
    std::ostringstream o;
    dumpNode(o, *s.root, 0);
    for (const auto& b : s.top) o << "top " << b.path << ' ' << b.size << '\n';
    for (const auto& b : s.dupCandidates) o << "dup " << b.path << ' ' << b.size << '\n';
    o << "media " << s.media.photos << ' ' << s.media.photoBytes << ' ' << s.media.videos << ' '
      << s.media.audios << ' ' << s.media.largestName << ' ' << s.media.largestBytes << '\n';
    o << "denied " << s.deniedCount << '\n';
    return o.str();
}

// Compares two dumps, reporting the first line that differs.
bool sameDump(const VolumeScan& a, const VolumeScan& b) {
    std::istringstream x(dump(a)), y(dump(b));
    std::string lx, ly;
    for (int line = 1;; ++line) {
        // Both sides are read before either is judged. A dump that ends early then shows as gx !=
        // gy, where a joint loop condition would stop and take the shorter one for equal.
        bool gx = bool(std::getline(x, lx)), gy = bool(std::getline(y, ly));
        if (!gx && !gy) return true;
        if (gx != gy || lx != ly) {
            ADD_FAILURE() << "line " << line << ":\n" << lx << "\n" << ly;
            return false;
        }
    }
}

// Checks the tree invariants: sums, order, limits, denied folders.
void checkInvariants(const SpaceNode& n) {
    // Files, packages, folded rests and synthetic nodes are leaves; the rules below are for
    // folders.
    if (n.kind != Kind::dir) {
        EXPECT_TRUE(n.children.empty());
        return;
    }
    // Sums are built from the direct children only. Since the function calls itself for each
    // child, every level is checked against the one below it. The recursion is one call per level,
    // so the chain of ten thousand folders is walked with a loop instead.
    uint64_t size = 0;
    int64_t files = 0, fileNodes = 0, othersNodes = 0;
    for (size_t i = 0; i < n.children.size(); ++i) {
        const auto& c = *n.children[i];
        size += c.size;
        files += c.files;
        fileNodes += c.kind == Kind::file;
        othersNodes += c.kind == Kind::others;
        if (i) {
            // Largest first; equal sizes may stand in either order.
            EXPECT_GE(n.children[i - 1]->size, c.size) << n.path();
        }
        checkInvariants(c);
    }
    if (n.denied) {
        // Nothing is known about a folder that could not be read, so it must add nothing to the
        // sums of its parents.
        EXPECT_EQ(n.size, 0u);
        EXPECT_TRUE(n.children.empty());
    }
    EXPECT_EQ(n.size, size) << n.path();
    EXPECT_EQ(n.files, files) << n.path();
    // A folder shows at most twelve files of its own; the rest are folded into one node, which
    // still counts their bytes and number.
    EXPECT_LE(fileNodes, 12);
    EXPECT_LE(othersNodes, 1);
}

TEST(Walk, TwelveFilesKeptThirteenFold) {
    for (int count : {12, 13}) {
        TempTree t;
        t.dir("v");
        t.dir("v/d");
        // Sizes of 1, 2, 3 and more blocks, all different, so it is certain which file is folded:
        // with 13 files it is f0 with its single block.
        for (int i = 0; i < count; ++i) t.alloc("v/d/f" + std::to_string(i), 4096 * size_t(1 + i));
        auto scan = scanOther(t, "v");
        ASSERT_TRUE(scan);
        const SpaceNode* d = child(*scan->root, "d");
        ASSERT_NE(d, nullptr);
        int files = 0;
        const SpaceNode* others = nullptr;
        for (const auto& c : d->children) {
            files += c->kind == Kind::file;
            if (c->kind == Kind::others) others = c.get();
        }
        EXPECT_EQ(files, 12);
        if (count == 12) {
            EXPECT_EQ(others, nullptr);
        } else {
            ASSERT_NE(others, nullptr);
            EXPECT_EQ(others->files, 1);
            EXPECT_EQ(others->size, onDisk(t.path("v/d/f0"))) << "the smallest file";
            // The folded node has the folder's path with a slash at the end, so it never equals
            // the path of the folder itself.
            EXPECT_EQ(others->path(), t.path("v/d") + "/");
            EXPECT_FALSE(others->date);
        }
        // Folding changes what is shown and not what is counted: the thirteenth file is still in
        // the folder's number.
        EXPECT_EQ(d->files, count);
        checkInvariants(*scan->root);
    }
}

TEST(Walk, DuplicateCandidatesMediaAndHardLinks) {
    TempTree t;
    t.dir("v");
    t.dir("v/a");
    t.dir("v/b");
    // The length counts, as the duplicate finder groups by it: whole 4 KiB blocks just over
    // and just under 50,000,000 bytes; one byte short of the threshold, although its blocks
    // on disk reach past it, and the threshold itself; a file as long as the threshold that
    // occupies nothing.
    t.alloc("v/a/exact", 12'208 * 4096);
    // 12,207 blocks are 49,999,872 bytes, below the threshold; the one block more of "exact" makes
    // 50,003,968.
    t.alloc("v/a/under", 12'207 * 4096);
    t.alloc("v/a/oneshort", 49'999'999);
    t.alloc("v/a/threshold", 50'000'000);
    // Nothing is written, only the length is set, so the file has no blocks at all. Length alone
    // does not make a candidate.
    t.file("v/a/hollow", 0, 60'000'000);
    t.alloc("v/a/linked.mov", 60'000'000);
    // Two names in two folders for one file: its bytes may count only once, whichever folder is
    // read first.
    t.hardlink("v/a/linked.mov", "v/b/linked2.mov");
    t.file("v/a/.profile", 4096);
    t.file("v/a/clip.MOV", 4096);
    const uint64_t linked = onDisk(t.path("v/a/linked.mov"));
    auto scan = scanOther(t, "v");
    ASSERT_TRUE(scan);
    std::set<std::string> dups;
    for (const auto& b : scan->dupCandidates) dups.insert(b.name);
    EXPECT_TRUE(dups.count("exact"));
    EXPECT_FALSE(dups.count("under"));
    EXPECT_FALSE(dups.count("hollow"));
    // Checks the premise first: 49,999,999 bytes fill 12,208 blocks of 4 KiB. Without that
    // rounding up, the next line would prove nothing.
    EXPECT_GE(onDisk(t.path("v/a/oneshort")), 50'000'000u) << "the edge case needs more blocks than bytes";
    EXPECT_FALSE(dups.count("oneshort"));
    EXPECT_TRUE(dups.count("threshold"));
    // The two folders may be read at the same time, so either name can be the one that counts;
    // only the sum is fixed.
    EXPECT_EQ(dups.count("linked.mov") + dups.count("linked2.mov"), 1u) << "a duplicate candidate at most once";
    EXPECT_EQ(scan->root->files, 9) << "every name counts as a file";
    // "hollow" adds nothing and the linked file is in the sum once, although both of its names are
    // among the nine files.
    EXPECT_EQ(scan->root->size, 12'208u * 4096 + 12'207u * 4096 + onDisk(t.path("v/a/oneshort")) +
                                    onDisk(t.path("v/a/threshold")) + linked + 4096 + 4096);
    // linked.mov, linked2.mov and clip.MOV: the extension is matched without regard to case.
    EXPECT_EQ(scan->media.videos, 3) << "every name counts; the repeated link with 0 bytes";
    EXPECT_EQ(scan->media.videoBytes, linked + 4096);
    EXPECT_EQ(scan->media.photos + scan->media.audios, 0) << ".profile has no extension";
    EXPECT_EQ(scan->deniedCount, 0);
    checkInvariants(*scan->root);
}

TEST(Walk, DeniedFolderIsAnEmptyChildCountedOnce) {
    TempTree t;
    t.dir("v");
    t.dir("v/locked");
    // Written before the folder is closed; afterwards an ordinary user could no longer create it.
    t.file("v/locked/f", 4096);
    t.file("v/f", 4096);
    ::chmod(t.path("v/locked").c_str(), 0);
    // Giving up root cannot be undone, so it happens in a child process. Each check returns its
    // own number, which tells from the exit status which one failed.
    int status = inChild(t, [&] {
        // Root may read any folder, so without this step nothing would be denied.
        if (!dropPrivileges()) return skipStatus;
        auto scan = scanOther(t, "v");
        const SpaceNode* locked = child(*scan->root, "locked");
        if (!locked || !locked->denied || locked->size || !locked->children.empty()) return 1;
        // The single file is v/f; the one in the locked folder is unknown and must not be counted.
        if (scan->deniedCount != 1 || scan->root->files != 1) return 2;
        return 0;
    });
    if (status == skipStatus) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(status, 0);
}

TEST(Walk, SubfoldersOfAFolderThatCannotBeSearchedCountAsUnreadable) {
    TempTree t;
    t.dir("v");
    t.dir("v/listable");
    t.file("v/listable/secret", 4096);
    t.dir("v/listable/sub");
    t.file("v/listable/sub/f", 4096);
    t.file("v/f", 4096);
    // Its names can be read, nothing about them: the subfolder cannot be opened.
    ::chmod(t.path("v/listable").c_str(), 0644);
    // The scanner has two ways to list a folder, and both must tell names that can be read from
    // entries that cannot be examined.
    for (bool readdir : {false, true}) {
        int status = inChild(t, [&] {
            if (!dropPrivileges()) return skipStatus;
            // Set up by hand because scanOther offers no way to choose the listing.
            SpaceScanner s(linuxProfile(t.path("home")));
            s.useReaddirListing = readdir;
            SpaceVolume v;
            v.id = t.path("v");
            auto scan = s.scanVolume(v);
            if (!scan) return 1;
            const SpaceNode* listable = child(*scan->root, "listable");
            // The folder itself counts as readable, since its names were listed. Only the
            // subfolder, which could not be opened, is denied.
            if (!listable || listable->denied) return 2;
            const SpaceNode* sub = child(*listable, "sub");
            if (!sub || !sub->denied) return 3;
            // "secret" is listed by name but cannot be examined, so v/f remains the only file
            // counted.
            if (scan->deniedCount != 1 || scan->root->files != 1) return 4;
            return 0;
        });
        if (status == skipStatus) GTEST_SKIP() << "cannot drop privileges";
        EXPECT_EQ(status, 0) << (readdir ? "fallback listing" : "listing");
    }
}

TEST(Walk, TopKeepsTheFiftyLargest) {
    SpaceScanner::Accum acc;
    // 81 entries for 50 places: sizes 1 to 31 must be dropped, which leaves 32 to 81.
    for (uint64_t i = 1; i <= 81; ++i) acc.addTop("f", [] { return std::string("/f"); }, i, std::nullopt);
    ASSERT_EQ(acc.top.size(), 50u);
    std::set<uint64_t> sizes;
    for (const auto& b : acc.top) sizes.insert(b.size);
    EXPECT_EQ(*sizes.begin(), 32u);
    EXPECT_EQ(*sizes.rbegin(), 81u);

    SpaceScanner::Accum other;
    // The second list keeps 150 to 199 of its hundred entries. All are larger than anything in the
    // first, so after merging they fill all 50 places.
    for (uint64_t i = 100; i < 200; ++i) other.addTop("g", [] { return std::string("/g"); }, i, std::nullopt);
    std::set<QUuid> before;
    for (const auto& b : other.top) before.insert(b.id);
    acc.merge(std::move(other));
    // Sorted here because the checks by index need an order that a running list need not have.
    std::stable_sort(acc.top.begin(), acc.top.end(), [](auto& a, auto& b) { return a.size > b.size; });
    EXPECT_EQ(acc.top[0].size, 199u);
    EXPECT_EQ(acc.top[49].size, 150u);
    EXPECT_FALSE(before.count(acc.top[0].id)) << "a record taken over gets a new id";
}

TEST(Walk, CancelledBeforeOrDuringGivesNone) {
    TempTree t;
    t.dir("v");
    {
        SpaceScanner s(linuxProfile(t.path("home")));
        // Set before the start: the scan must return nothing at all, not an empty or partial tree.
        s.cancelled = true;
        SpaceVolume v;
        v.id = t.path("v");
        EXPECT_FALSE(s.scanVolume(v));
    }
    // A deep chain: far more work remains after the first folder than the stop takes.
    std::string rel = "v";
    // 400 nested folders with 20 files each, 8000 files in all.
    for (int i = 0; i < 400; ++i) {
        rel += "/d";
        t.dir(rel);
        for (int f = 0; f < 20; ++f) t.file(rel + "/f" + std::to_string(f), 1);
    }
    // A second scanner, since the first one stays cancelled.
    SpaceScanner s(linuxProfile(t.path("home")));
    SpaceVolume v;
    v.id = t.path("v");
    VolumeScanPtr result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Stored before the flag is raised, and read by the test only after the join, so no lock
        // is needed.
        result = s.scanVolume(v);
        done = true;
    });
    while (s.files() == 0 && !done) std::this_thread::yield();
    // Reached once at least one file has been counted, so the stop hits a walk under way. The wait
    // also ends when the scan does, so a scan that finds nothing cannot keep it spinning.
    s.cancelled = true;
    worker.join();
    EXPECT_FALSE(result);
}

TEST(Walk, SyntheticNodes) {
    TempTree t;
    t.dir("v");
    t.file("v/data", 4096);
    const uint64_t scanned = 4096;
    // Each row gives the space figures and the expected node for what the scan could not see. Used
    // space is total minus free; the gap is what remains after the 4096 bytes found.
    struct Row {
        const char* what;
        uint64_t total, free;
        std::optional<uint64_t> allocated;
        uint64_t hidden;  // 0: no node
        uint64_t usedAtScan;
    };
    const uint64_t T = 1'000'000'000'000;
    // The rows fit a tolerance of one percent of the volume, but at least 200 MB: 10 GB for 1 TB,
    // 640 MB for 64 GB, and for 16 GB the 200 MB instead of 160 MB. In the last row the gap is
    // measured against the allocated bytes, which exceed the found ones by only 1000, while the
    // used space still includes the 50 GB.
    const std::vector<Row> rows{
        {"gap under the tolerance", T, T - scanned - 9'000'000'000, {}, 0, scanned + 9'000'000'000},
        {"gap over the tolerance", T, T - scanned - 11'000'000'000, {}, 11'000'000'000, scanned + 11'000'000'000},
        {"64 GB: tolerance 640 MB", 64'000'000'000, 64'000'000'000 - scanned - 650'000'000, {}, 650'000'000,
         scanned + 650'000'000},
        {"64 GB: within 640 MB", 64'000'000'000, 64'000'000'000 - scanned - 630'000'000, {}, 0, scanned + 630'000'000},
        {"16 GB: tolerance 200 MB", 16'000'000'000, 16'000'000'000 - scanned - 210'000'000, {}, 210'000'000,
         scanned + 210'000'000},
        {"free above total", 100, 200, {}, 0, 0},
        {"reserved blocks are not hidden", T, T - scanned - 50'000'000'000, scanned + 1'000, 0,
         scanned + 50'000'000'000},
    };
    for (const auto& r : rows) {
        SpaceScanner s(linuxProfile(t.path("home")));
        SpaceVolume v;
        v.id = t.path("v");
        v.name = "Vol";
        v.total = r.total;
        v.free = r.free;
        v.allocated = r.allocated;
        auto scan = s.scanVolume(v);
        ASSERT_TRUE(scan) << r.what;
        // With 200 free of 100 the result is 0; a plain unsigned subtraction would wrap to a huge
        // number.
        EXPECT_EQ(scan->usedAtScan, r.usedAtScan) << r.what;
        const SpaceNode* hidden = child(*scan->root, text("看不到的部分"));
        if (r.hidden) {
            ASSERT_NE(hidden, nullptr) << r.what;
            EXPECT_EQ(hidden->size, r.hidden) << r.what;
            EXPECT_EQ(hidden->kind, Kind::hidden);
            // The node stands for bytes without a place on disk, so it has no path to open or
            // delete.
            EXPECT_TRUE(hidden->path().empty());
        } else {
            EXPECT_EQ(hidden, nullptr) << r.what;
        }
        EXPECT_EQ(scan->root->files, 1) << "synthetic nodes add no files";
        EXPECT_EQ(scan->root->name(), "Vol");
        EXPECT_EQ(scan->root->path(), t.path("v"));
    }
}

// Returns the number of the file system that holds the path, without following a final link, or 0
// when the path cannot be examined.
uint64_t deviceOf(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? st.st_dev : 0;
}

TEST(Walk, StartupVolume) {
    TempTree t;
    // The scanned volume is "/", while its roots lie in the temporary folder, so both have to be
    // on one file system.
    if (deviceOf(t.root()) != deviceOf("/")) GTEST_SKIP() << "temporary folder is not on the root file system";
    t.dir("home");
    t.dir("home/Desktop");
    t.file("home/Desktop/a", 8192);
    t.dir("home/Downloads");
    t.file("home/Downloads/b", 4096);
    t.dir("home/lost+found");
    // This file must appear nowhere: lost+found gets no node, and its bytes are absent from the
    // sum below.
    t.file("home/lost+found/x", 4096);
    t.dir("opt");
    t.file("opt/tool", 4096);
    t.dir("local");
    PathProfile p = linuxProfile(t.path("home"));
    p.startupTopLevel = false;  // only the roots named here
    // The home folder, given with 0, hands its children straight to the top level; the ones given
    // with 1 become nodes themselves. "missing" is deliberately never created.
    p.startupRoots = {{t.path("home"), 0}, {t.path("opt"), 1}, {t.path("local"), 1}, {t.path("missing"), 1}};
    p.pathNamed = {t.path("opt"), t.path("local")};

    struct Row {
        uint64_t purgeable;
        int snapshots;
        const char* snapshotKey;  // nullptr: none
        uint64_t used;
        bool system;
    };
    // Desktop/a, Downloads/b and opt/tool: 16,384 bytes.
    const uint64_t found = 8192 + 4096 + 4096;
    // 400 MB of purgeable space gets no node and 500 MB does. Its name depends on whether there
    // are snapshots. In the second row the system node is what is left: 1,000,000,000 -
    // 500,000,000. In the last one only 100 bytes are unexplained, less than the purgeable space,
    // so there is no system node and the root adds up to more than is used.
    const std::vector<Row> rows{
        {400'000'000, 3, nullptr, found + 1'000'000'000, true},
        {500'000'000, 3, "時光機快照", found + 1'000'000'000, true},
        {500'000'000, 0, "可清除空間", found + 1'000'000'000, true},
        {500'000'000, 0, "可清除空間", found + 100, false},  // already accounted for
    };
    for (const auto& r : rows) {
        SpaceScanner s(p);
        SpaceVolume v;
        v.id = "/";
        v.name = "Disk";
        v.total = 10'000'000'000'000;
        // Derived from the used space, so that total minus free gives exactly the row's value.
        v.free = v.total - r.used;
        v.allocated = r.used;
        v.purgeable = r.purgeable;
        v.snapshots = r.snapshots;
        auto scan = s.scanVolume(v);
        ASSERT_TRUE(scan);
        const auto& root = *scan->root;
        EXPECT_NE(child(root, "Desktop"), nullptr);
        EXPECT_NE(child(root, "Downloads"), nullptr);
        EXPECT_NE(child(root, t.path("opt")), nullptr) << "named by its path";
        EXPECT_NE(child(root, t.path("local")), nullptr) << "an empty root is still a child";
        EXPECT_EQ(child(root, "home"), nullptr) << "no node for the home folder itself";
        EXPECT_EQ(child(root, "lost+found"), nullptr);
        EXPECT_EQ(child(root, "missing"), nullptr) << "a root that does not exist is left out";
        EXPECT_EQ(child(root, "Desktop")->parent.lock().get(), &root);
        EXPECT_EQ(child(root, "Desktop")->path(), t.path("home/Desktop"));
        EXPECT_EQ(root.files, 3);
        uint64_t snaps = 0;
        for (const auto& c : root.children) {
            if (c->kind == Kind::snapshots) {
                // Fails if a node of this kind turns up in a row that expects none; the name check
                // after it needs the key to be set.
                ASSERT_TRUE(r.snapshotKey);
                EXPECT_EQ(c->name(), text(r.snapshotKey));
                snaps = c->size;
            }
        }
        EXPECT_EQ(snaps, r.snapshotKey ? r.purgeable : 0);
        const SpaceNode* sys = child(root, text("系統與其他"));
        EXPECT_EQ(sys != nullptr, r.system);
        if (r.system) {
            EXPECT_EQ(sys->size, r.used - found - snaps);
            EXPECT_EQ(root.size, r.used);
        } else {
            EXPECT_EQ(root.size, found + snaps) << "may exceed the used space";
        }
        EXPECT_FALSE(root.date);
    }
}

// The start-up volume's roots are walked as one walk: on one thread one after another (each
// folder taken over from one done with), on many at once; either way every node has its
// own path and the results are one.
TEST(Walk, StartupRootsOnOneThreadOrMany) {
    TempTree t;
    if (deviceOf(t.root()) != deviceOf("/")) GTEST_SKIP() << "temporary folder is not on the root file system";
    t.dir("home");
    t.dir("o");
    // Names of different lengths at the same level: if a thread reused a path without cutting it
    // correctly, the leftover of a longer name would show in the dump.
    for (const char* top : {"home/a-long-folder-name", "home/b", "o/c", "o/d-another-long-name"}) {
        t.dir(top);
        t.dir(std::string(top) + "/inner");
        t.file(std::string(top) + "/f", 4096);
        t.file(std::string(top) + "/inner/g", 8192);
    }
    // More folders at once in the first root than a thread keeps for reuse.
    std::string deep = "home/deep";
    t.dir(deep);
    // The string grows inside the call, so each round makes the next level and "deep" names the
    // bottom afterwards.
    for (int i = 0; i < 300; ++i) t.dir(deep += "/d");
    t.file(deep + "/bottom", 4096);
    PathProfile p = linuxProfile(t.path("home"));
    p.startupTopLevel = false;
    p.startupRoots = {{t.path("home"), 0}, {t.path("o"), 1}};
    std::vector<VolumeScanPtr> scans;
    for (int threads : {1, 8}) {
        setConcurrency(threads);
        SpaceScanner s(p);
        SpaceVolume v;
        v.id = "/";
        v.name = "Disk";
        scans.push_back(s.scanVolume(v));
        ASSERT_TRUE(scans.back());
        const SpaceNode& root = *scans.back()->root;
        const SpaceNode* o = child(root, "o");
        // "b" lies directly at the top because its root is given with 0, while "c" is found below
        // the node of its own root "o".
        ASSERT_TRUE(o && child(root, "b") && child(*o, "c"));
        EXPECT_EQ(o->path(), t.path("o"));
        EXPECT_EQ(child(*child(*o, "c"), "inner")->path(), t.path("o/c/inner"));
        EXPECT_EQ(child(*child(root, "b"), "inner")->path(), t.path("home/b/inner"));
        // Two files in each of the four folders and one at the bottom of the chain.
        EXPECT_EQ(root.files, 9);
    }
    // Back to the default for the tests that follow in this process.
    setConcurrency(0);
    EXPECT_TRUE(sameDump(*scans[0], *scans[1]));
}

// The start-up volume's cells add up to total - free, so that with the free cell the map
// is the whole disk; the blocks reserved for root are part of "System & other" and named in its note.
TEST(Walk, StartupCellsAddUpToTotalMinusFree) {
    TempTree t;
    if (deviceOf(t.root()) != deviceOf("/")) GTEST_SKIP() << "temporary folder is not on the root file system";
    t.dir("home");
    t.file("home/a", 8192);
    PathProfile p = linuxProfile(t.path("home"));
    p.startupTopLevel = false;  // only the home folder
    p.startupRoots = {{t.path("home"), 0}};
    // Used space is 210,900,000,000 bytes, of which the scan finds only 8192; nearly everything
    // falls to the system node.
    const uint64_t found = 8192, total = 270'600'000'000, free = 59'700'000'000;
    struct Row {
        const char* what;
        std::optional<uint64_t> allocated;
        uint64_t reserved;
    };
    // The reserve is used minus allocated space; the first row's is 5 % of the total. Without an
    // allocation figure it is taken as 0. In the last row the difference is 4096 bytes more than
    // the part the scan did not see, so it is cut to that part: the note may not name more than
    // its node holds.
    const std::vector<Row> rows{
        {"5 % reserve", total - free - 13'530'000'000, 13'530'000'000},
        {"no reserve", total - free, 0},
        {"allocation unknown", std::nullopt, 0},
        {"reserve larger than the unseen part", found / 2, total - free - found},
    };
    for (const auto& r : rows) {
        SpaceScanner s(p);
        SpaceVolume v;
        v.id = "/";
        v.name = "Disk";
        v.total = total;
        v.free = free;
        v.allocated = r.allocated;
        auto scan = s.scanVolume(v);
        ASSERT_TRUE(scan) << r.what;
        // Added up separately, so the children must really contain the bytes that the root claims.
        uint64_t sum = 0;
        for (const auto& c : scan->root->children) sum += c->size;
        EXPECT_EQ(sum, total - free) << r.what;
        EXPECT_EQ(scan->root->size, total - free) << r.what;
        const SpaceNode* sys = child(*scan->root, text("系統與其他"));
        ASSERT_NE(sys, nullptr) << r.what;
        EXPECT_EQ(sys->size, total - free - found) << r.what;
        EXPECT_EQ(scan->reservedBytes, r.reserved) << r.what;
        const QString note = sys->safety().note;
        EXPECT_TRUE(note.endsWith(L10n::text("系統與其他說明"))) << r.what;
        // The amount is in the note exactly when there is a reserve; a note about zero bytes would
        // be noise.
        EXPECT_EQ(note.contains(formatBytes(r.reserved)), r.reserved > 0) << r.what << ": " << note.toStdString();
        // A trimmed result keeps what the note says.
        scan->lighten();
        EXPECT_EQ(child(*scan->root, text("系統與其他"))->safety().note, note) << r.what;
    }
}

// A root file system in small: every top-level folder is a root named by its path, the
// home folder counts once (its own root, left out of /home), top-level files count, and
// each system place has its verdict, reason and command; none of them, outside the home
// folder, is ever a place for the Trash.
TEST(Walk, WholeRootFileSystemWithSystemVerdicts) {
    // The temporary folder plays the role of "/". Parents come before their children in the list,
    // since each call makes one level.
    TempTree t;
    const std::string r = t.root();
    for (const char* d : {"usr", "usr/lib", "usr/lib/modules", "usr/lib/modules/6.1.0-9", "usr/bin", "etc", "boot", "var",
                          "var/cache", "var/cache/apt", "var/cache/apt/archives", "var/log", "var/log/journal", "var/lib",
                          "var/lib/docker", "var/lib/containers", "var/lib/flatpak", "var/lib/dpkg", "var/tmp", "tmp", "opt",
                          "srv", "home", "home/ann", "home/ann/Videos", "home/bob", "lost+found"})
        t.dir(d);
    const std::vector<std::pair<std::string, size_t>> files{
        {"usr/lib/modules/6.1.0-9/x.ko", 8192}, {"usr/bin/tool", 12288},      {"etc/fstab", 4096},
        {"boot/vmlinuz-6.1.0-9", 16384},         {"var/cache/apt/archives/a.deb", 20480},
        {"var/log/journal/system.journal", 24576}, {"var/log/syslog", 4096},   {"var/lib/docker/layer", 28672},
        {"var/lib/containers/layer", 4096},      {"var/lib/flatpak/runtime", 32768}, {"var/lib/dpkg/status", 4096},
        {"var/tmp/cache", 4096},                 {"tmp/build.o", 36864},       {"opt/app", 4096},
        {"srv/site", 4096},                      {"home/ann/Videos/a.mkv", 40960}, {"home/bob/notes", 8192},
        {"swapfile", 65536}};
    for (const auto& [rel, size] : files) t.alloc(rel, size);
    // The expected size of a place: the blocks of all listed files at or below it. The slash keeps
    // a name from matching a longer one that starts the same. "var/log" takes the journal and the
    // syslog, 24,576 + 4096 bytes.
    auto du = [&](const std::string& rel) {
        uint64_t sum = 0;
        for (const auto& [f, size] : files)
            if (f == rel || f.rfind(rel + "/", 0) == 0) sum += onDisk(t.path(f));
        return sum;
    };

    PathProfile p = linuxProfile(r + "/home/ann");
    // Set before the rules and the scanner are built from the profile, so both take the temporary
    // folder for the start-up file system.
    p.startupMount = r;
    const SafetyRules rules = SafetyRules::forLinux(p);
    SpaceScanner s(p);
    SpaceVolume v;
    v.id = "/";
    v.name = "Disk";
    // 600 MB in use, far more than the files occupy, so there is a remainder that the cells must
    // cover at the end.
    v.total = 1'000'000'000;
    v.free = 400'000'000;
    auto scan = s.scanVolume(v);
    ASSERT_TRUE(scan);
    const SpaceNode& root = *scan->root;

    const std::string command = L10n::text("改用指令").toStdString();
    struct Row {
        const char* top;
        Safety safety;
        const char* note;
        const char* command;  // nullptr: none
    };
    const Row tops[] = {
        {"usr", Safety::keep, "系統檔說明", "sudo apt remove PACKAGE"},
        {"etc", Safety::keep, "系統檔說明", "sudo apt remove PACKAGE"},
        {"boot", Safety::keep, "開機檔說明", "sudo apt autoremove"},
        {"var", Safety::keep, "系統資料說明", nullptr},
        {"tmp", Safety::maybe, "暫存檔說明", nullptr},
        {"opt", Safety::keep, "應用程式說明", nullptr},
        {"srv", Safety::maybe, "使用者檔案說明", nullptr},
        {"home", Safety::maybe, "使用者檔案說明", nullptr},
    };
    // Checks one node's verdict in full. The advice, when there is any, is the reason followed by
    // a blank and the command sentence; without a command there must be no advice. Every node
    // passed here also has to be refused for the Trash.
    auto expectVerdict = [&](const SpaceNode& n, Safety safety, const char* note, const char* cmd) {
        const SafetyInfo info = safetyOfNode(n, rules);
        EXPECT_EQ(int(info.safety), int(safety)) << n.path();
        EXPECT_EQ(info.note, L10n::text(note)) << n.path();
        EXPECT_EQ(info.how.has_value(), cmd != nullptr) << n.path();
        if (cmd && info.how) {
            EXPECT_EQ(*info.how, L10n::text(note) + ' ' + L10n::format(L10n::text("改用指令"), QString::fromUtf8(cmd)));
        }
        EXPECT_TRUE(rules.isSystemPlace(n.path())) << n.path();
    };
    for (const Row& row : tops) {
        const std::string path = r + "/" + row.top;
        const SpaceNode* n = child(root, path);
        ASSERT_NE(n, nullptr) << "a root named by its path: " << path;
        EXPECT_EQ(n->path(), path);
        // "home" is left out because du would include ann's video, which is counted elsewhere; its
        // own size follows below.
        if (std::string_view(row.top) != "home") {
            EXPECT_EQ(n->size, du(row.top)) << path;
        }
        expectVerdict(*n, row.safety, row.note, row.command);
    }
    // Only bob's file is left here: ann's folder is scanned as a root of its own, and counting it
    // again would add its bytes twice.
    EXPECT_EQ(child(root, r + "/home")->size, onDisk(t.path("home/bob/notes"))) << "the home folder counts once";
    EXPECT_EQ(child(root, r + "/lost+found"), nullptr);
    const SpaceNode* videos = child(root, "Videos");
    ASSERT_NE(videos, nullptr) << "the home folder's own items at the top, as before";
    EXPECT_FALSE(rules.isSystemPlace(videos->path()));
    const SpaceNode* swap = child(root, r + "/swapfile");
    ASSERT_NE(swap, nullptr) << "a top-level file counts too";
    EXPECT_EQ(swap->size, onDisk(t.path("swapfile")));

    // The places inside them, found in the scanned tree.
    const struct {
        const char* rel;
        Safety safety;
        const char* note;
        const char* command;
    } inner[] = {
        {"usr/lib/modules/6.1.0-9", Safety::keep, "核心模組說明", "sudo apt autoremove"},
        {"usr/bin", Safety::keep, "系統檔說明", "sudo apt remove PACKAGE"},
        {"var/cache/apt", Safety::app, "apt 快取說明", "sudo apt-get clean"},
        {"var/log/journal", Safety::maybe, "系統日誌說明", "sudo journalctl --vacuum-size=500M"},
        {"var/log", Safety::auto_, "系統記錄說明", nullptr},
        {"var/lib/docker", Safety::keep, "容器說明", "docker system prune"},
        {"var/lib/containers", Safety::keep, "容器說明", "sudo podman system prune"},
        {"var/lib/flatpak", Safety::maybe, "Flatpak 說明", "flatpak uninstall --system --unused"},
        {"var/lib/dpkg", Safety::keep, "套件資料庫說明", "sudo apt remove PACKAGE"},
        {"var/tmp", Safety::maybe, "長期暫存檔說明", nullptr},
    };
    for (const auto& row : inner) {
        const std::string path = r + "/" + row.rel;
        const SpaceNode* at = &root;
        // Goes down from the root, at each step to the child that is the wanted place or one of
        // its ancestors: for usr/bin first usr, then bin. When no child fits, the pointer becomes
        // null, which ends the loop and fails the assertion after it.
        for (std::string walked = r; at && walked != path;) {
            const SpaceNode* next = nullptr;
            for (const auto& c : at->children) {
                const std::string cp = c->path();
                // Synthetic nodes have an empty path. Without the first test an empty path plus
                // "/" would match the start of every absolute path and lead the search into them.
                if (!cp.empty() && (path == cp || path.rfind(cp + "/", 0) == 0)) next = c.get();
            }
            at = next;
            walked = at ? at->path() : path;
        }
        ASSERT_NE(at, nullptr) << path;
        EXPECT_EQ(at->size, du(row.rel)) << path;
        expectVerdict(*at, row.safety, row.note, row.command);
    }
    // Another user's files are the system's to keep from the Trash; the user's own are not.
    EXPECT_TRUE(rules.isSystemPlace(r + "/home/bob/notes"));
    EXPECT_FALSE(rules.isSystemPlace(r + "/home/ann/Videos/a.mkv"));
    // Whatever else lies on the start-up file system outside the home folder is the system's
    // too (a top-level file, a folder of the machine's own); another volume's items are not.
    EXPECT_TRUE(rules.isSystemPlace(swap->path()));
    // Made after the scan: the verdict comes from the path and the file system as they are now,
    // not from the scanned tree.
    t.dir("work");
    EXPECT_TRUE(rules.isSystemPlace(r + "/work"));
    // Only where that folder exists and is a file system of its own; otherwise it would be no
    // example of another volume.
    if (deviceOf("/dev/shm") != 0 && deviceOf("/dev/shm") != deviceOf(r)) {
        EXPECT_FALSE(rules.isSystemPlace("/dev/shm"));
    }
    EXPECT_FALSE(rules.isSystemPlace(r + "/gone")) << "an item that is gone is no place of anything";

    // With the free cell the map is the whole disk.
    uint64_t cells = 0;
    // The system node fills the difference between the files found and the 600 MB used.
    for (const auto& c : root.children) cells += c->size;
    EXPECT_EQ(cells, v.total - v.free);
    checkInvariants(root);
}

// A seeded tree of a few thousand files: hard links sit in one folder, and the
// sizes near the 50th largest are distinct, so nothing depends on thread timing.
void makeSeededTree(const TempTree& t, const std::string& base) {
    // A fixed seed gives the same tree on every run and every machine with this generator, so a
    // failure can be repeated.
    std::mt19937 rng(42);
    t.dir(base);
    t.dir(base + "/links");
    int fileNo = 0;
    // Fills one folder and then calls itself for its subfolders. A function object, because a
    // plain lambda cannot name itself.
    std::function<void(const std::string&, int)> grow = [&](const std::string& rel, int depth) {
        int files = int(rng() % 20);
        for (int i = 0; i < files; ++i) {
            ++fileNo;
            static const char* exts[] = {".jpg", ".mov", ".txt", ".mp3", "", ".MKV"};
            std::string name = "f" + std::to_string(fileNo) + exts[rng() % 6];
            // Reserved whole blocks: most files share a few small sizes; every 20th has a size
            // of its own, more than the others (the 50 largest), and one is a duplicate candidate.
            size_t blocks = 1 + size_t(fileNo % 7);
            // Ordinary files take 1 to 7 blocks. Every 20th takes 8 plus its number divided by 20,
            // so file 40 has 10 and no other multiple of 20 shares that. File 1000 gets 12,208
            // blocks, just over the 50,000,000 bytes of a duplicate candidate.
            if (fileNo % 20 == 0) blocks = 8 + size_t(fileNo / 20);
            if (fileNo == 1000) blocks = 12'208;
            // A time of its own for each file, so the date that a folder derives from its files
            // has one right answer.
            t.alloc(rel + "/" + name, blocks * 4096, 1'600'000'000 + fileNo);
            // Every third file in this folder gets two more names, three in all for one set of
            // bytes.
            if (rel == base + "/links" && i % 3 == 0) {
                t.hardlink(rel + "/" + name, rel + "/l" + std::to_string(fileNo));
                t.hardlink(rel + "/" + name, rel + "/m" + std::to_string(fileNo));
            }
        }
        if (depth >= 9) return;
        // Two to five subfolders near the top, none to two further down: wide enough to be split
        // among threads, yet limited in size.
        int subs = depth < 3 ? 2 + int(rng() % 4) : int(rng() % 3);
        for (int i = 0; i < subs; ++i) {
            std::string sub = rel + "/d" + std::to_string(i);
            t.dir(sub);
            // The first subfolder of each folder at level 2, so there are several packages and
            // their place is fixed by the seed.
            if (i == 0 && depth == 2) {
                // A package whose folders fan out when it is sized.
                const std::string app = sub + "/Thing.app";
                t.dir(app);
                t.file(app + "/bin", 4096);
                for (const char* part : {"A", "B", "C"}) {
                    t.dir(app + "/" + part);
                    t.dir(app + "/" + part + "/x");
                    t.alloc(app + "/" + part + "/r" + std::to_string(fileNo), 4096 * (2 + depth), 1'600'000'000);
                    t.alloc(app + "/" + part + "/x/s", 4096, 1'600'000'000);
                }
            }
            grow(sub, depth + 1);
        }
    };
    grow(base, 0);
    // Filled at the last level, so it gets files and no subfolders. That keeps it a single unit of
    // work, in which the order of the linked names does not change.
    grow(base + "/links", 9);
}

TEST(Walk, ResultDoesNotDependOnParallelism) {
    TempTree t(memoryFolder());
    makeSeededTree(t, "v");
    // Hard links only in one folder and sequential inside it: which name counts is fixed
    // only when that folder is not split; it is a leaf, so it never is.
    auto a = scanOther(t, "v", 0, 0, 0);
    // The last argument is the depth down to which the walk may split. 0 in the scan above, 6 and
    // 1000 here range from hardly any splitting to splitting everywhere.
    auto b = scanOther(t, "v", 0, 0, 6);
    auto c = scanOther(t, "v", 0, 0, 1000);
    ASSERT_TRUE(a && b && c);
    // Guards the comparison: scans that found next to nothing would agree as well.
    EXPECT_GT(a->root->files, 1000);
    EXPECT_EQ(a->top.size(), 50u);
    EXPECT_FALSE(a->dupCandidates.empty());
    checkInvariants(*a->root);
    EXPECT_TRUE(sameDump(*a, *b));
    EXPECT_TRUE(sameDump(*a, *c));
}

// On a cold cache the walk moves its fan-outs to many more threads than CPUs, from the
// start or from wherever it finds out; no folder may be lost or walked twice by that.
TEST(Walk, ResultDoesNotDependOnThreadsOrACacheFoundCold) {
    TempTree t(memoryFolder());
    makeSeededTree(t, "v");
    // The states are simulated through the scanner's read statistics, so the test needs no cold
    // disk and can stay in memory.
    enum class Cache { warm, coldFromTheStart, foundColdMidway };
    auto scan = [&](int threads, Cache cache) {
        setConcurrency(threads);
        SpaceScanner s(linuxProfile(t.path("home")));
        SpaceVolume v;
        v.id = t.path("v");
        v.name = "Vol";
        if (cache == Cache::coldFromTheStart) s.diskReads().add(DiskReads::minBlocks, 0);
        std::atomic<bool> done{false};
        // Started in every case but idle unless the cache is to turn cold midway. Then it waits
        // until files have been counted, so that the walk changes its threads with work already
        // handed out.
        std::thread finder([&] {
            if (cache != Cache::foundColdMidway) return;
            while (s.files() == 0 && !done) std::this_thread::yield();
            s.diskReads().add(DiskReads::minBlocks, 0);
        });
        auto result = s.scanVolume(v);
        // Releases the finder in case no file was ever counted. It must be joined before the
        // function returns, because it uses the scanner, which ends here.
        done = true;
        finder.join();
        return result;
    };
    // One thread on a warm cache is the plainest order of work, so its result is the measure for
    // the nine scans that follow.
    auto first = scan(1, Cache::warm);
    ASSERT_TRUE(first);
    EXPECT_GT(first->root->files, 1000);
    for (int threads : {1, 8, 64}) {
        for (Cache cache : {Cache::warm, Cache::coldFromTheStart, Cache::foundColdMidway}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, cache " << int(cache));
            auto other = scan(threads, cache);
            ASSERT_TRUE(other);
            EXPECT_TRUE(sameDump(*first, *other));
        }
    }
    setConcurrency(0);
}

// Packages are sized on the walk's own threads, the thread that found one helping until
// it is done: many at once on few threads (each waiting while others hold some of its
// folders) must all end, each with all of its bytes, and give one result.
TEST(Walk, ManyPackagesAtOnceOnFewThreads) {
    TempTree t(memoryFolder());
    t.dir("v");
    uint64_t packageBytes = 0;
    int64_t packageFiles = 0;
    // Twelve packages of 20 files each, 240 in all, and beside each package one loose file that
    // must not be counted into it.
    for (int p = 0; p < 12; ++p) {
        const std::string folder = "v/p" + std::to_string(p);
        t.dir(folder);
        t.file(folder + "/loose", 4096);
        const std::string app = folder + "/Tool" + std::to_string(p) + ".app";
        t.dir(app);
        for (int s = 0; s < 5; ++s) {
            const std::string sub = app + "/s" + std::to_string(s);
            t.dir(sub);
            t.dir(sub + "/deeper");
            for (int f = 0; f < 4; ++f) {
                // Files 0 and 2 go into the folder, 1 and 3 one level deeper, so sizing a package
                // always has folders left to hand out.
                const std::string name = sub + (f % 2 ? "/deeper/f" : "/f") + std::to_string(f);
                t.file(name, 4096 * size_t(1 + (p + s + f) % 5));
                // Summed from the blocks really occupied, since the file system decides how it
                // rounds.
                packageBytes += onDisk(t.path(name));
                packageFiles += 1;
            }
        }
    }
    std::vector<VolumeScanPtr> scans;
    for (int threads : {1, 2, 3, 8}) {
        // 0 keeps the ordinary walk from splitting and 1000 splits it everywhere, so packages are
        // met both one after another and all at once.
        for (int depth : {0, 1000}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, depth " << depth);
            setConcurrency(threads);
            scans.push_back(scanOther(t, "v", 0, 0, depth));
            ASSERT_TRUE(scans.back());
            uint64_t bytes = 0;
            int64_t files = 0;
            // Packages sit exactly two levels down, v/p0/Tool0.app and so on; the loose files
            // there are of another kind and are passed over.
            for (const auto& folder : scans.back()->root->children)
                for (const auto& c : folder->children)
                    if (c->kind == Kind::package) {
                        bytes += c->size;
                        files += c->files;
                    }
            EXPECT_EQ(bytes, packageBytes);
            EXPECT_EQ(files, packageFiles);
            // 240 files in packages and 12 loose ones.
            EXPECT_EQ(scans.back()->root->files, packageFiles + 12);
            EXPECT_TRUE(sameDump(*scans.front(), *scans.back()));
        }
    }
    setConcurrency(0);
}

TEST(Walk, TopIsTheFiftyLargestAndTheTreeOutlivesItsScanner) {
    TempTree t(memoryFolder());
    makeSeededTree(t, "v");
    // Declared outside the block, so it survives the scanner, which is destroyed at the closing
    // brace.
    VolumeScanPtr scan;
    {
        SpaceScanner s(linuxProfile(t.path("home")));
        SpaceVolume v;
        v.id = t.path("v");
        v.name = "Vol";
        scan = s.scanVolume(v);
    }
    ASSERT_TRUE(scan);
    checkInvariants(*scan->root);  // the nodes' storage stays after the scanner is gone
    EXPECT_TRUE(sameDump(*scan, *scanOther(t, "v")));

    // Every file once (a repeated hard link counts 0 bytes), by size on disk.
    std::map<std::pair<dev_t, ino_t>, uint64_t> sizes;
    for (const auto& e : std::filesystem::recursive_directory_iterator(t.path("v"))) {
        struct stat st;
        if (!e.is_regular_file() || ::lstat(e.path().c_str(), &st) != 0) continue;
        sizes[{st.st_dev, st.st_ino}] = st.st_blocks > 0 ? uint64_t(st.st_blocks) * 512 : uint64_t(st.st_size);
    }
    std::vector<uint64_t> want;
    for (const auto& [key, size] : sizes) want.push_back(size);
    std::sort(want.rbegin(), want.rend());
    // Cutting is enough, since the seeded tree has far more than fifty files; with fewer this
    // would pad the list with zeros.
    want.resize(50);
    // Copied in the scan's own order and not sorted, so the comparison also proves that the list
    // runs from largest to smallest.
    std::vector<uint64_t> got;
    for (const auto& b : scan->top) got.push_back(b.size);
    EXPECT_EQ(got, want);
}

TEST(Walk, OracleAgainstFind) {
    TempTree t;
    t.dir("v");
    t.dir("v/x");
    t.dir("v/x/y");
    t.dir("v/z");
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        std::string dir = i % 3 == 0 ? "v/x" : i % 3 == 1 ? "v/x/y" : "v/z";
        std::string rel = dir + "/f" + std::to_string(i);
        // Each file has at least one block; some are partly sparse.
        t.file(rel, 1 + rng() % 20000, i % 4 == 0 ? 1'000'000 + rng() % 100'000'000 : 0);
        // Every tenth file gets a second name and every thirtieth a third, in folders other than
        // its own for most of them, so links are met from several folders.
        if (i % 10 == 0) t.hardlink(rel, "v/z/link" + std::to_string(i));
        if (i % 30 == 0) t.hardlink(rel, "v/x/y/link" + std::to_string(i));
    }
    auto scan = scanOther(t, "v");
    ASSERT_TRUE(scan);

    SpawnOptions o;
    // Prints inode and number of 512-byte blocks for each name: an independent count made by
    // another program.
    auto r = spawnRun("/usr/bin/find", {t.path("v"), "-type", "f", "-printf", "%i %b\n"}, o);
    ASSERT_TRUE(r.launched);
    std::istringstream in(r.out);
    // A later name of the same inode overwrites an equal value, so each file's blocks stay in the
    // map once. The inode alone is a sufficient key, as the tree lies on one file system.
    std::map<std::string, uint64_t> blocks;
    int64_t names = 0;
    // Counts every line and thus every name: 300 files and 40 links.
    for (std::string ino, b; in >> ino >> b; ++names) blocks[ino] = std::stoull(b);
    uint64_t want = 0;
    for (auto& [ino, b] : blocks) want += b * 512;

    uint64_t sum = 0;
    for (const auto& c : scan->root->children) sum += c->size;
    EXPECT_EQ(sum, want);
    EXPECT_EQ(scan->root->files, names);
}

// A chain of `levels` folders named "d" below `top`, made and removed one level at a
// time through descriptors: its whole path is far longer than the system takes.
// `file` is written at the bottom; `sideEvery` > 0 adds a folder "e" with one 4 KiB
// file beside every that many levels' "d".
class DeepChain {
public:
    DeepChain(std::string top, int levels, int sideEvery = 0) : top_(std::move(top)) {
        ::mkdir(top_.c_str(), 0755);
        // From here on, everything is reached relative to an open folder, so no call ever receives
        // the long path.
        int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < levels && fd >= 0; ++i) {
            if (sideEvery > 0 && i % sideEvery == 0 && ::mkdirat(fd, "e", 0755) == 0) writeAt(fd, "e/side", 4096);
            ::mkdirat(fd, "d", 0755);
            // The next level is opened before the current one is closed, so two descriptors at
            // most are open whatever the depth. A failed open gives -1 and ends the loop.
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        if (fd >= 0) {
            writeAt(fd, "bottom", 8192);
            ::close(fd);
        }
    }
    ~DeepChain() {
        // Down to the bottom, then up through ".." removing one level at a time.
        int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY);
        // Leaves the descriptor of the deepest folder open: the loop ends when there is no further
        // "d", and closes each folder only after the next has been opened.
        for (int next; fd >= 0 && (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY)) >= 0; fd = next) ::close(fd);
        ::unlinkat(fd, "bottom", 0);
        while (fd >= 0) {
            ::unlinkat(fd, "e/side", 0);
            ::unlinkat(fd, "e", AT_REMOVEDIR);
            struct stat here, top;
            // Compared by inode, as there is no usable path to compare. The check stands after the
            // removal of "e", so the top folder loses its own "e" too, but is itself left in
            // place.
            if (::fstat(fd, &here) != 0 || ::stat(top_.c_str(), &top) != 0 || here.st_ino == top.st_ino) break;
            // The parent has to be open before the folder is given up; only through it can the
            // emptied "d" then be removed by name.
            const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = up;
            ::unlinkat(fd, "d", AT_REMOVEDIR);
        }
        if (fd >= 0) ::close(fd);
    }

private:
    // The name is resolved from the given folder, so it stays short at any depth.
    static void writeAt(int dirFd, const char* name, size_t bytes) {
        const int f = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string data(bytes, 'x');
        (void)!::write(f, data.data(), data.size());
        ::close(f);
    }
    std::string top_;
};

TEST(Walk, TenThousandLevelsScanToTheBottom) {
    TempTree t(memoryFolder());
    constexpr int levels = 10'000;
    // Declared after the temporary tree and so destroyed before it. The tree's own cleanup works
    // with full paths and could not take this chain apart.
    DeepChain chain(t.path("v"), levels);
    // A twin of the bottom file with the same 8192 bytes on the same file system. The bottom
    // file's path is too long for stat, so its occupied bytes are read from this one.
    t.file("probe", 8192);
    const uint64_t bottomBytes = onDisk(t.path("probe"));
    // Once with splitting near the top and once without any.
    for (int depth : {6, 0}) {
        auto scan = scanOther(t, "v", 0, 0, depth);
        ASSERT_TRUE(scan);
        EXPECT_EQ(scan->deniedCount, 0);
        EXPECT_EQ(scan->root->files, 1);
        EXPECT_EQ(scan->root->size, bottomBytes);
        // Down the chain without recursion.
        const SpaceNode* n = scan->root.get();
        int reached = 0;
        while (!n->children.empty() && n->children[0]->kind == Kind::dir) {
            n = n->children[0].get();
            ++reached;
            // One file at the very bottom, so every level must carry exactly its bytes. Stops at
            // the first wrong level instead of reporting thousands.
            ASSERT_EQ(n->size, bottomBytes);
        }
        EXPECT_EQ(reached, levels);
        ASSERT_EQ(n->children.size(), 1u);
        EXPECT_EQ(n->children[0]->name(), "bottom");
        ASSERT_EQ(scan->top.size(), 1u);
        // Each level adds the two characters of "/d" and the file the seven of "/bottom", so the
        // path is 20,007 characters longer than the top's. It is complete although no system call
        // could take it.
        EXPECT_EQ(scan->top[0].path.size(), t.path("v").size() + 2 * levels + 7);
    }
}

TEST(Walk, ResultDoesNotDependOnHeldFolders) {
    // Branches all the way down: past the bound of held folders every level is opened
    // again from its nearest held ancestor.
    TempTree t(memoryFolder());
    // Every level also has a folder "e" with one file, so there is always a second branch to come
    // back for. The seeded tree goes beside the chain, in the folder the chain has just made.
    DeepChain chain(t.path("v"), 300, 1);
    makeSeededTree(t, "v/seeded");
    std::vector<VolumeScanPtr> scans;
    // From room for many open folders, though fewer than the 300 levels, through two, to none held
    // at all.
    for (int held : {256, 2, 0}) {
        SpaceScanner s(linuxProfile(t.path("home")));
        s.maxHeldFolders = held;
        SpaceVolume v;
        v.id = t.path("v");
        v.name = "Vol";
        scans.push_back(s.scanVolume(v));
        ASSERT_TRUE(scans.back());
        // A folder that could not be opened again would be counted as denied, so a zero here shows
        // that none was lost.
        EXPECT_EQ(scans.back()->deniedCount, 0) << held;
    }
    // The 300 side files and more than a thousand seeded ones, so the comparison covers both
    // shapes of tree.
    EXPECT_GT(scans[0]->root->files, 300 + 1000);
    EXPECT_TRUE(sameDump(*scans[0], *scans[1]));
    EXPECT_TRUE(sameDump(*scans[0], *scans[2]));
}

}  // namespace
