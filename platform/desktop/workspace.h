#pragma once
// Showing files in the desktop's file manager. Paths are bytes: a file URI carries
// them %-encoded, never decoded to text, so any name reaches the file manager exactly.
#include <string>

namespace Workspace {

// "file://" followed by the %-encoded path.
std::string fileURI(const std::string& path);

// Asks the file manager (org.freedesktop.FileManager1 on the session bus) to show the
// item selected; when none answers within 3 s, opens the item's parent folder instead.
// Returns at once; main thread.
void reveal(const std::string& path);

// Opens the folder with the desktop's default handler (xdg-open). Returns at once.
void openFolder(const std::string& path);

}  // namespace Workspace
