// The log writer against real files in a temporary state folder.
#include "core/app_version.h"
#include "core/log_writer.h"
#include "tests/core/qstring_print.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives each test its own state folder by pointing XDG_STATE_HOME into a fresh temporary
// directory. The variable belongs to the whole process, so it is put back after each test.
class LogWriter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Stays empty when the variable was not set, so that TearDown can tell unset from set but
        // empty.
        if (const char* s = std::getenv("XDG_STATE_HOME")) saved = s;
        // Missing parents too: the writer makes the whole chain.
        stateHome = tmp.path() + "/state/nested";
        setenv("XDG_STATE_HOME", stateHome.toUtf8().constData(), 1);
    }
    void TearDown() override {
        if (saved) setenv("XDG_STATE_HOME", saved->c_str(), 1);
        else unsetenv("XDG_STATE_HOME");
    }
    QString logPath(const char* name) const { return stateHome + "/Pelorin/" + name; }
    // A missing or unreadable file reads as empty, so tests that expect a line check the content
    // and not just that reading worked.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Deletes the folder and all logs in it when the fixture is destroyed.
    QTemporaryDir tmp;
    QString stateHome;
    std::optional<std::string> saved;
};

// Group 1 is the version, group 2 the message. The dot does not match a line feed, so a
// continuation line or two lines run together do not pass as one entry.
const QRegularExpression kLine(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[([^\\]]*)\\] (.*)$"));

TEST(LogLine, Format) {
    // A fixed time with single-digit parts shows the zero padding: 14, 5, 9 becomes 14:05:09.
    const QDateTime when(QDate(2026, 3, 1), QTime(14, 5, 9));
    struct Case {
        QString message;
        QString version;
        const char* expected;
    };
    const Case cases[] = {
        {"message text", "1.4.2", "2026-03-01 14:05:09 [1.4.2] message text\n"},
        {"no version", "?", "2026-03-01 14:05:09 [?] no version\n"},
        // Not escaped: a line feed continues on the next physical line.
        {"first\nsecond", "1.0.0", "2026-03-01 14:05:09 [1.0.0] first\nsecond\n"},
        {QString::fromUtf8("風扇全開，結束碼 0"), "1.0.0", "2026-03-01 14:05:09 [1.0.0] 風扇全開，結束碼 0\n"},
        {"", "1.0.0", "2026-03-01 14:05:09 [1.0.0] \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(logLine(c.message, when, c.version), QByteArray(c.expected));
}

// Checks that the build really supplies a version: neither an empty one nor the "?" that the table
// above shows for an entry without one.
TEST(LogLine, VersionComesFromTheProject) {
    EXPECT_FALSE(appShortVersion().isEmpty());
    EXPECT_NE(appShortVersion(), QString("?"));
}

TEST_F(LogWriter, CreatesMissingFoldersAndWritesOneLine) {
    appendLog(QString::fromUtf8("從通知授權完成，風扇全開"), "fan.log");
    const QByteArray content = read(logPath("fan.log"));
    // Has to hold before the last byte is chopped off below, which needs a non-empty array.
    ASSERT_TRUE(content.endsWith('\n'));
    EXPECT_EQ(content.count('\n'), 1);
    auto m = kLine.match(QString::fromUtf8(content.chopped(1)));
    ASSERT_TRUE(m.hasMatch()) << content.toStdString();
    // The caller passes only message and file name; appendLog adds the time and the version
    // itself.
    EXPECT_EQ(m.captured(1), appShortVersion());
    EXPECT_EQ(m.captured(2), QString::fromUtf8("從通知授權完成，風扇全開"));
    // The message is UTF-8 on disk.
    EXPECT_TRUE(content.contains(QString::fromUtf8("風扇全開").toUtf8()));
    // Writing to one log must not create the other.
    EXPECT_FALSE(QFile::exists(logPath("update.log")));
}

TEST_F(LogWriter, AppendsToTheNamedFile) {
    appendLog("one", "update.log");
    appendLog("two\nthree", "update.log");
    appendLog("other", "fan.log");
    // The second message holds a line feed of its own, so two calls write three line feeds and the
    // split gives four parts.
    const QList<QByteArray> lines = read(logPath("update.log")).split('\n');
    ASSERT_EQ(lines.size(), 4);  // three physical lines and the empty tail
    EXPECT_TRUE(lines[0].endsWith("] one"));
    EXPECT_TRUE(lines[1].endsWith("] two"));
    EXPECT_EQ(lines[2], QByteArray("three"));  // only the first physical line starts with the date
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_TRUE(read(logPath("fan.log")).endsWith("] other\n"));
}

// The size is checked before each write and not after it. At 1,000,000 bytes the file is not yet
// above the limit, so "kept" is added and pushes it over; the following call finds it too large
// and starts afresh.
TEST_F(LogWriter, SizeRuleRemovesOnlyAboveTheLimit) {
    ASSERT_TRUE(QDir().mkpath(stateHome + "/Pelorin"));
    {
        // The inner block closes the file, so all its bytes are on disk before appendLog looks at
        // the size.
        QFile f(logPath("fan.log"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(QByteArray(1'000'000, 'x')), 1'000'000);
    }
    // Exactly 1,000,000 bytes stays: the line is appended.
    appendLog("kept", "fan.log");
    const QByteArray grown = read(logPath("fan.log"));
    // The filler has no line feed, so the new entry directly follows the last x; checking both
    // ends proves that nothing was cut.
    EXPECT_TRUE(grown.startsWith(QByteArray(1'000'000, 'x')));
    EXPECT_TRUE(grown.endsWith("] kept\n"));
    EXPECT_GT(grown.size(), 1'000'000);
    // Now above it: the next line starts a new file.
    appendLog("fresh", "fan.log");
    const QByteArray fresh = read(logPath("fan.log"));
    // A single line feed means the old content, "kept" included, is gone from this file.
    EXPECT_EQ(fresh.count('\n'), 1);
    EXPECT_TRUE(fresh.endsWith("] fresh\n"));
}

TEST_F(LogWriter, FolderThatCannotBeCreatedIsIgnored) {
    // A regular file where the log folder should be.
    ASSERT_TRUE(QDir().mkpath(stateHome));
    {
        QFile f(stateHome + "/Pelorin");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    // Logging reports no error to its caller: both calls simply return, and the file in the
    // folder's place keeps its content.
    appendLog("lost", "fan.log");
    appendLog("lost too", "update.log");
    EXPECT_EQ(read(stateHome + "/Pelorin"), QByteArray("not a folder"));
    EXPECT_FALSE(QFileInfo(stateHome + "/Pelorin").isDir());
}

// A pipe (with nobody reading) or a link in the log's place: the call returns at
// once and nothing is written through it.
TEST_F(LogWriter, SpecialFilesInTheLogsPlaceTakeNoLine) {
    ASSERT_TRUE(QDir().mkpath(stateHome + "/Pelorin"));
    const std::string fifo = logPath("fan.log").toStdString();
    // Opening a pipe for writing normally blocks until somebody reads, so a writer that did so
    // would hang the test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const QString target = tmp.path() + "/elsewhere.txt";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("untouched\n");
    }
    // On Unix, QFile::link makes a symbolic link. Its target exists and is writable, so following
    // it would visibly change the target.
    ASSERT_TRUE(QFile::link(target, logPath("update.log")));

    appendLog("into a pipe", "fan.log");
    appendLog("through a link", "update.log");

    struct stat st;
    // lstat does not follow links, so this looks at the entry itself: the pipe must still be there
    // and not have been replaced by a regular log.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Opened without blocking, since there is no writer to wait for. Reading then gives 0, where
    // bytes left in the pipe would give a positive count.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char buf[16];
    EXPECT_LE(::read(reader, buf, sizeof buf), 0);
    ::close(reader);
    EXPECT_EQ(read(target), QByteArray("untouched\n"));
    // The link must survive too, and not be swapped for a new file.
    EXPECT_TRUE(QFileInfo(logPath("update.log")).isSymLink());
}

// Four threads with 50 lines each must give 200 whole lines. The order between threads is left
// open; only the number and the shape of the lines are checked.
TEST_F(LogWriter, LinesFromSeveralThreadsStayWhole) {
    constexpr int kThreads = 4, kLines = 50;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) appendLog(QString("thread %1 line %2").arg(t).arg(i), "fan.log");
        });
    for (auto& w : writers) w.join();
    QList<QByteArray> lines = read(logPath("fan.log")).split('\n');
    // The final line feed leaves an empty last part, which is removed before counting. Anything
    // else there would be an unfinished line.
    ASSERT_EQ(lines.takeLast(), QByteArray());
    ASSERT_EQ(lines.size(), kThreads * kLines);
    // Two entries mixed together would leave a line without its date or change the count above.
    for (const QByteArray& line : lines) EXPECT_TRUE(kLine.match(QString::fromUtf8(line)).hasMatch()) << line.toStdString();
}

}  // namespace
