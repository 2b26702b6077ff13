#include "space/node_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

TEST(NodeArena, OversizedRequestsAreRefused) {
    NodeArena arena;
    EXPECT_THROW(arena.allocate(NodeArena::maxBytes + 1), std::bad_alloc);
    EXPECT_THROW(arena.allocate(0), std::bad_alloc);
}

}  // namespace
