#pragma once
// Every /proc and /sys read goes through here, so tests can point the readers at a
// fixture tree. The prefix comes from PELORIN_SYSROOT through secure_getenv: an
// elevated process (the setuid tool) always reads the real system.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SysRoot {

// The prefix in force ("" for the real system).
const std::string& prefix();

// Tests in the same process may switch the prefix; never used by the programs.
void setPrefixForTesting(std::string prefix);

// Grows with every prefix switch, so files kept open under an old prefix are let go.
uint64_t generation();

// `absolute` must start with '/'; returns the path under the prefix.
std::string path(std::string_view absolute);

// Whole small file (sysfs attribute, procfs file); none when it cannot be read.
// Reads at most `limit` bytes, so a huge or endless file cannot exhaust memory.
std::optional<std::string> readFile(std::string_view absolute, size_t limit = 4 << 20);

// First line without the newline and surrounding blanks.
std::optional<std::string> readLine(std::string_view absolute);

// A decimal (or 0x-prefixed hexadecimal when `base` is 0 or 16) integer file.
std::optional<int64_t> readInt(std::string_view absolute, int base = 10);
// The same rule for a text already read: an optional '-', then the digits.
std::optional<int64_t> parseInt(std::string_view text, int base = 10);

// Names in a folder, sorted, without "." and "..".
std::vector<std::string> listDir(std::string_view absolute);

bool exists(std::string_view absolute);

// Resolved link target (as the kernel reports it), none when not a link.
std::optional<std::string> readLink(std::string_view absolute);

}  // namespace SysRoot
