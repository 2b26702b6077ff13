#pragma once
// Move to Trash in the freedesktop.org Trash layout, on byte paths.
// An item on the home trash's file system goes to $XDG_DATA_HOME/Trash; any other
// item goes to its own file system's trash ($topdir/.Trash/<uid> when that folder
// is sticky and not a symlink, else $topdir/.Trash-<uid>). Nothing is ever copied:
// when no trash on the item's own file system can take it, the move fails.
#include <optional>
#include <string>

namespace Trash {

struct Result {
    std::optional<std::string> error;  // none on success; a short English reason otherwise
    std::string trashedPath;           // where the item now lies (files/<name>)
    std::string infoPath;              // its .trashinfo
    bool ok() const { return !error; }
};

// Moves one file or folder (never a symlink, a mount root, "/", the home folder or
// a protected system folder) to the trash of its file system.
Result moveToTrash(const std::string& path);

// "%"-encoding of a path for the Path= line (RFC 2396: unreserved bytes and "/" stay).
std::string encodePath(const std::string& path);

}  // namespace Trash
