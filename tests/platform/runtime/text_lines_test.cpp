/*
 * Compares the lines TextLines yields for a text with a table of expected ones.
 */
#include "platform/runtime/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view line : TextLines(text)) out.emplace_back(line);
    return out;
}

TEST(TextLines, SplitsAtNewlinesAndAFinalNewlineStartsNoEmptyLine) {
    // In "one\n\n" the second newline ends an empty line and starts no third, giving "one" and "".
    // Blanks and a carriage return stay in the line.
    const struct {
        std::string_view text;
        std::vector<std::string> want;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"one\ntwo", {"one", "two"}},
        {"one\n\ntwo\n", {"one", "", "two"}},
        {"one\n\n", {"one", ""}},
        {" a b \r\n", {" a b \r"}},
    };
    for (const auto& c : cases) EXPECT_EQ(lines(c.text), c.want) << "text: " << testing::PrintToString(std::string(c.text));
}

}  // namespace
