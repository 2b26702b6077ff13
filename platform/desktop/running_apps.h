#pragma once
// The running applications: processes that own a top-level X11 window, matched to
// their desktop entries. An application's "bundle identifier" is its desktop-file id.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RunningApp {
    int32_t pid = 0;
    std::string bundleIdentifier;  // desktop-file id; empty when no entry matched
    QString localizedName;         // the entry's localised Name (else the window's class)
    uint64_t startTime = 0;        // of the process, in clock ticks since boot; 0 when unknown
    bool operator==(const RunningApp&) const = default;
};

namespace RunningApps {

// In window order, one per process. With X11: the EWMH client list when a window
// manager keeps one, else the root window's mapped children; the owner comes from
// _NET_WM_PID, else the X-Resource extension. Without X11: the user's processes
// whose executable is an installed entry's program. Callable on any thread.
std::vector<RunningApp> list();

// Short names (comm) of the user's own processes, each once: build daemons and
// browsers that a cache belongs to run without a window or a desktop entry.
std::vector<std::string> processNames();

// The two sources, for callers and tests that want one of them.
std::optional<std::vector<RunningApp>> listFromX11();  // none: no X server
std::vector<RunningApp> listFromProcesses();

// Brings the app's top-level window to the front with the input focus: through
// the window manager (_NET_ACTIVE_WINDOW as a pager would ask, so no focus-
// stealing rule holds it back), or directly when there is none. False when the
// app has no window or has ended.
bool activate(const RunningApp& app);

// The polite quit: each top-level window that takes WM_DELETE_WINDOW gets it,
// so the app can ask about unsaved work. Never a signal. False when no window
// takes it (or the app has ended).
bool canTerminate(const RunningApp& app);
bool terminate(const RunningApp& app);

// The process has ended (a pid used again by another process counts as ended).
bool isTerminated(const RunningApp& app);

// The desktop-file id that systemd's scope or service of an application carries:
// "app-<id>-<n>.scope", "app-<launcher>-<id>@<n>.service", "app-flatpak-<id>-<n>.scope",
// "snap.<name>.<app>-<n>.scope" (the snap's name). `knownId` tells whether an id is
// installed, to separate the optional launcher part.
std::optional<std::string> appIdFromCgroupPath(std::string_view path,
                                               const std::function<bool(const std::string&)>& knownId = {});

// The same for a process, against the installed entries.
std::optional<std::string> cgroupAppId(int32_t pid);

}  // namespace RunningApps
