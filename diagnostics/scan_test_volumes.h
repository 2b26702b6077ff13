#pragma once
// The scan-test mode's volume list for tests: folders standing in for mounted
// volumes, each with the name, total and free bytes it reports, so that a test
// scans neither this machine's disks nor depends on their figures.
//
// PELORIN_SCANTEST_VOLUMES holds one volume a line, four fields separated by
// tabs: absolute folder path, name, total bytes, free bytes. Set but empty, it
// gives no volumes at all.
#include <memory>
#include <string_view>
#include <vector>

#include "core/sampler_readers.h"
#include "core/snapshot.h"

inline constexpr const char* scanTestVolumesVariable = "PELORIN_SCANTEST_VOLUMES";

struct FixtureVolumeList {
    std::vector<VolumeInfo> volumes;  // in the order given
    std::vector<int> rejectedLines;   // 1-based numbers of malformed lines
};
FixtureVolumeList parseFixtureVolumes(std::string_view text);

// `inner` with its volume reader replaced by the given list (sorted as the sampler sorts).
std::unique_ptr<SamplerReaders> withFixtureVolumes(std::unique_ptr<SamplerReaders> inner, std::vector<VolumeInfo> volumes);
