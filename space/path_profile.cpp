/*
 * Builds the tables of fixed names and paths that steer a disk-space scan, one set for a Mac and
 * one for Linux, and answers the questions that take more than a table lookup. A builder fills a
 * fresh profile from the home path and ends by indexing the package extensions; the const methods
 * then read it. The Linux builder also reads the environment and the user's XDG folder file, so
 * its result reflects the moment of the call. Paths are joined and compared byte for byte, so the
 * home path has to come without a trailing slash.
 */
#include "space/path_profile.h"

#include "core/l10n.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// Entries are lower-case and without the dot, because isPackage lower-cases only the name it is
// given: an entry with a capital would never match.
const std::vector<std::string>& originalPackageExtensions() {
    static const std::vector<std::string> list{
        "app", "photoslibrary", "fcpbundle", "lrdata", "lrlibrary", "bundle", "framework", "plugin", "kext",
        "imovielibrary", "musiclibrary", "tvlibrary", "photolibrary", "aplibrary", "logicx", "band", "rtfd",
        "pages", "numbers", "key", "xcodeproj", "xcworkspace", "xcarchive", "dsym", "docarchive", "playground",
        "sparsebundle", "cocatalog", "cosessiondb", "fcpxbundle", "prproj", "appex", "xpc", "mlmodelc", "scptd",
        "wdgt", "qlgenerator", "mdimporter", "saver", "prefpane", "component", "vst", "vst3", "aaxplugin"};
    return list;
}

// Built on the first call and shared. Both builders copy it, so linuxProfile can add its own names
// without changing this set.
const std::unordered_set<std::string>& originalRootSkipNames() {
    static const std::unordered_set<std::string> set{
        ".Spotlight-V100", ".fseventsd", ".DocumentRevisions-V100", ".TemporaryItems", ".Trashes",
        ".MobileBackups", ".PKInstallSandboxManager", ".vol", "Backups.backupdb"};
    return set;
}

// Value of one line of user-dirs.dirs: "$HOME/x" or "/abs"; empty when unusable.
std::string userDirValue(std::string_view raw, const std::string& home) {
    // The size check comes first: front() and back() need a non-empty string, and a lone quote
    // would otherwise pass as both ends. A stray space after the closing quote makes the value
    // unusable.
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return {};
    std::string_view v = raw.substr(1, raw.size() - 2);
    std::string out;
    // substr clamps, so a shorter value compares unequal instead of failing. With home "/home/u",
    // "$HOME/Bilder" becomes "/home/u/Bilder".
    if (v.substr(0, 5) == "$HOME") {
        out = home + std::string(v.substr(5));
    } else if (!v.empty() && v.front() == '/') {
        out = std::string(v);
    } else {
        return {};
    }
    // Unescape \" and \\ as the file format allows.
    std::string plain;
    for (size_t i = 0; i < out.size(); ++i) {
        // Steps over the backslash so that the next character is copied as it stands; a backslash
        // at the very end has nothing to escape and is kept.
        if (out[i] == '\\' && i + 1 < out.size()) ++i;
        plain += out[i];
    }
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    // A folder set to the home itself is switched off.
    return plain == home ? std::string() : plain;
}

}  // namespace

// Has to run after packageExtensions is filled: isPackage looks only at this set, so a later
// change to the list goes unnoticed.
void PathProfile::indexPackages() { packageSet_ = {packageExtensions.begin(), packageExtensions.end()}; }

bool PathProfile::isPackage(std::string_view name) const {
    // "Trip.Final.FCPBundle" yields "FCPBundle", which matches once lower-cased; ".app" fails
    // because its dot comes first, and "Notes." because nothing follows the dot.
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() >= 17) return false;
    std::string lower(ext);
    // ASCII only and independent of the locale; the bytes of other UTF-8 letters pass unchanged.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return packageSet_.count(lower) > 0;
}

std::string PathProfile::displayName(const std::string& path, std::string_view lastComponent) const {
    // A looked-up name wins over a path. linuxProfile fills neither knownFolders nor pathNamed, so
    // there the top-level test alone decides between a full path and the last component.
    if (auto it = knownFolders.find(path); it != knownFolders.end()) return L10n::text(it->second).toStdString();
    if (pathNamed.count(path) || isTopLevel(path)) return path;
    return std::string(lastComponent);
}

bool PathProfile::isTopLevel(std::string_view path) const {
    if (!startupTopLevel) return false;
    // A mount of "/" becomes an empty base so that one test serves every mount: "/usr" has a slash
    // at index 0 and no other, so it passes; "/usr/lib" has a second one at index 4, and "/"
    // itself is too short.
    const std::string base = startupMount == "/" ? std::string() : startupMount;
    return path.size() > base.size() + 1 && path.substr(0, base.size()) == base && path[base.size()] == '/' &&
           path.find('/', base.size() + 1) == std::string_view::npos;
}

PathProfile macProfile(const std::string& home) {
    PathProfile p;
    p.home = home;
    p.rootSkipNames = originalRootSkipNames();
    p.skipPaths = {home + "/Library/Containers", home + "/Library/Group Containers"};
    p.packageExtensions = originalPackageExtensions();
    p.knownFolders = {
        {home + "/Desktop", "桌面"},          {home + "/Documents", "文件"},
        {home + "/Downloads", "下載項目"},    {home + "/Movies", "影片資料夾"},
        {home + "/Pictures", "圖片"},         {home + "/Music", "音樂"},
        {home + "/Library", "資源庫"},        {home + "/Public", "公共"},
        {home + "/Applications", "應用程式"}, {"/Applications", "應用程式"},
        {"/Library", "資源庫（系統）"},       {"/Users/Shared", "共享"},
    };
    p.startupRoots = {{home, 0}, {"/Applications", 1}, {"/Library", 1}, {"/Users/Shared", 1}};
    p.protectedPaths = {home,       "/",     "/Applications", "/Library", "/System", "/Users",
                        "/Volumes", "/private", "/usr",       "/opt",     "/cores",  "/Users/Shared"};
    for (const char* folder : {"Desktop", "Documents", "Downloads", "Movies", "Pictures", "Music", "Public", "Library",
                               "Applications", "Sites"})
        p.protectedPaths.insert(home + "/" + folder);
    p.indexPackages();
    return p;
}

PathProfile linuxProfile(const std::string& home) {
    PathProfile p;
    p.home = home;
    // Folder names, not paths: the Mac ones still turn up on disks written by a Mac.
    p.rootSkipNames = originalRootSkipNames();
    p.rootSkipNames.insert("lost+found");
    // The name carries the numeric user id, ".Trash-1000" for user 1000, so another user's trash
    // folder is not skipped.
    p.rootSkipNames.insert(".Trash-" + std::to_string(getuid()));
    p.packageExtensions = originalPackageExtensions();

    // XDG user directories, with the usual defaults where the file says nothing.
    std::vector<std::pair<std::string, std::string>> dirs{
        {"XDG_DESKTOP_DIR", home + "/Desktop"},   {"XDG_DOCUMENTS_DIR", home + "/Documents"},
        {"XDG_DOWNLOAD_DIR", home + "/Downloads"}, {"XDG_VIDEOS_DIR", home + "/Videos"},
        {"XDG_PICTURES_DIR", home + "/Pictures"}, {"XDG_MUSIC_DIR", home + "/Music"},
        {"XDG_PUBLICSHARE_DIR", home + "/Public"}, {"XDG_TEMPLATES_DIR", home + "/Templates"},
    };
    const char* xdgConfig = std::getenv("XDG_CONFIG_HOME");
    // An unset, empty or relative XDG_CONFIG_HOME falls back to ~/.config.
    std::string configDir = (xdgConfig && xdgConfig[0] == '/') ? std::string(xdgConfig) : home + "/.config";
    std::ifstream in(configDir + "/user-dirs.dirs");
    // If the file cannot be opened, the body never runs and the defaults above stay.
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        // A later line for the same key overrides an earlier one. An empty result replaces the
        // default too: XDG_DESKTOP_DIR="$HOME/" comes down to the home itself, so no desktop path
        // is protected.
        for (auto& [name, path] : dirs) {
            if (name == key) path = userDirValue(std::string_view(line).substr(eq + 1), home);
        }
    }
    for (const auto& [name, path] : dirs) {
        if (!path.empty()) p.protectedPaths.insert(path);
    }
    // The whole root file system: on Linux the space outside the home folder is the
    // system's and the user's to manage (logs, caches, containers, old kernels).
    p.startupRoots = {{home, 0}};
    // Lets isTopLevel answer true, which also makes displayName show such folders by their path.
    p.startupTopLevel = true;
    for (const char* folder : {"/", "/usr", "/usr/local", "/opt", "/srv", "/etc", "/var", "/boot", "/home", "/root",
                               "/media", "/mnt", "/tmp", "/bin", "/sbin", "/lib", "/lib64", "/proc", "/sys", "/dev",
                               "/run"})
        p.protectedPaths.insert(folder);
    // The empty entry stands for the home folder itself.
    for (const char* folder : {"", "/Applications", "/.config", "/.local", "/.local/share"})
        p.protectedPaths.insert(home + folder);
    p.indexPackages();
    return p;
}
