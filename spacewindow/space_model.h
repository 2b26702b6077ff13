#pragma once
// The state of the disk-space window: the volume shown, the open tab, the
// drill-down path into the volume's size tree, the ticks, the selection and the
// window's duplicate search; and what the map tab draws from it. It holds
// references into the scan store's tree only. Main thread. Every write of a
// published field signals, also when the value is unchanged.
#include "space/dup_finder.h"
#include "space/scan_store.h"
#include "space/space_node.h"
#include "spacewindow/hover_model.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class Sampler;
struct VolumeInfo;

class SpaceModel final : public QObject {
    Q_OBJECT
public:
    enum class Tab { map = 0, top = 1, dups = 2 };
    static std::optional<Tab> tabFromRaw(int raw);

    static constexpr size_t maxShown = 40;

    // `sampler` and `store` must outlive the model.
    explicit SpaceModel(Sampler& sampler, ScanStore& store = ScanStore::shared(), QObject* parent = nullptr);

    Sampler& sampler() const { return sampler_; }
    ScanStore& store() const { return store_; }
    HoverModel& hoverModel() { return hoverModel_; }
    DupFinder& dups() { return dups_; }

    // Published fields.
    const QString& volumeID() const { return volumeID_; }
    Tab tab() const { return tab_; }
    void setTab(Tab tab);
    // The drill-down stack; its last entry is the folder shown, empty is the volume's root.
    const std::vector<SpaceNodePtr>& path() const { return path_; }
    // Replaces the path alone (the view state stays); the navigation below also clears it.
    void setPath(std::vector<SpaceNodePtr> path);
    // Nodes of the current folder ticked for the Trash in the map tab.
    const std::set<SpaceNodePtr>& checked() const { return checked_; }
    void setChecked(std::set<SpaceNodePtr> checked);
    // Files ticked in the duplicates tab.
    const std::set<std::string>& dupChecked() const { return dupChecked_; }
    void setDupChecked(std::set<std::string> paths);
    const SpaceNodePtr& selectedID() const { return selectedID_; }
    void setSelectedID(const SpaceNodePtr& node);

    // Chooses a volume (none: the current one), resets on a change and starts a scan when needed.
    void select(const std::optional<QString>& volumeID = std::nullopt);
    // Lets go of what is kept for folders that are gone: a weak key or a weak parent link
    // holds the memory a freed folder was made in (a slab of the scan's nodes).
    void forgetGoneFolders();
    // The sampled volume with `volumeID`, or none.
    std::optional<VolumeInfo> volume() const;
    // The folder shown, or none when the volume has no result.
    SpaceNodePtr currentNode() const;
    // The free space of the current volume, made once per volume and updated at each call.
    SpaceNodePtr freeNode();
    // That node as the last freeNode call left it, without reading the sample again:
    // the map's heading and its free cell show one reading. None before the first call.
    SpaceNodePtr shownFreeNode() const;
    // The node's children, at most 40: past 40, the first 39 and one node for the rest.
    std::vector<SpaceNodePtr> displayedChildren(const SpaceNodePtr& node);
    // Hover node and selection (a free-space node is selected but not hovered).
    void hover(const SpaceNodePtr& node);
    // Into a folder with children; anything else is ignored.
    void enter(const SpaceNodePtr& node);
    void back();
    // Keeps the first n levels of the path.
    void goTo(size_t n);
    // The ticked children of the current folder, in child order.
    std::vector<SpaceNodePtr> checkedChildren() const;

    // Items gone from the disk (moved to the Trash, or found gone), path to size in the
    // tree's measure: they leave the one result every tab shows (tree, folder totals,
    // largest files, duplicate candidates), the duplicate groups, both tick sets, the
    // hover card, the selection and the path.
    void forgetMoved(const std::map<std::string, uint64_t>& moved);

    // Never trashable; the app's protected folders, built once.
    static const std::unordered_set<std::string>& protectedPaths();

signals:
    void volumeIDChanged();
    void tabChanged();
    void pathChanged();
    void checkedChanged();
    void dupCheckedChanged();
    void selectedIDChanged();

private:
    // Written by select and the navigation only.
    void setVolumeID(const QString& id);
    void clearViewState();
    // The store's result of the shown volume was replaced or dropped.
    void followResult();

    Sampler& sampler_;
    ScanStore& store_;
    HoverModel hoverModel_;
    DupFinder dups_;

    QString volumeID_ = QStringLiteral("/");
    Tab tab_ = Tab::map;
    std::vector<SpaceNodePtr> path_;
    std::set<SpaceNodePtr> checked_;
    std::set<std::string> dupChecked_;
    SpaceNodePtr selectedID_;

    std::map<QString, SpaceNodePtr> freeNodes_;
    // Keyed weakly by folder: an old tree is freed with its cache entries, and a
    // control block, unlike an address, is never shared with a later node.
    std::map<std::weak_ptr<SpaceNode>, SpaceNodePtr, std::owner_less<>> groups_;
    // The result the path belongs to (weak: the model must not keep a replaced tree).
    std::weak_ptr<VolumeScan> shown_;
};
