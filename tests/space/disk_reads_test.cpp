#include "space/disk_reads.h"
#include "space_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

TEST(DiskReads, ColdPastBothBounds) {
    struct Case {
        int64_t blocks, listings;
        bool cold;
    } cases[] = {
        {0, 0, false},
        {DiskReads::minBlocks - 1, 0, false},      // a few folders read from the disk
        {DiskReads::minBlocks, 0, true},
        {DiskReads::minBlocks, DiskReads::minBlocks / 2, true},
        {DiskReads::minBlocks, DiskReads::minBlocks / 2 + 1, false},
        {100'000, 60'000, false},                  // a warm walk with some folders dropped from memory
        {100'000, 10'000, true},
    };
    for (const Case& c : cases) {
        DiskReads reads;
        EXPECT_EQ(reads.add(c.blocks, c.listings), c.cold) << c.blocks << " blocks, " << c.listings << " listings";
        EXPECT_EQ(reads.cold(), c.cold) << "it stays as found";
    }
    DiskReads reads;
    reads.add(DiskReads::minBlocks, 0);
    EXPECT_TRUE(reads.add(0, 1'000'000)) << "once cold, warm folders after it change nothing";
}

// Reads that bypass the page cache are what a cold listing does: they go to the disk and
// count on the thread that makes them, and only there.
TEST(DiskReads, ReadsFromTheDiskOnAThreadAreSeen) {
    TempTree t;
    constexpr size_t bytes = size_t(1) << 20;
    t.file("data", bytes);
    ::sync();
    const int fd = ::open(t.path("data").c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "the temporary folder's file system cannot read past its cache";
    void* raw = nullptr;
    ASSERT_EQ(::posix_memalign(&raw, 4096, bytes), 0);
    std::unique_ptr<void, decltype(&std::free)> buffer(raw, &std::free);
    auto readAll = [&] { return ::pread(fd, buffer.get(), bytes, 0) == ssize_t(bytes); };

    DiskReads reads;
    EXPECT_FALSE(reads.cold()) << "the first look marks where the thread starts";
    EXPECT_FALSE(reads.cold());
    // Many folders listed meanwhile: 1 MiB is fewer blocks than two per folder.
    for (int i = 0; i < 2048; ++i) DiskReads::countListing();
    ASSERT_TRUE(readAll());
    EXPECT_FALSE(reads.cold());
    // Another thread's reads are its own.
    std::thread other([&] {
        EXPECT_FALSE(reads.cold());
        ASSERT_TRUE(readAll());
    });
    other.join();
    EXPECT_FALSE(reads.cold());
    ASSERT_TRUE(readAll());
    EXPECT_TRUE(reads.cold());
    ::close(fd);
}

}  // namespace
