// The panel editor's arrangement, drop targets, delayed moves and stored order.
#include <gtest/gtest.h>

#include "core/panel_item.h"
#include "core/prefs.h"
#include "settings/panel_editor_model.h"
#include "tests/settings/settings_env.h"

// Lets gtest print an item by name in failures. It stays outside the unnamed namespace because
// gtest finds it by argument-dependent lookup, which searches the namespace of PanelItem.
void PrintTo(PanelItem item, std::ostream* os) { *os << PanelItems::rawValue(item).toStdString(); }

namespace {

using P = PanelItem;
using settingstest::Store;

// Names instead of enum values, to compare with the strings of the stored list.
QStringList raw(const QList<PanelItem>& items) {
    QStringList list;
    for (PanelItem i : items) list << PanelItems::rawValue(i);
    return list;
}

// The model gets a board width of 272, a tile height of 36 and a gap of 5. Two small items next to
// each other share a row; any other item has a row to itself.
TEST(PanelEditorModel, TileFramesPairNeighbouringSmallItems) {
    Store store;
    PanelEditorModel model(*store.prefs, 272, 36, 5);
    const TileFrames frames = model.tileFrames({P::cpu, P::gpu, P::temp, P::net, P::fan, P::mem, P::disk, P::battery});
    // A half tile is (272 - 5) / 2 = 133.5 wide and the second one starts at 133.5 + 5 = 138.5.
    // Rows start 36 + 5 = 41 apart, so the sixth is at 205 and the content ends at 205 + 36 = 241.
    const QList<QRectF> expected{{0, 0, 133.5, 36},  {138.5, 0, 133.5, 36},  {0, 41, 272, 36},  {0, 82, 133.5, 36},
                                 {138.5, 82, 133.5, 36}, {0, 123, 272, 36}, {0, 164, 272, 36}, {0, 205, 272, 36}};
    EXPECT_EQ(frames.rects, expected);
    EXPECT_EQ(frames.contentHeight, 241);

    // With mem between them, cpu and gpu do not pair, and each takes the full width.
    const TileFrames split = model.tileFrames({P::cpu, P::mem, P::gpu});
    EXPECT_EQ(split.rects, (QList<QRectF>{{0, 0, 272, 36}, {0, 41, 272, 36}, {0, 82, 272, 36}}));
    // Pairing is greedy from the first item: net is left alone.
    const TileFrames greedy = model.tileFrames({P::cpu, P::gpu, P::net});
    EXPECT_EQ(greedy.rects.last(), QRectF(0, 41, 272, 36));

    const TileFrames empty = model.tileFrames({});
    EXPECT_EQ(empty.contentHeight, 0);
    // An empty board keeps the height of one tile, though its content has none.
    EXPECT_EQ(model.areaHeight(empty.contentHeight), 36);
    // An item that was not laid out gets an empty rectangle.
    EXPECT_EQ(empty.rect(P::cpu), QRectF());
}

TEST(PanelEditorModel, VisibleOrderLeavesOutHiddenItems) {
    Store store;
    // mem stands between cpu and gpu, so they can pair only once it is hidden.
    store.prefs->setPanelOrder({P::cpu, P::mem, P::gpu, P::temp, P::disk, P::net, P::fan, P::battery});
    store.prefs->setVisible(P::mem, false);
    PanelEditorModel model(*store.prefs, 272, 36, 5);
    const QList<PanelItem> visible = model.visibleOrder();
    EXPECT_EQ(visible.first(2), (QList<PanelItem>{P::cpu, P::gpu}));
    EXPECT_FALSE(visible.contains(P::mem));
    // Hiding mem brings cpu and gpu side by side.
    EXPECT_EQ(model.tileFrames(visible).rects[1], QRectF(138.5, 0, 133.5, 36));
}

// A drag of `item` begun at the centre of its tile in the default order.
struct Drag {
    // The order of the members matters: the model is built on the store's prefs, and the frames on
    // the model.
    Store store;
    PanelEditorModel model{*store.prefs, 272, 36, 5};
    // A snapshot of the layout as the drag begins. A test that changes the order or the visibility
    // afterwards must take it again before start().
    TileFrames frames = model.tileFrames(model.visibleOrder());

    // Gives the move to be scheduled, or nothing when the pointer is over no target. The order
    // does not change until applyPendingMove().
    std::optional<ScheduledMove> start(PanelItem item, QPointF to) {
        return model.dragChanged(item, frames.rect(item).center(), to, frames);
    }
    // During a drag the tiles follow the working order, otherwise the stored visible one.
    QPointF centreOf(PanelItem item) const {
        return model.tileFrames(model.dragging() ? model.order() : model.visibleOrder()).rect(item).center();
    }
};

TEST(PanelEditorModel, DropTargetIsTheHoveredTileInsideItsInset) {
    Drag d;
    // Default order: cpu gpu | temp | mem | disk | net fan | battery; content height 241.
    const auto move = d.start(P::cpu, d.centreOf(P::temp));
    ASSERT_TRUE(move);
    EXPECT_EQ(move->to, 2);
    EXPECT_EQ(move->item, P::cpu);
    EXPECT_EQ(d.model.pendingTo(), 2);
    EXPECT_EQ(d.model.pendingToken(), move->token);
    EXPECT_TRUE(d.model.dragging());
    EXPECT_EQ(d.model.lockedHeight(), 241);
    EXPECT_EQ(d.model.dragSize(), QSizeF(133.5, 36));

    struct Case {
        const char* name;
        QPointF p;
        std::optional<int> target;
    };
    // temp covers y 41 to 77 and mem starts at 82, so 79 lies in the gap and 83 in mem's top
    // margin. In temp's row, x 60 is still margin and 68.5 is inside. The content ends at 241, and
    // with the gap of 5 the line is 246: 247 gives the last index, 7, while 245 gives nothing.
    const Case cases[] = {
        {"middle of gpu", {205.25, 18}, 1},
        {"inset edge of temp, left", {68.5, 60}, 2},
        {"left margin of temp", {60, 59}, std::nullopt},
        {"top margin of mem", {136, 83}, std::nullopt},
        {"the gap between rows", {136, 79}, std::nullopt},
        {"own tile", {66.75, 18}, std::nullopt},
        {"below the lowest bottom plus gap", {136, 247}, 7},
        {"just above that line", {136, 245}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(d.model.targetAt(P::cpu, c.p), c.target) << c.name;
}

TEST(PanelEditorModel, MarginCancelsTheWaitingMoveAndAStaleTokenDoesNothing) {
    Drag d;
    const auto first = d.start(P::cpu, d.centreOf(P::temp));
    ASSERT_TRUE(first);
    // The same target again keeps the first scheduling.
    EXPECT_FALSE(d.model.dropTarget(P::cpu, d.centreOf(P::temp) + QPointF(3, 0)));
    // An unchanged token means the move scheduled first is still the valid one.
    EXPECT_EQ(d.model.pendingToken(), first->token);
    // A dead zone cancels it.
    EXPECT_FALSE(d.model.dropTarget(P::cpu, {60, 59}));
    EXPECT_FALSE(d.model.pendingTo());
    EXPECT_FALSE(d.model.pendingToken());
    // The delayed call may still come after the cancel; its old token must be refused and the
    // order left alone.
    EXPECT_FALSE(d.model.applyPendingMove(first->token, P::cpu, 2));
    EXPECT_EQ(d.model.order(), d.model.visibleOrder());
    EXPECT_EQ(d.model.order().first(3), (QList<PanelItem>{P::cpu, P::gpu, P::temp}));
}

TEST(PanelEditorModel, OnlyTheLatestTargetsMoveIsApplied) {
    Drag d;
    const auto toTemp = d.start(P::cpu, d.centreOf(P::temp));
    const auto toDisk = d.model.dropTarget(P::cpu, d.centreOf(P::disk));
    ASSERT_TRUE(toTemp && toDisk);
    EXPECT_EQ(toTemp->to, 2);
    EXPECT_EQ(toDisk->to, 4);
    EXPECT_NE(toTemp->token, toDisk->token);
    // Both delayed calls can arrive, so the token decides: the older one is refused although its
    // item and target were valid when scheduled.
    EXPECT_FALSE(d.model.applyPendingMove(toTemp->token, P::cpu, toTemp->to));
    EXPECT_TRUE(d.model.applyPendingMove(toDisk->token, P::cpu, toDisk->to));
    // `to` is the index the item ends up at: cpu leaves 0, the others close up, and it goes in at
    // 4, after disk.
    EXPECT_EQ(raw(d.model.order()), (QStringList{"gpu", "temp", "mem", "disk", "cpu", "net", "fan", "battery"}));
    EXPECT_FALSE(d.model.pendingTo());
    // Applied once: the token is spent.
    EXPECT_FALSE(d.model.applyPendingMove(toDisk->token, P::cpu, toDisk->to));
}

TEST(PanelEditorModel, BoardKeepsItsHeightWhileADragPairsTwoItems) {
    Drag d;
    d.store.prefs->setPanelOrder({P::cpu, P::mem, P::gpu, P::temp, P::disk, P::net, P::fan, P::battery});
    // The fixture took its frames from the default order, so they are measured again. cpu, mem and
    // gpu now have a row each: 7 rows and 6 gaps, 7 * 36 + 6 * 5 = 282.
    d.frames = d.model.tileFrames(d.model.visibleOrder());
    EXPECT_EQ(d.frames.contentHeight, 282);
    const auto move = d.start(P::gpu, d.centreOf(P::mem));
    ASSERT_TRUE(move);
    ASSERT_TRUE(d.model.applyPendingMove(move->token, P::gpu, move->to));
    EXPECT_EQ(raw(d.model.order()).first(3), (QStringList{"cpu", "gpu", "mem"}));
    const qreal paired = d.model.tileFrames(d.model.order()).contentHeight;
    // gpu now sits beside cpu, which saves one row: 282 - 41 = 241.
    EXPECT_EQ(paired, 241);
    // The height locked at the start of the drag holds until dragEnded(), so the board does not
    // shrink under the pointer.
    EXPECT_EQ(d.model.areaHeight(paired), 282);
    d.model.dragEnded();
    EXPECT_EQ(d.model.areaHeight(paired), 241);
}

TEST(PanelEditorModel, ReleaseBeforeTheMoveKeepsTheOrder) {
    Drag d;
    const auto move = d.start(P::cpu, d.centreOf(P::temp));
    ASSERT_TRUE(move);
    const QList<PanelItem> before = d.store.prefs->panelOrder();
    d.model.dragEnded();
    EXPECT_FALSE(d.model.dragging());
    // Ending the drag also drops the waiting move, so its token no longer works.
    EXPECT_FALSE(d.model.applyPendingMove(move->token, P::cpu, move->to));
    EXPECT_EQ(d.store.prefs->panelOrder(), before);
}

TEST(PanelEditorModel, LastItemDraggedBelowHasNoTarget) {
    Drag d;
    // Far below the content the target is the last index, 7, which is battery's own place: there
    // is nothing to move. For cpu the same point is a real target.
    EXPECT_FALSE(d.start(P::battery, {136, 400}));
    EXPECT_EQ(d.model.targetAt(P::battery, {136, 400}), std::nullopt);
    EXPECT_EQ(d.model.targetAt(P::cpu, {136, 400}), 7);
}

TEST(PanelEditorModel, DragEndStoresVisibleOrderThenHiddenItems) {
    Drag d;
    d.store.prefs->setVisible(P::cpu, false);
    d.frames = d.model.tileFrames(d.model.visibleOrder());
    // Drag gpu a little, onto no target, and let go.
    EXPECT_FALSE(d.start(P::gpu, d.frames.rect(P::gpu).center() + QPointF(6, 0)));
    d.model.dragEnded();
    // cpu was first before; being hidden, it goes behind the visible items.
    EXPECT_EQ(raw(d.store.prefs->panelOrder()),
              (QStringList{"gpu", "temp", "mem", "disk", "net", "fan", "battery", "cpu"}));
    EXPECT_EQ(d.store.reread()->stringList("panelOrder"), raw(d.store.prefs->panelOrder()));
    // Without a drag there is no working order to store.
    d.store.prefs->setPanelOrder({P::cpu, P::gpu, P::temp, P::mem, P::disk, P::net, P::fan, P::battery});
    // cpu is still hidden, so storing here would send it to the end again; its staying first shows
    // that nothing was written.
    d.model.dragEnded();
    EXPECT_EQ(d.store.prefs->panelOrder().first(), P::cpu);
}

}  // namespace
