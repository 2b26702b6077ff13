#pragma once
// One item of a volume's size tree. Nodes are shared (views may hold them) and
// compared by identity; a parent owns its children and each child points back weakly.
// A scan holds one node per folder and up to 14 more per folder, so the node is kept
// small: its name and path are bytes kept beside it, the path told by folder (NodePath).
#include "space/node_path.h"
#include "space/safety_info.h"
#include "space/space_date.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NodeArena;
class SpaceNode;
using SpaceNodePtr = std::shared_ptr<SpaceNode>;

class SpaceNode : public std::enable_shared_from_this<SpaceNode> {
public:
    enum class Kind : uint8_t { dir = 0, file = 1, package = 2, others = 3, system = 4, snapshots = 5, hidden = 6, free = 7 };

    // date none, no children, not denied, no parent, verdict not computed.
    static SpaceNodePtr make(std::string_view name, std::string_view path, Kind kind, uint64_t size, int64_t files);

    // The scan's nodes, from `arena` (the general heap when none):
    // a folder whose path is `folder`'s path and `entry`, or `entry` itself when there is
    // no `folder`; its items share its path (folderPath).
    static SpaceNodePtr makeFolder(NodeArena* arena, NodePath* folder, std::string_view entry, std::string_view name);
    // An item directly in `folder`: a file or package named `entry` (its name too), or,
    // with an empty `entry`, a folder's others node, whose path is the folder's and "/".
    static SpaceNodePtr makeItem(NodeArena* arena, NodePath& folder, std::string_view entry, std::string_view name,
                                 Kind kind, uint64_t size, int64_t files);

    // Appends `child` and makes this node its parent.
    void addChild(SpaceNodePtr child);
    // Orders the children by size, largest first; equal sizes keep their order.
    void sortChildren();

    // Computed on first read and then kept (main thread only).
    const SafetyInfo& safety() const {
        if (!safety_) safety_ = std::make_unique<SafetyInfo>(makeSafety());
        return *safety_;
    }
    // The verdict by kind; defined with the safety rules.
    SafetyInfo makeSafety() const;
    // A verdict known when the node is made (a synthetic node whose note tells its parts).
    void presetSafety(SafetyInfo info) { safety_ = std::make_unique<SafetyInfo>(std::move(info)); }

    // Bytes: a directory-entry name, or UTF-8 text for looked-up names.
    std::string_view name() const { return {name_, nameLength_}; }
    void setName(std::string_view name);
    // Bytes of the file system; empty for synthetic nodes. Made on each call.
    std::string path() const;
    // A folder's own path, which its items share; none for other nodes.
    NodePath* folderPath() const { return ownPath() ? path_ : nullptr; }
    // The file system the scan found the item on (its folder's), 0 when unknown.
    uint64_t device() const { return path_ ? path_->device() : 0; }

    const Kind kind;
    bool denied = false;

private:
    uint8_t flags_ = 0;
    uint32_t nameLength_ = 0;
    const char* name_ = nullptr;
    // Held. The node's own path, or the folder it lies in (see flags_).
    NodePath* path_ = nullptr;

public:
    uint64_t size = 0;
    int64_t files = 0;
    NodeDate date;
    // The item's inode when the scan saw it (0: unknown, as for synthetic nodes): with
    // the device and the kind, what a move to the Trash checks the path still names.
    uint64_t inode = 0;
    std::vector<SpaceNodePtr> children;
    std::weak_ptr<SpaceNode> parent;

    // Only through the functions above; public for std::allocate_shared.
    struct Parts {
        NodeArena* arena = nullptr;  // for the name's and path's bytes too
        NodePath* folder = nullptr;  // the folder above, if any
        std::string_view entry;      // below `folder`, or the whole path
        bool ownPath = true;         // else the node lies in `folder`, as `entry` (its name or empty)
        std::string_view name;
    };
    SpaceNode(const Parts& parts, Kind kind, uint64_t size, int64_t files);
    // Takes the subtree apart with a work list: a deep tree must not recurse once per level.
    ~SpaceNode();
    SpaceNode(const SpaceNode&) = delete;
    SpaceNode& operator=(const SpaceNode&) = delete;

private:
    enum Flag : uint8_t { ownPathFlag = 1, tailIsNameFlag = 2, nameHeldFlag = 4, nameInArenaFlag = 8 };
    bool ownPath() const { return flags_ & ownPathFlag; }
    // Takes a copy of `name` from `arena` (the general heap when none), forgetting the
    // name it had; dropName frees such a forgotten one.
    void holdName(std::string_view name, NodeArena* arena);
    static void dropName(const char* bytes, uint8_t flags) noexcept;
    static SpaceNodePtr allocate(const Parts& parts, Kind kind, uint64_t size, int64_t files);

    mutable std::unique_ptr<SafetyInfo> safety_;
};
