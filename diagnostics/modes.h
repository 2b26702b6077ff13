#pragma once
// The command-line modes the program entry hands the process to. Each runs to
// its end and leaves the process with exit(); none returns.
#include <string>

// Scans every mounted volume and writes the report to `reportPath` (bytes; a
// relative path is taken from the current folder). Exit status 0 once the
// report is written; 1 with one line on standard error when it cannot be.
[[noreturn]] void runScanTest(const std::string& reportPath);
[[noreturn]] void runSelfTest();
[[noreturn]] void runBench();
// Writes the documentation pictures into the existing `folder` (bytes). Exit
// status 0 once every picture is written; 1 with one line on standard error
// when the folder cannot take them (nothing is drawn then) or some could not
// be written.
[[noreturn]] void runSnapshots(const std::string& folder);
