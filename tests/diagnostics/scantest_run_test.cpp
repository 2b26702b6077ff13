// The real program in scan-test mode, without a display, on fixture volumes.
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/formatters.h"
#include "platform/runtime/spawn.h"
#include "tests/space/space_fixture.h"
#include "tests/support/files.h"

namespace {

const std::string fixtureDir = std::string(PELORIN_FIXTURES) + "/scantest-volumes";

using testsupport::readFile;

bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link also counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    // Looks at one level only. The set makes comparisons independent of the order in which the
    // folder is read.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

uint64_t allocatedBytes(const std::string& path) {
    struct stat st;
    // st_blocks counts units of 512 bytes whatever the block size of the file system. A path that
    // cannot be read gives 0, which then fails the size check in buildFixture.
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_blocks) * 512 : 0;
}

void makeParents(const TempTree& tree, const std::string& rel) {
    // Creates the folder in front of every slash, outermost first: "home/a/b.txt" makes "home" and
    // then "home/a". The part after the last slash is left to the caller.
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1))
        tree.dir(rel.substr(0, slash));
}

// Builds tree.txt under the temporary folder; returns the volume list for the seam.
std::string buildFixture(const TempTree& tree) {
    std::ifstream in(fixtureDir + "/tree.txt");
    std::string volumes;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "volume") {
            std::string total, free, folder, name;
            // The name comes last because it may contain blanks; std::ws drops the blanks before
            // it so that getline starts at its first letter. The folder is read with >> and
            // therefore cannot contain blanks.
            fields >> total >> free >> folder >> std::ws;
            std::getline(fields, name);
            tree.dir(folder);
            // One line per volume, separated by tabs: full path, name, total, free. That is not
            // the order in tree.txt, where the two sizes come first.
            volumes += tree.path(folder) + "\t" + name + "\t" + total + "\t" + free + "\n";
        } else if (kind == "dir") {
            std::string rel;
            fields >> std::ws;
            std::getline(fields, rel);
            // The added slash makes makeParents create the folder itself as well as its parents.
            makeParents(tree, rel + "/");
        } else {
            uint64_t bytes = 0;
            std::string rel;
            fields >> bytes >> std::ws;
            std::getline(fields, rel);
            makeParents(tree, rel);
            if (kind == "file") {
                tree.file(rel, bytes);
            } else {
                // Every kind other than volume, dir and file ends up here. The space is reserved
                // without writing any data.
                int fd = ::open(tree.path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                // posix_fallocate returns the error number itself, and a failed open shows up here
                // too, as a bad descriptor. EXPECT is used because ASSERT cannot be used in a
                // function that returns a value.
                EXPECT_EQ(::posix_fallocate(fd, 0, off_t(bytes)), 0) << rel;
                ::close(fd);
            }
            // Sizes in tree.txt have to be whole blocks. With 4096-byte blocks a file of 4096
            // bytes occupies 8 × 512 and passes, while one of 5000 would occupy 8192 and fail.
            EXPECT_EQ(allocatedBytes(tree.path(rel)), bytes) << rel << ": the file system must allocate whole blocks";
        }
    }
    return volumes;
}

// The program with a clean environment: no display, the fixture home.
SpawnResult runScanTest(const std::string& workDir, const std::string& home, const std::string& volumes,
                        const std::string& reportArg) {
    SpawnOptions options;
    options.clearEnvironment = true;
    options.timeoutSeconds = 120;
    options.environment = {"HOME=" + home, "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "PELORIN_SCANTEST_VOLUMES=" + volumes};
    // The cleared environment would also drop the sanitizer settings and the time zone, so these
    // are handed on, but only if the test itself has them.
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TZ"})
        if (const char* v = std::getenv(pass)) options.environment.push_back(std::string(pass) + "=" + v);
    // A relative report path is taken from the current folder.
    char previous[4096];
    EXPECT_NE(::getcwd(previous, sizeof previous), nullptr);
    // The current folder belongs to the whole process and the child inherits it. It is put back
    // straight after the run so that later tests are not affected.
    EXPECT_EQ(::chdir(workDir.c_str()), 0);
    SpawnResult r = spawnRun(PELORIN_EXE, {"--scantest", reportArg}, options);
    EXPECT_EQ(::chdir(previous), 0);
    return r;
}

// What changes from run to run: the moment, the seconds, the media dates and the temporary folder.
QString masked(const std::string& report, const std::string& root) {
    QString text = QString::fromUtf8(report);
    text.replace(QString::fromStdString(root), QStringLiteral("<tmp>"));
    // With MultilineOption ^ and $ match at every line, so just the header line is replaced and
    // not the rest of the report.
    text.replace(QRegularExpression(QStringLiteral("^掃描實測 .*$"), QRegularExpression::MultilineOption),
                 QStringLiteral("掃描實測 <now>"));
    // Exactly one decimal is accepted. Seconds in another format stay unmasked and make the golden
    // comparison fail.
    text.replace(QRegularExpression(QStringLiteral("花 [0-9]+\\.[0-9] 秒")), QStringLiteral("花 <s> 秒"));
    // Matches one date or a range, such as "、2026/3/1" or "、3/1 – 3/2". The anchor at the line's
    // end keeps the other "、" separators of the media line intact.
    text.replace(QRegularExpression(QStringLiteral("、[0-9]+/[0-9]+(/[0-9]+)?( – [0-9]+/[0-9]+(/[0-9]+)?)?$"),
                                    QRegularExpression::MultilineOption),
                 QStringLiteral("、<dates>"));
    return text;
}

// The golden text writes sizes as {B:bytes} and counts as {N:count}, put through the formatters.
QString expanded(const std::string& golden) {
    QString text = QString::fromUtf8(golden);
    static const QRegularExpression token(QStringLiteral("\\{([BN]):([0-9]+)\\}"));
    QString out;
    qsizetype at = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        // Copies the plain text between the previous token and this one; `at` then moves past the
        // token, and the return adds what follows the last one. In "a{N:7}b" the steps add "a",
        // then the formatted 7, then "b".
        out += text.mid(at, m.capturedStart() - at);
        const qulonglong n = m.captured(2).toULongLong();
        // The report writes sizes with ordinary blanks.
        out += m.captured(1) == QLatin1String("B") ? formatBytes(n).replace(QChar(0xA0), QLatin1Char(' '))
                                                   : formatCount(qint64(n));
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

TEST(ScanTestRun, FixtureVolumesGiveTheGoldenReport) {
    TempTree tree;
    const std::string volumes = buildFixture(tree);
    // The checks inside buildFixture do not stop the test, so it stops here and does not scan a
    // half-built tree.
    ASSERT_FALSE(HasFailure());

    // The relative report name must land in the tree's root, the folder runScanTest changes into.
    const SpawnResult r = runScanTest(tree.root(), tree.path("home"), volumes, "out.txt");
    ASSERT_TRUE(r.launched) << r.launchError;
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    const QString report = masked(readFile(tree.path("out.txt")), tree.root());
    EXPECT_EQ(report.toStdString(), expanded(readFile(fixtureDir + "/golden.txt")).toStdString());
    EXPECT_TRUE(report.contains(QStringLiteral("、<dates>\n"))) << "the media date range is present";
    EXPECT_EQ(entries(tree.root()), (std::set<std::string>{"card", "home", "out.txt"})) << "no leftover of the atomic writes";
}

TEST(ScanTestRun, NoVolumesGiveHeaderAndClosing) {
    TempTree tree;
    const SpawnResult r = runScanTest(tree.root(), tree.root(), "", tree.path("empty.txt"));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string report = readFile(tree.path("empty.txt"));
    // \A and \z tie the pattern to the whole report; $ would also match before a final line break.
    // Only the shape of the time is checked, but the offset must be +0000.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A掃描實測 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000\n\n完成\n\\z"))
                    .match(QString::fromUtf8(report))
                    .hasMatch())
        << report;
}

TEST(ScanTestRun, MissingReportFolderFailsWithOneLine) {
    TempTree tree;
    tree.dir("vol");
    tree.file("vol/a.txt", 4096);
    const std::string volumes = tree.path("vol") + "\tVol\t1000000000\t900000000\n";
    const SpawnResult r = runScanTest(tree.root(), tree.root(), volumes, tree.path("missing/report.txt"));
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.out, "");
    // rfind with position 0 tests for a prefix. The system's reason after the last colon is left
    // open.
    EXPECT_EQ(r.err.rfind("pelorin: cannot write the scan-test report " + tree.path("missing/report.txt") + ": ", 0), 0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The program must not create the missing folder in order to get its report written.
    EXPECT_FALSE(exists(tree.path("missing")));
}

TEST(ScanTestRun, MalformedSeamLinesAreNamedAndSkipped) {
    TempTree tree;
    tree.dir("vol");
    // The first line has a path that is not absolute, the second a free size that is not a number.
    // Neither makes the run fail.
    const std::string volumes = "relative\tX\t1\t1\n" + tree.path("vol") + "\tVol\t1000000000\tlots\n";
    const SpawnResult r = runScanTest(tree.root(), tree.root(), volumes, "r.txt");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pelorin: PELORIN_SCANTEST_VOLUMES line 1 ignored\npelorin: PELORIN_SCANTEST_VOLUMES line 2 ignored\n");
    // Each volume's section opens with "==", so its absence shows that neither line was scanned.
    EXPECT_FALSE(QString::fromUtf8(readFile(tree.path("r.txt"))).contains(QStringLiteral("==")));
}

}  // namespace
