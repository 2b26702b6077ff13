/*
 * Looks for the backup app by its id among the running apps first and the desktop entries second,
 * so a running one is not launched again.
 */
#include "services/backup_app.h"

#include "platform/desktop/desktop_entries.h"
#include "platform/desktop/running_apps.h"

#include <sys/stat.h>

#include <string>

bool openBackupApp() {
    for (const RunningApp& app : RunningApps::list()) {
        if (app.bundleIdentifier != backupAppId) continue;
        RunningApps::activate(app);
        return true;
    }
    const auto entry = DesktopEntries::find(DesktopEntries::load(), backupAppId);
    if (!entry) return false;
    return DesktopEntries::launch(*entry).launched;
}

bool backupAppInstalled() {
    const std::string file = std::string(backupAppId) + ".desktop";
    for (const std::string& dir : DesktopEntries::searchDirs()) {
        struct stat st;
        // stat() follows symbolic links, so a link to a regular file counts, while a folder of
        // that name does not.
        if (::stat((dir + "/" + file).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    }
    return false;
}
