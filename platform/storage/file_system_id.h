#pragma once
// Which file system a folder belongs to where its device number does not tell:
// btrfs gives every subvolume a device number of its own.
#include <optional>
#include <string>

// The same text for every folder of one btrfs file system ("btrfs:" and its UUID in hex);
// none for other file systems, whose device number already names them, and on errors.
// `fd` is an open folder or file (not O_PATH).
std::optional<std::string> sharedFileSystemId(int fd);
