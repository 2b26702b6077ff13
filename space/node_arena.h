#pragma once
// Storage for the nodes one scan makes. Each thread carves nodes out of a 64 KiB slab of
// its own (a pointer bump, no lock); the slabs are cut from 2 MiB chunks that the scan's
// threads share, so that chunks fill up whole however many threads make nodes. A chunk
// goes back to the system once the arena is gone and the last node in it has been freed,
// whichever thread frees it. A scan makes hundreds of thousands of nodes: this spares the
// general allocator's locks and its heap growth one page at a time, and lets the system
// back the chunks with huge pages (one fault and one page-table entry for 2 MiB).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

class NodeArena {
public:
    static constexpr size_t chunkBytes = size_t(2) << 20;
    static constexpr size_t slabBytes = size_t(64) << 10;
    static constexpr size_t maxBytes = 1024;  // larger requests are refused

    NodeArena();
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // Aligned to `align` (a power of two, at most 64); throws std::bad_alloc when the
    // system has no memory. Small blocks pack tightly: names take their bytes alone.
    void* allocate(size_t bytes, size_t align = 16);
    // Any thread, also after the arena is gone.
    static void deallocate(void* p) noexcept;

    // From `arena` when there is one and the request fits, else from the general heap;
    // `inArena` tells which, for `release`.
    static void* allocateIn(NodeArena* arena, size_t bytes, size_t align, bool& inArena);
    static void release(void* p, bool inArena) noexcept;

    // Chunks of all arenas not yet given back to the system.
    static int64_t chunksMapped() noexcept;

    // Makes this the arena NodeAllocator takes from on the calling thread, until the
    // thread selects another one.
    void select();
    // A block from the arena the calling thread selected last.
    static void* allocateSelected(size_t bytes);

private:
    struct Chunk;
    struct Slab;
    static void releaseChunk(uintptr_t chunk) noexcept;
    static void releaseSlab(uintptr_t header) noexcept;
    // A fresh slab for the calling thread, from the chunk being cut or a new one.
    Slab* newSlab(char*& begin, char*& end);
    Chunk* newChunk();

    const uint64_t id_;  // tells this arena's slabs from an earlier arena's in a thread's cache
    std::mutex lock_;
    std::vector<Chunk*> chunks_;
    std::vector<Slab*> slabs_;
    size_t slabsCut_ = 0;  // of the last chunk
};

// For std::allocate_shared: the node and its reference counts in one block of the arena
// the thread has selected. It holds no pointer of its own, so neither does the block:
// make one right before each allocate_shared on the same thread.
template <class T>
class NodeAllocator {
public:
    using value_type = T;
    explicit NodeAllocator(NodeArena& arena) { arena.select(); }
    template <class U>
    NodeAllocator(const NodeAllocator<U>&) {}

    T* allocate(size_t n) {
        if (n != 1 || sizeof(T) > NodeArena::maxBytes || alignof(T) > 16) throw std::bad_alloc();
        return static_cast<T*>(NodeArena::allocateSelected(sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept { NodeArena::deallocate(p); }
    template <class U>
    bool operator==(const NodeAllocator<U>&) const {
        return true;
    }
};
