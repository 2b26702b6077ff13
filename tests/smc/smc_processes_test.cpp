/*
 * Checks that separate processes can share one key table file: what a child writes the parent
 * reads, and parallel writers keep each other's changes. The parent opens the table first and the
 * children find the same file through PELORIN_SMC.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/spawn.h"
#include "smc_test_support.h"

namespace fs = std::filesystem;
using namespace smctest;

namespace {

TEST(SmcProcesses, ChildWritesParentReadsBack) {
    auto dir = tempDir();
    ASSERT_EQ(openTable(dir, "F0Tg \"fpe2\" 2 0000\nA000 \"ui8 \" 1 00\nB000 \"ui8 \" 1 00\nC000 \"ui8 \" 1 00\n"), 0);
    const std::string env = "PELORIN_SMC=file:" + (dir / "keys.txt").string();
    SpawnOptions options;
    options.environment = {env};
    options.timeoutSeconds = 60;
    auto r = spawnRun(SMC_TEST_WRITER, {"F0Tg", "1f40"}, options);
    ASSERT_TRUE(r.ok()) << r.launchError << " status " << r.exitStatus;
    uint32_t size = 0;
    char type[5];
    uint8_t bytes[32];
    ASSERT_TRUE(smcReadKey("F0Tg", &size, type, bytes));
    double v = 0;
    ASSERT_TRUE(smcDecode(type, size, bytes, &v));
    // The type fpe2 has two fraction bits: 0x1f40 is 8000, and 8000 / 4 is 2000.
    EXPECT_EQ(v, 2000.0);

    // Writers in parallel processes each replace the whole table: none may lose
    // another's key.
    std::vector<std::pair<std::string, std::string>> writers = {{"A000", "0a"}, {"B000", "0b"}, {"C000", "0c"}};
    // Sized in advance, so each thread fills its own element and the vector never moves.
    std::vector<SpawnResult> results(writers.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < writers.size(); ++i)
        threads.emplace_back([&, i] { results[i] = spawnRun(SMC_TEST_WRITER, {writers[i].first, writers[i].second, "40"}, options); });
    for (auto& t : threads) t.join();
    for (const auto& res : results) EXPECT_TRUE(res.ok()) << res.exitStatus;
    for (const auto& [key, hex] : writers) {
        ASSERT_TRUE(smcReadKey(key.c_str(), &size, type, bytes)) << key;
        EXPECT_EQ(bytes[0], std::stoi(hex, nullptr, 16)) << key;
    }
    // The value from the first part must also survive the three rewrites.
    EXPECT_TRUE(smcReadKey("F0Tg", &size, type, bytes));
    EXPECT_EQ(bytes[0], 0x1f);
    closeDevice();
    fs::remove_all(dir);
}

}  // namespace
