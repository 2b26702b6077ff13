/*
 * Tests folder access by really listing each start-up scan root, and finds and starts the
 * desktop's settings program for application permissions. The first unreadable root settles the
 * answer, and each missing step on the way to the program ends the attempt quietly.
 */
#include "settings/onboarding_access.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/desktop/desktop_entries.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/spawn.h"
#include "space/path_profile.h"

namespace {

// Opens and reads the folder to its end; any error is a no.
bool listable(const std::string& path) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) return false;
    // readdir() returns null both at the end and on an error; only errno tells them apart, so it
    // must be cleared first.
    errno = 0;
    while (::readdir(dir.get())) {
    }
    return errno == 0;
}

// Anything but "no such file" counts as there, so that the listing decides.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

}  // namespace

bool hasFullDiskAccess() {
    const std::string home = Paths::home();
    if (home.empty()) return false;
    for (const auto& root : linuxProfile(home).startupRoots) {
        // Other roots may be absent and are skipped, but a missing home goes on to the listing and
        // fails there.
        if (root.path != home && !exists(root.path)) continue;
        if (!listable(root.path)) return false;
    }
    return true;
}

std::optional<SettingsCommand> permissionSettingsCommand(std::string_view currentDesktop) {
    while (!currentDesktop.empty()) {
        const size_t colon = currentDesktop.find(':');
        const std::string_view name = currentDesktop.substr(0, colon);
        if (name == "GNOME") return SettingsCommand{"gnome-control-center", {"applications"}};
        if (name == "KDE") return SettingsCommand{"systemsettings", {"kcm_flatpak"}};
        // The last name has no colon after it; without this stop, npos + 1 would wrap to 0 and the
        // loop would never end. For "ubuntu:GNOME" the first pass drops "ubuntu:" and the second
        // matches.
        if (colon == std::string_view::npos) break;
        currentDesktop.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

void openFullDiskAccessPane() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const auto command = permissionSettingsCommand(desktop ? desktop : "");
    if (!command) return;
    const auto program = DesktopEntries::programPath(command->program);
    if (!program) return;
    spawnDetached(*program, command->args);
}
