/*
 * Turns a node into menu items and each chosen item into an action. fill() takes the list from
 * nodeMenuItems() and makes a QAction of every item but the divider; a click goes through run(),
 * which calls the model, the file manager or the tick helper.
 */
#include "spacewindow/node_menu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "core/l10n.h"
#include "platform/desktop/workspace.h"
#include "spacewindow/map_side_model.h"
#include "spacewindow/reveal.h"
#include "spacewindow/space_model.h"
#include "spacewindow/trash_flows.h"

std::vector<NodeMenuItem> nodeMenuItems(const SpaceModel& model, const SpaceNodePtr& node) {
    using A = NodeMenuItem::Action;
    std::vector<NodeMenuItem> items;
    if (!node) return items;
    const bool dir = node->kind == SpaceNode::Kind::dir;
    if (dir && !node->children.empty()) items.push_back({A::enter, L10n::text("進入")});
    // An empty path leaves out both open and reveal, since there is nothing to hand to the file
    // manager.
    if (dir && !node->path().empty()) items.push_back({A::open, L10n::text("在 Finder 打開")});
    if (!node->path().empty()) items.push_back({A::reveal, L10n::text("在 Finder 顯示")});
    // Divider and tick item are added as a pair, so the list never ends in a divider.
    if (canTrash(*node)) {
        items.push_back({A::divider, {}});
        items.push_back({A::tick, L10n::text(model.checked().count(node) ? "取消勾選" : "勾選要刪")});
    }
    return items;
}

void NodeMenu::run(NodeMenuItem::Action action, SpaceModel& model, const SpaceNodePtr& node) {
    using A = NodeMenuItem::Action;
    switch (action) {
    case A::enter: model.enter(node); break;
    case A::open: Workspace::openFolder(node->path()); break;
    case A::reveal: revealNode(*node); break;
    case A::tick: mapToggleTick(model, node); break;
    case A::divider: break;
    }
}

void NodeMenu::fill(QMenu& menu, SpaceModel& model, const SpaceNodePtr& node) {
    QPointer<SpaceModel> guard(&model);
    for (const NodeMenuItem& item : nodeMenuItems(model, node)) {
        if (item.action == NodeMenuItem::Action::divider) {
            menu.addSeparator();
            continue;
        }
        // The menu may outlive the window's model only in theory; the guard keeps it harmless.
        QObject::connect(menu.addAction(item.title), &QAction::triggered, &menu, [guard, node, action = item.action] {
            // The node is captured by shared pointer, so it stays alive while the menu is open
            // even if the tree is replaced.
            if (guard) run(action, *guard, node);
        });
    }
}
