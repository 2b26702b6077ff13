// The benchmark's panel window on a real X server: mapped and really drawn,
// yet nowhere on the screen, so nothing covers the user's screen where no
// compositor makes it see-through.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include "diagnostics/bench.h"
#include "tests/support/view_pictures.h"
#include "tests/support/x11_marker.h"

namespace {

class PaintCounter final : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(BenchWindow, BesideEveryScreen) {
    // Screens can start at negative coordinates: the second spans x from -1920 to 1600, so a fixed
    // spot such as x = -400 would fall inside it. The rectangle has to be worked out from the
    // screen it is given.
    const QRect screens[] = {{0, 0, 1600, 1000}, {-1920, 0, 3520, 1200}, {0, -300, 2560, 1740}};
    for (const QRect& s : screens) {
        const QRect r = benchWindowRect(s);
        EXPECT_EQ(r.size(), QSize(380, 700));
        EXPECT_FALSE(r.intersects(s)) << s.x() << "," << s.y() << " " << s.width() << "x" << s.height();
    }
}

TEST(BenchWindow, MappedAndDrawnOutsideTheRootWindow) {
    testsupport::guiApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
    const std::unique_ptr<QWidget> host = makeBenchWindow();
    auto* panel = new PaintCounter(host.get());
    panel->setGeometry(0, 0, 300, host->height());
    host->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->paints > 0; })) << "the panel was never drawn";
    const int first = panel->paints;
    // The first paint could come from showing the window alone. One more after update() proves
    // that changes are still drawn while the window is out of sight.
    panel->update();
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->paints > first; })) << "a change is drawn again";

    xcb_connection_t* c = testsupport::qtConnection();
    const auto window = xcb_window_t(host->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    ASSERT_NE(attributes, nullptr);
    // Viewable means that the window and its parents are mapped. It says nothing about lying
    // inside the root window's area, which is why the position is checked separately below.
    EXPECT_EQ(attributes->map_state, XCB_MAP_STATE_VIEWABLE);
    EXPECT_TRUE(attributes->override_redirect) << "no window manager moves it back";
    // xcb hands over replies as malloc'd memory that the caller owns, so each one is freed once
    // its values are read.
    free(attributes);
    auto* rootGeometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    // The geometry reply gives a position relative to the parent window. Translating the window's
    // corner 0,0 to the root gives its place on the screen.
    auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    ASSERT_TRUE(rootGeometry && geometry && at);
    const QRect screen(0, 0, rootGeometry->width, rootGeometry->height);
    const QRect placed(at->dst_x, at->dst_y, geometry->width, geometry->height);
    free(rootGeometry);
    free(geometry);
    free(at);
    EXPECT_EQ(placed.size(), QSize(380, 700));
    EXPECT_FALSE(placed.intersects(screen)) << "at " << placed.x() << "," << placed.y();
    host->hide();
}

}  // namespace
