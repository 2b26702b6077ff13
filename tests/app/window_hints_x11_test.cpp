// The settings and onboarding windows under a real window manager (openbox):
// each gets a title bar with a close button and nothing to minimize, maximize
// or resize it with; the app alone sets the settings window's height.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app_delegate.h"
#include "settings/onboarding_window_controller.h"
#include "tests/app/delegate_components.h"
#include "tests/support/child_process.h"
#include "tests/support/view_pictures.h"
#include "tests/support/x11_marker.h"

namespace {

xcb_atom_t atom(const char* name) {
    xcb_connection_t* c = testsupport::qtConnection();
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(r);
    return a;
}

std::vector<uint32_t> cardinals(xcb_window_t window, const char* property, xcb_atom_t type) {
    xcb_connection_t* c = testsupport::qtConnection();
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(property), type, 0, 64), nullptr);
    std::vector<uint32_t> values;
    if (r && r->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        values.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return values;
}

xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(testsupport::qtConnection())).data->root; }

// A window manager's check window names itself (a killed manager leaves the
// root's property behind, naming a window that is gone).
bool managerRuns() {
    const auto check = cardinals(root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    return check.size() == 1 && cardinals(check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) == check;
}

// The actions the window manager offers for `window`, by name.
std::set<std::string> allowedActions(xcb_window_t window) {
    std::set<std::string> names;
    xcb_connection_t* c = testsupport::qtConnection();
    for (uint32_t a : cardinals(window, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM)) {
        auto* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
        if (r) names.insert(std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r))));
        free(r);
    }
    return names;
}

void settle(int ms = 200) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
}

class WindowHintsX11 : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
        ASSERT_TRUE(dir.isValid());
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        ASSERT_EQ(access("/usr/bin/openbox", X_OK), 0) << "openbox (scripts/packages.txt) is missing";
        // One manager for all the tests here, ended with the suite.
        if (!manager) {
            ASSERT_FALSE(managerRuns()) << "another window manager runs on this display";
            // Its output goes nowhere: the pipe of the first line closes once read.
            manager = std::make_unique<testsupport::ChildProcess>(
                std::vector<std::string>{"/bin/sh", "-c", "echo up; exec /usr/bin/openbox --sm-disable >/dev/null 2>&1"});
            ASSERT_GT(manager->pid(), 0);
        }
        // The check window comes first; the desktops once it has started up.
        ASSERT_TRUE(testsupport::waitUntil([] {
            return managerRuns() && !cardinals(root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL).empty();
        }));
        settle(300);
        defaults = std::make_unique<Defaults>("window-hints");
        AppComponents c = testsupport::delegateComponents(*defaults, clock, dir.path());
        c.toolReady = [] { return false; };
        d = std::make_unique<AppDelegate>(std::move(c));
    }
    void TearDown() override { d.reset(); }
    static void TearDownTestSuite() { manager.reset(); }

    // Waits until the window manager has framed `w` and named its actions.
    std::set<std::string> managedActions(QWidget* w) {
        const auto id = xcb_window_t(w->winId());
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return cardinals(id, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).size() == 4 && !allowedActions(id).empty();
        }));
        settle();
        return allowedActions(id);
    }

    void expectFixedWithCloseOnly(QWidget* w, const char* name) {
        const std::set<std::string> actions = managedActions(w);
        for (const char* absent : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
            EXPECT_FALSE(actions.count(absent)) << name << " offers " << absent;
        // Openbox keeps minimizing in its menus whatever a window asks, but it
        // draws the title bar's buttons from the Motif hints: flags, functions,
        // decorations; no minimize (0x8, 0x20) or maximize (0x10, 0x40) in either.
        const auto motif = cardinals(xcb_window_t(w->winId()), "_MOTIF_WM_HINTS", atom("_MOTIF_WM_HINTS"));
        ASSERT_GE(motif.size(), 3u) << name;
        EXPECT_EQ(motif[0] & 0x3, 0x3u) << name << ": functions and decorations given";
        EXPECT_EQ(motif[1] & 0x18, 0u) << name << ": functions";
        EXPECT_EQ(motif[2] & 0x60, 0u) << name << ": decorations";
        EXPECT_NE(motif[2] & 0x8, 0u) << name << ": a title";
        for (const char* present : {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE"})
            EXPECT_TRUE(actions.count(present)) << name << " lacks " << present;
        const auto extents = cardinals(xcb_window_t(w->winId()), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        ASSERT_EQ(extents.size(), 4u);
        EXPECT_GT(extents[2], 10u) << name << ": a title bar of the window manager's own";
        // WM_NORMAL_HINTS: flags, x, y, w, h, min w, min h, max w, max h.
        const auto hints = cardinals(xcb_window_t(w->winId()), "WM_NORMAL_HINTS", atom("WM_SIZE_HINTS"));
        ASSERT_GE(hints.size(), 9u) << name;
        EXPECT_EQ(hints[5], hints[7]) << name << ": minimum and maximum width";
        EXPECT_EQ(hints[6], hints[8]) << name << ": minimum and maximum height";
        EXPECT_EQ(int(hints[6]), w->height()) << name;
    }

    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<Defaults> defaults;
    static inline std::unique_ptr<testsupport::ChildProcess> manager;
    std::unique_ptr<AppDelegate> d;
};

TEST_F(WindowHintsX11, SettingsWindowHasAFixedSizeThatFollowsItsPage) {
    d->openSettings();
    QWidget* w = d->settingsWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return w->isVisible() && w->windowHandle()->isExposed(); }));
    expectFixedWithCloseOnly(w, "settings");
    const int top = w->geometry().top();
    const auto fits = [&] { return w->height() == d->settingsTabsHost->height() + d->settingsPages[d->settingsTab]->height(); };
    ASSERT_TRUE(testsupport::waitUntil(fits));
    for (int tab : {2, 1, 3, 0}) {
        d->selectSettingsTab(tab);
        ASSERT_TRUE(testsupport::waitUntil(fits)) << "tab " << tab << ": " << w->height();
        settle();
        EXPECT_EQ(w->geometry().top(), top) << "tab " << tab << ": the top edge stays";
        expectFixedWithCloseOnly(w, "settings after a tab change");
    }
}

TEST_F(WindowHintsX11, OnboardingWindowHasAFixedSizeAndATitleBarOfItsOwn) {
    d->showOnboarding();
    QWidget* w = d->onboarding().window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return w->isVisible() && w->windowHandle()->isExposed(); }));
    expectFixedWithCloseOnly(w, "onboarding");
    w->close();
}

}  // namespace
