#pragma once
// The processes that keep a volume busy, named by their application where one is
// running. A blocking query: it waits for lsof and for the main thread.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/running_apps.h"

namespace DiskUsers {

struct User {
    int32_t pid = 0;
    QString appName;
    std::optional<RunningApp> app;
};

inline constexpr const char* kLsof = "/usr/bin/lsof";

// `path` is the volume's mount path (absolute). Never call it on the main thread:
// there it refuses and returns an empty list.
std::vector<User> find(const std::string& path);
// The same with another lsof (tests).
std::vector<User> find(const std::string& path, const std::string& lsofProgram);

// Process ids of lsof's "p" lines, in order, without duplicates and without `ownPid`.
std::vector<int32_t> parsePids(std::string_view output, int32_t ownPid);

// The running applications with their own windows, in window order.
std::vector<RunningApp> regularApps();

}  // namespace DiskUsers
