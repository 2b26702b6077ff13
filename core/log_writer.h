#pragma once
// The shared writer of "fan.log" and "update.log" in the log folder.
#include <QString>

// `file` is a bare file name inside the log folder. Never fails towards the caller.
void appendLog(const QString& message, const QString& file);
