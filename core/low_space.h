#pragma once
// When a volume counts as low on space: the low-space toast and the status
// item's warning colour share this rule.
#include <cstdint>

#include "core/snapshot.h"

// Free plus purgeable bytes, at most the volume's total.
uint64_t availableSpace(const VolumeInfo& v);

// Low when the available bytes are under `share` of the total, or under
// 20,000,000,000 bytes while also under a tenth of it. The second guard keeps
// small volumes (a stick, a card, a small root) from being "almost full" when
// empty; from 200 GB up it changes nothing. A volume of total 0 is never low.
bool isLowOnSpace(const VolumeInfo& v, double share);
