#include "space/node_arena.h"

#include <sys/mman.h>

#include <cstdlib>

struct NodeArena::Chunk {
    // One per live block, plus one the arena holds until it is gone.
    std::atomic<int64_t> refs{1};
};

namespace {

constexpr size_t headerBytes = 64;  // keeps blocks off the header's cache line

std::atomic<uint64_t> g_nextArena{1};

// The chunk this thread is filling, and for which arena.
struct ThreadChunk {
    uint64_t arena = 0;
    NodeArena* selected = nullptr;  // for NodeAllocator; alive while it allocates
    void* chunk = nullptr;
    char* next = nullptr;
    char* end = nullptr;
};
thread_local ThreadChunk t_current;

}  // namespace

NodeArena::NodeArena() : id_(g_nextArena.fetch_add(1)) {}

NodeArena::~NodeArena() {
    for (Chunk* c : chunks_) {
        if (c->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) ::munmap(c, chunkBytes);
    }
}

NodeArena::Chunk* NodeArena::newChunk(bool threadsFirst) {
    // Twice the size, then trimmed to a chunk aligned on its own size: a block finds its
    // chunk by masking its address.
    void* raw = ::mmap(nullptr, 2 * chunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + chunkBytes - 1) & ~(uintptr_t(chunkBytes) - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const uintptr_t tail = start + 2 * chunkBytes - (aligned + chunkBytes); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + chunkBytes), tail);
    void* mem = reinterpret_cast<void*>(aligned);
    // Huge pages only for a thread that has filled a chunk already: a walk on a cold cache
    // runs on many threads that each make few nodes, and a huge page is backed whole at
    // its first touch. Hints; refused where huge pages are off.
    ::madvise(mem, chunkBytes, threadsFirst ? MADV_NOHUGEPAGE : MADV_HUGEPAGE);
    Chunk* c = new (mem) Chunk;
    std::lock_guard lock(lock_);
    chunks_.push_back(c);
    return c;
}

void NodeArena::select() { t_current.selected = this; }

void* NodeArena::allocateSelected(size_t bytes) {
    NodeArena* arena = t_current.selected;
    if (!arena) throw std::bad_alloc();
    return arena->allocate(bytes);
}

void* NodeArena::allocate(size_t bytes, size_t align) {
    if (bytes == 0 || bytes > maxBytes || align == 0 || align > headerBytes || (align & (align - 1)) != 0)
        throw std::bad_alloc();
    auto alignUp = [align](char* at) {
        return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(at) + align - 1) & ~uintptr_t(align - 1));
    };
    ThreadChunk& cur = t_current;
    char* p = cur.arena == id_ ? alignUp(cur.next) : nullptr;
    if (!p || p > cur.end || size_t(cur.end - p) < bytes) {
        Chunk* c = newChunk(!p);
        cur.arena = id_;
        cur.chunk = c;
        cur.next = reinterpret_cast<char*>(c) + headerBytes;
        cur.end = reinterpret_cast<char*>(c) + chunkBytes;
        p = alignUp(cur.next);
    }
    cur.next = p + bytes;
    static_cast<Chunk*>(cur.chunk)->refs.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void NodeArena::deallocate(void* p) noexcept {
    auto* c = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(chunkBytes) - 1));
    if (c->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) ::munmap(c, chunkBytes);
}

void* NodeArena::allocateIn(NodeArena* arena, size_t bytes, size_t align, bool& inArena) {
    inArena = arena && bytes > 0 && bytes <= maxBytes;
    return inArena ? arena->allocate(bytes, align) : ::operator new(bytes);
}

void NodeArena::release(void* p, bool inArena) noexcept {
    if (inArena)
        deallocate(p);
    else
        ::operator delete(p);
}
