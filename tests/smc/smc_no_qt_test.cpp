/*
 * Runs nm over each linked archive and fails on undefined symbols that belong to Qt.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "platform/runtime/spawn.h"

namespace {

// The tool links these archives: none of them may need a Qt symbol.
TEST(SmcNoQt, ArchivesReferenceNoQtSymbols) {
    std::stringstream libs(SMC_LIBS);
    std::string lib;
    // The leading group demands a name boundary, so "MyQString::" does not match.
    const std::regex qt(R"((^|[^A-Za-z0-9_])(Q[A-Z][A-Za-z]+::|qt_|Qt::))");
    int checked = 0;
    while (std::getline(libs, lib, ':')) {
        auto r = spawnRun("/usr/bin/nm", {"-C", "--undefined-only", lib});
        ASSERT_TRUE(r.ok()) << lib << ": " << r.err;
        std::stringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) EXPECT_FALSE(std::regex_search(line, qt)) << lib << ": " << line;
        ++checked;
    }
    // Without this count an empty list would pass.
    EXPECT_EQ(checked, 3);
}

}  // namespace
