#pragma once
// Small JSON history files: read whole (bounded), written whole through a
// temporary file that replaces the old one, and a file that cannot be used set
// aside once instead of being overwritten by the next write.
#include <QByteArray>

#include <optional>
#include <string>

#include "platform/runtime/clock.h"

namespace JsonFile {

// Larger files are not read: a history never grows near this.
constexpr qint64 maxBytes = 16 * 1024 * 1024;

// The file's bytes. None when it is missing, and none when it cannot be read or
// is too large; such a file is set aside first.
std::optional<QByteArray> read(const std::string& path);

// Moves the file to "<path>.corrupt" unless a copy is already kept there, so
// the copy a person may want back is never replaced. False when nothing moved.
bool setAside(const std::string& path);

// Writes the whole file atomically with mode 0600; false on any failure.
bool write(const std::string& path, const QByteArray& bytes);

// Dates in the files: seconds since 2001-01-01 00:00:00 UTC, fractional.
double referenceSeconds(Clock::WallTime t);
// None for a value outside any plausible date.
std::optional<Clock::WallTime> fromReferenceSeconds(double seconds);

}  // namespace JsonFile
