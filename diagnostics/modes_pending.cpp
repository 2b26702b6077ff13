// Modes whose own work has not landed yet: each says so and fails, so that a
// script calling one cannot mistake it for a pass.
#include "diagnostics/modes.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void notBuilt(const char* flag) {
    std::fprintf(stderr, "pelorin: %s is not available in this build\n", flag);
    std::exit(2);
}

}  // namespace

void runBench() { notBuilt("--bench"); }
