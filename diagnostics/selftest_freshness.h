#pragma once
// How quickly the free-space figure follows a large write: a file written,
// synchronised and deleted again in a private folder of its own.
#include <cstdint>
#include <string>

#include "diagnostics/selftest_report.h"

struct FreshnessPlan {
    std::string tempFolder;  // bytes; the private folder is made in here
    int chunks = 30;
    size_t chunkBytes = 10'000'000;
    // Below this many free bytes nothing is written, so the test cannot fill a disk.
    uint64_t minimumFree = 1'300'000'000;
};

// Measures the file system that holds the test file. Never fails: an unusable
// folder or a refused write leaves the figures unchanged (a difference near 0).
// The folder and the file are gone again when it returns.
FreshnessResult runFreshnessTest(const FreshnessPlan& plan);
