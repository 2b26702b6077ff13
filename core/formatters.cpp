// Stand-in until the formatters land.
#include "core/formatters.h"

QString formatBytes(uint64_t bytes) { return QString::number(bytes) + " B"; }
QString formatCount(int64_t n) { return QString::number(n); }
QString formatRate(double bps) { return QString::number(bps) + " B/s"; }
QString formatMinutes(int64_t minutes) { return QString::number(minutes) + " min"; }
QString formatCompactRate(double bps) { return QString::number(bps); }
