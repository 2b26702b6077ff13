#pragma once
// The sibling backup app, brought to the front or started.

// Its desktop-file id; it is looked up only in the XDG application folders.
inline constexpr const char* backupAppId = "com.tamsel.ferrowen";

// Activates the running backup app, else launches its installed entry. False
// when it is neither running nor installed (or its program cannot be started).
// Any thread: it walks the processes and reads every desktop entry.
bool openBackupApp();

// Whether the backup app's desktop entry is installed (a look at the XDG
// application folders, not a read of every entry).
bool backupAppInstalled();
