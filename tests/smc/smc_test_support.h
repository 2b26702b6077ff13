#pragma once
// Opens the layer on a fresh key table in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/device/smcdev.h"
#include "smc/smc.h"
#include "smc/smc_connection.h"
#include "tests/support/files.h"

namespace smctest {

inline std::filesystem::path tempDir() {
    char tmpl[] = "/tmp/pelorin-smc-XXXXXX";
    return std::filesystem::path(mkdtemp(tmpl));
}

using testsupport::readFile;

inline void closeDevice() {
    smcdev::close(smcConnection);
    smcConnection = 0;
}

// Points PELORIN_SMC at `table` (written to `dir`/keys.txt) and opens the layer.
inline int32_t openTable(const std::filesystem::path& dir, const std::string& table) {
    closeDevice();
    std::ofstream(dir / "keys.txt") << table;
    setenv("PELORIN_SMC", ("file:" + (dir / "keys.txt").string()).c_str(), 1);
    return smcOpen();
}

}  // namespace smctest
