// A toast on a real X server: placed under its anchor, never taking the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

#include "services/alerts/alert_center.h"
#include "services/alerts/alert_toast.h"
#include "tests/support/view_pictures.h"

namespace {

// Opens a focus-holding window, lets an AlertCenter show a toast under a second window that
// refuses focus, then compares the toast's geometry with the frame computed from the same layout
// functions.
TEST(ToastX11, PlacedUnderTheAnchorAndFocusStays) {
    testsupport::guiApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";

    QWidget focused;
    focused.setWindowTitle("focused");
    focused.setGeometry(200, 300, 300, 200);
    focused.show();
    focused.activateWindow();
    // The X server and window manager grant activation later, so the starting state is awaited;
    // without it the focus checks at the end would prove nothing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return focused.isActiveWindow(); }));

    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget anchor;
    anchor.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    anchor.setAttribute(Qt::WA_ShowWithoutActivating);
    // right() is the last column inside the area: with columns 0 to 1919 the anchor starts at 1799
    // and sits against the top right corner.
    anchor.setGeometry(avail.right() - 120, avail.top(), 120, 24);
    anchor.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return anchor.isVisible() && anchor.windowHandle()->isExposed(); }));

    AlertCenter center;
    center.anchor = &anchor;
    center.show("thermometer.sun.fill", "Running hot", "CPU at 97°C", true, 30);
    QWidget* toast = center.panel();
    ASSERT_TRUE(toast);
    // The layout needs the same two texts as show(), since the card's size follows from them.
    const QSizeF l = AlertToast::layout("Running hot", "CPU at 97°C").size;
    QRect expected =
        toastFrame(QRectF(anchor.geometry()), QRectF(avail), std::ceil(l.width()), std::ceil(l.height())).toRect();
    if (!toast->testAttribute(Qt::WA_TranslucentBackground)) {
        // Without a compositor the window is the card alone, in the card's place.
        expected = QRect(expected.topLeft() + QPoint(int(AlertToast::marginSide), int(AlertToast::marginTop)),
                         toast->size());
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return toast->geometry() == expected; }))
        << "at " << toast->geometry().x() << "," << toast->geometry().y() << " not " << expected.x() << ","
        << expected.y();
    // Lets a late focus change arrive before the focus is checked.
    QApplication::processEvents();
    EXPECT_TRUE(focused.isActiveWindow());
    EXPECT_FALSE(toast->isActiveWindow());
}

}  // namespace
