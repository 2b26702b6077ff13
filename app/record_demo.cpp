// The demo recorder's entry; this build has none.
#include <cstdio>

#include "app/app_delegate.h"

void AppDelegate::recordDemoLater(const QString&) {
    std::fputs("pelorin: -recordDemo is not available in this build\n", stderr);
}
