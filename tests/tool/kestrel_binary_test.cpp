/*
 * Inspects the built kestrel binary from outside, by searching the text output of readelf and ldd
 * for entries that must be present or absent.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/spawn.h"

namespace {

std::string run(const std::string& program, const std::vector<std::string>& args) {
    auto r = spawnRun(program, args);
    // A failed run is reported without ending the test. Empty output would satisfy the absence
    // checks below, so this is what tells a missing entry from a missing report.
    EXPECT_TRUE(r.ok()) << program << ": " << r.err;
    return r.out;
}

// The tool is installed setuid root: nothing may steer its loader, and the usual
// hardening must be in place.
TEST(KestrelBinary, HardenedWithoutRunPathOrQt) {
    const std::string dynamic = run("/usr/bin/readelf", {"-d", "-W", KESTREL_PATH});
    EXPECT_EQ(dynamic.find("RPATH"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("RUNPATH"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("libQt"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << "full RELRO needs BIND_NOW";
    EXPECT_NE(dynamic.find("PIE"), std::string::npos) << dynamic;

    const std::string segments = run("/usr/bin/readelf", {"-l", "-W", KESTREL_PATH});
    EXPECT_NE(segments.find("GNU_RELRO"), std::string::npos);

    const std::string symbols = run("/usr/bin/readelf", {"--dyn-syms", "-W", KESTREL_PATH});
    EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos);

    // readelf -d names direct dependencies alone; ldd resolves the whole tree, so a library pulled
    // in by another one shows up here.
    const std::string libs = run("/usr/bin/ldd", {KESTREL_PATH});
    EXPECT_EQ(libs.find("libQt"), std::string::npos) << libs;
    EXPECT_EQ(libs.find("libtbb"), std::string::npos) << libs;
}

}  // namespace
