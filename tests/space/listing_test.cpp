/*
 * Builds small real directory trees and checks what the scanner lists, sizes, skips and walks in
 * them. Two entry points carry most cases: listBulk gives the raw entries of one folder, and
 * scanDirectory builds a node tree below a folder. Several cases run with useReaddirListing off
 * and on, so both listing routes are held to the same answers. Cases that need fewer privileges or
 * a private mount run their body through inChild and judge the number it hands back. The profile
 * and birth time cases call their rules directly, with tables of inputs and expected results.
 */
#include "core/l10n.h"
#include "space/space_scanner.h"
#include "space_fixture.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using Entry = SpaceScanner::Entry;

// The pointer reaches into l.entries, so it is good only while that listing lives. A null result
// means the name is absent, and callers assert on that before they read through it.
const Entry* find(const SpaceScanner::Listing& l, std::string_view name) {
    for (const auto& e : l.entries)
        if (e.name == name) return &e;
    return nullptr;
}

// Puts the home inside the temporary tree, so rules built on the home path never point at the real
// user's folders. Most cases don't create that folder.
PathProfile testProfile(const TempTree& t) { return linuxProfile(t.path("home")); }

// A folder that was read and holds nothing gives an optional with zero entries, while an empty
// optional stands for a folder that could not be listed. Mixing the two would show an unreadable
// folder as an empty one.
TEST(Listing, EmptyFolderIsEmptyNotNone) {
    TempTree t;
    t.dir("empty");
    for (bool fallback : {false, true}) {
        SpaceScanner s(testProfile(t));
        s.useReaddirListing = fallback;
        auto l = s.listBulk(t.path("empty"));
        ASSERT_TRUE(l.has_value());
        EXPECT_TRUE(l->entries.empty());
    }
}

TEST(Listing, UnreadableFolderIsNoneForAnOrdinaryUser) {
    TempTree t;
    t.dir("locked");
    t.file("locked/f", 10);
    ::chmod(t.path("locked").c_str(), 0);
    // Root ignores mode bits, so mode 0 hides nothing until privileges are dropped. Doing that in
    // a child leaves the test process with its own rights. The child's answer is 0 when the
    // listing was none, 1 when it was read after all.
    int status = inChild(t, [&] {
        if (!dropPrivileges()) return skipStatus;
        SpaceScanner s(testProfile(t));
        return s.listBulk(t.path("locked")).has_value() ? 1 : 0;
    });
    if (status == skipStatus) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(status, 0);
}

TEST(Listing, SymlinksAreNeitherFilesNorFoldersAndAreNotEntered) {
    TempTree t;
    t.dir("real");
    t.file("real/inside", 4096);
    t.symlink(t.path("real"), "linkdir");
    t.symlink(t.path("real/inside"), "linkfile");
    SpaceScanner s(testProfile(t));
    auto l = s.listBulk(t.root());
    ASSERT_TRUE(l);
    for (const char* n : {"linkdir", "linkfile"}) {
        const Entry* e = find(*l, n);
        ASSERT_NE(e, nullptr) << n;
        // A link is still listed under its name, but with both flags false, so code that handles
        // only folders and files passes over it.
        EXPECT_FALSE(e->isDir || e->isFile) << n;
    }
    // The folder behind the link is readable, so the missing result comes from the link itself and
    // not from its target.
    EXPECT_FALSE(s.listBulk(t.path("linkdir")).has_value()) << "a scan starting at a link lists as none";

    SpaceScanner::Accum acc;
    auto node = s.scanDirectory(t.root(), nullptr, 0, acc);
    ASSERT_TRUE(node);
    // The file can be reached as real/inside, linkdir/inside and linkfile, yet counts once. The
    // single child is "real", so links get no node either.
    EXPECT_EQ(node->files, 1);
    EXPECT_EQ(node->children.size(), 1u);
}

TEST(Listing, HardLinksCountOnceButEveryNameIsAFile) {
    TempTree t;
    t.dir("d");
    t.file("d/a", 8192);
    t.hardlink("d/a", "d/b");
    t.hardlink("d/a", "d/c");
    SpaceScanner s(testProfile(t));
    auto l = s.listBulk(t.path("d"));
    ASSERT_TRUE(l);
    ASSERT_EQ(l->entries.size(), 3u);
    uint64_t total = 0;
    for (const auto& e : l->entries) {
        EXPECT_EQ(e.nlink, 3u);
        // Three names share one inode of 8192 bytes. Adding e.size would give 24576; countedSize
        // lets the inode's bytes through for one name and gives 0 for the other two.
        total += s.countedSize(e);
    }
    EXPECT_EQ(total, 8192u);

    // A new scanner, so that the walk starts with no inode already counted by the loop above.
    SpaceScanner fresh(testProfile(t));
    SpaceScanner::Accum acc;
    auto node = fresh.scanDirectory(t.path("d"), nullptr, 0, acc);
    EXPECT_EQ(node->size, 8192u);
    EXPECT_EQ(node->files, 3);
}

TEST(Listing, SizeIsTheBytesOnDiskAndTheFallbackAgrees) {
    TempTree t;
    t.dir("d");
    t.file("d/hollow", 0, size_t(1) << 30);      // truncate -s 1G: no block at all
    t.file("d/oneblock", 4096, size_t(1) << 30);  // one written 4 KiB block, then a hole
    t.file("d/written", 3'000'000);
    // How many blocks a written file takes depends on the file system, so the expected size is
    // measured. With 4 KiB blocks, 3,000,000 bytes need 733 blocks, or 3,002,368 bytes. st_blocks
    // counts units of 512 bytes whatever the block size is.
    struct stat written;
    ASSERT_EQ(::stat(t.path("d/written").c_str(), &written), 0);
    struct Want {
        const char* name;
        uint64_t size;
    };
    const std::vector<Want> table{
        {"hollow", 0},
        {"oneblock", 4096},
        {"written", uint64_t(written.st_blocks) * 512},
    };
    // Stops here if fewer bytes are allocated than were written, as with compression, instead of
    // comparing against a number that is too small.
    ASSERT_GE(table[2].size, 3'000'000u);
    SpaceScanner primary(testProfile(t)), fallback(testProfile(t));
    fallback.useReaddirListing = true;
    auto lp = primary.listBulk(t.path("d"));
    auto lf = fallback.listBulk(t.path("d"));
    ASSERT_TRUE(lp && lf);
    for (const auto& w : table) {
        ASSERT_TRUE(find(*lp, w.name) && find(*lf, w.name)) << w.name;
        EXPECT_EQ(find(*lp, w.name)->size, w.size) << w.name;
        EXPECT_EQ(find(*lf, w.name)->size, w.size) << w.name << " (fallback)";
    }
}

TEST(Listing, FallbackMatchesPrimaryApartFromBirthTime) {
    TempTree t;
    t.dir("d");
    t.dir("d/sub");
    t.file("d/a.jpg", 5000, 0, 1'600'000'000);
    t.file("d/b", 70000, 0, 1'500'000'000);
    // The second name lies in the subfolder, so d/b must report two links although this listing
    // shows only one of them: the count comes from the inode, not from the names seen.
    t.hardlink("d/b", "d/sub/b2");
    t.symlink("a.jpg", "d/ln");
    SpaceScanner primary(testProfile(t)), fallback(testProfile(t));
    fallback.useReaddirListing = true;
    auto lp = primary.listBulk(t.path("d"));
    auto lf = fallback.listBulk(t.path("d"));
    ASSERT_TRUE(lp && lf);
    // The loop only looks up the primary's names in the fallback. Equal counts are what rule out
    // extra entries on the fallback's side.
    ASSERT_EQ(lp->entries.size(), lf->entries.size());
    for (const auto& p : lp->entries) {
        const Entry* f = find(*lf, p.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->isDir, p.isDir) << p.name;
        EXPECT_EQ(f->isFile, p.isFile) << p.name;
        if (!p.isDir && !p.isFile) continue;  // links carry nothing else
        EXPECT_EQ(f->dev, p.dev);
        EXPECT_EQ(f->size, p.size) << p.name;
        EXPECT_EQ(f->nlink, p.nlink);
        EXPECT_EQ(f->ino, p.ino);
        EXPECT_EQ(f->mtime, p.mtime);
        EXPECT_EQ(f->birth, f->mtime) << "without a birth time the modification time stands in";
        EXPECT_GT(p.birth, 0) << "never 1970";
    }
}

TEST(Listing, NamesAreListedAsExactBytes) {
    TempTree t;
    t.dir("d");
    // Covers a line break, bytes that are not valid UTF-8, a tab, a leading dash and 255 bytes,
    // the usual longest name on Linux file systems. A route that decodes, splits or trims names
    // would change one of them.
    const std::vector<std::string> names{"line\nbreak", std::string("bad\xff\xfe utf8"), "tab\there", "-dash",
                                         std::string(255, 'n')};
    for (const auto& n : names) t.file("d/" + n, 1);
    for (bool fallback : {false, true}) {
        SpaceScanner s(testProfile(t));
        s.useReaddirListing = fallback;
        auto l = s.listBulk(t.path("d"));
        ASSERT_TRUE(l);
        std::vector<std::string> got;
        for (const auto& e : l->entries) got.emplace_back(e.name);
        // Directory order is unspecified and may differ between the two routes, so both sides are
        // sorted before they are compared.
        std::sort(got.begin(), got.end());
        auto want = names;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);

        SpaceScanner::Accum acc;
        auto node = s.scanDirectory(t.path("d"), nullptr, 0, acc);
        for (const auto& c : node->children) {
            EXPECT_EQ(c->path(), t.path("d") + "/" + std::string(c->name()));
            EXPECT_TRUE(std::count(names.begin(), names.end(), c->name())) << c->name();
        }
    }
}

// What follows the last dot decides, whatever its case: "Xcode.APP" is a package and
// "archive.tar.gz" is not. A name that only starts with a dot, or ends in one, has no extension
// that counts.
TEST(PackageRule, Table) {
    struct Row {
        const char* name;
        bool package;
    };
    const std::vector<Row> rows{
        {"Photos Library.photoslibrary", true}, {"Xcode.APP", true},   {"My.Project.xcodeproj", true},
        {"Notes.rtfd", true},                   {"x.vst3", true},      {"archive.tar.gz", false},
        {".app", false},                        {"app.", false},       {"Foo.bar", false},
        {"noext", false},                       {"a.aaaaaaaaaaaaaaaaa", false},  // 17 characters
    };
    for (const PathProfile& p : {macProfile("/Users/me"), linuxProfile("/home/me")}) {
        // Pins the length of the list under both profiles, so adding or dropping an extension
        // means changing this number too.
        EXPECT_EQ(p.packageExtensions.size(), 44u);
        for (const auto& r : rows) EXPECT_EQ(p.isPackage(r.name), r.package) << r.name;
    }
}

TEST(SkipRules, RootSkipNamesOnlyAtTheTopUnderBothProfiles) {
    // The name holds the user's id, so it is built at run time and checked apart from the table.
    const std::string trash = ".Trash-" + std::to_string(::getuid());
    struct Row {
        const char* name;
        bool mac, linux_;
    };
    const std::vector<Row> rows{
        {"Backups.backupdb", true, true}, {".Spotlight-V100", true, true}, {".fseventsd", true, true},
        {"lost+found", false, true},      {"ordinary", false, false},
    };
    TempTree t;
    t.dir("vol");
    t.dir("vol/deeper");
    // Makes the same folder at the top and one level down, so depth is the only difference between
    // the pair.
    auto setup = [&](const std::string& name) {
        t.dir("vol/" + name);
        t.file("vol/" + name + "/f", 4096);
        t.dir("vol/deeper/" + name);
        t.file("vol/deeper/" + name + "/f", 4096);
    };
    for (const auto& r : rows) setup(r.name);
    setup(trash);
    for (bool mac : {true, false}) {
        SpaceScanner s(mac ? macProfile(t.path("home")) : linuxProfile(t.path("home")));
        SpaceScanner::Accum acc;
        auto node = s.scanDirectory(t.path("vol"), nullptr, 0, acc);
        ASSERT_TRUE(node);
        // Used as sets: a name's presence is all that is read, so the order of the children
        // doesn't matter.
        std::map<std::string, bool> top, deep;
        for (const auto& c : node->children) {
            top[std::string(c->name())] = true;
            if (c->name() == "deeper")
                for (const auto& d : c->children) deep[std::string(d->name())] = true;
        }
        for (const auto& r : rows) {
            bool skipped = mac ? r.mac : r.linux_;
            EXPECT_EQ(top.count(r.name) == 0, skipped) << r.name << (mac ? " mac" : " linux");
            EXPECT_TRUE(deep.count(r.name)) << r.name << " deeper is scanned";
        }
        // The Linux profile leaves out the trash folder at the top, while the Mac profile scans it
        // like any other folder.
        EXPECT_EQ(top.count(trash) == 0, !mac);
    }
}

TEST(SkipRules, SkipPathsMatchExactly) {
    TempTree t;
    t.dir("home");
    t.dir("home/Library");
    t.dir("home/Library/Containers");
    t.file("home/Library/Containers/f", 4096);
    t.dir("home/Library/Other");
    PathProfile mac = macProfile(t.path("home"));
    SpaceScanner s(mac);
    SpaceScanner::Accum acc;
    auto node = s.scanDirectory(t.path("home/Library"), nullptr, 0, acc);
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_EQ(node->children[0]->path(), t.path("home/Library/Other"));
    // Another spelling of the same folder is not the skipped path.
    SpaceScanner s2(mac);
    SpaceScanner::Accum acc2;
    // Paths are compared as text and not normalised first. The child's path here holds "/./", so
    // it differs from the skip entry, Containers is entered and its one file is counted.
    auto other = s2.scanDirectory(t.path("home/./Library"), nullptr, 0, acc2);
    EXPECT_EQ(other->files, 1);
}

TEST(KnownFolders, LinuxProfileFollowsUserDirs) {
    TempTree t;
    t.dir("cfg");
    t.file("cfg/user-dirs.dirs", 0);
    FILE* f = std::fopen(t.path("cfg/user-dirs.dirs").c_str(), "w");
    std::fputs("# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Ladattavat\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n"
               "XDG_MUSIC_DIR=\"/data/music\"\n", f);
    std::fclose(f);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned. After that, old only
    // tells whether the variable was set, so an unset one is removed again and not left empty.
    std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", t.path("cfg").c_str(), 1);
    // Has to run between setting and restoring the variable, as this call reads the user-dirs file
    // found through it.
    PathProfile p = linuxProfile("/home/me");
    if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");

    // The user folders are protected where the file puts them, and keep their own names:
    // no Mac name ("Movies") for a folder that is not one.
    EXPECT_TRUE(p.knownFolders.empty());
    EXPECT_EQ(p.protectedPaths.count("/home/me/Ladattavat"), 1u);
    EXPECT_EQ(p.protectedPaths.count("/data/music"), 1u);
    EXPECT_EQ(p.protectedPaths.count("/home/me/Desktop"), 0u) << "a folder set to the home is switched off";
    EXPECT_EQ(p.protectedPaths.count("/home/me/Documents"), 1u) << "default where the file says nothing";
    EXPECT_EQ(p.protectedPaths.count("/home/me/Videos"), 1u);
    EXPECT_EQ(p.protectedPaths.count("/home/me/Downloads"), 0u) << "moved elsewhere";
    const std::pair<std::string, std::string> names[] = {
        {"/home/me/Ladattavat", "Ladattavat"}, {"/home/me/Videos", "Videos"}, {"/data/music", "music"},
        {"/opt", "/opt"}, {"/usr", "/usr"}, {"/srv", "/srv"}, {"/usr/local", "local"}, {"/home/me/opt", "opt"}};
    for (const auto& [path, name] : names) {
        // The last path component is passed as the plain name. For "/opt" that is "opt" but "/opt"
        // is expected, while "/home/me/opt" stays "opt", so the whole path decides.
        const auto slash = path.rfind('/');
        EXPECT_EQ(p.displayName(path, path.substr(slash + 1)), name) << path;
    }
    EXPECT_TRUE(p.skipPaths.empty());
    // The home folder, and every top-level folder of the root file system.
    ASSERT_EQ(p.startupRoots.size(), 1u);
    EXPECT_EQ(p.startupRoots[0].path, "/home/me");
    EXPECT_EQ(p.startupRoots[0].depth, 0);
    EXPECT_TRUE(p.startupTopLevel);
    EXPECT_EQ(p.startupMount, "/");

    PathProfile mac = macProfile("/Users/me");
    EXPECT_EQ(mac.knownFolders.size(), 12u);
    EXPECT_EQ(mac.rootSkipNames.size(), 9u);
    // The expected label comes from the same translation lookup, so the check doesn't depend on
    // the language. A folder outside the known ones keeps the name passed in.
    EXPECT_EQ(mac.displayName("/Users/me/Desktop", "Desktop"), L10n::text("桌面").toStdString());
    EXPECT_EQ(mac.displayName("/Users/me/Stuff", "Stuff"), "Stuff");
}

TEST(DeviceFilter, AMountInsideTheTreeIsNotEntered) {
    TempTree t;
    t.dir("vol");
    t.dir("vol/mnt");
    t.file("vol/outside", 4096);
    // Result codes: 1 for a failed scan or a wrong file count, 2 for a node made for the mount
    // point, 3 for a wrong count in the unfiltered walk.
    int status = inChild(t, [&] {
        if (::unshare(CLONE_NEWNS) != 0) return skipStatus;
        // A new namespace can still share mount events with its parent. Making everything private
        // first keeps the tmpfs below from showing up outside the child.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return skipStatus;
        if (::mount("tmpfs", t.path("vol/mnt").c_str(), "tmpfs", 0, "size=4m") != 0) return skipStatus;
        int fd = ::open(t.path("vol/mnt/inside").c_str(), O_WRONLY | O_CREAT, 0644);
        (void)!::write(fd, "data", 4);
        ::close(fd);
        for (bool fallback : {false, true}) {
            SpaceScanner s(linuxProfile(t.path("home")));
            s.useReaddirListing = fallback;
            SpaceVolume v;
            v.id = v.name = t.path("vol");
            auto scan = s.scanVolume(v);
            if (!scan || scan->root->files != 1) return 1;
            for (const auto& c : scan->root->children)
                if (c->name() == "mnt") return 2;
        }
        // Without a device filter the mount is walked.
        SpaceScanner open(linuxProfile(t.path("home")));
        SpaceScanner::Accum acc;
        auto node = open.scanDirectory(t.path("vol"), nullptr, 0, acc);
        // One file outside the mount and one inside: scanVolume must see 1, scanDirectory with no
        // device filter 2.
        return node && node->files == 2 ? 0 : 3;
    });
    if (status == skipStatus) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

}  // namespace

namespace {

// Some ext4 inodes have no room for a creation time and report exactly 0 (1970):
// that is no creation time, not a date.
TEST(Listing, CreationTimeOfZeroMeansNone) {
    struct Row {
        bool reported;
        int64_t sec;
        uint32_t nsec;
        int64_t expected;
    };
    const Row rows[] = {
        {true, 1'700'000'000, 0, 1'700'000'000},
        {true, 0, 0, 1'800'000'000},
        {true, 0, 5, 0},  // a real instant within 1970's first second
        {false, 1'700'000'000, 0, 1'800'000'000},
    };
    for (const Row& r : rows) {
        struct statx sx {};
        // The mask bit tells whether the creation time was filled in. Without it the field is
        // ignored even when it looks valid, as in the last row, and the second argument,
        // 1'800'000'000, is returned.
        sx.stx_mask = r.reported ? STATX_BTIME : 0;
        sx.stx_btime.tv_sec = r.sec;
        sx.stx_btime.tv_nsec = r.nsec;
        EXPECT_EQ(SpaceScanner::birthTime(sx, 1'800'000'000), r.expected) << r.sec << " " << r.reported;
    }
}

}  // namespace
