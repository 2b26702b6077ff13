// The flyout on a real X server: the panel in a tool window, the real pointer
// moved onto its CPU tile, the card window where the placement says, on the
// popover's left or, at the screen's left edge, on its right; without a
// compositing manager, a square card. The screen is saved as a picture.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

#include "panel/fly_card.h"
#include "panel/fly_host.h"
#include "panel/flyout.h"
#include "panel/flyout_hover.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/view_pictures.h"

namespace {

using testsupport::waitUntil;

// Moves the pointer onto `tile` and waits for its card to stand still, fully shown.
::testing::AssertionResult hoverAndWait(QWidget* tile, const QString& key) {
    QCursor::setPos(tile->mapToGlobal(tile->rect().center()));
    Flyout& f = Flyout::shared();
    QRect last;
    const bool ok = waitUntil([&] {
        FlyHost* h = f.host();
        if (f.shownKey() != key || !h || !h->isVisible() || h->alpha() < 1.0) return false;
        const QRect now = h->geometry();
        const bool still = now == last;
        last = now;
        return still;
    });
    if (!ok) return ::testing::AssertionFailure() << "no card for " << key.toStdString();
    return ::testing::AssertionSuccess();
}

QRect expectedFrame(QWidget* panel, QWidget* tile) {
    const QRect anchor(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    const QSize size = Flyout::shared().host()->sizeHint();
    return flyoutPlacement(anchor, FlyoutHover::panelRect(tile), size.width(), size.height(),
                           panel->screen()->availableGeometry());
}

TEST(FlyoutX11, TheCardOpensBesideThePanel) {
    // `ctest -L flyout` matches this test's label too: without a display it has nothing to run on.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    testsupport::guiApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";

    testsupport::PanelRig rig("flyout-x11");
    // The load card reads the process's load history: kept in the rig's folder.
    setenv("XDG_DATA_HOME", (rig.dir.path() + "/data").toLocal8Bit().constData(), 1);
    testsupport::feed(rig.app->sampler(), rig.clock, testsupport::desktopSnapshot());
    QWidget window;
    PanelView* panel = rig.makePanel().release();  // the window owns it
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setWindowTitle(QStringLiteral("Pelorin panel"));
    panel->setParent(&window);
    panel->reduceMotion = true;
    panel->move(0, 0);
    QCoreApplication::processEvents();
    const QSize size(300, int(panel->contentHeight()));
    panel->resize(size);
    window.resize(size);
    window.move(600, 100);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible() && window.mapToGlobal(QPoint(0, 0)) == QPoint(600, 100); }));

    Flyout& flyout = Flyout::shared();
    QWidget* host = panel;
    flyout.hostView = [host]() -> QWidget* { return host; };
    QWidget* cpu = panel->block(PanelItem::cpu);
    ASSERT_NE(cpu, nullptr);

    ASSERT_TRUE(hoverAndWait(cpu, "load-cpu"));
    const QRect left = flyout.host()->geometry();
    EXPECT_EQ(left, expectedFrame(panel, cpu));
    EXPECT_EQ(left.right() + 1, 600 + 6);  // overlapping the panel by 6
    const QString dir = QStringLiteral(PELORIN_BINARY_DIR "/pictures/panel");
    QDir().mkpath(dir);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(screen.save(dir + "/flyout-placement.png"));

    // Without a compositing manager (as on bare Xvfb) the window is cut to a
    // square-cornered card: its corner pixels are the card's edge, not the desktop.
    FlyHost* cardWindow = flyout.host();
    if (!cardWindow->translucent()) {
        auto* card = dynamic_cast<FlyCard*>(cardWindow->card());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(cardWindow->mask(), QRegion(card->cardRect()));
        const QRect shown = card->cardRect().translated(cardWindow->geometry().topLeft());
        const Palette::Scheme scheme = Palette::scheme(card);
        const QColor bg = Palette::color(Palette::bg, scheme);
        const QColor edge = testsupport::over(Palette::color(Palette::track, scheme), bg);
        for (const QPoint corner : {shown.topLeft(), shown.topRight(), shown.bottomLeft(), shown.bottomRight()})
            EXPECT_TRUE(testsupport::probe(screen, corner, edge));
        EXPECT_TRUE(testsupport::probe(screen, shown.topLeft() + QPoint(2, 2), bg));
    }

    // Away from the panel the card goes; at the screen's left edge it opens on the right.
    QCursor::setPos(1200, 700);
    ASSERT_TRUE(waitUntil([&] { return !flyout.host()->isVisible(); }));
    window.move(0, 100);
    ASSERT_TRUE(waitUntil([&] { return window.mapToGlobal(QPoint(0, 0)) == QPoint(0, 100); }));
    ASSERT_TRUE(hoverAndWait(cpu, "load-cpu"));
    const QRect right = flyout.host()->geometry();
    EXPECT_EQ(right, expectedFrame(panel, cpu));
    EXPECT_EQ(right.left(), 300 - 6);
    flyout.hostView = nullptr;
    flyout.hide();
}

}  // namespace
