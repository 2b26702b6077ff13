#pragma once
// Runs the real kestrel on a copy of a fixture key table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "key_table_support.h"
#include "platform/runtime/spawn.h"
#include "tests/support/files.h"

namespace kestreltest {

namespace fs = std::filesystem;

inline fs::path fixture(const std::string& name) { return fs::path(PELORIN_FIXTURES) / "smc-tool" / name; }

using testsupport::readFile;

// A private copy of the fixture in a folder others may read.
struct TableCopy {
    explicit TableCopy(const std::string& name) {
        char tmpl[] = "/tmp/pelorin-kestrel-XXXXXX";
        dir = mkdtemp(tmpl);
        ::chmod(dir.c_str(), 0755);
        table = dir / "keys.txt";
        fs::copy_file(fixture(name), table);
        ::chmod(table.c_str(), 0644);
    }
    ~TableCopy() { fs::remove_all(dir); }
    std::string env() const { return "PELORIN_SMC=file:" + table.string(); }

    // The stored bytes of a key as hex, none when the key is missing.
    std::optional<std::string> hex(const char* key) const { return storedKeyHex(table, key); }

    fs::path dir;
    fs::path table;
};

inline SpawnResult runKestrel(const std::vector<std::string>& args, const std::string& smcEnv,
                              const std::string& program = KESTREL_PATH) {
    SpawnOptions o;
    o.clearEnvironment = true;
    o.environment = {smcEnv};
    if (const char* asan = std::getenv("ASAN_OPTIONS")) o.environment.push_back(std::string("ASAN_OPTIONS=") + asan);
    o.timeoutSeconds = 60;
    return spawnRun(program, args, o);
}

}  // namespace kestreltest
