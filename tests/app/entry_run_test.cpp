// The real program's start: failures it must name instead of hiding them.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/entry_dispatch.h"
#include "platform/runtime/spawn.h"
#include "tests/support/files.h"

namespace {

// The program with only the given environment (plus the sanitizers' settings).
SpawnResult runPelorin(const std::vector<std::string>& args, std::vector<std::string> environment,
                       const std::string& home) {
    SpawnOptions options;
    // The outcome must not depend on the display or settings of whoever runs the tests.
    options.clearEnvironment = true;
    options.timeoutSeconds = 120;
    // Home also serves as runtime and configuration folder, so what the program stores through
    // these variables lands in the temporary folder.
    environment.insert(environment.end(), {"HOME=" + home, "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                           "XDG_RUNTIME_DIR=" + home, "XDG_CONFIG_HOME=" + home + "/config"});
    // Handed on only when set, so a sanitizer build keeps its options despite the cleared
    // environment.
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(pass)) environment.push_back(std::string(pass) + "=" + v);
    options.environment = std::move(environment);
    return spawnRun(PELORIN_EXE, args, options);
}

TEST(EntryRun, ScanTestReportThatCannotBeWritten) {
    QTemporaryDir home;
    const std::string dir = home.path().toStdString();
    // A folder sits where the report file should go, so opening it for writing must fail.
    ASSERT_EQ(::mkdir((dir + "/taken").c_str(), 0755), 0);
    const struct {
        const char* what;
        std::string report;
        int status;
    } cases[] = {
        {"missing folder", dir + "/missing/report.txt", 1},
        {"a kernel file", "/proc/version", 1},
        {"a folder", dir + "/taken", 1},
        {"a writable place", dir + "/report.txt", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No volumes: the report is only the header and the closing.
        const SpawnResult r = runPelorin({"--scantest", c.report}, {"PELORIN_SCANTEST_VOLUMES="}, dir);
        ASSERT_TRUE(r.launched) << r.launchError;
        // Zero means that the program exited by itself and was not ended by a signal such as a
        // crash.
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitStatus, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
            // The closing word shows that the report was written to its end, not merely created.
            EXPECT_NE(testsupport::readFile(c.report).find("完成"), std::string::npos);
            continue;
        }
        // One line that names the path and why.
        const std::string start = "pelorin: cannot write the scan-test report " + c.report + ": ";
        // substr stops at the end of a shorter text, so a missing message shows as a mismatch.
        EXPECT_EQ(r.err.substr(0, start.size()), start);
        // The extra one is for the newline, which alone would not be a reason.
        EXPECT_GT(r.err.size(), start.size() + 1) << "a reason follows";
        // The first newline is also the last character, so there is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    // The failed run must not have created the missing folder on its way.
    EXPECT_FALSE(QDir(home.path() + "/missing").exists());
}

TEST(EntryRun, NoDisplayIsNamedBeforeTheWindowsStart) {
    QTemporaryDir home;
    // None of these offers a display: naming the xcb platform does not help without DISPLAY, and
    // variables set to nothing count like absent ones.
    const std::vector<std::vector<std::string>> environments = {
        {},
        {"DISPLAY=:4093"},  // no X server there
        {"QT_QPA_PLATFORM=xcb"},
        {"DISPLAY=", "QT_QPA_PLATFORM="},
    };
    for (const auto& environment : environments) {
        SCOPED_TRACE(environment.empty() ? std::string("nothing set") : environment.front());
        // No arguments, so the program takes the path that starts the application itself.
        const SpawnResult r = runPelorin({}, environment, home.path().toStdString());
        ASSERT_TRUE(r.launched) << r.launchError;
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "");
        // The whole error output is compared, so any extra message from Qt would fail the test.
        EXPECT_EQ(r.err, std::string(noDisplayMessage) + "\n");
    }
}

}  // namespace
