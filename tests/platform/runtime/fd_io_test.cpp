/*
 * Checks writeAll against pipes and replaceFile against a scratch folder. The pipe tests open and
 * close their own descriptors. The fixture gives each file test an empty folder and a path in it
 * that does not exist yet, so a test writes the old content first, calls replaceFile, then
 * compares the content and the folder listing. The listing matters because a leftover partial file
 * would show up there.
 */
#include "platform/runtime/fd_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace {

TEST(FdIo, WriteAllPassesMoreThanAPipeHoldsAtOnce) {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    std::string sent(1 << 20, '\0');
    // Cut to a byte, i * 7 runs through all 256 values before it repeats, NUL included, so the
    // data is truly binary.
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
    std::string got;
    // Something must drain the pipe meanwhile: 1 MiB is more than it buffers by default, so a lone
    // writeAll would block for good.
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(p[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    });
    EXPECT_TRUE(writeAll(p[1], sent));
    ::close(p[1]);
    // The reader stops when read returns 0, which takes a closed write end, so the close has to
    // come before this join.
    reader.join();
    ::close(p[0]);
    EXPECT_EQ(got, sent);
}

TEST(FdIo, WriteAllReportsAFailedWrite) {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    EXPECT_FALSE(writeAll(p[0], "x"));  // the read end
    EXPECT_FALSE(writeAll(-1, "x"));
    EXPECT_TRUE(writeAll(p[1], ""));
    ::close(p[0]);
    ::close(p[1]);
}

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pelorin-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/history.json";
    }
    void TearDown() override {
        // rmdir takes only an empty folder, so the entries go first; this removal does not descend
        // into filled subfolders.
        for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
        ::rmdir(dir.c_str());
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }
    std::string read() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir, path;
};

TEST_F(ReplaceFile, ReplacesTheWholeFileWithItsMode) {
    std::ofstream(path) << "an old text that is longer than the new one";
    ASSERT_EQ(replaceFile(path, "new", 0640), 0);
    EXPECT_EQ(read(), "new");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(names(), std::set<std::string>{"history.json"});
}

// A file-size limit stops the write part way, as a full disk does: the old file stays
// and the part written goes.
TEST_F(ReplaceFile, AWriteStoppedPartWayLeavesTheOldFile) {
    std::ofstream(path) << "old";
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG
    // instead.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops, so it can be raised again; 4096 of the 10000 bytes fit.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int error = replaceFile(path, std::string(10000, 'n'), 0600);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(read(), "old");
    EXPECT_EQ(names(), std::set<std::string>{"history.json"});
}

TEST_F(ReplaceFile, AMissingFolderIsAnError) {
    EXPECT_EQ(replaceFile(dir + "/none/file", "x", 0600), ENOENT);
}

}  // namespace
