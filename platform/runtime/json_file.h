#pragma once
// Small JSON history files: read whole (bounded), written whole through a
// temporary file that replaces the old one, and a file that cannot be used set
// aside under a name of its own instead of being overwritten by the next write.
#include <QByteArray>

#include <optional>
#include <string>

#include "platform/runtime/clock.h"

namespace JsonFile {

// Larger files are not read: a history never grows near this.
constexpr qint64 maxBytes = 16 * 1024 * 1024;

// What a history finds at its path.
struct Contents {
    // The file's bytes; none when it is missing or was set aside.
    std::optional<QByteArray> bytes;
    // False when the path cannot take the history: a folder is there (kept as
    // it is), or an unreadable file could not be set aside. Write nothing then.
    bool writable = true;
};

// Reads the file. One that cannot be read or is too large is set aside first;
// each such event is one line on standard error.
Contents read(const std::string& path);

// Moves the file to "<path>.corrupt", or to the next free of ".corrupt.1" to
// ".corrupt.4", so that no earlier copy is replaced; with five copies kept the
// oldest goes. Names stay in age order, ".corrupt" the oldest. Logs one line.
// False when nothing moved.
bool setAside(const std::string& path);
constexpr int keptCopies = 5;

// Writes the whole file atomically with mode 0600; false on any failure.
bool write(const std::string& path, const QByteArray& bytes);

// Dates in the files: seconds since 2001-01-01 00:00:00 UTC, fractional.
double referenceSeconds(Clock::WallTime t);
// None for a date before 2001 or more than a day after `now`: the clock could
// not hold some such values, and pruning would never drop a future one.
std::optional<Clock::WallTime> fromReferenceSeconds(double seconds, Clock::WallTime now);

}  // namespace JsonFile
