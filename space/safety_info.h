#pragma once
// The deletion verdict of one item.
#include <QString>

#include <optional>
#include <vector>

enum class Safety : int { ok = 0, app = 1, maybe = 2, keep = 3, auto_ = 4 };

struct SafetyInfo {
    Safety safety = Safety::maybe;
    QString note;                     // already looked up; may be empty
    std::optional<QString> how;       // already looked up
    std::optional<QString> command;   // the command `how` ends with, as it is typed
    std::vector<QString> blockers;    // bundle-identifier prefixes of apps to quit first
    std::optional<QString> blockerName;
};
