#pragma once
// Whole writes to a file descriptor. Plain C++ without Qt, since the setuid tool
// links it.
#include <string_view>

// Writes every byte, resuming after short writes and EINTR; false on any other
// failure (disk full, revoked permission, a write that makes no progress).
bool writeAll(int fd, std::string_view bytes);
