#pragma once
// Small sysfs helpers of the hw backends, all through SysRoot.
#include <optional>
#include <string>

namespace hwsys {

// The attribute's real path as the system sees it (symlinks resolved, SysRoot's
// prefix taken off); none when it does not exist.
std::optional<std::string> realPath(const std::string& absolute);

// Writes `text` to a sysfs attribute whose real path lies under /sys/devices/.
bool writeAttribute(const std::string& absolute, const std::string& text);

// A path turned into a file name: [A-Za-z0-9._-], other bytes as '_'.
std::string fileNameOf(const std::string& path);

}  // namespace hwsys
