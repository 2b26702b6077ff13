#pragma once
// The context menu of a treemap cell or a side-panel row: go into a folder, open
// it or show it in the file manager, tick or untick it for the Trash.
#include "space/space_node.h"

#include <QString>

#include <vector>

class QMenu;
class SpaceModel;

struct NodeMenuItem {
    enum class Action { enter, open, reveal, divider, tick };
    Action action;
    QString title;  // empty for the divider
};

// The items for `node`, in menu order; the tick item's title follows the ticks now.
std::vector<NodeMenuItem> nodeMenuItems(const SpaceModel& model, const SpaceNodePtr& node);

namespace NodeMenu {

// Adds the items to `menu`; their actions act on `model` when chosen.
void fill(QMenu& menu, SpaceModel& model, const SpaceNodePtr& node);
// Runs one item's action.
void run(NodeMenuItem::Action action, SpaceModel& model, const SpaceNodePtr& node);

}  // namespace NodeMenu
