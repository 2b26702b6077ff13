#pragma once
// The shared writer of "fan.log" and "update.log" in the log folder
// ($XDG_STATE_HOME/Pelorin).
#include <QByteArray>
#include <QDateTime>
#include <QString>

// `file` is a bare file name inside the log folder. Never fails towards the caller.
void appendLog(const QString& message, const QString& file);

// One line as appendLog writes it: "yyyy-MM-dd HH:mm:ss [version] message\n", UTF-8.
QByteArray logLine(const QString& message, const QDateTime& when, const QString& version);
