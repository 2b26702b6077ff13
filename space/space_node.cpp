#include "space/space_node.h"

#include <algorithm>

SpaceNode::SpaceNode(std::string name_, std::string path_, Kind kind_, uint64_t size_, int64_t files_)
    : name(std::move(name_)), path(std::move(path_)), kind(kind_), size(size_), files(files_) {}

SpaceNodePtr SpaceNode::make(std::string name, std::string path, Kind kind, uint64_t size, int64_t files) {
    return std::make_shared<SpaceNode>(std::move(name), std::move(path), kind, size, files);
}

void SpaceNode::addChild(SpaceNodePtr child) {
    child->parent = weak_from_this();
    children.push_back(std::move(child));
}

void SpaceNode::sortChildren() {
    std::stable_sort(children.begin(), children.end(),
                     [](const SpaceNodePtr& a, const SpaceNodePtr& b) { return a->size > b->size; });
}
