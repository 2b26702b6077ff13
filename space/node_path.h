#pragma once
// The path of a scanned folder, told as its parent folder's path and its own entry name.
// A folder and the items directly in it share it, so a scan keeps each name once rather
// than a whole path per node. Each one holds the one above it: a node's path stays
// whole after the nodes above it are gone.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

class NodeArena;

class NodePath {
public:
    // `up`'s path, "/" (none under "/") and `name`; with no `up`, `name` is the whole path.
    // From `arena` when given and the bytes fit, else from the general heap. Held once.
    static NodePath* make(NodePath* up, std::string_view name, NodeArena* arena);
    void retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
    // Any thread; frees the path and, in turn, the ones above it no one else holds.
    static void release(NodePath* p) noexcept;

    std::string text() const;
    // The path of an item directly in this folder.
    std::string textWith(std::string_view name) const;
    // The last part: the entry name, or the whole path at the top.
    std::string_view name() const { return {reinterpret_cast<const char*>(this + 1), length_}; }
    // The file system the folder and the items directly in it lie on, as the scan saw it
    // (0: unknown). Set once by the scan that lists the folder.
    uint64_t device() const;
    void setDevice(uint64_t device);

    NodePath(const NodePath&) = delete;
    NodePath& operator=(const NodePath&) = delete;

private:
    NodePath(NodePath* up, uint32_t length, bool inArena) : up_(up), length_(length), inArena_(inArena) {}
    void appendTo(std::string& out) const;

    std::atomic<uint32_t> refs_{1};
    // Major and minor number in the kernel's 32-bit form: room the layout has anyway.
    uint32_t device_ = 0;
    NodePath* const up_;
    const uint32_t length_;
    const bool inArena_;
    // The name's bytes follow.
};

// The bytes of a name or path part appended below a folder: "/" between them, except
// right after a path of just "/".
inline void appendPathPart(std::string& out, std::string_view name) {
    if (out.size() != 1 || out[0] != '/') out.push_back('/');
    out.append(name);
}
