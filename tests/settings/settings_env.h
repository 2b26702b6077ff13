#pragma once
// Shared by the settings tests: one GUI application over a private config
// folder (tests/kit's environment), and a Prefs over a defaults suite of its
// own with a login item inside a temporary folder.
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "core/prefs.h"
#include "platform/desktop/login_item.h"
#include "platform/runtime/defaults.h"
#include "tests/kit/visual_env.h"

namespace settingstest {

inline int nextSuite() {
    static int n = 0;
    return ++n;
}

struct Store {
    Store() : suite(QStringLiteral("settings-%1").arg(nextSuite())), defaults(std::make_unique<Defaults>(suite)) {
        QFile exe(dir.path() + "/pelorin");
        exe.open(QIODevice::WriteOnly);
        prefs = std::make_unique<Prefs>(*defaults, loginItem());
    }
    LoginItem loginItem() const {
        return LoginItem(dir.path().toStdString() + "/autostart/p.desktop", dir.path().toStdString() + "/pelorin");
    }
    // A new instance over the same suite file, as the next start would read it.
    std::unique_ptr<Defaults> reread() const { return std::make_unique<Defaults>(suite); }

    QTemporaryDir dir;
    QString suite;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<Prefs> prefs;
};

}  // namespace settingstest
