#include "space/node_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

// Both live at the start of their memory, on a cache line of their own; the first slab
// of a chunk has its header right after the chunk's.
struct NodeArena::Chunk {
    // One per slab still in use, plus one the arena holds until it is gone.
    std::atomic<int64_t> refs{1};
    // Set at its first slab given back: from then on no huge page may back it again.
    std::atomic<bool> thinned{false};
};

struct NodeArena::Slab {
    // One per live block, plus one the arena holds until it is gone.
    std::atomic<int64_t> refs{1};
};

namespace {

constexpr size_t headerBytes = 64;  // keeps blocks off the headers' cache line

std::atomic<uint64_t> g_nextArena{1};
std::atomic<int64_t> g_chunksMapped{0};

// The slab this thread is filling, and for which arena.
struct ThreadSlab {
    uint64_t arena = 0;
    NodeArena* selected = nullptr;  // for NodeAllocator; alive while it allocates
    std::atomic<int64_t>* refs = nullptr;
    char* next = nullptr;
    char* end = nullptr;
};
thread_local ThreadSlab t_current;

uintptr_t chunkOf(const void* p) { return reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(NodeArena::chunkBytes) - 1); }

uintptr_t slabHeaderOf(const void* p) {
    const uintptr_t slab = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(NodeArena::slabBytes) - 1);
    return slab == chunkOf(p) ? slab + headerBytes : slab;
}

}  // namespace

// One reference of a slab's chunk let go: the chunk's memory goes with its last.
void NodeArena::releaseChunk(uintptr_t chunk) noexcept {
    auto* c = reinterpret_cast<Chunk*>(chunk);
    if (c->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        ::munmap(reinterpret_cast<void*>(chunk), chunkBytes);
        g_chunksMapped.fetch_sub(1, std::memory_order_relaxed);
    }
}

// A slab's last release: its pages go back at once, unless the whole chunk is about to.
// One node kept from a closed scan (its root, a folder someone still shows) then costs
// its slab's 64 KiB, not the 2 MiB of the chunk around it.
void NodeArena::releaseSlab(uintptr_t header) noexcept {
    auto* refs = reinterpret_cast<std::atomic<int64_t>*>(header);
    if (refs->fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const uintptr_t chunk = chunkOf(reinterpret_cast<void*>(header));
    auto* c = reinterpret_cast<Chunk*>(chunk);
    if (c->refs.load(std::memory_order_acquire) > 1) {
        // Else the system's huge-page collector would fill the chunk whole again.
        if (!c->thinned.exchange(true, std::memory_order_relaxed))
            ::madvise(reinterpret_cast<void*>(chunk), chunkBytes, MADV_NOHUGEPAGE);
        // The first slab shares its first page with the chunk's header.
        const uintptr_t slab = header & ~(uintptr_t(slabBytes) - 1);
        const uintptr_t from = slab == chunk ? chunk + uintptr_t(::sysconf(_SC_PAGESIZE)) : slab;
        ::madvise(reinterpret_cast<void*>(from), slab + slabBytes - from, MADV_DONTNEED);
    }
    releaseChunk(chunk);
}

NodeArena::NodeArena() : id_(g_nextArena.fetch_add(1)) {}

NodeArena::~NodeArena() {
    // The last chunk's slabs not yet cut: a huge page backs them at its first touch, and
    // no slab release would ever give them back while a node keeps the chunk.
    if (!chunks_.empty() && slabsCut_ < chunkBytes / slabBytes)
        ::madvise(reinterpret_cast<char*>(chunks_.back()) + slabsCut_ * slabBytes, chunkBytes - slabsCut_ * slabBytes,
                  MADV_DONTNEED);
    // Slabs first: a slab's last release lets go of its chunk.
    for (Slab* s : slabs_) releaseSlab(reinterpret_cast<uintptr_t>(s));
    for (Chunk* c : chunks_) releaseChunk(reinterpret_cast<uintptr_t>(c));
}

NodeArena::Chunk* NodeArena::newChunk() {
    // Twice the size, then trimmed to a chunk aligned on its own size: a block finds its
    // chunk and slab by masking its address.
    void* raw = ::mmap(nullptr, 2 * chunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + chunkBytes - 1) & ~(uintptr_t(chunkBytes) - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const uintptr_t tail = start + 2 * chunkBytes - (aligned + chunkBytes); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + chunkBytes), tail);
    void* mem = reinterpret_cast<void*>(aligned);
    // Huge pages from an arena's second chunk on: a small scan keeps to the pages it
    // touches, and a huge page is backed whole at its first touch. Hints; refused where
    // huge pages are off.
    ::madvise(mem, chunkBytes, chunks_.empty() ? MADV_NOHUGEPAGE : MADV_HUGEPAGE);
    Chunk* c = new (mem) Chunk;
    g_chunksMapped.fetch_add(1, std::memory_order_relaxed);
    chunks_.push_back(c);
    slabsCut_ = 0;
    return c;
}

NodeArena::Slab* NodeArena::newSlab(char*& begin, char*& end) {
    std::lock_guard lock(lock_);
    if (chunks_.empty() || slabsCut_ == chunkBytes / slabBytes) newChunk();
    Chunk* chunk = chunks_.back();
    char* slab = reinterpret_cast<char*>(chunk) + slabsCut_ * slabBytes;
    char* header = slabsCut_ == 0 ? slab + headerBytes : slab;
    ++slabsCut_;
    Slab* s = new (header) Slab;
    chunk->refs.fetch_add(1, std::memory_order_relaxed);
    slabs_.push_back(s);
    begin = header + headerBytes;
    end = slab + slabBytes;
    return s;
}

int64_t NodeArena::chunksMapped() noexcept { return g_chunksMapped.load(std::memory_order_relaxed); }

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
    ThreadSlab& cur = t_current;
    char* p = cur.arena == id_ ? alignUp(cur.next) : nullptr;
    if (!p || p > cur.end || size_t(cur.end - p) < bytes) {
        char* begin = nullptr;
        Slab* s = newSlab(begin, cur.end);
        cur.arena = id_;
        cur.refs = &s->refs;
        p = alignUp(begin);
    }
    cur.next = p + bytes;
    cur.refs->fetch_add(1, std::memory_order_relaxed);
    return p;
}

void NodeArena::deallocate(void* p) noexcept { releaseSlab(slabHeaderOf(p)); }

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
