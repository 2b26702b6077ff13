#pragma once
// A temporary home and configuration folder, a sandboxed tool path and a
// settings store for the onboarding tests.
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "core/prefs.h"
#include "platform/runtime/defaults.h"
#include "tests/core/tool_test_support.h"

namespace onboardingsupport {

// Sets NAME for the object's life; the previous value comes back afterwards.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> saved;
    ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) saved = v;
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (saved) setenv(name.c_str(), saved->c_str(), 1);
        else unsetenv(name.c_str());
    }
};

// HOME is `root/home` (made unless told otherwise), XDG_CONFIG_HOME is
// `root/config`; the tool lives in a sandbox with a prompt that reports a
// dismissed dialog; Prefs use an autostart entry under the configuration folder.
struct Sandbox {
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    std::string home = root + "/home";
    std::string config = root + "/config";
    ScopedEnv homeEnv{"HOME", home};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", config};
    toolsupport::ToolSandbox tool;
    std::string exe = root + "/pelorin";
    std::string autostart = config + "/autostart/com.tamsel.pelorin.desktop";
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<Prefs> prefs;

    explicit Sandbox(bool makeHome = true) {
        if (makeHome) QDir().mkpath(QString::fromStdString(home));
        toolsupport::writeFile(exe, "#!/bin/sh\n", 0755);
        tool.paths.admin.pkexec = tool.root + "/fake-pkexec";
        tool.paths.admin.directWhenRoot = false;
        tool.apply();
        toolsupport::writeFile(tool.paths.admin.pkexec, "#!/bin/sh\nexit 126\n", 0755);
        toolsupport::writeFile(tool.paths.bundledTool, "#!/bin/sh\necho 2\n", 0755);
    }
    LoginItem loginItem() const { return LoginItem(autostart, exe); }
    // A new store over the same file each time.
    Prefs& makePrefs() {
        prefs.reset();
        defaults = std::make_unique<Defaults>(QStringLiteral("onboarding-test"));
        prefs = std::make_unique<Prefs>(*defaults, loginItem());
        return *prefs;
    }
    // A ready tool at the sandbox's install path (root only).
    void installReadyTool() { tool.installFake("#!/bin/sh\necho 2\n"); }
};

}  // namespace onboardingsupport
