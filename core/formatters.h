#pragma once
// Shared number formatters; sizes in decimal units (1 KB = 1000 bytes).
#include <QString>

#include <cstdint>

QString formatBytes(uint64_t bytes);
QString formatCount(int64_t n);
QString formatRate(double bytesPerSecond);
QString formatMinutes(int64_t minutes);
QString formatCompactRate(double bytesPerSecond);
