/*
 * Keeps the view state of one volume: the open folder path, check marks, hover and selection, over
 * scan trees held by a ScanStore. select() chooses the volume and requests a scan when its result
 * is light or not fresh. When the store reports results, followResult() carries the view into a
 * new tree by matching paths. Navigation sets the path first and then clears the marks tied to
 * nodes. Nodes are compared by pointer, so the synthetic ones for free space and folder remainders
 * are cached and updated in place.
 */
#include "spacewindow/space_model.h"

#include "core/l10n.h"
#include "core/sampler.h"
#include "platform/runtime/paths.h"
#include "space/path_profile.h"

#include <algorithm>

namespace {

// Compares ownership, not addresses. The weak pointer keeps its control block alive, so a new scan
// at a reused address cannot pass for the old one. Two empty pointers count as the same.
bool sameObject(const std::weak_ptr<VolumeScan>& a, const VolumeScanPtr& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// The child of `folder` that stands where `old` stood in an earlier tree, when it is
// still a folder with children.
SpaceNodePtr counterpart(const SpaceNode& folder, const SpaceNode& old) {
    // Synthetic nodes have an empty path, which would match any other node without one.
    if (old.path().empty()) return nullptr;
    for (const SpaceNodePtr& child : folder.children) {
        if (child->path() != old.path()) continue;
        if (child->kind == SpaceNode::Kind::dir && !child->children.empty()) return child;
        return nullptr;
    }
    return nullptr;
}

// The child of `folder` that is the item `old` of an earlier tree: the same path, or
// for a synthetic node ("System & other") the same kind. The rest of a folder is
// a node of the view, not of the tree, and has no counterpart.
SpaceNodePtr sameItem(const SpaceNode& folder, const SpaceNode& old) {
    const std::string path = old.path();
    for (const SpaceNodePtr& child : folder.children) {
        // The second branch leaves out folders without a path and remainder nodes, where the kind
        // alone does not tell which item is meant.
        if (!path.empty() ? child->path() == path
                          : (old.kind != SpaceNode::Kind::others && old.kind != SpaceNode::Kind::dir &&
                             child->kind == old.kind && child->path().empty()))
            return child;
    }
    return nullptr;
}

}  // namespace

std::optional<SpaceModel::Tab> SpaceModel::tabFromRaw(int raw) {
    // The cast would accept any int, so the range is checked first: 2 passes, 3 gives none.
    if (raw < 0 || raw > 2) return std::nullopt;
    return Tab(raw);
}

SpaceModel::SpaceModel(Sampler& sampler, ScanStore& store, QObject* parent)
    : QObject(parent), sampler_(sampler), store_(store) {
    connect(&store_, &ScanStore::resultsChanged, this, &SpaceModel::followResult);
}

void SpaceModel::setVolumeID(const QString& id) {
    // This setter and the ones below emit even for an equal value; callers that want no signal
    // compare first.
    volumeID_ = id;
    emit volumeIDChanged();
}

void SpaceModel::setTab(Tab tab) {
    tab_ = tab;
    emit tabChanged();
}

void SpaceModel::setPath(std::vector<SpaceNodePtr> path) {
    path_ = std::move(path);
    emit pathChanged();
}

void SpaceModel::setChecked(std::set<SpaceNodePtr> checked) {
    checked_ = std::move(checked);
    emit checkedChanged();
}

void SpaceModel::setDupChecked(std::set<std::string> paths) {
    dupChecked_ = std::move(paths);
    emit dupCheckedChanged();
}

void SpaceModel::setSelectedID(const SpaceNodePtr& node) {
    selectedID_ = node;
    emit selectedIDChanged();
}

void SpaceModel::select(const std::optional<QString>& requested) {
    // No requested id means the current volume, which keeps its path and check marks and just has
    // its result checked again.
    QString id = requested.value_or(volumeID_);
    if (id != volumeID_) {
        setPath({});
        setChecked({});
        setDupChecked({});
        dups_.reset();
    }
    const std::vector<VolumeInfo>& volumes = sampler_.latest().volumes;
    if (std::none_of(volumes.begin(), volumes.end(), [&](const VolumeInfo& v) { return v.id == id; }))
        id = volumes.empty() ? QStringLiteral("/") : volumes.front().id;
    setVolumeID(id);
    // Recorded here so that followResult() takes this result as already shown and leaves the path
    // alone.
    shown_ = store_.result(volumeKey(id));

    const std::optional<VolumeInfo> v = volume();
    if (!v) return;
    const VolumeScanPtr r = store_.result(volumeKey(v->id));
    // A light result is scanned again without asking whether it is fresh, and the path into its
    // tree is dropped.
    if (r && r->light) {
        setPath({});
        store_.scan(*v);
    } else if (!store_.isFresh(*v)) {
        store_.scan(*v);
    }
}

std::optional<VolumeInfo> SpaceModel::volume() const {
    for (const VolumeInfo& v : sampler_.latest().volumes)
        if (v.id == volumeID_) return v;
    return std::nullopt;
}

SpaceNodePtr SpaceModel::currentNode() const {
    if (!path_.empty()) return path_.back();
    const VolumeScanPtr r = store_.result(volumeKey(volumeID_));
    return r ? r->root : nullptr;
}

SpaceNodePtr SpaceModel::freeNode() {
    const std::optional<VolumeInfo> v = volume();
    if (!v) return nullptr;
    // The first call for a volume inserts a null entry, filled on the next line. Later calls
    // return the same node with a new name and size, so a hover or selection on it still matches.
    SpaceNodePtr& node = freeNodes_[v->id];
    if (!node) node = SpaceNode::make({}, {}, SpaceNode::Kind::free, 0, 0);
    // Named in the language of now, like the node of the rest of a folder.
    node->setName(L10n::text("可用").toStdString());
    node->size = v->free;
    return node;
}

SpaceNodePtr SpaceModel::shownFreeNode() const {
    const std::optional<VolumeInfo> v = volume();
    if (!v) return nullptr;
    const auto it = freeNodes_.find(v->id);
    return it == freeNodes_.end() ? nullptr : it->second;
}

void SpaceModel::forgetGoneFolders() {
    std::erase_if(groups_, [](const auto& entry) { return entry.first.expired(); });
}

// Returns up to maxShown children as they are; beyond that the last place goes to one node for the
// remainder. If maxShown were 40, a folder of 100 would give 39 children and a node standing for
// 61. The node must not be null.
std::vector<SpaceNodePtr> SpaceModel::displayedChildren(const SpaceNodePtr& node) {
    const std::vector<SpaceNodePtr>& kids = node->children;
    if (kids.size() <= maxShown) return kids;

    std::vector<SpaceNodePtr> shown(kids.begin(), kids.begin() + (maxShown - 1));
    auto it = groups_.find(node);
    if (it == groups_.end()) {
        // Clearing out dead folders whenever one is added keeps the cache from growing with each
        // replaced tree.
        std::erase_if(groups_, [](const auto& entry) { return entry.first.expired(); });
        it = groups_.emplace(node, SpaceNode::make({}, {}, SpaceNode::Kind::others, 0, 0)).first;
    }
    const SpaceNodePtr& other = it->second;
    other->parent = node;
    // The node is reused between calls, so without the reset its totals would grow each time.
    other->size = 0;
    other->files = 0;
    for (auto k = kids.begin() + (maxShown - 1); k != kids.end(); ++k) {
        other->size += (*k)->size;
        other->files += (*k)->files;
    }
    const long long rest = static_cast<long long>(kids.size() - (maxShown - 1));
    other->setName(L10n::format(L10n::text("其他幾項"), rest).toStdString());
    shown.push_back(other);
    return shown;
}

void SpaceModel::hover(const SpaceNodePtr& node) {
    hoverModel_.setNode(node);
    // Pointer moves within one cell repeat the same node; the test spares listeners those signals.
    if (selectedID_ != node) setSelectedID(node);
}

void SpaceModel::clearViewState() {
    setChecked({});
    hoverModel_.setNode(nullptr);
    setSelectedID(nullptr);
}

void SpaceModel::enter(const SpaceNodePtr& node) {
    // Files, synthetic nodes and empty folders cannot be opened. The caller passes a child of
    // currentNode(), as the node is appended without a check.
    if (!node || node->kind != SpaceNode::Kind::dir || node->children.empty()) return;
    std::vector<SpaceNodePtr> path = path_;
    path.push_back(node);
    setPath(std::move(path));
    clearViewState();
}

void SpaceModel::back() {
    if (path_.empty()) return;
    setPath(std::vector<SpaceNodePtr>(path_.begin(), path_.end() - 1));
    clearViewState();
}

void SpaceModel::goTo(size_t n) {
    // Keeps the first n folders: with three open, 0 leads to the root, 1 keeps the outermost and 9
    // keeps all three.
    setPath(std::vector<SpaceNodePtr>(path_.begin(), path_.begin() + std::min(n, path_.size())));
    clearViewState();
}

std::vector<SpaceNodePtr> SpaceModel::checkedChildren() const {
    std::vector<SpaceNodePtr> out;
    const SpaceNodePtr current = currentNode();
    if (!current) return out;
    // Walking the children gives the result their order and leaves out checked nodes that are not
    // in this folder.
    for (const SpaceNodePtr& child : current->children)
        if (checked_.count(child)) out.push_back(child);
    return out;
}

void SpaceModel::forgetMoved(const std::map<std::string, uint64_t>& moved) {
    if (moved.empty()) return;
    const auto gone = [&](const std::string& p) {
        if (p.empty()) return false;
        return std::any_of(moved.begin(), moved.end(), [&](const auto& m) {
            const std::string& r = m.first;
            // Matches the moved path and what lies below it. For "/a/b", "/a/b/c" is gone too, but
            // "/a/bc" stays because the character after the prefix is not a slash.
            return !r.empty() && (p == r || (p.size() > r.size() && p.starts_with(r) && p[r.size()] == '/'));
        });
    };
    // The view state first, so that the views see it consistent with the trimmed tree.
    for (size_t i = 0; i < path_.size(); ++i) {
        if (!gone(path_[i]->path())) continue;
        // Cuts at the first folder that is gone, since the deeper ones lie inside it.
        setPath(std::vector<SpaceNodePtr>(path_.begin(), path_.begin() + i));
        break;
    }
    std::set<SpaceNodePtr> checked = checked_;
    std::erase_if(checked, [&](const SpaceNodePtr& n) { return gone(n->path()); });
    if (checked != checked_) setChecked(std::move(checked));
    std::set<std::string> dupChecked = dupChecked_;
    std::erase_if(dupChecked, gone);
    if (dupChecked != dupChecked_) setDupChecked(std::move(dupChecked));
    if (const SpaceNodePtr& n = hoverModel_.node(); n && gone(n->path())) hoverModel_.setNode(nullptr);
    if (selectedID_ && gone(selectedID_->path())) setSelectedID(nullptr);

    std::set<std::string> paths;
    for (const auto& [p, size] : moved) paths.insert(p);
    if (!dups_.groups().empty()) dups_.remove(paths);
    store_.removeMoved(moved, volumeKey(volumeID_));
}

const std::unordered_set<std::string>& SpaceModel::protectedPaths() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::unordered_set<std::string> paths = linuxProfile(Paths::home()).protectedPaths;
    return paths;
}

void SpaceModel::followResult() {
    const VolumeScanPtr now = store_.result(volumeKey(volumeID_));
    // ScanStore::remove republishes the same object: the path is still in it.
    if (sameObject(shown_, now)) return;
    shown_ = now;
    // Copies taken before clearViewState() resets both; they also keep the old nodes alive for the
    // lookups below.
    const SpaceNodePtr hovered = hoverModel_.node();
    const SpaceNodePtr selected = selectedID_;
    std::vector<SpaceNodePtr> carried;
    if (now) {
        // Descends the new tree one level per old folder and stops at the first without a
        // counterpart: from /a/b/c with b gone, the view lands in /a.
        const SpaceNode* at = now->root.get();
        for (const SpaceNodePtr& old : path_) {
            SpaceNodePtr next = counterpart(*at, *old);
            if (!next) break;
            carried.push_back(next);
            at = next.get();
        }
    }
    setPath(std::move(carried));
    clearViewState();
    // A rescan under a still pointer keeps the card on the same item, when the new tree has it.
    if (hovered && now) {
        const SpaceNodePtr folder = path_.empty() ? now->root : path_.back();
        // Set directly instead of through hover(), which would change the selection as well.
        if (SpaceNodePtr again = sameItem(*folder, *hovered)) hoverModel_.setNode(again);
    }
    // The selection keeps its place: the same item of the new tree, or the free space.
    if (selected && now) {
        const SpaceNodePtr folder = path_.empty() ? now->root : path_.back();
        // The free node belongs to this model's cache and not to a scan tree, so the same pointer
        // is still right.
        if (selected->kind == SpaceNode::Kind::free) setSelectedID(selected);
        else if (SpaceNodePtr again = sameItem(*folder, *selected)) setSelectedID(again);
    }
}
