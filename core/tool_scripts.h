#pragma once
// The fixed scripts that install and remove kestrel with administrator rights.
// Paths reach them only as arguments; their texts never change at run time.
// They exit with 1-9 only: 126 and 127 are pkexec's own statuses.

// $1 the copy shipped with the app, $2 the install path, $3 the old install path,
// $4 the SHA-256 (lower-case hex) the installed copy must have.
extern const char* const toolInstallScript;
// The install script's status when the copy is not the expected tool.
inline constexpr int toolInstallMismatchStatus = 9;
// $1 the install path.
extern const char* const toolRemoveScript;
