#pragma once
// Storage for the nodes one scan makes. Each thread carves nodes out of its own 2 MiB
// chunk (a pointer bump, no lock), and a chunk goes back to the system once the arena
// is gone and the last node in it has been freed, whichever thread frees it. A scan
// makes hundreds of thousands of nodes: this spares the general allocator's locks and
// its heap growth one page at a time, and lets the system back the chunks with huge pages.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

class NodeArena {
public:
    static constexpr size_t chunkBytes = size_t(2) << 20;
    static constexpr size_t maxBytes = 1024;  // larger requests are refused

    NodeArena();
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // 16-byte aligned; throws std::bad_alloc when the system has no memory.
    void* allocate(size_t bytes);
    // Any thread, also after the arena is gone.
    static void deallocate(void* p) noexcept;

private:
    struct Chunk;
    Chunk* newChunk();

    const uint64_t id_;  // tells this arena's chunks from an earlier arena's in a thread's cache
    std::mutex lock_;
    std::vector<Chunk*> chunks_;
};

// For std::allocate_shared: the node and its reference counts in one arena block.
template <class T>
class NodeAllocator {
public:
    using value_type = T;
    explicit NodeAllocator(NodeArena& arena) : arena_(&arena) {}
    template <class U>
    NodeAllocator(const NodeAllocator<U>& other) : arena_(other.arena_) {}

    T* allocate(size_t n) {
        if (n != 1 || sizeof(T) > NodeArena::maxBytes) throw std::bad_alloc();
        return static_cast<T*>(arena_->allocate(sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept { NodeArena::deallocate(p); }
    template <class U>
    bool operator==(const NodeAllocator<U>& other) const {
        return arena_ == other.arena_;
    }

private:
    template <class U>
    friend class NodeAllocator;
    NodeArena* arena_;  // only read while allocating, when the arena is alive
};
