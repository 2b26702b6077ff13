// Safety verdicts: every step and table row under the original tables (home
// /Users/ann), the verdict by node kind, the Linux rows, and the running-app test.
#include "space/safety_rules.h"

#include "core/l10n.h"
#include "space/space_node.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace {

// One expected verdict. The defaults let a row stop at its note, which then also demands no how-to
// and no blockers. A row sets `how` or `command`, not both: expectVerdict compares the same how-to
// with each, and the two texts differ.
struct Expect {
    std::string path;
    std::string name;
    Safety safety;
    const char* note;  // lookup key; nullptr for an empty note
    const char* how = nullptr;
    std::vector<const char*> blockers = {};
    const char* blockerName = nullptr;
    const char* command = nullptr;  // the how-to is the note and this command to use instead
};

std::string describe(const Expect& e) { return e.path + " | " + e.name; }

// Compares every field of the verdict, so a row also fails on something it didn't expect, such as
// blockers where it lists none. The checks are EXPECTs: one wrong field doesn't hide the others.
void expectVerdict(const SafetyInfo& got, const Expect& e) {
    SCOPED_TRACE(describe(e));
    EXPECT_EQ(int(got.safety), int(e.safety));
    EXPECT_EQ(got.note, e.note ? L10n::text(e.note) : QString());
    EXPECT_EQ(got.how.has_value(), e.how != nullptr || e.command != nullptr);
    // The presence check above doesn't stop on failure, so the value is read only when it is
    // there; reading an empty optional would be undefined.
    if (e.how && got.how) {
        EXPECT_EQ(*got.how, L10n::text(e.how));
    }
    if (e.command && got.how) {
        // For a command row the how-to repeats the note, then a space, then the text under this
        // key with the command filled in.
        EXPECT_EQ(*got.how, L10n::text(e.note) + ' ' + L10n::format(L10n::text("改用指令"), QString::fromUtf8(e.command)));
    }
    std::vector<QString> blockers;
    for (auto* b : e.blockers) blockers.push_back(QString::fromUtf8(b));
    // Compared as whole lists, so the order of the blockers counts as well as their ids.
    EXPECT_EQ(got.blockers, blockers);
    EXPECT_EQ(got.blockerName.has_value(), e.blockerName != nullptr);
    if (e.blockerName && got.blockerName) {
        EXPECT_EQ(*got.blockerName, QString::fromUtf8(e.blockerName));
    }
}

const std::string H = "/Users/ann";
const SafetyRules& mac() {
    // Built at the first call and shared by the tests after it, by which time H above has been
    // initialized.
    static const SafetyRules rules = SafetyRules::forMac(macProfile(H));
    return rules;
}

const std::vector<const char*> kPremiere{"com.adobe.PremierePro", "com.adobe.AfterEffects", "com.adobe.ame"};
// One display name stands for the whole list above. Its separator is the full-width slash, so an
// ASCII slash here would fail the comparison.
const char* kPremiereName = "Premiere Pro／After Effects／Media Encoder";
const std::vector<const char*> kCameraRaw{"com.adobe.Lightroom", "com.adobe.Photoshop", "com.adobe.bridge"};
const char* kCameraRawName = "Lightroom／Photoshop／Bridge";
const std::vector<const char*> kXcode{"com.apple.dt.Xcode"};
const std::vector<const char*> kLightroom{"com.adobe.LightroomClassic", "com.adobe.Lightroom"};

TEST(SafetyMac, EveryStepAndTableRow) {
    const std::string adobe = H + "/Library/Application Support/Adobe/Common/";
    // Each row pins the step at which a path stops. "Media Cache Old" is neither a cache row's
    // path nor below one, so it passes on down to the home Library step and becomes keep. For
    // p.prproj under old.lrcat-backup, ".lrcat" is followed by "-" and doesn't count, but
    // ".prproj" ends the path and matches. Boundaries differ as well: in the home folder
    // "Applications Old" still counts as Applications, while at the root "/ApplicationsX" doesn't.
    const std::vector<Expect> cases = {
        // Step 1, cache table rows 1-7: at the row's path and below it.
        {adobe + "Media Cache Files", "Media Cache Files", Safety::ok, "Premiere 媒體快取說明", nullptr, kPremiere, kPremiereName},
        {adobe + "Media Cache/x.cfa", "x.cfa", Safety::ok, "Premiere 媒體快取說明", nullptr, kPremiere, kPremiereName},
        {adobe + "Peak Files/a.pek", "a.pek", Safety::ok, "Premiere 媒體快取說明", nullptr, kPremiere, kPremiereName},
        {H + "/Library/Caches/Adobe Camera Raw 2/x.dat", "x.dat", Safety::ok, "Camera Raw 快取說明", nullptr, kCameraRaw, kCameraRawName},
        {H + "/Library/Caches/Adobe Camera Raw", "Adobe Camera Raw", Safety::ok, "Camera Raw 快取說明", nullptr, kCameraRaw, kCameraRawName},
        {H + "/Library/Developer/Xcode/DerivedData", "DerivedData", Safety::ok, "Xcode 暫存說明", nullptr, kXcode, "Xcode"},
        {H + "/Library/Caches/com.apple.dt.Xcode/a", "a", Safety::ok, "Xcode 暫存說明", nullptr, kXcode, "Xcode"},
        // A sibling that only begins with a row's last component falls through to step 10.
        {H + "/Library/Caches/Adobe Camera Raw 3", "Adobe Camera Raw 3", Safety::maybe, "一般快取說明"},
        {adobe + "Media Cache Old", "Media Cache Old", Safety::keep, "資源庫說明"},
        // Step 2: Lightroom previews by name, in any case, wherever they lie.
        {"/Volumes/Card/Cat Previews.lrdata", "Cat Previews.lrdata", Safety::ok, "Lightroom 預覽說明", nullptr, kLightroom, "Lightroom Classic"},
        {H + "/Library/x/CAT PREVIEWS.LRDATA", "CAT PREVIEWS.LRDATA", Safety::ok, "Lightroom 預覽說明", nullptr, kLightroom, "Lightroom Classic"},
        {H + "/Pictures/Cat Smart Previews.lrdata", "Cat Smart Previews.lrdata", Safety::maybe, "使用者檔案說明"},
        // Only the name counts for step 2.
        {H + "/Pictures/Cat Previews.lrdata/inner", "inner", Safety::maybe, "使用者檔案說明"},
        // Step 3, backup table rows 1-2 (before step 12 although under the home Library).
        {H + "/Library/Application Support/MobileSync/Backup/0001", "0001", Safety::app, "iPhone 備份說明", "iPhone 備份刪法"},
        {H + "/Library/Containers/com.docker.docker/Data/vms/0/Docker.raw", "Docker.raw", Safety::app, "Docker 說明", "Docker 刪法"},
        // Steps 4-6: components, exact case.
        {"/Volumes/X/Adobe Premiere Pro Video Previews/a.mpgindex", "a.mpgindex", Safety::app, "Premiere 算圖預覽說明", "Premiere 算圖預覽刪法"},
        {H + "/Movies/Adobe Premiere Pro Audio Previews", "Adobe Premiere Pro Audio Previews", Safety::app, "Premiere 算圖預覽說明", "Premiere 算圖預覽刪法"},
        {"/Volumes/Ext/Job/Proxies/clip.mov", "clip.mov", Safety::app, "Premiere 代理檔說明", "Premiere 代理檔刪法"},
        {"/Volumes/Ext/Job/proxies/clip.mov", "clip.mov", Safety::maybe, "使用者檔案說明"},
        {H + "/Movies/CacheClip/a.dvcc", "a.dvcc", Safety::app, "DaVinci 快取說明", "DaVinci 快取刪法"},
        // Step 7: the eight extensions, first occurrence only, ignoring case.
        {"/Volumes/Card/Photos Library.photoslibrary/originals/a.heic", "a.heic", Safety::keep, "照片圖庫說明"},
        {H + "/Movies/Trip.fcpbundle", "Trip.fcpbundle", Safety::keep, "Final Cut 資料庫說明", "Final Cut 刪法"},
        {H + "/Pictures/CATALOG.LRCAT", "CATALOG.LRCAT", Safety::keep, "專案檔說明"},
        {H + "/Work/a.prproj", "a.prproj", Safety::keep, "專案檔說明"},
        {H + "/Work/b.aep", "b.aep", Safety::keep, "專案檔說明"},
        {H + "/Work/c.drp", "c.drp", Safety::keep, "專案檔說明"},
        {H + "/Movies/iMovie Library.imovielibrary/x", "x", Safety::keep, "專案檔說明"},
        {H + "/Music/Music Library.musiclibrary", "Music Library.musiclibrary", Safety::keep, "專案檔說明"},
        // The first ".lrcat" is followed by another character: not caught by it.
        {H + "/Pictures/old.lrcat-backup/cat.lrcat", "cat.lrcat", Safety::maybe, "使用者檔案說明"},
        {H + "/Pictures/old.lrcat-backup/p.prproj", "p.prproj", Safety::keep, "專案檔說明"},
        // Step 8.
        {"/Applications", "Applications", Safety::keep, "應用程式說明"},
        {"/Applications/Foo.app", "Foo.app", Safety::keep, "應用程式說明"},
        {H + "/Applications", "Applications", Safety::keep, "應用程式說明"},
        {H + "/Applications Old/x", "x", Safety::keep, "應用程式說明"},
        {"/ApplicationsX", "ApplicationsX", Safety::maybe, "使用者檔案說明"},
        // Step 9.
        {"/Library", "Library", Safety::keep, "系統資料說明"},
        {"/Library/Fonts/a.ttf", "a.ttf", Safety::keep, "系統資料說明"},
        {"/System/Library", "Library", Safety::keep, "系統資料說明"},
        {"/SystemData", "SystemData", Safety::keep, "系統資料說明"},
        {"/LibraryX", "LibraryX", Safety::maybe, "使用者檔案說明"},
        // Steps 10-12.
        {H + "/Library/Caches/com.spotify.client", "com.spotify.client", Safety::maybe, "一般快取說明"},
        {H + "/Library/Developer/Xcode/Archives", "Archives", Safety::maybe, "開發工具說明"},
        {H + "/Library/Preferences", "Preferences", Safety::keep, "資源庫說明"},
        {H + "/Library", "Library", Safety::keep, "資源庫說明"},
        // Step 13.
        {H + "/Movies/big.mov", "big.mov", Safety::maybe, "使用者檔案說明"},
        {"/Volumes/Card/DCIM/100/a.jpg", "a.jpg", Safety::maybe, "使用者檔案說明"},
    };
    for (const auto& e : cases) expectVerdict(mac().info(e.path, e.name), e);
}

// A node of the given kind under a parent folder.
SpaceNodePtr child(const SpaceNodePtr& parent, std::string name, std::string path, SpaceNode::Kind kind) {
    // The node's link back to its parent is weak, so a caller must hold `parent` for as long as a
    // verdict may need it.
    auto node = SpaceNode::make(std::move(name), std::move(path), kind, 1, 1);
    parent->addChild(node);
    return node;
}

// Nodes with a place on disk are rated by path and name, a package just like a file. Those without
// one go by kind alone: system, hidden and free space are keep, snapshots auto_.
TEST(SafetyMac, VerdictByNodeKind) {
    using K = SpaceNode::Kind;
    auto caches = SpaceNode::make("Caches", H + "/Library/Caches/com.x", K::dir, 0, 0);
    // Gets the cache verdict because it has a parent; the orphan below, with none, gets maybe and
    // an empty note.
    auto others = child(caches, "12 smaller files", H + "/Library/Caches/com.x/", K::others);
    auto orphan = SpaceNode::make("3 smaller files", "/x/", K::others, 1, 1);
    struct Row {
        // Path and name in the Expect beside it are only labels for the failure trace here, since
        // safetyOfNode takes both from the node.
        SpaceNodePtr node;
        Expect expect;
    };
    const std::vector<Row> rows = {
        {SpaceNode::make("Archives", H + "/Library/Developer/Xcode/Archives", K::dir, 1, 1),
         {"dir", "", Safety::maybe, "開發工具說明"}},
        {SpaceNode::make("a.mov", H + "/Movies/a.mov", K::file, 1, 1), {"file", "", Safety::maybe, "使用者檔案說明"}},
        {SpaceNode::make("Cat Previews.lrdata", H + "/Pictures/Cat Previews.lrdata", K::package, 1, 1),
         {"package", "", Safety::ok, "Lightroom 預覽說明", nullptr, kLightroom, "Lightroom Classic"}},
        {others, {"others", "", Safety::maybe, "一般快取說明"}},
        {orphan, {"others without parent", "", Safety::maybe, nullptr}},
        {SpaceNode::make("System", "", K::system, 1, 0), {"system", "", Safety::keep, "系統與其他說明"}},
        {SpaceNode::make("Snapshots", "", K::snapshots, 1, 0), {"snapshots", "", Safety::auto_, "時光機快照說明"}},
        {SpaceNode::make("Hidden", "", K::hidden, 1, 0), {"hidden", "", Safety::keep, "看不到的部分說明"}},
        {SpaceNode::make("Free", "", K::free, 1, 0), {"free", "", Safety::keep, nullptr}},
    };
    for (const auto& row : rows) expectVerdict(safetyOfNode(*row.node, mac()), row.expect);
}

TEST(SafetyNode, VerdictIsComputedOnceAndKept) {
    auto parent = SpaceNode::make("p", "/srv/media", SpaceNode::Kind::dir, 1, 1);
    auto others = child(parent, "n", "/srv/media/", SpaceNode::Kind::others);
    const SafetyInfo& first = others->safety();
    // Copied out, because `first` refers to the stored verdict: comparing that with itself later
    // would prove nothing about a changed note.
    const QString note = first.note;
    // The expected verdict is what the shared rules say of the folder's path with an empty name;
    // the node's display name "n" is left out.
    const SafetyInfo byRule = SafetyRules::shared().info("/srv/media/", "");
    EXPECT_EQ(first.safety, byRule.safety);
    EXPECT_EQ(note, byRule.note);
    // Without its parent the node would now be rated differently; the stored verdict stays.
    parent.reset();
    // The same address shows that the stored object is handed out again instead of a fresh one
    // being computed.
    EXPECT_EQ(&others->safety(), &first);
    EXPECT_EQ(others->safety().note, note);
}

TEST(SafetyLinux, RowsOfTheLinuxTables) {
    const std::string h = "/home/ann";
    const SafetyRules linux = SafetyRules::forLinux(linuxProfile(h));
    // A more exact place wins over the folder around it: /usr/lib/modules gets the kernel module
    // note, though other paths in /usr/lib get the system file note. Places end at a component, so
    // /usr/localized isn't taken for /usr/local. Folder names are matched in exact case: "build"
    // is developer data, "Build" the user's own files. In a row that ends with a command, the note
    // is also the first half of the how-to.
    const std::vector<Expect> cases = {
        // ok: caches their owners rebuild.
        {h + "/.cache/mozilla", "mozilla", Safety::ok, "一般快取說明", nullptr, {"firefox", "org.mozilla.firefox"}, "Firefox"},
        {h + "/.cache/thumbnails/large/a.png", "a.png", Safety::ok, "一般快取說明"},
        {h + "/.thumbnails/normal", "normal", Safety::ok, "一般快取說明"},
        {h + "/.npm/_cacache", "_cacache", Safety::ok, "一般快取說明", nullptr, {"npm", "node"}, "npm"},
        {h + "/.cargo/registry/cache/x.crate", "x.crate", Safety::ok, "一般快取說明", nullptr, {"cargo", "rust-analyzer"}, "Cargo"},
        {h + "/.gradle/caches/modules-2", "modules-2", Safety::ok, "一般快取說明", nullptr,
         {"java", "jetbrains-", "android-studio", "studio"}, "Gradle／Android Studio"},
        {h + "/.cache", ".cache", Safety::maybe, "一般快取說明"},  // the folder itself
        // app: sandboxed app data, installed app packages, Docker.
        {h + "/.var/app/org.gimp.GIMP", "org.gimp.GIMP", Safety::app, "資源庫說明"},
        {h + "/.var/app/org.gimp.GIMP/cache/x", "x", Safety::app, "資源庫說明"},
        {h + "/snap/firefox/common", "common", Safety::app, "資源庫說明"},
        {h + "/.local/share/flatpak/app", "app", Safety::maybe, "Flatpak 說明", nullptr, {}, nullptr,
         "flatpak uninstall --user --unused"},
        {"/var/lib/flatpak/runtime", "runtime", Safety::maybe, "Flatpak 說明", nullptr, {}, nullptr,
         "flatpak uninstall --system --unused"},
        {"/var/lib/snapd/snaps/core.snap", "core.snap", Safety::app, "應用程式說明"},
        {"/snap/core/1", "1", Safety::app, "應用程式說明"},
        {"/var/lib/docker/overlay2", "overlay2", Safety::keep, "容器說明", nullptr, {}, nullptr, "docker system prune"},
        {h + "/.local/share/docker/vfs", "vfs", Safety::app, "Docker 說明", "Docker 刪法"},
        // The original name and project rules hold on Linux too.
        {h + "/Videos/Job/Proxies/a.mov", "a.mov", Safety::app, "Premiere 代理檔說明", "Premiere 代理檔刪法"},
        {h + "/Videos/CacheClip", "CacheClip", Safety::app, "DaVinci 快取說明", "DaVinci 快取刪法"},
        {h + "/Videos/edit.drp", "edit.drp", Safety::keep, "專案檔說明"},
        // keep: apps and the system.
        {"/opt/google/chrome", "chrome", Safety::keep, "應用程式說明"},
        {h + "/Applications/Tool.AppImage", "Tool.AppImage", Safety::keep, "應用程式說明"},
        {"/usr/lib/x86_64-linux-gnu", "x86_64-linux-gnu", Safety::keep, "系統檔說明", nullptr, {}, nullptr,
         "sudo apt remove PACKAGE"},
        {"/usr/lib/node_modules/npm", "npm", Safety::keep, "系統檔說明", nullptr, {}, nullptr, "sudo apt remove PACKAGE"},
        {"/usr/lib/modules/6.1.0-9-amd64", "6.1.0-9-amd64", Safety::keep, "核心模組說明", nullptr, {}, nullptr,
         "sudo apt autoremove"},
        {"/etc/fstab", "fstab", Safety::keep, "系統檔說明", nullptr, {}, nullptr, "sudo apt remove PACKAGE"},
        {"/var/log/syslog", "syslog", Safety::auto_, "系統記錄說明"},
        {"/var/log/journal/abc", "abc", Safety::maybe, "系統日誌說明", nullptr, {}, nullptr,
         "sudo journalctl --vacuum-size=500M"},
        {"/var/cache/apt/archives", "archives", Safety::app, "apt 快取說明", nullptr, {}, nullptr, "sudo apt-get clean"},
        {"/var/lib/containers/storage", "storage", Safety::keep, "容器說明", nullptr, {}, nullptr, "sudo podman system prune"},
        {"/var/lib/dpkg/status", "status", Safety::keep, "套件資料庫說明", nullptr, {}, nullptr, "sudo apt remove PACKAGE"},
        {"/var/tmp/x", "x", Safety::maybe, "長期暫存檔說明"},
        {"/tmp/x", "x", Safety::maybe, "暫存檔說明"},
        {"/usr/localized", "localized", Safety::keep, "系統檔說明", nullptr, {}, nullptr, "sudo apt remove PACKAGE"},
        {"/var/mail/ann", "ann", Safety::keep, "系統資料說明"},
        {"/boot/vmlinuz", "vmlinuz", Safety::keep, "開機檔說明", nullptr, {}, nullptr, "sudo apt autoremove"},
        {"/root", "root", Safety::keep, "root 家目錄說明"},
        {"/root/x", "x", Safety::keep, "root 家目錄說明"},
        // maybe: developer data, by place or by folder name alone (never ok).
        {h + "/.rustup/toolchains", "toolchains", Safety::maybe, "開發工具說明"},
        {h + "/.cargo/bin", "bin", Safety::maybe, "開發工具說明"},
        {h + "/.android/avd/Pixel.avd", "Pixel.avd", Safety::maybe, "開發工具說明"},
        {h + "/Android/Sdk", "Sdk", Safety::maybe, "開發工具說明"},
        {h + "/src/web/node_modules", "node_modules", Safety::maybe, "開發工具說明"},
        {h + "/src/tool/target/debug/tool", "tool", Safety::maybe, "開發工具說明"},
        {h + "/src/app/build", "build", Safety::maybe, "開發工具說明"},
        {h + "/src/app/_build/x.o", "x.o", Safety::maybe, "開發工具說明"},
        {h + "/src/app/cmake-build-debug", "cmake-build-debug", Safety::maybe, "開發工具說明"},
        {h + "/src/app/Build", "Build", Safety::maybe, "使用者檔案說明"},
        // keep: the apps' settings and data in the home folder's hidden folders.
        {h + "/.config/pelorin", "pelorin", Safety::keep, "資源庫說明"},
        {h + "/.local/share/Trash", "Trash", Safety::keep, "資源庫說明"},
        {h + "/.ssh", ".ssh", Safety::keep, "資源庫說明"},
        // maybe: the user's own files.
        {h + "/Videos/big.mkv", "big.mkv", Safety::maybe, "使用者檔案說明"},
        {"/srv/share/a.iso", "a.iso", Safety::maybe, "使用者檔案說明"},
        {"/media/ann/CARD/DCIM/a.jpg", "a.jpg", Safety::maybe, "使用者檔案說明"},
    };
    for (const auto& e : cases) expectVerdict(linux.info(e.path, e.name), e);

    // root's home is a home folder, not a system folder.
    const SafetyRules rootRules = SafetyRules::forLinux(linuxProfile("/root"));
    // With /home/ann as home, /root and what lies below it are keep. With /root as home, the same
    // folder has to reach the rows for a user's own files instead.
    expectVerdict(rootRules.info("/root/Videos/a.mkv", "a.mkv"), {"/root/Videos/a.mkv", "", Safety::maybe, "使用者檔案說明"});
    // The row lists no blockers, so a cache folder of no known program must come back without any
    // to quit.
    expectVerdict(rootRules.info("/root/.cache/x", "x"), {"/root/.cache/x", "", Safety::ok, "一般快取說明"});
}

// The output of a tool of this machine, or none when it is not installed.
std::optional<QString> toolOutput(const QStringList& argv) {
    // Looked up in PATH; callers take nullopt as "not installed" and skip their check instead of
    // failing.
    const QString program = QStandardPaths::findExecutable(argv.front());
    if (program.isEmpty()) return std::nullopt;
    QProcess p;
    // Some tools print their help to standard error; with the channels merged, the one read below
    // gets both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Program and arguments are handed over as a list, so no shell reads them.
    p.start(program, argv.mid(1));
    // Thirty seconds, in milliseconds. A tool that fails to start or hangs is treated like one not
    // installed. The exit code isn't looked at, so a tool that prints its help and still ends with
    // an error counts as answered.
    if (!p.waitForFinished(30'000)) return std::nullopt;
    return QString::fromUtf8(p.readAll());
}

// Each verdict that names a command: the command is in the card, and, where the tool is
// installed here, the tool takes every subcommand and option of it.
TEST(SafetyLinux, EveryCommandIsOneTheToolTakes) {
    const std::string h = "/home/ann";
    const SafetyRules linux = SafetyRules::forLinux(linuxProfile(h));
    const struct {
        std::string place;
        const char* command;
    } cases[] = {
        {"/var/cache/apt", "sudo apt-get clean"},
        {"/var/log/journal", "sudo journalctl --vacuum-size=500M"},
        {"/boot", "sudo apt autoremove"},
        {"/usr/lib/modules", "sudo apt autoremove"},
        {"/var/lib/dpkg", "sudo apt remove PACKAGE"},
        {"/usr/share", "sudo apt remove PACKAGE"},
        {"/var/lib/docker", "docker system prune"},
        {"/var/lib/containers", "sudo podman system prune"},
        {"/var/lib/flatpak", "flatpak uninstall --system --unused"},
        {h + "/.local/share/flatpak", "flatpak uninstall --user --unused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        // Asks about an entry inside the place, so the rule has to cover the contents and not just
        // the folder.
        const SafetyInfo info = linux.info(c.place + "/x", "x");
        // An ASSERT, since the value is read right after; on failure it ends the whole test, not
        // just this round.
        ASSERT_TRUE(info.how.has_value());
        EXPECT_TRUE(info.how->contains(QString::fromUtf8(c.command))) << info.how->toStdString();

        // Taken apart for the help check: "sudo journalctl --vacuum-size=500M" becomes argv
        // {journalctl} and options {--vacuum-size}; "sudo apt remove PACKAGE" becomes argv {apt,
        // remove} and no options.
        QStringList words = QString::fromUtf8(c.command).split(' ');
        // Without this the program asked would be sudo itself, whose help says nothing of the
        // tool's options.
        if (words.front() == "sudo") words.pop_front();
        QStringList argv{words.front()}, options;
        for (const QString& w : words.mid(1)) {
            // The value after "=" is cut off, as a help text names a placeholder there and 500M
            // wouldn't be found in it.
            if (w.startsWith('-')) options << w.section('=', 0, 0);
            else if (w != w.toUpper()) argv << w;  // PACKAGE is a placeholder
        }
        // The subcommand stays in argv so that the help asked for is its own. --help must be
        // there: without it, words such as "docker system prune" would start the real command. The
        // card's options are left out of the call and only looked up in the text.
        const std::optional<QString> help = toolOutput(argv + QStringList{"--help"});
        if (!help) continue;  // not installed here
        // A plain substring search without the program name: for the system-wide flatpak command
        // the words are uninstall, --system and --unused.
        for (const QString& w : argv.mid(1) + options) EXPECT_TRUE(help->contains(w)) << w.toStdString();
    }

    // apt's own cache folder is the one the apt-get clean verdict covers.
    if (const std::optional<QString> dump = toolOutput({"apt-config", "dump", "Dir::Cache"})) {
        // Multiline, so that ^ matches at the start of each line of the dump. The space and quote
        // right after Dir::Cache keep out the entries below it, such as Dir::Cache::archives.
        const QRegularExpressionMatch m = QRegularExpression("^Dir::Cache \"([^\"]*)\";", QRegularExpression::MultilineOption).match(*dump);
        ASSERT_TRUE(m.hasMatch()) << dump->toStdString();
        // The value is written without a leading slash: var/cache/apt/ becomes /var/cache/apt/
        // here, then loses its last slash, while a lone "/" would be kept.
        std::string cache = "/" + m.captured(1).toStdString();
        if (cache.size() > 1 && cache.back() == '/') cache.pop_back();
        EXPECT_EQ(cache, "/var/cache/apt");
    }
    // The /tmp card says start-up empties it: a tmpfiles.d line that removes its
    // contents at boot ("D"), or a tmpfs, both of which a restart empties.
    if (const std::optional<QString> config = toolOutput({"systemd-tmpfiles", "--cat-config"})) {
        // Accepts "D" and "D!", the second being the form for boot only. The white space required
        // after /tmp keeps lines for folders inside it, such as /tmp/.X11-unix, from counting.
        const bool removedAtBoot = QRegularExpression("^D!?\\s+/tmp\\s", QRegularExpression::MultilineOption).match(*config).hasMatch();
        QFile mounts("/proc/self/mounts");
        // Looks for the mount point and the type side by side; the spaces around them keep out
        // longer paths. If the file can't be opened this is false, and the configuration line
        // alone decides.
        const bool tmpfs = mounts.open(QIODevice::ReadOnly) && QString::fromUtf8(mounts.readAll()).contains(" /tmp tmpfs ");
        EXPECT_TRUE(removedAtBoot || tmpfs);
    }
    // Installed by hand: no apt command can remove it, so the card says how it goes.
    for (const char* p : {"/usr/local", "/usr/local/bin/docker", "/usr/local/lib/python3.11/dist-packages/x"}) {
        SCOPED_TRACE(p);
        // Rated by place alone, with an empty name. These paths also lie under /usr, where other
        // verdicts offer apt, so the rule for /usr/local has to win.
        const SafetyInfo info = linux.info(p, "");
        EXPECT_EQ(int(info.safety), int(Safety::keep));
        EXPECT_EQ(info.note, L10n::text("手動安裝說明"));
        ASSERT_TRUE(info.how.has_value());
        EXPECT_EQ(*info.how, info.note + ' ' + L10n::text("手動安裝刪法"));
        EXPECT_FALSE(info.how->contains("sudo")) << "no command";
    }
    // No verdict of the temporary folders names a command: systemd-tmpfiles --clean
    // ages out only what a configuration line gives an age.
    EXPECT_FALSE(linux.info("/tmp/x", "x").how.has_value());
    EXPECT_FALSE(linux.info("/var/tmp/x", "x").how.has_value());
}

// The Linux caches whose owner must be quit first: matched by desktop-file id or process name.
TEST(SafetyLinux, CachesOfRunningProgramsNameTheirBlockers) {
    const std::string h = "/home/ann";
    const SafetyRules linux = SafetyRules::forLinux(linuxProfile(h));
    // Blockers match as prefixes: firefox-esr is caught by "firefox" and jetbrains-studio by
    // "jetbrains-", while bash matches none. Whichever blocker matched, the answer is the
    // verdict's one display name, so java and jetbrains-studio both give the Gradle one.
    const struct {
        std::string path;
        std::vector<std::string> running;
        std::optional<QString> answer;
    } cases[] = {
        {h + "/.cache/mozilla/firefox/x.default/cache2", {"bash", "firefox-esr"}, QStringLiteral("Firefox")},
        {h + "/.cache/mozilla", {"org.mozilla.firefox"}, QStringLiteral("Firefox")},
        {h + "/.cache/mozilla", {"bash"}, std::nullopt},
        {h + "/.cache/google-chrome/Default", {"chrome"}, QStringLiteral("Google Chrome")},
        {h + "/.cache/chromium/Default", {"chromium"}, QStringLiteral("Chromium")},
        {h + "/.gradle/caches/modules-2", {"java"}, QStringLiteral("Gradle／Android Studio")},
        {h + "/.gradle/caches", {"jetbrains-studio"}, QStringLiteral("Gradle／Android Studio")},
        {h + "/.cargo/registry/cache/x.crate", {"cargo"}, QStringLiteral("Cargo")},
        {h + "/.npm/_cacache/index", {"node"}, QStringLiteral("npm")},
        {h + "/.cache/thumbnails", {"firefox"}, std::nullopt},  // no owner to quit
    };
    for (const auto& c : cases) {
        const SafetyInfo info = linux.info(c.path, "");
        // A running owner doesn't lower the verdict: it stays ok, and runningBlockers reports the
        // program apart.
        EXPECT_EQ(info.safety, Safety::ok) << c.path;
        EXPECT_EQ(runningBlockers(info, [&] { return c.running; }), c.answer) << c.path;
    }
}

// The words a verdict shows in the hover card, the lists' tooltips and the scan
// report: five different ones in every language, each in that language.
TEST(SafetyLabels, FiveVerdictsReadApartInEveryLanguage) {
    // Listed by hand: a verdict added to the enum has to be added here too, and the count of 5
    // below raised.
    const Safety all[] = {Safety::ok, Safety::app, Safety::maybe, Safety::keep, Safety::auto_};
    for (int language = 0; language < 6; ++language) {
        SCOPED_TRACE(language);
        // A setting shared by the whole process. It is put back to 0 at the end, and since the
        // checks in between are EXPECTs, a failed one can't skip that.
        L10n::language = language;
        QSet<QString> labels;
        for (const Safety safety : all) {
            const QString label = safetyLabel(safety);
            EXPECT_FALSE(label.trimmed().isEmpty());
            // The set drops duplicates, so two verdicts with the same word leave it at four and
            // fail the size check.
            labels.insert(label);
            // Outside Chinese the key itself means the table has no row for it.
            if (language != 0) {
                EXPECT_NE(label, QString::fromUtf8(safetyLabelKey(safety))) << label.toStdString();
            }
            // English, Spanish and Portuguese are written without Han characters.
            if (language == 1 || language >= 4) {
                // The range from 0x3000 to 0x9FFF also takes in CJK punctuation and kana, so a
                // Japanese word in the wrong column is caught even when it has no Han character.
                for (const QChar c : label) {
                    EXPECT_FALSE(c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) << label.toStdString();
                }
            }
        }
        EXPECT_EQ(labels.size(), 5);
    }
    L10n::language = 0;
}

TEST(RunningBlockers, MatchesByPrefixInTheAppsOrder) {
    const SafetyInfo premiere = mac().info(H + "/Library/Application Support/Adobe/Common/Media Cache", "Media Cache");
    // The same blockers without a display name: a match then has to answer with the fallback
    // "App".
    SafetyInfo unnamed = premiere;
    unnamed.blockerName.reset();
    const SafetyInfo plain = mac().info(H + "/Movies/a.mov", "a.mov");

    int asked = 0;
    // Makes a source of running ids that counts its calls. `ids` is captured by copy, because it
    // is a parameter and gone once this lambda returns; `asked` by reference, so that the count
    // reaches the checks below.
    auto apps = [&asked](std::vector<std::string> ids) {
        return RunningBundleIds([&asked, ids] {
            ++asked;
            return ids;
        });
    };
    struct Case {
        // Points at one of the three verdicts above, which outlive the table.
        const SafetyInfo* info;
        std::vector<std::string> running;
        std::optional<QString> answer;
        // How often the list of running apps is fetched: once however many blockers are compared
        // with it, and not at all when the verdict has none.
        int asks;
    };
    // The blocker has to be a prefix of the running id, not the other way round:
    // com.adobe.PremierePro.24 begins with com.adobe.PremierePro and matches, while
    // com.adobe.Premiere is shorter than that blocker and doesn't.
    const Case cases[] = {
        {&premiere, {"org.gnome.Nautilus", "", "com.adobe.PremierePro.24"}, QString::fromUtf8(kPremiereName), 1},
        {&premiere, {"com.adobe.ame"}, QString::fromUtf8(kPremiereName), 1},
        {&premiere, {"org.gnome.Nautilus", "com.adobe.Premiere"}, std::nullopt, 1},
        {&premiere, {}, std::nullopt, 1},
        {&unnamed, {"com.adobe.AfterEffects"}, QStringLiteral("App"), 1},
        {&plain, {"com.adobe.PremierePro"}, std::nullopt, 0},  // no blockers: never asks
    };
    for (const auto& c : cases) {
        // Set back for each row, or the counts would add up from row to row.
        asked = 0;
        EXPECT_EQ(runningBlockers(*c.info, apps(c.running)), c.answer);
        EXPECT_EQ(asked, c.asks);
    }
}

}  // namespace
