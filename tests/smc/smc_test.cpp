/*
 * Drives the key reads, decoding and raw writes against key tables kept as text files and selected
 * through the PELORIN_SMC environment variable. The fixture opens the basic table in a fresh
 * temporary folder, and a test that needs other contents calls openTable again, which closes the
 * connection, rewrites keys.txt and reopens. The connection and the variable are shared by the
 * whole process, so tests that open a device close it again and cannot run side by side in one
 * process. Preset output values and the device's call counter show what a failing call left alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "smc_test_support.h"

namespace fs = std::filesystem;
using namespace smctest;

namespace {

// Loaded once, before any test runs. openTable writes a copy into the temporary folder, so writes
// made by tests never reach the fixture itself.
const std::string kBasic = readFile(fs::path(PELORIN_FIXTURES) / "smc-basic/keys.txt");

class SmcTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tempDir();
        // A failed open here skips the test body, but TearDown still runs and removes the folder.
        ASSERT_EQ(openTable(dir, kBasic), 0);
    }
    void TearDown() override {
        closeDevice();
        fs::remove_all(dir);
    }
    fs::path dir;
};

// `value` counts only when `ok` is true; a rejected case must leave the output as it was.
struct DecodeCase {
    const char* type;
    uint32_t size;
    std::vector<uint8_t> bytes;
    bool ok;
    double value;
};

// The fixed-point rows are big-endian integers divided by a power of two: fpe2 1F40 is 8000 / 4 =
// 2000, and sp78 FF80 is -128 / 256 = -0.5.
TEST(SmcDecode, TableOfTypesAndSizes) {
    float f = 1.5f;
    std::vector<uint8_t> flt(4);
    // The float is copied in the host's byte order, unlike the integer rows, where 01 02 means
    // 258.
    std::memcpy(flt.data(), &f, 4);
    const DecodeCase cases[] = {
        {"flt ", 4, flt, true, 1.5},
        {"flt ", 2, flt, false, 0},
        {"fpe2", 2, {0x1F, 0x40}, true, 2000.0},
        {"fpe2", 4, {0x1F, 0x40, 0, 0}, false, 0},
        {"sp78", 2, {0xFF, 0x80}, true, -0.5},
        {"sp78", 2, {0x28, 0x80}, true, 40.5},
        {"fp88", 2, {0x01, 0x80}, true, 1.5},
        {"ui8 ", 1, {0xFE}, true, 254},
        {"ui8 ", 2, {0x07, 0x09}, true, 7},
        {"flag", 3, {0x01, 0, 0}, true, 1},
        {"si8 ", 1, {0xFF}, true, -1},
        {"ui16", 2, {0x01, 0x02}, true, 258},
        {"ui16", 4, {0x01, 0x02, 0, 0}, false, 0},
        {"si16", 2, {0xFF, 0xFE}, true, -2},
        {"ui32", 4, {0x00, 0x00, 0x01, 0x00}, true, 256},
        {"ui32", 4, {0xFF, 0xFF, 0xFF, 0xFF}, true, 4294967295.0},
        {"ui32", 2, {0, 1}, false, 0},
        {"ui8", 1, {1}, false, 0},     // trailing blank is part of the type
        {"UI8 ", 1, {1}, false, 0},    // exact case
        {"ch8*", 4, {1, 2, 3, 4}, false, 0},
    };
    for (const auto& c : cases) {
        // No case expects -99, so a decoder that writes its output before refusing is caught.
        double v = -99;
        std::vector<uint8_t> buf(c.bytes);
        buf.resize(32);
        EXPECT_EQ(smcDecode(c.type, c.size, buf.data(), &v), c.ok) << c.type << " size " << c.size;
        // Exact comparison works because each expected value has an exact binary representation.
        EXPECT_EQ(v, c.ok ? c.value : -99) << c.type << " size " << c.size;
    }
}

TEST(SmcOpen, NoDeviceBrokenTableAndSecondOpen) {
    // An open on a live connection succeeds without looking at the variable again, so the failure
    // codes can only be seen from a closed state.
    closeDevice();
    setenv("PELORIN_SMC", "none", 1);
    EXPECT_EQ(smcOpen(), -1);
    setenv("PELORIN_SMC", "file:/nonexistent/keys.txt", 1);
    EXPECT_EQ(smcOpen(), -2);
    setenv("PELORIN_SMC", "bogus", 1);
    EXPECT_EQ(smcOpen(), -2);
    auto dir = tempDir();
    // One bad line fails the whole table rather than loading half of it.
    EXPECT_EQ(openTable(dir, "FNum \"ui8 \" 1 02\nF0Ac fpe2 2 1f40\n"), -2);
    EXPECT_EQ(smcConnection, 0u);
    ASSERT_EQ(openTable(dir, "FNum \"ui8 \" 1 02\n"), 0);
    const uint32_t first = smcConnection;
    EXPECT_EQ(smcOpen(), 0);
    EXPECT_EQ(smcConnection, first);
    closeDevice();
    fs::remove_all(dir);
}

TEST_F(SmcTest, ReadsFailWithoutTouchingTheDeviceBeforeOpen) {
    closeDevice();
    // Counted after the close, so only calls made by the reads below could change it.
    const uint64_t calls = smcdev::callCount();
    uint32_t size = 77;
    char type[5] = "same";
    uint8_t bytes[32] = {9};
    double v = -1;
    EXPECT_FALSE(smcKeyInfo("FNum", &size, type));
    EXPECT_FALSE(smcReadKey("FNum", &size, type, bytes));
    EXPECT_FALSE(smcReadBytes("FNum", bytes, &size));
    EXPECT_FALSE(smcReadTyped("FNum", 1, "ui8 ", &v));
    EXPECT_FALSE(smcKeyAtIndex(0, type));
    EXPECT_EQ(smcKeyCount(), 0u);
    EXPECT_EQ(smcChargeMethod(), 0);
    EXPECT_EQ(smcChargeInhibited(), -1);
    EXPECT_EQ(smcdev::callCount(), calls);
    EXPECT_EQ(size, 77u);
    EXPECT_STREQ(type, "same");
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(v, -1);
}

TEST_F(SmcTest, KeyInfoAndReads) {
    uint32_t size = 0;
    char type[5] = {};
    uint8_t bytes[32] = {};
    ASSERT_TRUE(smcReadKey("F0Ac", &size, type, bytes));
    EXPECT_EQ(size, 2u);
    EXPECT_STREQ(type, "fpe2");
    double v = 0;
    ASSERT_TRUE(smcDecode(type, size, bytes, &v));
    EXPECT_EQ(v, 2000.0);

    // A 32-byte key comes back whole.
    ASSERT_TRUE(smcReadKey("Full", &size, type, bytes));
    EXPECT_EQ(size, 32u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(bytes[i], 100 + i);

    // smcReadBytes copies exactly the key's size.
    uint8_t dest[32];
    // The filler makes an overrun visible: byte 4, just past the four copied, must still be 0xAA.
    std::memset(dest, 0xAA, sizeof dest);
    ASSERT_TRUE(smcReadBytes("Tu32", dest, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(dest[2], 0x01);
    EXPECT_EQ(dest[4], 0xAA);

    ASSERT_TRUE(smcReadTyped("TC0P", 2, "sp78", &v));
    EXPECT_EQ(v, -0.5);
    ASSERT_TRUE(smcReadTyped("Tflt", 4, "flt ", &v));
    EXPECT_EQ(v, 1.5);
    ASSERT_TRUE(smcReadTyped("U8x2", 2, "ui8 ", &v));
    EXPECT_EQ(v, 7);
    EXPECT_FALSE(smcReadTyped("U16w", 4, "ui16", &v));  // readable, but not decodable
    // A wrong cached size is refused by the driver.
    EXPECT_FALSE(smcReadTyped("F0Ac", 4, "fpe2", &v));
    // Still the 7 read from U8x2: neither refused read wrote to `v`.
    EXPECT_EQ(v, 7);

    // Missing, refused and failing keys leave the value buffer alone (a refused
    // read still reports the key info it got first).
    for (const char* key : {"XXXX", "NoRd", "Fail"}) {
        bytes[0] = 0x5A;
        EXPECT_FALSE(smcReadKey(key, &size, type, bytes)) << key;
        EXPECT_EQ(bytes[0], 0x5A) << key;
    }
    // Set afresh because the NoRd read in the loop may have changed both.
    size = 5;
    std::strcpy(type, "keep");
    EXPECT_FALSE(smcKeyInfo("XXXX", &size, type));
    EXPECT_FALSE(smcKeyInfo("Fail", &size, type));
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(type, "keep");
    // This overwrites `size` and `type`, so it has to follow the checks that they were kept.
    EXPECT_TRUE(smcKeyInfo("NoRd", &size, type));  // key info still answers
}

TEST_F(SmcTest, KeysOfSizeZeroAndThirtyThreeCannotBeRead) {
    uint32_t size = 0;
    char type[5];
    uint8_t bytes[32];
    double v = 0;
    for (const char* key : {"Z000", "Z033"}) {
        uint32_t reported = 99;
        ASSERT_TRUE(smcKeyInfo(key, &reported, type)) << key;
        // Each of the two reads below may spend one call on key info and must then stop.
        // smcReadTyped is given the size by its caller, so it can refuse without any call.
        const uint64_t calls = smcdev::callCount();
        EXPECT_FALSE(smcReadKey(key, &size, type, bytes)) << key;
        EXPECT_FALSE(smcReadBytes(key, bytes, &size)) << key;
        EXPECT_EQ(smcdev::callCount(), calls + 2) << "only the key-info calls";
        EXPECT_FALSE(smcReadTyped(key, reported, "ui8 ", &v)) << key;
        EXPECT_EQ(smcdev::callCount(), calls + 2) << "no call for a size outside 1...32";
    }
}

TEST_F(SmcTest, KeyCountAndKeysByIndex) {
    EXPECT_EQ(smcKeyCount(), 18u);  // derived from the table
    char key[5] = "none";
    ASSERT_TRUE(smcKeyAtIndex(0, key));
    EXPECT_STREQ(key, "FNum");
    ASSERT_TRUE(smcKeyAtIndex(17, key));
    EXPECT_STREQ(key, "Fail");
    EXPECT_FALSE(smcKeyAtIndex(18, key));
    EXPECT_STREQ(key, "Fail");

    // A #KEY entry in the table overrides the derived count, even when it disagrees with the keys
    // listed. If it has the wrong type or cannot be read, the count is 0 rather than the derived
    // one.
    const struct {
        const char* table;
        uint32_t count;
    } cases[] = {
        {"#KEY \"ui32\" 4 00000007\nFNum \"ui8 \" 1 00\n", 7},
        {"#KEY \"ui16\" 2 0005\n", 0},
        {"#KEY \"ui32\" 4 00000007 noread\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(openTable(dir, c.table), 0) << c.table;
        EXPECT_EQ(smcKeyCount(), c.count) << c.table;
    }
}

TEST_F(SmcTest, DriverResultsForWrites) {
    // Clears the whole block first, so fields and data bytes not set here reach the driver as
    // zero.
    auto write = [](const char* key, uint32_t size, uint8_t first, SMCParamBlock& out) {
        SMCParamBlock in;
        std::memset(&in, 0, sizeof in);
        in.key = smcFourCC(key);
        in.command = uint8_t(SMCCommand::writeBytes);
        in.keyInfo.dataSize = size;
        in.bytes[0] = first;
        return smcCall(&in, &out);
    };
    const struct {
        const char* key;
        uint32_t size;
        bool ok;
        uint8_t result;
        // The value read back afterwards, or -1 if the key cannot be read. NoSt reports success
        // yet keeps its 5, so a good result alone does not prove that a write took effect.
        double after;
    } cases[] = {
        {"FNum", 1, true, smcdev::kResultOk, 9},
        {"FNum", 2, false, smcdev::kResultKeySizeMismatch, 2},
        {"XXXX", 1, false, smcdev::kResultKeyNotFound, -1},
        {"NoWr", 1, false, smcdev::kResultNotWritable, 5},
        {"NoSt", 1, true, smcdev::kResultOk, 5},
        {"Fail", 1, false, 0, -1},
    };
    for (const auto& c : cases) {
        // Reopened for each row; otherwise the 9 written by the first would spoil the 2 expected
        // by the second.
        ASSERT_EQ(openTable(dir, kBasic), 0);
        SMCParamBlock out;
        EXPECT_EQ(write(c.key, c.size, 9, out), c.ok) << c.key;
        EXPECT_EQ(out.result, c.result) << c.key;
        double v = -1;
        uint32_t size;
        char type[5];
        uint8_t bytes[32];
        // Decoding depends on the read succeeding, since `size`, `type` and `bytes` start
        // uninitialized.
        if (smcReadKey(c.key, &size, type, bytes)) smcDecode(type, size, bytes, &v);
        EXPECT_EQ(v, c.after) << c.key;
    }
    // A write lands in the file, in the same format.
    ASSERT_EQ(openTable(dir, kBasic), 0);
    SMCParamBlock out;
    ASSERT_TRUE(write("FNum", 1, 3, out));
    // The device is still open here, so the write must be in the file by the time the call
    // returns.
    EXPECT_NE(readFile(dir / "keys.txt").find("FNum \"ui8 \" 1 03\n"), std::string::npos);
}

struct ChargeCase {
    const char* table;
    int method;
    int inhibited;
};

// A four-byte CHTE gives method 2 wherever it stands in the table, and if it is unreadable the
// state is -1 with no fallback to CH0C. With any other size, CHTE is passed over and a one-byte
// CH0C gives method 1, where any nonzero value, such as 07, means inhibited.
TEST_F(SmcTest, ChargeMethodAndInhibitedMatrix) {
    const ChargeCase cases[] = {
        {"CHTE \"ui32\" 4 01000000\n", 2, 1},
        {"CHTE \"ui32\" 4 00000000\n", 2, 0},
        {"CHTE \"ui32\" 4 00010000\n", 2, 0},  // only the first byte counts
        {"CHTE \"ui32\" 4 01000000 noread\nCH0C \"ui8 \" 1 01\n", 2, -1},
        {"CHTE \"ui32\" 2 0100\nCH0C \"ui8 \" 1 01\n", 1, 1},
        {"CHTE \"ui32\" 2 0100\nCH0C \"ui8 \" 1 00\n", 1, 0},
        {"CH0C \"ui8 \" 1 07\n", 1, 1},
        {"CH0C \"ui8 \" 1 00\nCHTE \"ui32\" 4 01000000\n", 2, 1},
        {"CH0C \"ui8 \" 2 0100\n", 0, -1},
        {"CH0C \"ui8 \" 1 01 fail\n", 0, -1},
        {"CHTE \"ui32\" 8 0100000000000000\n", 0, -1},
        {"FNum \"ui8 \" 1 00\n", 0, -1},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(openTable(dir, c.table), 0) << c.table;
        EXPECT_EQ(smcChargeMethod(), c.method) << c.table;
        EXPECT_EQ(smcChargeInhibited(), c.inhibited) << c.table;
    }
}

}  // namespace
