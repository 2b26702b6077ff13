#pragma once
// The age of a date in words: today, days, months or years ago.
#include "space/space_date.h"

#include <QString>

#include <chrono>

// Less than a day (or in the future): today; then whole days up to 29, months of 30
// days up to 364 days, years of 365 days.
QString relativeDateText(SpaceDate date,
                         std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
