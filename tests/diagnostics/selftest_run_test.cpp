// The real program in self-test mode, without a display: on this machine, and
// on a fixture laptop with a battery and two fans.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/runtime/spawn.h"
#include "platform/storage/mounts.h"
#include "tests/diagnostics/selftest_support.h"

namespace {

namespace fs = std::filesystem;

// One letter per kind of line, so the order of a whole report is one pattern.
struct LineKind {
    // One letter stands for one line of the report. '?' must stay unused here, because shape()
    // writes it for a line that no pattern fits.
    char letter;
    // A regular expression for the whole line, without anchors. It may hold the placeholders {T},
    // {S}, {R} and {ms}, which shape() fills in.
    const char* pattern;
};

const QString sizeText = QStringLiteral("\\d+(\\.\\d+)? (KB|MB|GB|TB)");
const QString rateText = QStringLiteral("\\d+(\\.\\d+)? (KB|MB|GB)/s");
// One decimal place, or the report's words for a sensor that gives no value, so a machine without
// a given sensor still matches.
const QString tempText = QStringLiteral("(\\d+\\.\\d°C|讀不到)");
const QString msText = QStringLiteral("\\d+\\.\\d\\dms");

// Tried from top to bottom, and the first match wins. The order here is not the order of the
// report; the tests check that through the letters. Counts such as \d{4} survive the filling in,
// since only the exact placeholder texts are replaced.
const LineKind kinds[] = {
    {'H', "== Pelorin 自我檢測 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000"},
    {'S', "SMC=(OK|失敗) CPU溫度key=.* GPU溫度key=.*"},
    {'C', "CPU \\d+\\.\\d%（使用者 \\d+\\.\\d／系統 \\d+\\.\\d）核心數 \\d+"},
    {'G', "GPU (\\d+%|讀不到)"},
    {'T', "溫度 CPU平均 {T} CPU最高 {T} GPU {T} SSD {T} 電池 {T}"},
    {'F', "風扇(\\d+ \\d+ rpm（\\d+–\\d+）(強制|自動)| 讀不到)"},
    {'M', "記憶體 \\d+\\.\\d GB / \\d+\\.\\d GB 交換 \\d+\\.\\d GB 壓力 [124]"},
    {'V', "硬碟 .* \\[.*\\] 剩 {S} / {S} 使用者可用 ({S}|—) 可清除 {S} 顯示 {S}"},
    {'D', "讀寫 讀 {R} 寫 {R}"},
    {'N', "電池 無（桌上型電腦）"},
    {'B', "電池 \\d+% (充電中|接電源|用電池) 剩餘 (\\d+ 分鐘|\\d+ 小時 \\d+ 分|—) 健康度 (\\d+%|—) 循環 (\\d+|—) "
          "功率 (\\d+\\.\\dW|—) 充電器 (\\d+W|—)"},
    {'K', "電池容量 sysfs 直接查詢：最大容量 (\\d+%|無)、狀態 .+｜.*"},
    {'L', "高負載偵測 開著的 App \\d+ 個｜可讀 CPU 的程式 \\d+ 個｜GPU 紀錄 \\d+ 個程式｜整機 CPU ticks (可讀|讀不到)"},
    {'W', "網路 .+ ↓{R} ↑{R}｜外接碟 .*"},
    {'E', "耗電排行（3 秒取樣，讀到 \\d+ 個程式）：(—|.+ \\d+\\.\\dW)"},
    {'Y', "系統 .+｜充電控制 (不支援|CH0C（舊韌體）|CHTE（新韌體）)｜目前暫停充電 (1|0|-1)"},
    {'P', "效能 各項耗時：CPU {ms}、GPU {ms}、記憶體 {ms}、硬碟容量 {ms}、硬碟讀寫 {ms}、SMC溫度 {ms}、風扇 {ms}、"
          "電池 {ms}、HID溫度 {ms}"},
    {'Q', "效能 每秒平均 \\d+\\.\\d\\d ms → 約佔單一核心 \\d+\\.\\d\\d%（每秒項目 {ms}＋每2秒 {ms}＋每5秒 {ms}）"},
    {'R', "即時性 寫入前 {S} → 寫入300MB後 {S}（差 -?\\d+ MB，\\d+\\.\\d\\d 秒內）→ 刪除後 {S}"},
};

// The letters of the report's lines in order; '?' for a line no kind matches.
std::string shape(const QString& report) {
    // A text that ends in a line feed splits into its lines plus one empty string, which is taken
    // off here. An empty report passes this check too and yields no letters, so callers must still
    // compare the letters with a pattern.
    std::string letters;
    QStringList lines = report.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.takeLast(), QString()) << "the report ends with a line feed";
    for (const QString& line : lines) {
        char found = '?';
        for (const LineKind& k : kinds) {
            QString pattern = QString::fromUtf8(k.pattern);
            pattern.replace(QStringLiteral("{T}"), tempText).replace(QStringLiteral("{S}"), sizeText);
            pattern.replace(QStringLiteral("{R}"), rateText).replace(QStringLiteral("{ms}"), msText);
            // The brackets keep an alternative at the top level of a pattern inside both anchors.
            // \z accepts the very end only, where $ would also accept a line feed before it.
            if (QRegularExpression(QStringLiteral("\\A(") + pattern + QStringLiteral(")\\z")).match(line).hasMatch()) {
                found = k.letter;
                break;
            }
        }
        // The check records a failure but the loop goes on, so the '?' shows at which place in the
        // report the odd line stands.
        EXPECT_NE(found, '?') << "unexpected line: " << line.toStdString();
        letters += found;
    }
    return letters;
}

// The search is not anchored by itself: a caller that means the whole report has to write \A and
// \z, or extra lines at either end would go unnoticed.
bool matches(const std::string& letters, const char* pattern) {
    return QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromStdString(letters)).hasMatch();
}

// The child sees nothing of the caller's environment, a display included, except the sanitizer
// options below. HOME and TMPDIR lie in the test's own tree, so whatever the run leaves in its
// temporary folder can be counted afterwards.
SpawnOptions cleanEnvironment(const TempTree& tree) {
    SpawnOptions options;
    options.clearEnvironment = true;
    options.timeoutSeconds = 120;
    options.environment = {"HOME=" + tree.path("home"), "TMPDIR=" + tree.path("tmp"), "PATH=/usr/bin:/bin",
                           "LANG=C.UTF-8"};
    // Sanitizer builds need their options in the child as well; a variable that is not set is left
    // out rather than passed on empty.
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(pass)) options.environment.push_back(std::string(pass) + "=" + v);
    return options;
}

class SelfTestRun : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so every test starts with an empty "tmp". The
    // folders must exist before a child is given their paths.
    void SetUp() override {
        tree.dir("home");
        tree.dir("tmp");
    }
    TempTree tree;
};

TEST_F(SelfTestRun, ThisMachineWithoutDisplay) {
    // Planted before the run, so the program meets a foreign link in its temporary folder and must
    // neither write through it nor remove it.
    const selftest::PlantedLink link(tree);

    const SpawnResult r = spawnRun(PELORIN_EXE, {"--selftest"}, cleanEnvironment(tree));
    ASSERT_TRUE(r.launched) << r.launchError;
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const std::string letters = shape(QString::fromUtf8(r.out));
    // Fans, disks and battery depend on the machine, hence F+, V* and N or BK. One fan, one disk
    // and no battery give HSCGTFMVDNLWEYPQR.
    EXPECT_TRUE(matches(letters, "\\AHSCGTF+MV*D(N|BK)LWEYPQR\\z")) << letters << "\n" << r.out;

    link.expectUntouched();
}

TEST_F(SelfTestRun, FixtureLaptopWithBatteryAndTwoFans) {
    // A laptop's /proc and /sys with a battery, and an SMC with two fans and charge control.
    const fs::path fixtures(PELORIN_FIXTURES);
    // Both fixtures land in the same root, so the second copy has to be allowed to replace files
    // of the first; without overwrite_existing a shared file would throw. Links are copied as
    // links.
    const auto merge = fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing;
    tree.dir("root");
    fs::copy(fixtures / "sampler-laptop-intel", tree.path("root"), merge);
    fs::copy(fixtures / "sensors-laptop-charge", tree.path("root"), merge);
    fs::copy(fixtures / "smc-tool/two-fans.txt", tree.path("keys.txt"));

    SpawnOptions options = cleanEnvironment(tree);
    options.environment.push_back("PELORIN_SYSROOT=" + tree.path("root"));
    options.environment.push_back("PELORIN_SMC=file:" + tree.path("keys.txt"));
    const SpawnResult r = spawnRun(PELORIN_EXE, {"--selftest"}, options);
    ASSERT_TRUE(r.launched) << r.launchError;
    EXPECT_EQ(r.exitStatus, 0) << r.err;

    const QString report = QString::fromUtf8(r.out);
    const std::string letters = shape(report);
    // The fixture fixes the hardware, so the counts are exact here: two fans, no disk line, and a
    // battery with its capacity line.
    EXPECT_TRUE(matches(letters, "\\AHSCGTFFMDBKLWEYPQR\\z")) << letters << "\n" << r.out;
    EXPECT_TRUE(report.contains(QStringLiteral("\nSMC=OK ")));
    EXPECT_TRUE(report.contains(QStringLiteral("核心數 8\n")));
    // The letters FF only tell that there are two fan lines. This text also ties the values to
    // each fan and keeps fan 0 directly before fan 1.
    EXPECT_TRUE(report.contains(QStringLiteral("\n風扇0 2000 rpm（1800–6000）自動\n風扇1 2100 rpm（1200–6500）自動\n")))
        << r.out;
    EXPECT_TRUE(report.contains(QStringLiteral("｜充電控制 CHTE（新韌體）｜目前暫停充電 0\n")));
    EXPECT_TRUE(selftest::entries(tree.path("tmp")).empty());
}

// A report that cannot be written is no pass.
TEST_F(SelfTestRun, UnwritableOutputFails) {
    // The path arrives as $0, so it needs no quoting inside the script, and exec makes the
    // program's exit status the shell's. Every write to /dev/full fails with "no space left".
    const SpawnResult r =
        spawnRun("/bin/sh", {"-c", "exec \"$0\" --selftest >/dev/full", PELORIN_EXE}, cleanEnvironment(tree));
    ASSERT_TRUE(r.launched) << r.launchError;
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "pelorin: the self-test report could not be written\n");
    EXPECT_TRUE(selftest::entries(tree.path("tmp")).empty());
}

// The program started in the background with `options`' environment.
pid_t startInBackground(const SpawnOptions& options) {
    // posix_spawn takes pointers to writable strings and a null at the end, so the strings are
    // copied first. The copy must not grow once the pointers are taken. Only the environment of
    // `options` is used; its timeout has no effect here.
    std::vector<std::string> env = options.environment;
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = PELORIN_EXE, flag = "--selftest";
    char* argv[] = {exe.data(), flag.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns an error number and not -1, so a failure is turned into -1 for the
    // caller.
    return ::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

// Waits for `name` to be created in a folder watched by `inotifyFd`, or for the
// child to end first (its status is then returned).
std::optional<int> awaitCreated(int inotifyFd, const std::string& name, pid_t child) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        int status = 0;
        // This reaps the child. Once a status is returned, the caller must neither wait for the
        // pid nor signal it.
        if (::waitpid(child, &status, WNOHANG) == child) return status;
        pollfd p{inotifyFd, POLLIN, 0};
        // The 100 ms limit brings the loop back to the check on the child, which may end without
        // creating anything. There is no other time limit.
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(inotifyFd, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // A match at the start is enough, because the folder's name goes on after the given
            // prefix.
            if (e->len && std::string(e->name).rfind(name, 0) == 0) return std::nullopt;
            // Events vary in length: a name field padded to 32 bytes moves on by 16 + 32 = 48.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
}

// Ctrl-C or a kill in the middle of the 300 MB write leaves nothing behind.
TEST_F(SelfTestRun, EndingSignalDuringTheWriteLeavesNothing) {
    // With 4096-byte blocks, 300,000 free ones are 1,228,800,000 bytes and skip the test; 320,000
    // are enough.
    const auto st = fsStats(tree.path("tmp"));
    if (!st || st->availableBlocks * st->blockSize < 1'300'000'000) GTEST_SKIP() << "too little room: nothing is written";
    // The watch is in place before the child starts, so the folder's creation cannot be missed.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, tree.path("tmp").c_str(), IN_CREATE), 0);

    const pid_t child = startInBackground(cleanEnvironment(tree));
    ASSERT_GT(child, 0);
    // Two stages: first the program's folder in "tmp", then the file inside it. Only when the file
    // exists is the write under way.
    std::optional<int> ended = awaitCreated(watch, "pelorin-selftest.", child);
    if (!ended) {
        const auto folders = selftest::entries(tree.path("tmp"));
        ASSERT_EQ(folders.size(), 1u);
        // The folder is watched first and the file looked for second, so a file created in between
        // is still noticed. If the folder has already gone, the wait ends with the child.
        const std::string folder = tree.path("tmp/" + *folders.begin());
        // The file may be there before its folder is watched.
        if (::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0 || !fs::exists(folder + "/pelorin-selftest.bin"))
            ended = awaitCreated(watch, "pelorin-selftest.bin", child);
    }
    ::close(watch);
    // A status here means the child is already reaped and its pid may be in use again, so the
    // signal below must not be reached.
    if (ended) GTEST_SKIP() << "the test finished before the signal could be sent";
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) GTEST_SKIP() << "the test finished before the signal arrived";
    // The child has to die of the signal itself; cleaning up and then exiting with a code such as
    // 143 would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(selftest::entries(tree.path("tmp")).empty());
}

}  // namespace
