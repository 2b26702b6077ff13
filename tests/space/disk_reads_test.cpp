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
class DirectReads {
public:
    static constexpr size_t bytes = size_t(1) << 20;
    DirectReads() {
        tree_.file("data", bytes);
        ::sync();
        fd_ = ::open(tree_.path("data").c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
        void* raw = nullptr;
        if (fd_ >= 0 && ::posix_memalign(&raw, 4096, bytes) == 0) buffer_.reset(raw);
    }
    ~DirectReads() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool available() const { return fd_ >= 0 && buffer_; }
    bool readAll() { return ::pread(fd_, buffer_.get(), bytes, 0) == ssize_t(bytes); }

private:
    TempTree tree_;
    int fd_ = -1;
    std::unique_ptr<void, decltype(&std::free)> buffer_{nullptr, &std::free};
};

TEST(DiskReads, ReadsFromTheDiskOnAThreadAreSeen) {
    DirectReads disk;
    if (!disk.available()) GTEST_SKIP() << "the temporary folder's file system cannot read past its cache";

    DiskReads reads;
    EXPECT_FALSE(reads.cold()) << "the first look marks where the thread starts";
    EXPECT_FALSE(reads.cold());
    // Many folders listed meanwhile: 1 MiB is fewer blocks than two per folder.
    for (int i = 0; i < 2048; ++i) DiskReads::countListing();
    ASSERT_TRUE(disk.readAll());
    EXPECT_FALSE(reads.cold());
    // Another thread's reads are its own.
    std::thread other([&] {
        EXPECT_FALSE(reads.cold());
        ASSERT_TRUE(disk.readAll());
    });
    other.join();
    EXPECT_FALSE(reads.cold());
    ASSERT_TRUE(disk.readAll());
    EXPECT_TRUE(reads.cold());
}

// A folder that came from the disk is seen as such at its own fan-out while the walk is
// not known cold; a thread that joined before its first folder has that folder counted.
TEST(DiskReads, ReadsSinceTheThreadLastLookedAreSeenHere) {
    DirectReads disk;
    if (!disk.available()) GTEST_SKIP() << "the temporary folder's file system cannot read past its cache";

    DiskReads reads;
    reads.cold();
    for (int i = 0; i < 100'000; ++i) DiskReads::countListing();
    EXPECT_FALSE(reads.cold());
    std::thread joined([&] {
        reads.join();
        ASSERT_TRUE(disk.readAll());
        EXPECT_TRUE(reads.coldHere());
        EXPECT_FALSE(reads.coldHere()) << "nothing read since";
    });
    joined.join();
    std::thread late([&] {
        ASSERT_TRUE(disk.readAll());
        EXPECT_FALSE(reads.coldHere()) << "the first look only marks";
    });
    late.join();
    EXPECT_FALSE(reads.cold()) << "a megabyte over 100,000 folders: the walk is warm";
    DiskReads cold;
    cold.add(DiskReads::minBlocks, 0);
    EXPECT_TRUE(cold.coldHere()) << "a cold walk is cold everywhere";
    EXPECT_TRUE(cold.coldSometimes());
}

}  // namespace
