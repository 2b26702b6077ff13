#pragma once
// The documentation pictures, written into an existing folder.
#include <string>

// Renders every picture into `folder` (bytes); needs a QApplication on this
// thread. Pictures that cannot be made or written are skipped and counted:
// returns how many.
int renderSnapshots(const std::string& folder);
