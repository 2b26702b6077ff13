#pragma once
// The space window's first tab: the current folder's children as a treemap with
// the hover card over it, beside a side panel 310 wide that says where the user
// is, how much the folder takes and how much of it can go, lists its children
// with tick boxes, and moves the ticked ones to the Trash. Navigation, ticks,
// hover and selection all live in the SpaceModel; the tab reads them.
#include "space/volume_scan.h"
#include "spacewindow/map_side_model.h"

#include <QWidget>

#include <memory>
#include <string>

class HoverTip;
class MapSidePanel;
class Prompter;
class SpaceModel;
class TreemapView;

class MapTab final : public QWidget {
public:
    static constexpr int sideWidth = 310;
    static constexpr int spacing = 14;
    static constexpr qreal initialTipHeight = 60;

    // `model` must outlive the tab.
    MapTab(SpaceModel& model, VolumeScanPtr scan, QWidget* parent = nullptr);
    ~MapTab() override;

    // A click on a cell or a row: into a folder with children; anything else
    // becomes the hovered node and the selection.
    static void open(SpaceModel& model, const SpaceNodePtr& node);

    SpaceModel& model() const { return model_; }
    const VolumeScanPtr& scan() const { return scan_; }
    // A new result of the volume (the window keeps the tab across rescans).
    void setScan(VolumeScanPtr scan);
    // The alerts of the move to the Trash; a message box when never set. Not owned.
    void setPrompter(Prompter* prompter) { prompter_ = prompter; }

    // The side panel's content, made again when it went stale or the language changed.
    const MapSide& side();
    // Runs the move to the Trash of the ticked children.
    void trashTicked();

    // How many times the side panel's content was made.
    int sideBuilds() const { return sideBuilds_; }

    TreemapView* treemap() const { return treemap_; }
    HoverTip* hoverTip() const { return tip_; }
    MapSidePanel* sidePanel() const { return panel_; }

protected:
    // The free space's and the rest's cells are named in the language of when they were listed.
    void changeEvent(QEvent* event) override;

private:
    void folderChanged();
    void sideChanged();
    // The hover card shows the cell under a still pointer after the cells changed.
    void followPointer();

    SpaceModel& model_;
    VolumeScanPtr scan_;
    std::string home_;
    Prompter* prompter_ = nullptr;

    std::weak_ptr<SpaceNode> shownFolder_;
    std::string shownFolderPath_;
    MapSide side_;
    bool sideStale_ = true;
    bool refreshQueued_ = false;
    int sideBuilds_ = 0;

    MapSidePanel* panel_;
    TreemapView* treemap_;
    HoverTip* tip_;
};
