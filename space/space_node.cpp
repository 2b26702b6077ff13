#include "space/space_node.h"

#include <algorithm>

SpaceNode::SpaceNode(std::string name_, std::string path_, Kind kind_, uint64_t size_, int64_t files_)
    : name(std::move(name_)), path(std::move(path_)), kind(kind_), size(size_), files(files_) {}

SpaceNode::~SpaceNode() {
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

SpaceNodePtr SpaceNode::make(std::string name, std::string path, Kind kind, uint64_t size, int64_t files) {
    return std::make_shared<SpaceNode>(std::move(name), std::move(path), kind, size, files);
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
