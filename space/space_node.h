#pragma once
// One item of a volume's size tree. Nodes are shared (views may hold them) and
// compared by identity; a parent owns its children and each child points back weakly.
#include "space/safety_info.h"
#include "space/space_date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SpaceNode;
using SpaceNodePtr = std::shared_ptr<SpaceNode>;

class SpaceNode : public std::enable_shared_from_this<SpaceNode> {
public:
    enum class Kind : uint8_t { dir = 0, file = 1, package = 2, others = 3, system = 4, snapshots = 5, hidden = 6, free = 7 };

    // date none, no children, not denied, no parent, verdict not computed.
    static SpaceNodePtr make(std::string name, std::string path, Kind kind, uint64_t size, int64_t files);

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

    // Bytes: a directory-entry name, or UTF-8 text for looked-up names.
    std::string name;
    // Bytes of the file system; empty for synthetic nodes.
    const std::string path;
    const Kind kind;
    bool denied = false;
    uint64_t size = 0;
    int64_t files = 0;
    std::optional<SpaceDate> date;
    std::vector<SpaceNodePtr> children;
    std::weak_ptr<SpaceNode> parent;

    SpaceNode(std::string name, std::string path, Kind kind, uint64_t size, int64_t files);
    // Takes the subtree apart with a work list: a deep tree must not recurse once per level.
    ~SpaceNode();
    SpaceNode(const SpaceNode&) = delete;
    SpaceNode& operator=(const SpaceNode&) = delete;

private:
    mutable std::unique_ptr<SafetyInfo> safety_;
};
