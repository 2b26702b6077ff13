#include "space/volume_scan.h"

#include "platform/runtime/heap.h"

VolumeScan::VolumeScan(std::string volumeID_, std::string volumeName_, SpaceNodePtr root_)
    : volumeID(std::move(volumeID_)), volumeName(std::move(volumeName_)), root(std::move(root_)),
      finished(std::chrono::system_clock::now()) {}

void VolumeScan::lighten() {
    std::vector<SpaceNodePtr> kept;
    kept.reserve(root->children.size());
    for (const SpaceNodePtr& c : root->children) {
        auto copy = SpaceNode::make(c->name(), c->path(), c->kind, c->size, c->files);
        copy->date = c->date;
        copy->denied = c->denied;
        // A synthetic node's verdict may tell its parts: it goes along.
        if (c->path().empty()) copy->presetSafety(c->safety());
        kept.push_back(std::move(copy));
        // Also for whoever still holds the original.
        c->children.clear();
    }
    root->children.clear();
    for (SpaceNodePtr& c : kept) root->addChild(std::move(c));
    std::vector<BigFile>().swap(dupCandidates);
    light = true;
    // The deep tree's names and lists were spread over the scan threads' heaps: hand the
    // freed pages back now, rather than keep them for allocations that may never come.
    trimHeap();
}
