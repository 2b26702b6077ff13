#include "space/node_arena.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Block {
    void* p;
    unsigned char fill;
};

TEST(NodeArena, BlocksFromManyThreadsOutliveTheArenaAndAreFreedElsewhere) {
    constexpr size_t bytes = 200;
    // More than one chunk per thread.
    constexpr size_t perThread = 2 * NodeArena::chunkBytes / bytes;
    std::vector<std::vector<Block>> made(3);
    {
        NodeArena arena;
        std::vector<std::thread> threads;
        for (size_t t = 0; t < made.size(); ++t) {
            threads.emplace_back([&, t] {
                for (size_t i = 0; i < perThread; ++i) {
                    void* p = arena.allocate(bytes);
                    auto fill = static_cast<unsigned char>(t * 31 + i);
                    std::memset(p, fill, bytes);
                    made[t].push_back({p, fill});
                }
            });
        }
        for (auto& th : threads) th.join();
    }
    // Every block is aligned, and none was written over by another.
    for (const auto& list : made) {
        for (const Block& b : list) {
            ASSERT_EQ(reinterpret_cast<uintptr_t>(b.p) % 16, 0u);
            const auto* c = static_cast<const unsigned char*>(b.p);
            ASSERT_EQ(c[0], b.fill);
            ASSERT_EQ(c[bytes - 1], b.fill);
        }
    }
    std::thread freer([&] {
        for (const auto& list : made)
            for (const Block& b : list) NodeArena::deallocate(b.p);
    });
    freer.join();
}

TEST(NodeArena, SharedNodesFromTheArena) {
    std::weak_ptr<std::vector<int>> watch;
    std::shared_ptr<std::vector<int>> kept;
    {
        NodeArena arena;
        kept = std::allocate_shared<std::vector<int>>(NodeAllocator<std::vector<int>>(arena), 3, 7);
        watch = kept;
    }
    EXPECT_EQ(*kept, (std::vector<int>{7, 7, 7}));
    kept.reset();
    EXPECT_TRUE(watch.expired());
}

// How many of the pages of [p, p + bytes) are in memory.
size_t residentPages(const void* p, size_t bytes) {
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
    const size_t pages = (reinterpret_cast<uintptr_t>(p) + bytes - from + page - 1) / page;
    std::vector<unsigned char> in(pages);
    if (::mincore(reinterpret_cast<void*>(from), pages * page, in.data()) != 0) return SIZE_MAX;
    size_t n = 0;
    for (unsigned char c : in) n += c & 1;
    return n;
}

// One node kept from a scan long gone holds its slab's pages, not its chunk's: the
// other slabs' pages go back as their last blocks are freed.
TEST(NodeArena, AFreedSlabGivesItsPagesBackWhileItsChunkIsHeld) {
    constexpr size_t bytes = 512;
    constexpr size_t slabs = 4;
    std::vector<void*> blocks;
    {
        NodeArena arena;
        for (size_t i = 0; i < slabs * NodeArena::slabBytes / bytes; ++i) {
            void* p = arena.allocate(bytes);
            std::memset(p, 0x5a, bytes);
            blocks.push_back(p);
        }
    }
    const auto slabOf = [](const void* p) {
        return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(NodeArena::slabBytes) - 1));
    };
    void* kept = blocks.front();
    const char* keptSlab = slabOf(kept);
    const char* otherSlab = slabOf(blocks[blocks.size() / 2]);  // a slab written whole
    ASSERT_NE(keptSlab, otherSlab);
    ASSERT_EQ(residentPages(otherSlab, NodeArena::slabBytes), NodeArena::slabBytes / size_t(::sysconf(_SC_PAGESIZE)));
    for (void* p : blocks)
        if (p != kept) NodeArena::deallocate(p);
    EXPECT_EQ(residentPages(otherSlab, NodeArena::slabBytes), 0u) << "a freed slab's pages";
    EXPECT_GT(residentPages(keptSlab, NodeArena::slabBytes), 0u);
    const auto* c = static_cast<const unsigned char*>(kept);
    EXPECT_EQ(c[0], 0x5a);
    EXPECT_EQ(c[bytes - 1], 0x5a);
    const int64_t mapped = NodeArena::chunksMapped();
    NodeArena::deallocate(kept);
    EXPECT_EQ(NodeArena::chunksMapped(), mapped - 1) << "the chunk goes with its last block";
}

// The VmFlags line of the mapping that holds `p` in /proc/self/smaps.
std::string mappingFlags(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' ')) {
            inside = at >= from && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

// The same for the part of the last chunk never cut into slabs, which a huge page backs
// whole at the chunk's first touch (where the system gives huge pages); and a chunk with
// slabs given back is no longer one the system may back with a huge page again.
TEST(NodeArena, AKeptChunksUncutAndFreedPartsStayGiven) {
    constexpr size_t bytes = 512;
    std::vector<void*> blocks;
    {
        NodeArena arena;
        // The first chunk full, then two slabs of the second.
        const size_t count = (NodeArena::chunkBytes + 2 * NodeArena::slabBytes) / bytes;
        for (size_t i = 0; i < count; ++i) blocks.push_back(arena.allocate(bytes));
    }
    void* kept = blocks.back();
    const char* chunk =
        reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(kept) & ~(uintptr_t(NodeArena::chunkBytes) - 1));
    ASSERT_NE(chunk, reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(blocks.front()) &
                                                   ~(uintptr_t(NodeArena::chunkBytes) - 1)));
    for (void* p : blocks)
        if (p != kept) NodeArena::deallocate(p);
    const char* uncut = chunk + 4 * NodeArena::slabBytes;
    EXPECT_EQ(residentPages(uncut, NodeArena::chunkBytes - 4 * NodeArena::slabBytes), 0u);
    const std::string flags = mappingFlags(kept);
    EXPECT_NE(flags.find(" nh"), std::string::npos) << flags;
    NodeArena::deallocate(kept);
}


// A thread that makes a few nodes (one of a cold walk's many) must not have a whole huge
// page backed for them; one that fills a chunk gets huge pages from its second on.
TEST(NodeArena, HugePagesOnlyFromAThreadsSecondChunk) {
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) GTEST_SKIP() << "no huge pages here";
    NodeArena arena;
    std::vector<void*> blocks;
    std::thread([&] {
        void* first = arena.allocate(64);
        blocks.push_back(first);
        std::string flags = mappingFlags(first);
        ASSERT_FALSE(flags.empty());
        EXPECT_NE(flags.find(" nh"), std::string::npos) << flags;
        void* later = nullptr;
        for (size_t made = 0; made <= NodeArena::chunkBytes / 512; ++made) blocks.push_back(later = arena.allocate(512));
        flags = mappingFlags(later);
        EXPECT_EQ(flags.find(" nh"), std::string::npos) << flags;
        EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    }).join();
    for (void* p : blocks) NodeArena::deallocate(p);
}

// The many threads of a cold walk each make a few nodes: they take slabs of the same chunk
// rather than a chunk each, so the memory they touch stays that of the nodes they make.
TEST(NodeArena, ThreadsMakingFewNodesShareAChunk) {
    constexpr size_t threads = NodeArena::chunkBytes / NodeArena::slabBytes / 2;
    std::vector<void*> blocks(threads);
    {
        NodeArena arena;
        std::vector<std::thread> running;
        for (size_t i = 0; i < threads; ++i) running.emplace_back([&, i] { blocks[i] = arena.allocate(64); });
        for (auto& th : running) th.join();
    }
    std::set<uintptr_t> chunks, slabs;
    for (void* p : blocks) {
        chunks.insert(reinterpret_cast<uintptr_t>(p) / NodeArena::chunkBytes);
        slabs.insert(reinterpret_cast<uintptr_t>(p) / NodeArena::slabBytes);
    }
    EXPECT_EQ(chunks.size(), 1u);
    EXPECT_EQ(slabs.size(), threads) << "a slab of its own for each thread";
    for (void* p : blocks) NodeArena::deallocate(p);
}

TEST(NodeArena, OversizedRequestsAreRefused) {
    NodeArena arena;
    EXPECT_THROW(arena.allocate(NodeArena::maxBytes + 1), std::bad_alloc);
    EXPECT_THROW(arena.allocate(0), std::bad_alloc);
}

}  // namespace
