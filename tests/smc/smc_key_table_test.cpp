/*
 * Exercises the text form of the key table: parseKeyTable() reads lines of key, quoted type, size,
 * hex bytes and flags, and formatKeyTable() writes them back. A text is accepted or refused as a
 * whole, and a refusal can report its reason through the error string.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/device/smc_key_table.h"
#include "platform/device/smc_param_block.h"

using namespace smcdev;

namespace {

TEST(SmcKeyTable, ParsesFieldsFlagsAndComments) {
    // A # alone or followed by a space starts a comment, while "#KEY" is a key. Fields may be
    // separated by tabs or several spaces, and a line may end in \r\n.
    const std::string text =
        "# comment\n"
        "#\n"
        "\n"
        "#KEY \"ui32\" 4 00000002\n"
        "F0Md\t\"ui8 \"  1 01 nostick noread\r\n"
        "Z033 \"ui8 \" 33 -   nowrite fail\n";
    std::string error;
    auto table = parseKeyTable(text, &error);
    ASSERT_TRUE(table) << error;
    ASSERT_EQ(table->keys.size(), 3u);
    EXPECT_EQ(table->keys[0].key, smcFourCC("#KEY"));
    EXPECT_EQ(table->keys[1].type, smcFourCC("ui8 "));
    EXPECT_EQ(table->keys[1].bytes, std::vector<uint8_t>{1});
    // The flag nostick means a write is ignored, noread that a read is refused.
    EXPECT_TRUE(table->keys[1].writeIgnored && table->keys[1].readRefused);
    EXPECT_FALSE(table->keys[1].writeRefused || table->keys[1].callFails);
    // A dash stands for no bytes, so the declared size can exceed what a key can hold.
    EXPECT_EQ(table->keys[2].declaredSize, 33u);
    EXPECT_TRUE(table->keys[2].bytes.empty());
    EXPECT_TRUE(table->keys[2].writeRefused && table->keys[2].callFails);

    // Formatting and parsing again gives the same table.
    auto again = parseKeyTable(formatKeyTable(*table));
    ASSERT_TRUE(again);
    EXPECT_EQ(formatKeyTable(*again), formatKeyTable(*table));
}

TEST(SmcKeyTable, RejectsBadLinesWhole) {
    const std::string good = "FNum \"ui8 \" 1 02\n";
    const char* bad[] = {
        "FNu \"ui8 \" 1 02",            // key of three characters
        "FNumX \"ui8 \" 1 02",          // five
        "FNum ui8 1 02",                // type not quoted
        "FNum \"ui8\" 1 02",            // type of three characters
        "FNum \"ui8 \" 1 02 \"x\"",     // stray field
        "FNum \"ui8 \" 256 02",         // size above 255
        "FNum \"ui8 \" -1 02",          // negative size
        "FNum \"ui8 \" 1x 02",          // junk in the size
        "FNum \"ui8 \" 1 0",            // odd hex digits
        "FNum \"ui8 \" 1 zz",           // not hex
        "FNum \"ui8 \" 1",              // no bytes
        "FNum \"ui8 \" 1 02 sticky",    // unknown flag
        "FN\x01m \"ui8 \" 1 02",        // control character
        "FNum \"ui8 \" 1 02\nFNum \"ui8 \" 1 03",  // duplicate key
    };
    for (const char* line : bad) {
        std::string error;
        EXPECT_FALSE(parseKeyTable(good + line + "\n", &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    std::string bytes33 = "Z033 \"ui8 \" 33 " + std::string(66, 'a') + "\n";
    EXPECT_FALSE(parseKeyTable(bytes33));
    // 64 hex digits are 32 bytes, the most a key may carry even when its declared size is 33; the
    // 66 digits above are one byte too many.
    std::string bytes32 = "Z033 \"ui8 \" 33 " + std::string(64, 'a') + "\n";
    EXPECT_TRUE(parseKeyTable(bytes32));
    EXPECT_FALSE(parseKeyTable("# " + std::string(600, 'x') + "\n"));  // line too long
    std::string many;
    for (int i = 0; i < 4097; ++i) {
        char key[5];
        // Four hex digits give distinct, well-formed keys from 0000 to 1000, so only their number
        // can cause the refusal.
        std::snprintf(key, sizeof key, "%04X", i);
        many += std::string(key) + " \"ui8 \" 1 00\n";
    }
    EXPECT_FALSE(parseKeyTable(many));
}

}  // namespace
