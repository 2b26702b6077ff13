#pragma once
// Whether a walk's listings come from the disk rather than from memory, told by the
// blocks its threads read from storage per folder listed (each thread's own block
// inputs). A cold cache reads kilobytes for every folder; a warm one next to nothing,
// though a folder or two may have been dropped from memory meanwhile.
#include <atomic>
#include <cstdint>

class DiskReads {
public:
    // Past both bounds the walk counts as cold.
    static constexpr int64_t minBlocks = 256;       // 512-byte blocks
    static constexpr int64_t blocksPerListing = 2;  // a warm listing reads none

    DiskReads();
    DiskReads(const DiskReads&) = delete;
    DiskReads& operator=(const DiskReads&) = delete;

    // One folder listed on the calling thread.
    static void countListing() { ++listingsOnThread; }
    // Adds what the calling thread has read and listed since it last looked during this
    // walk (the first look only marks where it starts); true from the moment the walk
    // has been found cold on.
    bool cold();
    // The same, or the calling thread has read from the disk since it last looked: the
    // folder it has just listed came from the disk even if the walk is not known cold.
    bool coldHere();
    // cold(), looking at the thread's reads only every lookEvery calls on it: for checks
    // made at nearly every folder.
    bool coldSometimes();
    // The first look of the calling thread in this walk, if it has not looked yet: work it
    // takes on from here counts at its next look.
    void join();
    static constexpr int lookEvery = 32;
    // The same from counts already taken (for tests).
    bool add(int64_t blocks, int64_t listings);

private:
    // Takes what the calling thread has read and listed since it last looked: its blocks read.
    int64_t look();
    static thread_local int64_t listingsOnThread;
    const uint64_t walk_;
    std::atomic<int64_t> blocks_{0};
    std::atomic<int64_t> listings_{0};
    std::atomic<bool> cold_{false};
};
