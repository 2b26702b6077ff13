// The real program in benchmark mode, offscreen, on settings of its own: one
// line in the fixed format, the settings untouched, nothing logged.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>

#include "platform/runtime/defaults.h"
#include "platform/runtime/spawn.h"
#include "tests/support/files.h"

namespace {

TEST(BenchRun, OneLineAtTheSettingsIntervalAndNothingWritten) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string root = home.path().toStdString();
    const std::string config = root + "/config";
    // Set before Defaults is made, so that its file lands in the temporary folder, where the child
    // process looks as well.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::string settingsFile;
    {
        // The inner scope destroys the object before the file is read, so anything it saves on
        // destruction is part of the text compared later.
        Defaults settings(Defaults::standardSuite);
        settings.setDouble("interval", 2.0);
        settingsFile = settings.filePath();
    }
    const std::string before = testsupport::readFile(settingsFile);
    ASSERT_FALSE(before.empty());

    SpawnOptions options;
    options.clearEnvironment = true;
    // The child reports three averages of 20 seconds each, so it needs more than 60 seconds.
    options.timeoutSeconds = 120;
    options.environment = {"HOME=" + root, "XDG_CONFIG_HOME=" + config, "XDG_STATE_HOME=" + root + "/state",
                           "XDG_DATA_HOME=" + root + "/data", "XDG_RUNTIME_DIR=" + root, "TMPDIR=" + root,
                           "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "QT_QPA_PLATFORM=offscreen"};
    // The child's environment is otherwise built from nothing. The sanitizer options are handed on
    // so that an instrumented child runs under the same settings as the test.
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(pass)) options.environment.push_back(std::string(pass) + "=" + v);
    const SpawnResult r = spawnRun(PELORIN_EXE, {"--bench"}, options);
    ASSERT_TRUE(r.launched) << r.launchError;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const QString figure = QStringLiteral("\\d+\\.\\d\\d%");
    // The 2.0 in the line is the interval saved above. \A and \z tie the pattern to the entire
    // output, so a second line or an extra newline fails.
    const QRegularExpression line(QStringLiteral("\\A效能實測（各 20 秒平均，更新頻率 2\\.0 秒）面板關閉 ") + figure +
                                  QStringLiteral("｜面板打開・每秒更新有動畫 ") + figure +
                                  QStringLiteral("｜面板打開・每秒更新無動畫 ") + figure + QStringLiteral("\\n\\z"));
    EXPECT_TRUE(line.match(QString::fromStdString(r.out)).hasMatch()) << r.out;

    EXPECT_EQ(testsupport::readFile(settingsFile), before) << "the settings file changed";
    // The folders named in the child's environment lie under root, so a log written to one of them
    // would be found here.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        EXPECT_NE(entry.path().filename(), "fan.log") << entry.path();
}

}  // namespace
