/*
 * Judges whether a volume is short of space, counting purgeable bytes as available.
 */
#include "core/low_space.h"

#include <algorithm>

namespace {

constexpr uint64_t spaceFloor = 20'000'000'000ULL;
constexpr double floorShare = 0.1;

}  // namespace

uint64_t availableSpace(const VolumeInfo& v) {
    const uint64_t sum = v.purgeable > UINT64_MAX - v.free ? UINT64_MAX : v.free + v.purgeable;
    return std::min(sum, v.total);
}

bool isLowOnSpace(const VolumeInfo& v, double share) {
    if (v.total == 0) return false;
    const uint64_t available = availableSpace(v);
    const double fraction = static_cast<double>(available) / static_cast<double>(v.total);
    // With share 0.05, 15 of 200 GB (0.075) is low through the floor; 75 of 1000 GB is not.
    return fraction < share || (available < spaceFloor && fraction < floorShare);
}
