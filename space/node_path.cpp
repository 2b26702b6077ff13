#include "space/node_path.h"

#include <sys/sysmacros.h>

#include "space/node_arena.h"

#include <cstring>
#include <new>
#include <vector>

// A scan holds one per folder: the device number lives in what would be padding.
static_assert(sizeof(NodePath) <= 24);

NodePath* NodePath::make(NodePath* up, std::string_view name, NodeArena* arena) {
    const size_t bytes = sizeof(NodePath) + name.size();
    bool inArena;
    void* mem = NodeArena::allocateIn(arena, bytes, alignof(NodePath), inArena);
    auto* p = new (mem) NodePath(up, uint32_t(name.size()), inArena);
    if (!name.empty()) std::memcpy(reinterpret_cast<char*>(p + 1), name.data(), name.size());
    if (up) up->retain();
    return p;
}

void NodePath::release(NodePath* p) noexcept {
    while (p && p->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        NodePath* up = p->up_;
        const bool inArena = p->inArena_;
        p->~NodePath();
        NodeArena::release(p, inArena);
        p = up;
    }
}

void NodePath::appendTo(std::string& out) const {
    // Top down; a chain is as long as the folder is deep, so no recursion.
    std::vector<const NodePath*> chain;
    size_t bytes = 0;
    for (const NodePath* p = this; p; p = p->up_) {
        chain.push_back(p);
        bytes += p->length_ + 1;
    }
    out.reserve(out.size() + bytes);
    out.append(chain.back()->name());
    for (size_t i = chain.size() - 1; i-- > 0;) appendPathPart(out, chain[i]->name());
}

std::string NodePath::text() const {
    std::string out;
    appendTo(out);
    return out;
}

std::string NodePath::textWith(std::string_view name) const {
    std::string out;
    appendTo(out);
    appendPathPart(out, name);
    return out;
}

uint64_t NodePath::device() const {
    if (device_ == 0) return 0;
    return makedev(device_ >> 20, device_ & 0xFFFFF);
}

void NodePath::setDevice(uint64_t device) {
    const uint64_t major = ::major(device), minor = ::minor(device);
    // A number beyond the kernel's 12-bit major and 20-bit minor is kept as unknown.
    device_ = (major < (1u << 12) && minor < (1u << 20)) ? uint32_t(major << 20 | minor) : 0;
}
