/*
 * Judges whether a folder walk is served from disk by setting blocks read against folders listed.
 * Each thread keeps a mark of its own counters; look() adds the difference since that mark to the
 * walk's shared totals, and add() sets cold_, which is never cleared, once both bounds are met.
 */
#include "space/disk_reads.h"

#include <sys/resource.h>

namespace {

std::atomic<uint64_t> g_walks{0};

// Blocks the calling thread has read from storage; none when the system does not say.
int64_t threadBlockReads() {
    struct rusage usage;
    if (::getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return usage.ru_inblock;
}

// Where the calling thread was when it last looked, and in which walk.
struct Mark {
    uint64_t walk = 0;
    int64_t blocks = 0;
    int64_t listings = 0;
};
thread_local Mark t_mark;

}  // namespace

thread_local int64_t DiskReads::listingsOnThread = 0;

// Numbers start at 1, so a thread's fresh mark, with walk 0, matches no walk.
DiskReads::DiskReads() : walk_(g_walks.fetch_add(1, std::memory_order_relaxed) + 1) {}

bool DiskReads::cold() {
    if (cold_.load(std::memory_order_relaxed)) return true;
    look();
    return cold_.load(std::memory_order_relaxed);
}

bool DiskReads::coldHere() {
    if (cold_.load(std::memory_order_relaxed)) return true;
    // look() has to run first, as it may itself set cold_.
    return look() > 0 || cold_.load(std::memory_order_relaxed);
}

bool DiskReads::coldSometimes() {
    // Counted per thread, across walks.
    thread_local int calls = 0;
    if (cold_.load(std::memory_order_relaxed)) return true;
    if (++calls < lookEvery) return false;
    calls = 0;
    return cold();
}

void DiskReads::join() {
    if (t_mark.walk != walk_) look();
}

int64_t DiskReads::look() {
    const int64_t blocks = threadBlockReads();
    Mark& m = t_mark;
    if (m.walk != walk_) {
        // What the thread did before joining this walk is not charged to it.
        m = {walk_, blocks, listingsOnThread};
        return 0;
    }
    const int64_t read = blocks - m.blocks, listed = listingsOnThread - m.listings;
    m.blocks = blocks;
    m.listings = listingsOnThread;
    add(read, listed);
    return read;
}

bool DiskReads::add(int64_t blocks, int64_t listings) {
    const int64_t b = blocks_.fetch_add(blocks, std::memory_order_relaxed) + blocks;
    const int64_t l = listings_.fetch_add(listings, std::memory_order_relaxed) + listings;
    // With 100 listings, 256 blocks suffice; with 200 it takes 400.
    if (b >= minBlocks && b >= blocksPerListing * l) cold_.store(true, std::memory_order_relaxed);
    return cold_.load(std::memory_order_relaxed);
}
