#pragma once
// Whole writes to a file descriptor, and whole-file replacement. Plain C++ without
// Qt, since the setuid tool links it.
#include <string>
#include <string_view>

// Writes every byte, resuming after short writes and EINTR; false on any other
// failure (disk full, revoked permission, a write that makes no progress).
bool writeAll(int fd, std::string_view bytes);

// Replaces the file at `path` with `bytes` and permission bits `mode`: written
// unbuffered into a new file beside it, synced, and only then renamed over it. On
// any failure (a full disk, a file-size limit) the new file goes and the old one
// stays as it was. 0 on success, else the errno of the step that failed.
int replaceFile(const std::string& path, std::string_view bytes, unsigned mode);
