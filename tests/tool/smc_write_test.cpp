/*
 * Checks number encoding, raw writes, fan key names and closing against a key table file in place
 * of a device. The fixture writes a fresh table for each test, names it in PELORIN_SMC and then
 * opens the connection, so no test sees another's writes. Writes go through the tool's functions,
 * while most results are read back from the file itself, without the tool's own decoding. The
 * device call counter shows how far a refused write got.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/device/smc_key_table.h"
#include "platform/device/smcdev.h"
#include "smc/smc.h"
#include "smc/smc_connection.h"
#include "key_table_support.h"
#include "tool/smc_write.h"

namespace fs = std::filesystem;

namespace {

// F0 has only the lower-case mode key, F1 has both and F2 has neither, one case for each result of
// the lookup. Kui8 starts at ff, the 255 that the reopen test expects.
const char* kTable =
    "Kflt \"flt \" 4 00000000\n"
    "Kfpe \"fpe2\" 2 0000\n"
    "Kui8 \"ui8 \" 1 ff\n"
    "Kflg \"flag\" 1 00\n"
    "Ku16 \"ui16\" 2 0000\n"
    "Ku32 \"ui32\" 4 00000000\n"
    "Ksp7 \"sp78\" 2 0000\n"
    "Kfp8 \"fp88\" 2 0000\n"
    "Ksi8 \"si8 \" 1 00\n"
    "Ks16 \"si16\" 2 0000\n"
    "Ku8w \"ui8 \" 2 0000\n"
    "K033 \"ui8 \" 33 -\n"
    "F0md \"ui8 \" 1 00\n"
    "F1Md \"ui8 \" 1 00\n"
    "F1md \"ui8 \" 1 00\n";

class SmcWrite : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelorin-smcwrite-XXXXXX";
        // mkdtemp fills in the X's in place, so the template has to be a writable array.
        dir = mkdtemp(tmpl);
        std::ofstream(dir / "keys.txt") << kTable;
        setenv("PELORIN_SMC", ("file:" + (dir / "keys.txt").string()).c_str(), 1);
        ASSERT_EQ(smcOpen(), 0);
    }
    void TearDown() override {
        smcClose();
        fs::remove_all(dir);
    }
    // A missing key gives an empty string, so the XXXX row compares empty with empty.
    std::string stored(const char* key) { return storedKeyHex(dir / "keys.txt", key).value_or(""); }
    fs::path dir;
};

// Keeps host byte order, as the encoder's memcpy does, so the expected bytes hold on either
// endianness.
std::string floatHex(float f) {
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    char s[9];
    std::snprintf(s, sizeof s, "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
    return s;
}

TEST_F(SmcWrite, EncodingTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Kfpe 2000 is stored as 2000 * 4 = 8000 = 1f40, and 16383.75 * 4 = 65535 is the last value
    // that fits.
    const struct {
        const char* key;
        double value;
        bool ok;
        std::string bytes;  // stored afterwards ("" = unchanged from the table)
    } cases[] = {
        {"Kflt", 1.5, true, floatHex(1.5f)},
        {"Kflt", -2, true, floatHex(-2.0f)},
        {"Kflt", inf, false, ""},
        {"Kflt", nan, false, ""},
        {"Kflt", 1e39, false, ""},
        {"Kfpe", 2000, true, "1f40"},
        {"Kfpe", 0.3, true, "0001"},  // 1.2 truncated
        {"Kfpe", 16383.75, true, "ffff"},
        {"Kfpe", 16384, false, ""},
        {"Kfpe", -1, false, ""},
        {"Kui8", 1, true, "01"},
        {"Kui8", 0, true, "00"},
        {"Kui8", 255.9, true, "ff"},
        {"Kui8", 256, false, ""},
        {"Kflg", 1, true, "01"},
        {"Ku16", 1.9, true, "0001"},
        {"Ku16", 65535, true, "ffff"},
        {"Ku16", 65536, false, ""},
        {"Ku32", 4294967295.0, true, "ffffffff"},
        {"Ku32", 256, true, "00000100"},
        {"Ku32", 4294967296.0, false, ""},
        {"Ku32", -0.5, true, "00000000"},  // truncates to 0
        {"Ku32", nan, false, ""},
        {"Ksp7", 1, false, ""},
        {"Kfp8", 1, false, ""},
        {"Ksi8", 1, false, ""},
        {"Ks16", 1, false, ""},
        {"Ku8w", 1, false, ""},  // "ui8 " of size 2 has no encoding
        {"K033", 1, false, ""},
        {"XXXX", 1, false, ""},
    };
    for (const auto& c : cases) {
        // Taken per row because writes accumulate: Kfpe 16384 must leave the ffff of the row
        // before it, not the table's 0000.
        const std::string before = stored(c.key);
        const uint64_t calls = smcdev::callCount();
        EXPECT_EQ(smcWriteNumber(c.key, c.value), c.ok) << c.key << " " << c.value;
        EXPECT_EQ(stored(c.key), c.ok ? c.bytes : before) << c.key << " " << c.value;
        // A value that is not written never reaches the device beyond the key info.
        if (!c.ok) {
            EXPECT_EQ(smcdev::callCount(), calls + 1) << c.key << " " << c.value;
        }
    }
}

TEST_F(SmcWrite, RawBytesMustMatchTheKeySize) {
    const uint8_t four[4] = {1, 2, 3, 4};
    const uint64_t calls = smcdev::callCount();
    // Between 1 and 32, but not Ku32's size of 4, so it is refused after the key info call alone.
    EXPECT_FALSE(smcWriteBytes("Ku32", four, 1));
    EXPECT_EQ(smcdev::callCount(), calls + 1);
    EXPECT_FALSE(smcWriteBytes("Ku32", four, 0));
    EXPECT_FALSE(smcWriteBytes("XXXX", four, 4));
    EXPECT_TRUE(smcWriteBytes("Ku32", four, 4));
    EXPECT_EQ(stored("Ku32"), "01020304");
    double v = 0;
    EXPECT_TRUE(smcReadNumber("Ku32", &v));
    // 0x01020304, the stored bytes read big-endian.
    EXPECT_EQ(v, 16909060);
    EXPECT_TRUE(smcReadNumber("Ku8w", &v));  // "ui8 " decodes at any size
    EXPECT_EQ(v, 0);
    // A marker to show that failed reads leave the caller's value alone.
    v = -1;
    EXPECT_FALSE(smcReadNumber("K033", &v));
    EXPECT_FALSE(smcReadNumber("XXXX", &v));
    EXPECT_EQ(v, -1);
}

TEST_F(SmcWrite, FanModeKey) {
    char key[5] = {};
    EXPECT_TRUE(fanModeKey(0, key));
    EXPECT_STREQ(key, "F0md");  // only the lower-case form exists
    EXPECT_TRUE(fanModeKey(1, key));
    EXPECT_STREQ(key, "F1Md");  // the upper-case form wins
    // Neither form exists, yet the buffer keeps the last name tried.
    EXPECT_FALSE(fanModeKey(2, key));
    EXPECT_STREQ(key, "F2md");
    EXPECT_FALSE(fanModeKey(10, key));
    EXPECT_FALSE(fanModeKey(-1, key));
    EXPECT_TRUE(fanKey(9, "Tg", key));
    EXPECT_STREQ(key, "F9Tg");
    EXPECT_FALSE(fanKey(10, "Tg", key));
}

TEST_F(SmcWrite, CloseTwiceAndBeforeOpen) {
    smcClose();
    EXPECT_EQ(smcConnection, 0u);
    // Finds the connection already zero and returns at once.
    smcClose();
    double v = 0;
    EXPECT_FALSE(smcReadNumber("Kui8", &v));
    EXPECT_FALSE(smcWriteNumber("Kui8", 1));
    ASSERT_EQ(smcOpen(), 0);
    EXPECT_TRUE(smcReadNumber("Kui8", &v));
    // Still the table's ff: the write tried while closed changed nothing.
    EXPECT_EQ(v, 255);
}

}  // namespace
