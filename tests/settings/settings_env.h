#pragma once
// Shared by the settings tests: one GUI application over a private config
// folder (tests/kit's environment), and a Prefs over a defaults suite of its
// own with a login item inside a temporary folder.
#include <QFile>
#include <QTemporaryDir>

#include <functional>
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
    // `seed` writes stored values before Prefs reads them; `entry` is the login
    // item's entry path relative to the temporary folder.
    explicit Store(const std::function<void(Defaults&)>& seed = {}, const std::string& entry = "autostart/p.desktop")
        : suite(QStringLiteral("settings-%1").arg(nextSuite())), defaults(std::make_unique<Defaults>(suite)) {
        QFile exe(dir.path() + "/pelorin");
        exe.open(QIODevice::WriteOnly);
        if (seed) seed(*defaults);
        prefs = std::make_unique<Prefs>(*defaults, LoginItem(path(entry), path("pelorin")));
    }
    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    // A new instance over the same suite file, as the next start would read it.
    std::unique_ptr<Defaults> reread() const { return std::make_unique<Defaults>(suite); }

    QTemporaryDir dir;
    QString suite;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<Prefs> prefs;
};

}  // namespace settingstest
