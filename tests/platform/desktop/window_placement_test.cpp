// Keeping a window inside its work area, and a page taller than its window
// scrolling under the strip above it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <climits>

#include "kit/page_scroller.h"
#include "platform/desktop/window_placement.h"
#include "tests/support/qt_app.h"

namespace {

TEST(WindowPlacement, MovesAFrameTheLeastToLieInsideTheArea) {
    // A laptop's work area below a 32-px panel.
    const QRect area(0, 32, 1366, 736);
    struct Case {
        const char* name;
        QRect frame;
        QPoint expected;
    } cases[] = {
        {"inside", QRect(100, 100, 320, 500), QPoint(100, 100)},
        {"grown past the bottom", QRect(500, 300, 320, 752), QPoint(500, 32)},
        {"past the bottom by 10", QRect(500, 200, 320, 578), QPoint(500, 190)},
        {"under the panel", QRect(10, 0, 320, 300), QPoint(10, 32)},
        {"past the right edge", QRect(1200, 40, 320, 300), QPoint(1046, 40)},
        {"left of the screen", QRect(-50, 40, 320, 300), QPoint(0, 40)},
        {"taller than the area", QRect(10, 300, 320, 900), QPoint(10, 32)},
        {"wider than the area", QRect(500, 40, 1500, 300), QPoint(0, 40)},
        {"far off every screen", QRect(INT_MAX - 400, INT_MIN + 10, 320, 300), QPoint(1046, 32)},
    };
    for (const Case& c : cases) {
        const QRect placed = WindowPlacement::inside(c.frame, area);
        EXPECT_EQ(placed.topLeft(), c.expected) << c.name;
        EXPECT_EQ(placed.size(), c.frame.size()) << c.name;
    }
    EXPECT_EQ(WindowPlacement::inside(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10)) << "no screen";
}

class PageScrollerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::qtApp<QApplication>("test_window_placement"); }
};

// A 700-high page under a 40-high strip in a 500-high window: 240 rows hidden
// at first, reached by the wheel, and the strip stays over the page.
TEST_F(PageScrollerTest, APageTallerThanItsRoomScrollsUnderTheStrip) {
    QWidget window;
    window.resize(320, 500);
    auto* strip = new QWidget(&window);
    strip->setGeometry(0, 0, 320, 40);
    auto* page = new QWidget(&window);
    page->resize(320, 700);
    auto* scroller = new PageScroller(&window);
    scroller->place(page, 40, 700, 460);
    window.show();
    QScrollBar* bar = scroller->bar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 240);
    EXPECT_EQ(bar->geometry(), QRect(320 - PageScroller::barWidth, 40, PageScroller::barWidth, 460));
    EXPECT_EQ(page->geometry(), QRect(0, 40, 320, 700)) << "the page keeps its width";

    QWheelEvent down(QPointF(100, 200), window.mapToGlobal(QPointF(100, 200)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &down);
    EXPECT_EQ(scroller->offset(), 3 * bar->singleStep());
    EXPECT_EQ(page->y(), 40 - scroller->offset());
    // The strip is drawn over the page that moved under it.
    EXPECT_EQ(window.childAt(100, 20), strip);

    scroller->reveal(680, 700);
    EXPECT_EQ(scroller->offset(), 240);
    EXPECT_EQ(page->y(), 40 - 240);

    // The page shrinks to fit: no bar, back at its place.
    page->resize(320, 400);
    scroller->place(page, 40, 400, 460);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(scroller->offset(), 0);
    EXPECT_EQ(page->y(), 40);
}

}  // namespace
