#pragma once
// The lines of the scan-test report. Fixed Traditional-Chinese wording (never
// looked up) apart from the verdict words; sizes through formatBytes.
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/snapshot.h"
#include "space/volume_scan.h"

// "掃描實測 " and the moment in UTC ("2026-03-01 09:30:00 +0000").
QString scanReportHeader(std::chrono::system_clock::time_point now);
// An empty line, then the volume's name, mount path, size, used space and flags.
// `allocated`: the file system's used blocks (df's Used), which leave out the blocks
// reserved for root; total - free when none.
QString scanReportVolumeLine(const VolumeInfo& volume, std::optional<uint64_t> allocated = std::nullopt);
QString scanReportFailureLine();
// Everything after a volume line for a finished scan: the summary, the
// children with their grandchildren, the media, the largest files and the
// duplicate candidates. `files` is the scanner's file counter.
QString scanReportSection(const VolumeScan& scan, double seconds, int64_t files);
QString scanReportClosing();
