/*
 * Builds the user's folder paths as strings and creates folders on request. Each base folder is an
 * absolute XDG value taken as it stands, or else home() with a fixed suffix, and the app's own
 * folders are built on those. Asking for a path creates nothing on disk; that is left to makeDirs.
 */
#include "platform/runtime/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Paths {
namespace {
// XDG says relative values are to be ignored.
std::string xdg(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    if (v && v[0] == '/') return v;
    return home() + fallback;
}
}  // namespace

std::string home() {
    const char* h = std::getenv("HOME");
    if (h && h[0] == '/') return h;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string configHome() { return xdg("XDG_CONFIG_HOME", "/.config"); }
std::string dataHome() { return xdg("XDG_DATA_HOME", "/.local/share"); }
std::string stateHome() { return xdg("XDG_STATE_HOME", "/.local/state"); }
std::string cacheHome() { return xdg("XDG_CACHE_HOME", "/.cache"); }
std::string appData() { return dataHome() + "/Pelorin"; }
std::string logs() { return stateHome() + "/Pelorin"; }
std::string config() { return configHome() + "/Pelorin"; }

std::string programFolder() {
    char buf[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    const std::string exe(buf, static_cast<size_t>(n));
    const auto slash = exe.find_last_of('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

bool makeDirs(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    auto slash = path.find_last_of('/');
    // A slash at position 0 has only the root before it, which ends the recursion.
    if (slash != std::string::npos && slash > 0) {
        // Parents get the usual mode; only the leaf takes the requested one.
        if (!makeDirs(path.substr(0, slash), 0755)) return false;
    }
    // Another process may create the folder after the stat above, so EEXIST is no failure; the
    // last stat tells a folder from a file of that name.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace Paths
