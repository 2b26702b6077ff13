#pragma once
// The application delegate in tests: its settings in `defaults`, time from a
// manual clock, a login item and the network watcher kept private, a sampler
// that is made but never started by the test.
#include <QString>

#include "app/app_delegate.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"

namespace testsupport {

inline AppComponents delegateComponents(Defaults& defaults, ManualClock& clock, const QString& folder) {
    AppComponents c;
    c.defaults = &defaults;
    c.clock = &clock;
    c.loginItem = LoginItem(folder.toStdString() + "/autostart/p.desktop", "/bin/true");
    c.makeNetWatcher = [&clock] { return std::make_unique<NetWatcher>(clock); };
    c.makeSampler = [&clock](double interval) {
        return std::make_unique<Sampler>(interval, makeSystemReaders(clock), clock);
    };
    return c;
}

}  // namespace testsupport
