#include "platform/runtime/fd_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

TEST(FdIo, WriteAllPassesMoreThanAPipeHoldsAtOnce) {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    std::string sent(1 << 20, '\0');
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
    std::string got;
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(p[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    });
    EXPECT_TRUE(writeAll(p[1], sent));
    ::close(p[1]);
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

}  // namespace
