#pragma once
// Move to Trash in the freedesktop.org Trash layout, on byte paths.
// An item on the home trash's file system goes to $XDG_DATA_HOME/Trash; any other
// item goes to its own file system's trash ($topdir/.Trash/<uid> when that folder
// is sticky and not a symlink, else $topdir/.Trash-<uid>). Nothing is ever copied:
// when no trash on the item's own file system can take it, the move fails.
#include <cstdint>
#include <optional>
#include <string>

namespace Trash {

struct Result {
    std::optional<std::string> error;  // none on success; a short English reason otherwise
    std::string trashedPath;           // where the item now lies (files/<name>)
    std::string infoPath;              // its .trashinfo
    bool changed = false;              // the path named another item than the expected one
    bool ok() const { return !error; }
};

// The item a path names: its file system, inode and type (S_IFMT bits; 0: any type).
struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t type = 0;
    bool operator==(const Identity&) const = default;
};

// What `path` names now (a final link not followed); none when nothing is there.
std::optional<Identity> identify(const std::string& path);

// Moves one file or folder (never a symlink, a mount root, "/", the home folder or
// a protected system folder) to the trash of its file system. With `expected`, only
// while the path still names that item: one swapped in meanwhile stays (`changed`).
Result moveToTrash(const std::string& path, const std::optional<Identity>& expected = std::nullopt);

// "%"-encoding of a path for the Path= line (RFC 2396: unreserved bytes and "/" stay).
std::string encodePath(const std::string& path);

}  // namespace Trash
