/*
 * Gives each history test a fresh directory under /tmp and points the XDG config and data
 * variables into it, so code that looks up its folders through them after `SetUp` works on
 * throwaway files. Tests name files with `path` and exchange their contents through the two static
 * helpers.
 */
#pragma once
// Temporary XDG folders and small file helpers shared by the history tests.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/runtime/clock.h"
#include "tests/support/files.h"

namespace histories_test {

namespace fs = std::filesystem;
using testsupport::readFile;

// 2024-03-05 12:00:00 UTC.
inline const Clock::WallTime kNoon{std::chrono::seconds(1709640000)};

class TempHome : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/pelorin-hist-XXXXXX";
        dir = fs::path(mkdtemp(tmpl));
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        fs::create_directories(dir / "data/Pelorin");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / "data/Pelorin" / name).string(); }

    // Replaces earlier contents; the temporary stream closes at the end of the statement, so the
    // bytes can be read back at once.
    static void writeFile(const std::string& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static QJsonDocument readJson(const std::string& p) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(readFile(p)));
    }

    fs::path dir;
};

}  // namespace histories_test

// Readable failures for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
