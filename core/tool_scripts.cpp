#include "core/tool_scripts.h"

// Only the tool this app was built with becomes setuid root: the source must be a
// regular file (no link), is copied once into a root-owned temporary name in the
// install folder, and that copy's SHA-256 must be the expected one before it gets
// its owner and mode; then it is renamed into place, so no moment shows a
// half-written setuid file. Every existing folder up to / must belong to root and
// be writable by nobody else (folders above the install folder may be sticky, like
// /tmp, where others cannot replace what root made); that is checked before
// anything is made and again after the folder exists. A failed install removes
// the copy and the folders it made.
//
// The install script itself is core/tool_install.sh: `cmake --install` runs the
// same file as root, and the build compiles its text in (tool_install_script.cpp).

const char* const toolRemoveScript = R"SH(set -eu
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
rm -f -- "$1" || { printf '%s\n' "無法移除控制元件" >&2; exit 1; }
)SH";
