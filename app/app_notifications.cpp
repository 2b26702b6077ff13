#include "app/app_notifications.h"

AppNotifications& AppNotifications::shared() {
    static AppNotifications* centre = new AppNotifications;  // lives as long as the process
    return *centre;
}
