#include "core/disk_users.h"

#include <QDebug>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "core/process_helpers.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/spawn.h"
#include "platform/runtime/text_lines.h"

namespace DiskUsers {

namespace {

constexpr int kParentSteps = 5;
constexpr double kLsofTimeout = 20.0;  // lsof can hang on an unresponsive network mount

}  // namespace

std::vector<int32_t> parsePids(std::string_view output, int32_t ownPid) {
    std::vector<int32_t> pids;
    std::set<int32_t> seen;
    for (std::string_view line : TextLines(output)) {
        if (line.empty() || line[0] != 'p') continue;
        std::string_view rest = line.substr(1);
        int32_t pid = 0;
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size()) continue;
        if (pid == ownPid) continue;
        if (seen.insert(pid).second) pids.push_back(pid);
    }
    return pids;
}

std::vector<RunningApp> regularApps() { return RunningApps::list(); }

std::vector<User> find(const std::string& path) { return find(path, kLsof); }

std::vector<User> find(const std::string& path, const std::string& lsofProgram) {
    if (mainQueue().isCurrent()) {
        qCritical("DiskUsers::find called on the main thread; refused");
        return {};
    }
    // A mount path is absolute; anything else could be read by lsof as an option.
    if (path.empty() || path[0] != '/') return {};
    SpawnOptions opts;
    opts.timeoutSeconds = kLsofTimeout;
    SpawnResult run = spawnRun(lsofProgram, {"-F", "pc", "-w", path}, opts);
    if (!run.launched) return {};
    // Whatever lsof printed before a timeout still counts; its exit status does not.
    const std::vector<int32_t> pids = parsePids(run.out, static_cast<int32_t>(getpid()));
    if (pids.empty()) return {};

    // The running applications are taken on the main queue, as every query of them is;
    // once the application quits the hop is refused and the processes keep their names.
    std::map<int32_t, RunningApp> index;
    if (auto apps = mainQueue().sync([] { return regularApps(); }))
        for (auto& app : *apps) index[app.pid] = std::move(app);

    std::vector<User> result;
    std::set<QString> names;
    for (int32_t pid : pids) {
        User user;
        auto hit = findInAncestry(pid, kParentSteps, [&](int32_t p) { return index.count(p) > 0; });
        if (hit) {
            const RunningApp& app = index.at(*hit);
            user.pid = app.pid;
            user.appName = appDisplayName(app);
            user.app = app;
        } else {
            user.pid = pid;
            user.appName = processName(pid);
            if (user.appName.isEmpty()) user.appName = QStringLiteral("pid ") + QString::number(pid);
        }
        if (names.insert(user.appName).second) result.push_back(std::move(user));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const User& a, const User& b) { return a.app.has_value() && !b.app.has_value(); });
    return result;
}

}  // namespace DiskUsers
