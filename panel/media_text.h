#pragma once
// Texts of a scan's media totals, shared by the disk card, the memory-card
// toast, the scan report and the documentation pictures.
#include <QString>

#include "space/media_summary.h"
#include "space/space_date.h"

// The span of two dates in the local calendar: "yyyy/M/d", or "M/d" when both
// fall in one year and that is the current one; one date when both read alike,
// else the two joined by " – ".
QString dateRangeText(SpaceDate a, SpaceDate b);
// The same with the current moment given.
QString dateRangeText(SpaceDate a, SpaceDate b, SpaceDate now);

// One line each for photos, videos, recordings (when counted) and the dates
// (when both are known), joined by line feeds; empty when none applies.
QString mediaSummaryText(const MediaSummary& m);
