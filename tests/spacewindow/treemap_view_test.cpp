// The treemap widget: pixels where the design fixes them, the cached cell
// layer, pointer and click reports, and the pictures.
#include "spacewindow/treemap_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <set>

#include "core/l10n.h"
#include "tests/spacewindow/treemap_fixture.h"
#include "tests/spacewindow/view_backdrop.h"
#include "tests/support/view_pictures.h"

namespace {

using testsupport::Look;

// Googletest builds a new fixture object for each test, so a test may change a node of its folder
// in place without affecting the others.
class TreemapViewTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, because widgets need a running application object.
    static void SetUpTestSuite() { testsupport::guiApp("test_treemap"); }
    // The fixture folder in `view` of `size`, outlining the cell `hover` holds.
    void prepare(TreemapView& view, HoverModel& hover, QSize size) {
        view.resize(size);
        view.setNodes(folder.nodes());
        view.setHover(&hover);
    }
    treemaptest::Folder folder;
};

// Throws when the node has no box, which fails the test instead of letting it go on with a made-up
// position.
const Treemap::Box& boxOf(TreemapView& view, const SpaceNodePtr& node) {
    for (const auto& b : view.boxes())
        if (b.node == node) return b;
    throw std::runtime_error("no box");
}

QPoint centre(TreemapView& view, const SpaceNodePtr& node) { return boxOf(view, node).rect.center().toPoint(); }

// A whole-point position inside `r` (pointer events carry whole points).
QPoint integerPointIn(const QRectF& r) {
    // Rounds up to the first whole point at or after the left and top edges, which belong to the
    // box. A box starting at 12.3 gives 13 and so must reach past 13; a thinner one may hold no
    // whole point, and the check then fails.
    const QPoint p(int(std::ceil(r.left())), int(std::ceil(r.top())));
    EXPECT_TRUE(p.x() < r.right() && p.y() < r.bottom());
    return p;
}

// Uses plain spots whose colour is certain: the middle of a cell and the straight middle parts of
// its outline, away from rounded corners.
TEST_F(TreemapViewTest, ProbesInBothSchemes) {
    for (const Palette::Scheme scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        SCOPED_TRACE(testsupport::schemeName(scheme));
        TreemapView view;
        HoverModel hover;
        prepare(view, hover, QSize(1080, 680));
        // Label text or an icon could otherwise cover a probed pixel.
        view.setLabels(false);
        hover.setNode(folder.videos);
        const QImage image = spacetest::renderOverBackground(view, {scheme, testsupport::en});
        const QColor bg = Palette::color(Palette::bg, scheme);

        const Treemap::Box& first = boxOf(view, folder.videos);
        ASSERT_EQ(first.rank, 0);
        EXPECT_TRUE(testsupport::probe(image, first.rect.center().toPoint(), Treemap::palette(0, scheme)));
        // Free space has only a dashed border, so the window background shows through its middle.
        EXPECT_TRUE(testsupport::probe(image, centre(view, folder.free), bg));
        // The 3-point outline is centred on the edge of the inset cell, 3 points inside the box.
        const QRectF inset = first.rect.adjusted(3, 3, -3, -3);
        // The outline reaches 1.5 points to each side of the inset edge. With that edge at 3 it
        // spans 1.5 to 4.5, so pixels 2 and 3 are both fully covered.
        const int midY = int(inset.center().y()), midX = int(inset.center().x());
        for (const QPoint at : {QPoint(int(inset.left()) - 1, midY), QPoint(int(inset.left()), midY),
                                QPoint(midX, int(inset.top()) - 1), QPoint(midX, int(inset.top()))})
            EXPECT_TRUE(testsupport::probe(image, at, Palette::hot, scheme, bg));
        // A hovered node outside the boxes draws no outline.
        hover.setNode(treemaptest::item("gone", "/gone", treemaptest::Kind::file, 1));
        const QImage none = spacetest::renderOverBackground(view, {scheme, testsupport::en});
        // The same pixel lies just inside the cell, so without an outline it shows the plain fill
        // of rank 0.
        EXPECT_TRUE(testsupport::probe(none, QPoint(int(inset.left()), midY), Treemap::palette(0, scheme)));
    }
}

// Covers both ways to have no cells: no nodes at all, and a node whose size is 0.
TEST_F(TreemapViewTest, EmptyDrawsNothingAndReportsNothing) {
    for (const auto& nodes : {std::vector<SpaceNodePtr>{}, std::vector<SpaceNodePtr>{treemaptest::item("z", "/z", treemaptest::Kind::file, 0)}}) {
        TreemapView view;
        view.resize(300, 200);
        view.setNodes(nodes);
        // Rendered without a backdrop, so a pixel the view did not paint keeps alpha 0.
        const QImage image = testsupport::render(view, {Palette::Scheme::dark, testsupport::en});
        bool blank = true;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) blank = blank && image.pixelColor(x, y).alpha() == 0;
        EXPECT_TRUE(blank);
        EXPECT_EQ(view.nodeAt({150, 100}), nullptr);
    }
}

// The cell image is painted again only when what it shows changes.
TEST_F(TreemapViewTest, CellLayerRebuilds) {
    TreemapView view;
    HoverModel hover;
    prepare(view, hover, QSize(600, 400));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Hovering goes through the model as in real use, so each move can shift the outline and ask
    // for a repaint.
    view.setOnHover([&](const SpaceNodePtr& n) { hover.setNode(n); });
    // repaint() paints at once, unlike update(), so the count read next is settled. Showing the
    // window may already have painted, hence the check for at least one build.
    view.repaint();
    const int built = view.cellLayerBuilds();
    ASSERT_GE(built, 1);

    std::set<SpaceNodePtr> seen;
    for (int i = 0; i < 200; ++i) {
        // The remainders keep x within 5 to 594 and y within 5 to 394, inside the 600 x 400 view,
        // while the steps scatter the points across many cells.
        QTest::mouseMove(&view, QPoint(5 + (i * 37) % 590, 5 + (i * 53) % 390));
        view.repaint();
        seen.insert(hover.node());
    }
    EXPECT_EQ(view.cellLayerBuilds(), built);
    // Shows that the pointer really crossed several cells; otherwise an unchanged build count
    // would prove nothing.
    EXPECT_GT(seen.size(), 3u);

    // The steps run in order on one view, and the "again" and "same" rows rely on the state left
    // by the row before. Passing equal nodes to setNodes rebuilds, while repeating a mini or
    // scheme value does not. Changing a node's size in place rebuilds without any call to the
    // view, so painting itself has to notice it.
    const struct {
        const char* what;
        std::function<void()> change;
        bool rebuilds;
    } steps[] = {
        {"same nodes again", [&] { view.setNodes(folder.nodes()); }, true},
        {"nothing", [] {}, false},
        {"a size in place", [&] { folder.notes->size = 50'000'000'000; }, true},
        {"mini", [&] { view.setMini(true); }, true},
        {"mini again", [&] { view.setMini(true); }, false},
        {"labels", [&] { view.setLabels(false); }, true},
        {"scheme", [&] { Palette::setScheme(&view, Palette::Scheme::dark); }, true},
        {"same scheme", [&] { Palette::setScheme(&view, Palette::Scheme::dark); }, false},
        {"size", [&] { view.resize(500, 400); }, true},
        {"hover", [&] { hover.setNode(folder.usr); }, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = view.cellLayerBuilds();
        s.change();
        view.repaint();
        // The layer is rebuilt while painting, so the count is compared after the repaint, and one
        // change must cost exactly one build.
        EXPECT_EQ(view.cellLayerBuilds(), before + (s.rebuilds ? 1 : 0));
    }
}

// The event counts build on each other through the test, so adding or moving a pointer event
// changes the sizes expected further down.
TEST_F(TreemapViewTest, PointerAndClicks) {
    TreemapView view;
    HoverModel hover;
    prepare(view, hover, QSize(1080, 680));
    std::vector<SpaceNodePtr> hovered, tapped, menus;
    // As the map tab does: the hovered node goes to the hover model.
    view.setOnHover([&](const SpaceNodePtr& n) {
        hovered.push_back(n);
        hover.setNode(n);
    });
    view.setOnTap([&](const SpaceNodePtr& n) { tapped.push_back(n); });
    view.setMenu([&](QMenu& m, const SpaceNodePtr& n) {
        menus.push_back(n);
        m.addAction(QString::fromUtf8(n->name()));
    });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Positions are taken after the window is exposed, when the layout that receives the events is
    // in place.
    const QPoint inUsr = centre(view, folder.usr), inFree = centre(view, folder.free);
    QTest::mouseMove(&view, inUsr);
    ASSERT_EQ(hovered.size(), 1u);
    EXPECT_EQ(hovered.back(), folder.usr);
    EXPECT_EQ(hover.point(), QPointF(inUsr));
    // A cell too small to draw is still hovered.
    const QPoint inTiny = integerPointIn(boxOf(view, folder.small).rect);
    // Confirms the premise first: if the fixture or geometry changed so that this cell were drawn,
    // the hover check below would lose its meaning.
    ASSERT_FALSE(treemapCell(boxOf(view, folder.small), Treemap::geometry(false), false, true).drawn);
    QTest::mouseMove(&view, inTiny);
    EXPECT_EQ(hovered.back(), folder.small);

    // Sent directly, since no real pointer leaves the window. It is the third report after the two
    // moves and carries null.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    ASSERT_EQ(hovered.size(), 3u);
    EXPECT_EQ(hovered.back(), nullptr);
    EXPECT_EQ(hover.point(), QPointF(inTiny));  // the hover model is not told of the leave

    // Free space is not a file or folder, yet it reports taps like other cells.
    QTest::mouseClick(&view, Qt::LeftButton, {}, inFree);
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped.back(), folder.free);
    // Pressed on one cell, released on another: no tap.
    QTest::mousePress(&view, Qt::LeftButton, {}, inFree);
    // A tap needs press and release on the same node, so the count stays at 1.
    QTest::mouseRelease(&view, Qt::LeftButton, {}, inUsr);
    EXPECT_EQ(tapped.size(), 1u);
    // A double click (press, release, double-click press, release) reports once.
    QTest::mouseClick(&view, Qt::LeftButton, {}, inUsr);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, inUsr);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, inUsr);
    // The whole sequence adds one tap, from 1 to 2. Reporting on the second release as well would
    // give 3.
    ASSERT_EQ(tapped.size(), 2u);
    EXPECT_EQ(tapped.back(), folder.usr);
    QTest::mouseClick(&view, Qt::RightButton, {}, inUsr);
    EXPECT_EQ(tapped.size(), 2u);

    const QPoint inMovie = centre(view, folder.movie);
    // The event carries both the view position, which finds the node, and the global position,
    // which a popup menu needs.
    QContextMenuEvent context(QContextMenuEvent::Mouse, inMovie, view.mapToGlobal(inMovie));
    QApplication::sendEvent(&view, &context);
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus.back(), folder.movie);
    // The popup is looked up after sendEvent returns, so the view must open its menu without
    // blocking; a nested menu loop would hang the test here.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QString::fromUtf8(folder.movie->name()));
    // Closed explicitly so the popup does not keep its input grab after the test.
    menu->close();
}

// The view passes the pointer position to the hover model only when a hover callback is set. Here
// the model already has a node and the pointer crosses many cells, yet its point keeps the default
// (0, 0).
TEST_F(TreemapViewTest, WithoutOnHoverNothingIsReported) {
    TreemapView view;
    HoverModel hover;
    prepare(view, hover, QSize(600, 400));
    hover.setNode(folder.usr);
    // The spy also catches a point that was changed and then set back, which comparing the final
    // value alone would miss.
    QSignalSpy moved(&hover, &HoverModel::pointChanged);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < 20; ++i) QTest::mouseMove(&view, QPoint(10 + 25 * i, 10 + 15 * i));
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(hover.point(), QPointF());
}

// The share of the picture's pixels left in the window's background colour.
double backgroundShare(const QImage& image, testsupport::Look look) {
    // Alpha is masked off on both sides of the comparison, so only red, green and blue decide.
    const QRgb bg = Palette::color(Palette::bg, look.scheme).rgb();
    qint64 bare = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) bare += (image.pixel(x, y) & 0xFFFFFF) == (bg & 0xFFFFFF);
    // The lower bound of 1 avoids dividing by zero for an empty image.
    return double(bare) / double(std::max<qint64>(1, qint64(image.width()) * image.height()));
}

// Saves pictures for people to look at and adds one coarse check. Free space fills about a fifth
// of the map (90 of some 434 billion bytes) and is mostly bare, so the limit of one half leaves
// room for it and the gaps, while an unpainted map would come close to 1.
TEST_F(TreemapViewTest, Pictures) {
    for (const Look look : testsupport::allLooks) {
        TreemapView view;
        HoverModel hover;
        prepare(view, hover, QSize(1080, 680));
        hover.setNode(folder.flatpak);
        const QImage image = spacetest::renderOverBackground(view, look, 2);
        EXPECT_FALSE(testsupport::savePicture(image, "spacewindow", "treemap", look).empty());
        // The cells cover the map: an empty map keeps the bare background.
        EXPECT_LT(backgroundShare(image, look), 0.5);

        // The mini map gets no hover model, so this also shows that the view paints without one.
        TreemapView mini;
        mini.resize(202, 88);
        mini.setMini(true);
        mini.setNodes(folder.nodes());
        const QImage miniImage = spacetest::renderOverBackground(mini, look, 2);
        EXPECT_FALSE(testsupport::savePicture(miniImage, "spacewindow", "treemap-mini", look).empty());
        EXPECT_LT(backgroundShare(miniImage, look), 0.5);
    }
}

}  // namespace
