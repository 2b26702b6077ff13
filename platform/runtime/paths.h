#pragma once
// The user's folders, read from the XDG variables at each call (tests point them
// at temporary folders). All paths are file-system bytes.
#include <string>

namespace Paths {
std::string home();
std::string configHome();  // $XDG_CONFIG_HOME or ~/.config
std::string dataHome();    // $XDG_DATA_HOME or ~/.local/share
std::string stateHome();   // $XDG_STATE_HOME or ~/.local/state
std::string cacheHome();   // $XDG_CACHE_HOME or ~/.cache
// The app's own folders: histories live in appData, logs in logs.
std::string appData();  // dataHome()/Pelorin
std::string logs();     // stateHome()/Pelorin
std::string config();   // configHome()/Pelorin
// The folder of the running program, from its /proc/self/exe link; empty when unknown.
std::string programFolder();
// Creates the folder and its parents with `mode` for the ones it makes; false on failure.
bool makeDirs(const std::string& path, unsigned mode = 0700);
}  // namespace Paths
