#include "services/backup_app.h"

#include "platform/desktop/desktop_entries.h"
#include "platform/desktop/running_apps.h"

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
