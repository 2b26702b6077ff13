#include "space/space_node.h"

#include "space/node_arena.h"

#include <algorithm>
#include <cstring>

// Node and reference counts take 136 bytes of the arena; each byte here costs a scan
// of a large volume a good part of a megabyte. The inode is what a move to the Trash
// needs to refuse an item put in the scanned one's place.
static_assert(sizeof(SpaceNode) <= 120);

SpaceNode::SpaceNode(const Parts& parts, Kind kind_, uint64_t size_, int64_t files_)
    : kind(kind_), size(size_), files(files_) {
    if (parts.ownPath) {
        flags_ |= ownPathFlag;
        if (parts.folder || !parts.entry.empty()) path_ = NodePath::make(parts.folder, parts.entry, parts.arena);
    } else {
        path_ = parts.folder;
        path_->retain();
        if (!parts.entry.empty()) flags_ |= tailIsNameFlag;
    }
    if (!parts.name.empty() && ownPath() && path_ && path_->name() == parts.name) {
        // A folder's name is mostly its entry name: the bytes are kept once.
        name_ = path_->name().data();
        nameLength_ = uint32_t(parts.name.size());
    } else {
        holdName(parts.name, parts.arena);
    }
}

void SpaceNode::holdName(std::string_view name, NodeArena* arena) {
    flags_ &= uint8_t(~(nameHeldFlag | nameInArenaFlag));
    name_ = nullptr;
    nameLength_ = uint32_t(name.size());
    if (name.empty()) return;
    bool inArena;
    char* bytes = static_cast<char*>(NodeArena::allocateIn(arena, name.size(), 1, inArena));
    std::memcpy(bytes, name.data(), name.size());
    name_ = bytes;
    flags_ |= nameHeldFlag | (inArena ? nameInArenaFlag : 0);
}

void SpaceNode::dropName(const char* bytes, uint8_t flags) noexcept {
    if (flags & nameHeldFlag) NodeArena::release(const_cast<char*>(bytes), flags & nameInArenaFlag);
}

void SpaceNode::setName(std::string_view name) {
    if (flags_ & tailIsNameFlag) {
        // The path was told by the name: from now on it keeps bytes of its own.
        NodePath* whole = NodePath::make(nullptr, path(), nullptr);
        NodePath::release(path_);
        path_ = whole;
        flags_ = uint8_t((flags_ & ~tailIsNameFlag) | ownPathFlag);
    }
    // The new name may be a part of the old one; the scan's storage may be gone by now.
    const char* old = name_;
    const uint8_t oldFlags = flags_;
    holdName(name, nullptr);
    dropName(old, oldFlags);
}

SpaceNode::~SpaceNode() {
    dropName(name_, flags_);
    NodePath::release(path_);
    if (children.empty()) return;
    std::vector<SpaceNodePtr> pending = std::move(children);
    while (!pending.empty()) {
        SpaceNodePtr n = std::move(pending.back());
        pending.pop_back();
        // Only a node no one else holds gives up its children; it is then freed with none.
        if (n.use_count() == 1 && !n->children.empty()) {
            for (SpaceNodePtr& c : n->children) pending.push_back(std::move(c));
            n->children.clear();
        }
    }
}

SpaceNodePtr SpaceNode::allocate(const Parts& parts, Kind kind, uint64_t size, int64_t files) {
    if (parts.arena)
        return std::allocate_shared<SpaceNode>(NodeAllocator<SpaceNode>(*parts.arena), parts, kind, size, files);
    return std::make_shared<SpaceNode>(parts, kind, size, files);
}

SpaceNodePtr SpaceNode::make(std::string_view name, std::string_view path, Kind kind, uint64_t size, int64_t files) {
    return allocate(Parts{.entry = path, .name = name}, kind, size, files);
}

SpaceNodePtr SpaceNode::makeFolder(NodeArena* arena, NodePath* folder, std::string_view entry, std::string_view name) {
    return allocate(Parts{.arena = arena, .folder = folder, .entry = entry, .name = name}, Kind::dir, 0, 0);
}

SpaceNodePtr SpaceNode::makeItem(NodeArena* arena, NodePath& folder, std::string_view entry, std::string_view name,
                                 Kind kind, uint64_t size, int64_t files) {
    return allocate(Parts{.arena = arena, .folder = &folder, .entry = entry, .ownPath = false, .name = name}, kind,
                    size, files);
}

std::string SpaceNode::path() const {
    if (!path_) return {};
    if (ownPath()) return path_->text();
    return path_->textWith(flags_ & tailIsNameFlag ? name() : std::string_view());
}

void SpaceNode::addChild(SpaceNodePtr child) {
    child->parent = weak_from_this();
    children.push_back(std::move(child));
}

void SpaceNode::sortChildren() {
    auto larger = [](const SpaceNodePtr& a, const SpaceNodePtr& b) { return a->size > b->size; };
    // Most folders have few children: an insertion sort (stable) needs no buffer.
    constexpr size_t insertionSortMax = 32;
    if (children.size() > insertionSortMax) {
        std::stable_sort(children.begin(), children.end(), larger);
        return;
    }
    for (size_t i = 1; i < children.size(); ++i) {
        if (!larger(children[i], children[i - 1])) continue;
        SpaceNodePtr moving = std::move(children[i]);
        size_t j = i;
        for (; j > 0 && larger(moving, children[j - 1]); --j) children[j] = std::move(children[j - 1]);
        children[j] = std::move(moving);
    }
}
