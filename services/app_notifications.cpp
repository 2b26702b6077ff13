#include "services/app_notifications.h"

AppNotifications& AppNotifications::shared() {
    static AppNotifications* centre = new AppNotifications;  // lives to the end of the process
    return *centre;
}
