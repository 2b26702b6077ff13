/*
 * Judges whether an item should be deleted, with a note and, where there is one, the way to do it.
 * forMac and forLinux turn a profile into ordered lists of places; info walks them together with
 * some name tests, and the first match gives the verdict, so a narrow place has to come before a
 * wide one that contains it. safetyOfNode passes scan nodes to info and answers for the remaining
 * kinds itself. Two checks stand apart from the verdict: isSystemPlace tells whether a path
 * belongs to the system, and runningBlockers whether a program the verdict names is running.
 */
#include "space/safety_rules.h"

#include "core/l10n.h"
#include "platform/runtime/paths.h"
#include "space/space_node.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// The slash check keeps siblings apart: "/usr" covers "/usr/lib" but not "/usrlocal". For the same
// reason "/" as the root would not cover "/usr", so forLinux writes that mount as an empty string
// before adding folder names.
bool isUnder(std::string_view p, std::string_view r) {
    return p == r || (p.size() > r.size() && p.substr(0, r.size()) == r && p[r.size()] == '/');
}

// ASCII only, so the length stays the same and the bytes of other UTF-8 letters pass unchanged.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return out;
}

// note and how are lookup keys. A null note leaves an empty string, while a null how leaves the
// optional unset, so a reader can tell that there is no method to show.
SafetyInfo verdict(Safety safety, const char* note, const char* how = nullptr) {
    SafetyInfo info;
    info.safety = safety;
    if (note) info.note = L10n::text(note);
    if (how) info.how = L10n::text(how);
    return info;
}

// blockerName is used as given, not looked up. It is one name for the whole list: runningBlockers
// returns it whichever entry matched.
SafetyInfo blocked(Safety safety, const char* note, std::vector<QString> blockers, const char* blockerName) {
    SafetyInfo info = verdict(safety, note);
    info.blockers = std::move(blockers);
    info.blockerName = QString::fromUtf8(blockerName);
    return info;
}

// A reason, and the command to run instead, both shown wherever the verdict is explained.
SafetyInfo system(Safety safety, const char* reason, const char* command = nullptr) {
    // With a command, how repeats the note before the instruction, so it reads as a full text of
    // its own; without one, both how and command stay unset.
    SafetyInfo info = verdict(safety, reason);
    if (command) {
        info.command = QString::fromUtf8(command);
        info.how = info.note + QLatin1Char(' ') + L10n::format(L10n::text("改用指令"), *info.command);
    }
    return info;
}

bool anyContains(const std::vector<SafetyRules::Place>& places, std::string_view path) {
    return std::any_of(places.begin(), places.end(), [&](const auto& p) { return p.contains(path); });
}

// The first occurrence of `ext` (ignoring case) counts only when it ends the path or a component.
bool hasProjectExtension(const std::string& lowerPath, const std::string& ext) {
    // For ".aep", "/v/cut.aep" and "/v/cut.aep/x" match, while "/v/cut.aepx" does not.
    auto at = lowerPath.find(ext);
    if (at == std::string::npos) return false;
    size_t end = at + ext.size();
    return end == lowerPath.size() || lowerPath[end] == '/';
}

// Has to stay lower-case with the dot: info lower-cases the path but not these entries, and it
// compares two of them by spelling to pick their own notes.
const std::vector<std::string> kProjectExtensions{".photoslibrary", ".fcpbundle", ".lrcat",          ".prproj",
                                                  ".aep",           ".drp",       ".imovielibrary", ".musiclibrary"};

}  // namespace

const char* safetyLabelKey(Safety safety) {
    switch (safety) {
    case Safety::ok: return "可以刪";
    case Safety::app: return "到原 App 刪";
    case Safety::maybe: return "看情況";
    case Safety::keep: return "不要刪";
    case Safety::auto_: return "系統自己管";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new enumerator is left out.
    return "看情況";
}

QString safetyLabel(Safety safety) { return L10n::text(safetyLabelKey(safety)); }

bool SafetyRules::Place::contains(std::string_view p) const {
    switch (match) {
    case Match::under: return isUnder(p, path);
    // Leaves out the folder itself, even written with a trailing slash: for "/h/.cache", the path
    // "/h/.cache/" is just one byte longer and fails, while "/h/.cache/x" passes.
    case Match::below: return p.size() > path.size() + 1 && isUnder(p, path);
    // Ignores component borders, so "/h/." takes in every hidden entry of /h and all that lies
    // beneath it.
    case Match::prefix: return p.substr(0, path.size()) == path;
    }
    return false;
}

SafetyRules SafetyRules::forMac(const PathProfile& profile) {
    SafetyRules r;
    // h refers to r.home, not to the profile, so r.home must not change while the lists are built.
    const std::string& h = r.home = profile.home;
    const std::string adobe = h + "/Library/Application Support/Adobe/Common/";
    const std::vector<QString> premiere{"com.adobe.PremierePro", "com.adobe.AfterEffects", "com.adobe.ame"};
    const std::vector<QString> cameraRaw{"com.adobe.Lightroom", "com.adobe.Photoshop", "com.adobe.bridge"};
    const char* premiereName = "Premiere Pro／After Effects／Media Encoder";
    const char* cameraRawName = "Lightroom／Photoshop／Bridge";
    // These folders lie inside ~/Library, which libraryPlaces would mark keep; info reads
    // cacheRules first, so their ok holds.
    for (const char* folder : {"Media Cache Files", "Media Cache", "Peak Files"})
        r.cacheRules.push_back({{adobe + folder}, blocked(Safety::ok, "Premiere 媒體快取說明", premiere, premiereName)});
    for (const char* folder : {"/Library/Caches/Adobe Camera Raw 2", "/Library/Caches/Adobe Camera Raw"})
        r.cacheRules.push_back({{h + folder}, blocked(Safety::ok, "Camera Raw 快取說明", cameraRaw, cameraRawName)});
    for (const char* folder : {"/Library/Developer/Xcode/DerivedData", "/Library/Caches/com.apple.dt.Xcode"})
        r.cacheRules.push_back({{h + folder}, blocked(Safety::ok, "Xcode 暫存說明", {"com.apple.dt.Xcode"}, "Xcode")});

    // Without these entries both folders would fall through to libraryPlaces and get keep, with no
    // way to delete them shown.
    r.backupRules = {
        {{h + "/Library/Application Support/MobileSync/Backup"}, verdict(Safety::app, "iPhone 備份說明", "iPhone 備份刪法")},
        {{h + "/Library/Containers/com.docker.docker"}, verdict(Safety::app, "Docker 說明", "Docker 刪法")},
    };
    r.projectExtensions = kProjectExtensions;
    r.appPlaces = {{"/Applications"}, {h + "/Applications", Match::prefix}};
    r.systemPlaces = {{"/Library"}, {"/System", Match::prefix}};
    // The cache and developer folders lie inside ~/Library too. info asks libraryPlaces last,
    // which is what lets them have maybe instead of keep.
    r.cachePlaces = {{h + "/Library/Caches"}};
    r.developerPlaces = {{h + "/Library/Developer"}};
    r.libraryPlaces = {{h + "/Library"}};
    // systemTops is not filled for this set, and isSystemPlace answers false when it is empty.
    return r;
}

SafetyRules SafetyRules::forLinux(const PathProfile& profile) {
    SafetyRules r;
    const std::string& h = r.home = profile.home;
    // The system's places lie below the start-up volume's mount point: "/" itself, or a
    // tree standing in for it.
    const std::string sys = profile.startupMount == "/" ? std::string() : profile.startupMount;
    // ok only where the owner rebuilds the contents: per-user caches and package-manager caches.
    // Caches whose owner rewrites them while it runs come first, with the programs to quit:
    // a desktop-file id or a process name, as the running-app list reports them.
    struct Owned {
        const char* folder;
        std::vector<QString> blockers;
        const char* name;
    };
    // Blockers are compared as prefixes, so "jetbrains-" also covers "jetbrains-idea".
    const std::vector<Owned> owned{
        {"/.cache/mozilla", {"firefox", "org.mozilla.firefox"}, "Firefox"},
        {"/.cache/google-chrome", {"google-chrome", "chrome", "com.google.Chrome"}, "Google Chrome"},
        {"/.cache/chromium", {"chromium", "org.chromium.Chromium"}, "Chromium"},
        {"/.cache/BraveSoftware", {"brave", "com.brave.Browser"}, "Brave"},
        {"/.cache/JetBrains", {"jetbrains-", "idea", "pycharm", "clion", "webstorm", "goland"}, "JetBrains IDE"},
        {"/.gradle/caches", {"java", "jetbrains-", "android-studio", "studio"}, "Gradle／Android Studio"},
        {"/.cargo/registry/cache", {"cargo", "rust-analyzer"}, "Cargo"},
        {"/.npm/_cacache", {"npm", "node"}, "npm"},
    };
    for (const Owned& o : owned)
        r.cacheRules.push_back({{h + o.folder}, blocked(Safety::ok, "一般快取說明", o.blockers, o.name)});
    // Contains the cache folders above, so it has to follow them: placed first, it would give
    // ~/.cache/mozilla/x an ok with no program to quit. Match::below leaves ~/.cache itself to
    // cachePlaces and its maybe, so ok goes to the entries and not to the folder as a whole.
    r.cacheRules.push_back({{h + "/.cache", Match::below}, verdict(Safety::ok, "一般快取說明")});
    r.cacheRules.push_back({{h + "/.thumbnails"}, verdict(Safety::ok, "一般快取說明")});

    // Sandboxed app data and installed apps are removed through their package manager.
    for (const char* folder : {"/.var/app", "/snap"})
        r.backupRules.push_back({{h + folder}, verdict(Safety::app, "資源庫說明")});
    // Like the other hidden folders here, this one would otherwise end at libraryPlaces as keep,
    // without the command.
    r.backupRules.push_back({{h + "/.local/share/flatpak"}, system(Safety::maybe, "Flatpak 說明", "flatpak uninstall --user --unused")});
    for (const char* folder : {"/var/lib/snapd", "/snap"})
        r.backupRules.push_back({{sys + folder}, verdict(Safety::app, "應用程式說明")});
    r.backupRules.push_back({{h + "/.local/share/docker"}, verdict(Safety::app, "Docker 說明", "Docker 刪法")});

    // The system's places: what each holds, and the command that cleans it properly.
    const std::string_view home(h);
    // With home "/root" the "/root" rule is dropped; with home "/home/u" it is added.
    auto add = [&](const char* folder, SafetyInfo info) {
        // A home folder inside one of them (root's /root) is still a home folder.
        if (!isUnder(home, sys + folder)) r.systemRules.push_back({{sys + folder}, std::move(info)});
    };
    // Narrow folders come before wide ones from here on: the modules and /usr/local before /usr,
    // /var/log/journal before /var/log. Reversed, the wide rule would hide the narrow one's note
    // and command.
    for (const char* folder : {"/usr/lib/modules", "/lib/modules"})
        add(folder, system(Safety::keep, "核心模組說明", "sudo apt autoremove"));
    add("/boot", system(Safety::keep, "開機檔說明", "sudo apt autoremove"));
    // apt keeps what it downloaded until told otherwise: cleared through apt, as the card says.
    add("/var/cache/apt", system(Safety::app, "apt 快取說明", "sudo apt-get clean"));
    add("/var/log/journal", system(Safety::maybe, "系統日誌說明", "sudo journalctl --vacuum-size=500M"));
    add("/var/log", system(Safety::auto_, "系統記錄說明"));
    add("/var/lib/docker", system(Safety::keep, "容器說明", "docker system prune"));
    // Root's storage: a user's own podman prunes only the user's.
    add("/var/lib/containers", system(Safety::keep, "容器說明", "sudo podman system prune"));
    add("/var/lib/flatpak", system(Safety::maybe, "Flatpak 說明", "flatpak uninstall --system --unused"));
    for (const char* folder : {"/var/lib/dpkg", "/var/lib/apt"})
        add(folder, system(Safety::keep, "套件資料庫說明", "sudo apt remove PACKAGE"));
    // No command: systemd-tmpfiles --clean only ages out what a tmpfiles.d line gives an
    // age, and Debian gives neither folder one (/tmp is emptied at start-up instead).
    add("/tmp", system(Safety::maybe, "暫存檔說明"));
    add("/var/tmp", system(Safety::maybe, "長期暫存檔說明"));
    // Installed by hand, outside the package manager: apt never puts anything here, so
    // the card says how it goes instead of naming an apt command. Shown whole, as a how-to.
    SafetyInfo byHand = system(Safety::keep, "手動安裝說明");
    // Follows the shape system() gives, note first, but leaves command unset. It has to be done
    // before byHand is moved into the list.
    byHand.how = byHand.note + QLatin1Char(' ') + L10n::text("手動安裝刪法");
    add("/usr/local", std::move(byHand));
    add("/root", system(Safety::keep, "root 家目錄說明"));
    for (const char* folder : {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"})
        add(folder, system(Safety::keep, "系統檔說明", "sudo apt remove PACKAGE"));
    // Not filtered by the home folder, because isSystemPlace tests that first. The list includes
    // /home, so another user's folder there counts as the system's.
    for (const char* folder : {"/usr", "/etc", "/boot", "/var", "/tmp", "/opt", "/srv", "/root", "/home", "/snap", "/bin",
                               "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/proc", "/sys", "/dev", "/run",
                               "/lost+found"})
        r.systemTops.push_back({sys + folder});
    // Keeps the mount as it was given, not the shortened sys: it is handed to stat, which fails on
    // an empty path.
    r.systemMount = profile.startupMount;

    r.projectExtensions = kProjectExtensions;
    // /opt is listed here and left out of systemPlaces below, so its contents get the application
    // note.
    r.appPlaces = {{sys + "/opt"}, {h + "/Applications", Match::prefix}};
    // Catches what systemRules has no entry for: "/var/spool/x" matches none of those and gets
    // keep from here.
    for (const char* folder : {"/usr", "/etc", "/boot", "/var", "/bin", "/sbin", "/lib", "/lib32", "/lib64",
                               "/libx32", "/root", "/proc", "/sys", "/dev", "/run"}) {
        // A home folder inside one of them (root's /root) is still a home folder.
        if (!isUnder(h, sys + folder)) r.systemPlaces.push_back({sys + folder});
    }
    r.cachePlaces = {{h + "/.cache"}};
    // Most of these are hidden folders, so info has to ask them before libraryPlaces, whose "/."
    // prefix would turn their maybe into keep.
    for (const char* folder : {"/.rustup", "/.cargo", "/.gradle", "/.npm", "/.android", "/Android"})
        r.developerPlaces.push_back({h + folder});
    r.developerNames = {"node_modules", "target", "build", "_build"};
    r.developerNamePrefixes = {"cmake-build-"};
    // Hidden folders of the home folder hold the apps' settings and data (~/.config, ~/.local, ~/.ssh).
    r.libraryPlaces = {{h + "/.", Match::prefix}};
    return r;
}

bool SafetyRules::isSystemPlace(std::string_view path) const {
    // The home folder is ruled out before the list is read, so a home of /root is not the system's
    // even though /root is listed.
    if (systemTops.empty() || (!home.empty() && isUnder(path, home))) return false;
    if (anyContains(systemTops, path)) return true;
    // An item that is gone cannot be moved anyway; one on another volume is the user's.
    struct stat item, mount;
    // Covers folders the list does not name: "/data" on the mount's own file system counts as the
    // system's, but not when another disk is mounted there. lstat judges a link itself, not its
    // target. If either call fails, the answer is false.
    return ::lstat(std::string(path).c_str(), &item) == 0 && ::stat(systemMount.c_str(), &mount) == 0 &&
           item.st_dev == mount.st_dev;
}

const SafetyRules& SafetyRules::shared() {
    // Built on first use, which C++ makes thread-safe for a local static, and kept until the
    // process ends. The home path and the XDG file are read only then, so later changes to them
    // show after a restart.
    static const SafetyRules rules = forLinux(linuxProfile(Paths::home()));
    return rules;
}

SafetyInfo SafetyRules::info(std::string_view path, std::string_view name) const {
    // Asked before everything else, so a listed cache stays ok although wider lists cover it too.
    for (const auto& rule : cacheRules)  // 1
        if (rule.place.contains(path)) return rule.info;

    const std::string lowerName = lower(name);  // 2
    auto endsWith = [&](std::string_view s) {
        return lowerName.size() >= s.size() && lowerName.compare(lowerName.size() - s.size(), s.size(), s) == 0;
    };
    // The leading space asks for a separate word before it, as in "Trip Previews.lrdata". "Trip
    // Smart Previews.lrdata" has the same ending, so the second test takes it out and leaves it to
    // the later steps.
    if (endsWith(" previews.lrdata") && !endsWith("smart previews.lrdata"))
        return blocked(Safety::ok, "Lightroom 預覽說明", {"com.adobe.LightroomClassic", "com.adobe.Lightroom"},
                       "Lightroom Classic");

    for (const auto& rule : backupRules)  // 3
        if (rule.place.contains(path)) return rule.info;
    // Comes before the name tests, so a folder called "Proxies" or "build" inside /usr still gets
    // the system's verdict.
    for (const auto& rule : systemRules)
        if (rule.place.contains(path)) return rule.info;

    std::vector<std::string_view> components;  // 4-6
    // Empty parts are dropped, so "/a//b/" gives just "a" and "b". After the last part start
    // becomes path.size() + 1, which ends the loop. The views point into path and copy nothing.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    auto hasComponent = [&](std::string_view c) { return std::find(components.begin(), components.end(), c) != components.end(); };
    if (hasComponent("Adobe Premiere Pro Video Previews") || hasComponent("Adobe Premiere Pro Audio Previews"))
        return verdict(Safety::app, "Premiere 算圖預覽說明", "Premiere 算圖預覽刪法");
    // Whole components in exact case: everything beneath a "Proxies" folder matches, "MyProxies"
    // does not.
    if (hasComponent("Proxies")) return verdict(Safety::app, "Premiere 代理檔說明", "Premiere 代理檔刪法");
    if (hasComponent("CacheClip")) return verdict(Safety::app, "DaVinci 快取說明", "DaVinci 快取刪法");

    // The whole path is searched, not just the name, so an item inside a library package gets the
    // same keep as the package.
    const std::string lowerPath = lower(path);  // 7
    for (const auto& ext : projectExtensions) {
        if (!hasProjectExtension(lowerPath, ext)) continue;
        if (ext == ".photoslibrary") return verdict(Safety::keep, "照片圖庫說明");
        if (ext == ".fcpbundle") return verdict(Safety::keep, "Final Cut 資料庫說明", "Final Cut 刪法");
        return verdict(Safety::keep, "專案檔說明");
    }

    if (anyContains(appPlaces, path)) return verdict(Safety::keep, "應用程式說明");       // 8
    if (anyContains(systemPlaces, path)) return verdict(Safety::keep, "系統資料說明");    // 9
    if (anyContains(cachePlaces, path)) return verdict(Safety::maybe, "一般快取說明");    // 10
    // Any component counts, so "/h/.config/x/node_modules/y" gets maybe here before libraryPlaces
    // could say keep. "cmake-build-debug" matches by prefix; substr clamps, so a shorter component
    // simply compares unequal.
    bool developerName = std::any_of(components.begin(), components.end(), [&](std::string_view c) {
        return std::find(developerNames.begin(), developerNames.end(), c) != developerNames.end() ||
               std::any_of(developerNamePrefixes.begin(), developerNamePrefixes.end(),
                           [&](const std::string& p) { return c.substr(0, p.size()) == p; });
    });
    if (developerName || anyContains(developerPlaces, path)) return verdict(Safety::maybe, "開發工具說明");  // 11
    if (anyContains(libraryPlaces, path)) return verdict(Safety::keep, "資源庫說明");    // 12
    return verdict(Safety::maybe, "使用者檔案說明");                                      // 13
}

SafetyInfo safetyOfNode(const SpaceNode& node, const SafetyRules& rules) {
    switch (node.kind) {
    case SpaceNode::Kind::dir:
    case SpaceNode::Kind::file:
    case SpaceNode::Kind::package: return rules.info(node.path(), node.name());
    case SpaceNode::Kind::others:
        // Judged by the parent's place. The empty name cannot trigger the preview test, and for a
        // parent of ~/.cache the path with its slash fails Match::below, so the result is maybe
        // and not ok. The parent is held weakly; if it is gone, the verdict is maybe without a
        // note.
        if (auto parent = node.parent.lock()) return rules.info(parent->path() + "/", "");
        return verdict(Safety::maybe, nullptr);
    case SpaceNode::Kind::system: return verdict(Safety::keep, "系統與其他說明");
    case SpaceNode::Kind::snapshots: return verdict(Safety::auto_, "時光機快照說明");
    case SpaceNode::Kind::hidden: return verdict(Safety::keep, "看不到的部分說明");
    case SpaceNode::Kind::free: return verdict(Safety::keep, nullptr);
    }
    return verdict(Safety::maybe, nullptr);
}

// Ties a node to the shared Linux rules; code that needs another set calls safetyOfNode with it.
SafetyInfo SpaceNode::makeSafety() const { return safetyOfNode(*this, SafetyRules::shared()); }

std::optional<QString> runningBlockers(const SafetyInfo& info, const RunningBundleIds& running) {
    // No value can mean that nothing has to quit or that there was no way to ask. The running
    // programs are listed only when there are blockers to compare.
    if (info.blockers.empty() || !running) return std::nullopt;
    for (const auto& id : running()) {
        if (id.empty()) continue;
        const QString bundle = QString::fromUtf8(id.data(), qsizetype(id.size()));
        for (const auto& blocker : info.blockers) {
            // A case-sensitive prefix match, and the first hit ends the search, so one name is
            // returned even if several programs are running. "App" stands in when the verdict
            // carries no name.
            if (bundle.startsWith(blocker)) return info.blockerName.value_or(QStringLiteral("App"));
        }
    }
    return std::nullopt;
}
