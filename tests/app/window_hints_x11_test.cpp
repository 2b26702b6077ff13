// The settings and onboarding windows under a real window manager (openbox):
// each gets a title bar with a close button and nothing to minimize, maximize
// or resize it with; the app alone sets the settings window's height; on a
// laptop's work area (768 high with a 32-px top panel) they stay inside it,
// scroll a longer page, and come back from the app's commands when minimized.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app_delegate.h"
#include "core/l10n.h"
#include "kit/page_scroller.h"
#include "platform/desktop/popover_window.h"
#include "platform/desktop/status_item.h"
#include "settings/onboarding_view.h"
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

// A panel as a desktop has one: a dock window whose struts leave a work area
// `height` high (a laptop's 768 less the panel by default) under a 32-px strip
// at the top, whatever the screen's own height (openbox takes a strut of up to
// half the screen).
class LaptopPanel {
public:
    explicit LaptopPanel(int height = 736) : height_(height) {
        xcb_connection_t* c = testsupport::qtConnection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t w = screen->width_in_pixels;
        const uint32_t bottom = screen->height_in_pixels > 32 + height ? screen->height_in_pixels - 32 - height : 0;
        window_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, uint16_t(w), 32, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each.
        const uint32_t strut[12] = {0, 0, 32, bottom, 0, 0, 0, 0, 0, w - 1, 0, w - 1};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
        xcb_map_window(c, window_);
        xcb_flush(c);
    }
    ~LaptopPanel() {
        xcb_connection_t* c = testsupport::qtConnection();
        xcb_destroy_window(c, window_);
        xcb_flush(c);
    }
    QRect area() const { return QRect(0, 32, QGuiApplication::primaryScreen()->geometry().width(), height_); }
    // Once the window manager's work area and Qt's screen say so.
    bool ready() const { return QGuiApplication::primaryScreen()->availableGeometry() == area(); }

private:
    int height_;
    xcb_window_t window_;
};

// WM_STATE: 1 normal, 3 iconic (minimized); 0 when not managed.
uint32_t wmState(xcb_window_t window) {
    const auto state = cardinals(window, "WM_STATE", atom("WM_STATE"));
    return state.empty() ? 0 : state[0];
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

// The atoms of a window's _NET_WM_STATE, by name.
std::set<std::string> wmStates(xcb_window_t window) {
    std::set<std::string> names;
    xcb_connection_t* c = testsupport::qtConnection();
    for (uint32_t a : cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
        auto* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
        if (r) names.insert(std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r))));
        free(r);
    }
    return names;
}

bool outOfTaskLists(QWidget* w) {
    const auto states = wmStates(xcb_window_t(w->winId()));
    return states.count("_NET_WM_STATE_SKIP_TASKBAR") && states.count("_NET_WM_STATE_SKIP_PAGER");
}

TEST_F(WindowHintsX11, PopoverAndToastsAreNoTaskbarOrPagerEntries) {
    PopoverWindow& p = d->popover();
    // Twice: the manager may drop a withdrawn window's states.
    for (int round = 0; round < 2; ++round) {
        p.showAt(QRect(700, 10, 1, 1));
        ASSERT_TRUE(testsupport::waitUntil([&] { return p.windowHandle() && p.windowHandle()->isExposed(); }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return outOfTaskLists(&p); })) << "round " << round;
        // The manager keeps its own states beside ours.
        EXPECT_TRUE(wmStates(xcb_window_t(p.winId())).count("_NET_WM_STATE_ABOVE")) << "round " << round;
        p.performClose();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !p.isVisible(); }));
        settle();
    }
    d->alerts.show(QStringLiteral("bell"), QStringLiteral("Title"), QStringLiteral("Detail"), false, 5, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return d->alerts.panel() && d->alerts.panel()->isVisible(); }));
    QWidget* toast = d->alerts.panel();
    EXPECT_TRUE(testsupport::waitUntil([&] { return outOfTaskLists(toast); }));
    d->alerts.hide();
}

// A panel at the top of the screen that reserves its strip (trayer as a dock).
class TopPanel {
public:
    explicit TopPanel(int height)
        : process_({"/bin/sh", "-c",
                    "echo up; exec /usr/bin/trayer --edge top --align left --widthtype pixel --width 300 --height " +
                        std::to_string(height) + " --SetDockType true --SetPartialStrut true >/dev/null 2>&1"}) {}
    bool started() const { return process_.pid() > 0; }

private:
    testsupport::ChildProcess process_;
};

TEST_F(WindowHintsX11, TheBarFollowsTopPanelsComingAndGoing) {
    ASSERT_EQ(access("/usr/bin/trayer", X_OK), 0) << "trayer (scripts/packages.txt) is missing";
    QScreen* screen = QGuiApplication::primaryScreen();
    const int top = screen->geometry().top();
    StatusItem item(QStringLiteral("GNOME"), nullptr);
    item.setContent(QSizeF(120, 16), {});
    item.show();
    ASSERT_EQ(item.form(), StatusItem::Form::bar);
    QWidget* bar = item.anchor();
    auto barAt = [&](int y) {
        return bar->isVisible() && bar->frameGeometry().top() == y && screen->availableGeometry().top() == y + bar->height();
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return barAt(top); }))
        << "bar at " << bar->frameGeometry().y() << ", area from " << screen->availableGeometry().top();

    // A panel comes: the bar goes below it; the panel goes: the bar is back at the top.
    auto panel = std::make_unique<TopPanel>(28);
    ASSERT_TRUE(panel->started());
    EXPECT_TRUE(testsupport::waitUntil([&] { return barAt(top + 28); }))
        << "bar at " << bar->frameGeometry().y() << ", area from " << screen->availableGeometry().top();
    panel.reset();
    EXPECT_TRUE(testsupport::waitUntil([&] { return barAt(top); }))
        << "bar at " << bar->frameGeometry().y() << ", area from " << screen->availableGeometry().top();
    // And once more, a taller one.
    panel = std::make_unique<TopPanel>(40);
    EXPECT_TRUE(testsupport::waitUntil([&] { return barAt(top + 40); }))
        << "bar at " << bar->frameGeometry().y() << ", area from " << screen->availableGeometry().top();
    panel.reset();
    EXPECT_TRUE(testsupport::waitUntil([&] { return barAt(top); }))
        << "bar at " << bar->frameGeometry().y() << ", area from " << screen->availableGeometry().top();
}

// On a 1366 × 768 laptop with a 32-px top panel, the settings window in Spanish,
// left near the bottom, after a change of language and of tab lies inside the
// work area with its width, and every row of the General page can be seen
// (scrolled to where the page is taller). Minimized, it comes back from the
// menu's Settings. On a work area lower than the page, the page scrolls.
TEST_F(WindowHintsX11, SettingsWindowStaysInsideTheWorkAreaAndComesBackFromTheMenu) {
    for (const int height : {736, 480}) {
        SCOPED_TRACE(height);
        LaptopPanel panel(height);
        ASSERT_TRUE(testsupport::waitUntil([&] { return panel.ready(); })) << "the window manager's work area";
        d->prefs.setLanguage(1);
        d->openSettings();
        QWidget* w = d->settingsWindow();
        ASSERT_TRUE(testsupport::waitUntil([&] { return w->isVisible() && w->windowHandle()->isExposed(); }));
        managedActions(w);
        // Down near the bottom, as a user may have left it.
        w->move(w->x(), 32 + height - 300);
        settle();
        d->prefs.setLanguage(4);
        d->selectSettingsTab(1);
        d->selectSettingsTab(0);
        QWidget* page = d->settingsPages[0];
        auto* bar = w->findChild<QScrollBar*>();
        ASSERT_NE(bar, nullptr);
        const auto settled = [&] {
            const int room = panel.area().height() - (w->frameGeometry().height() - w->height());
            return w->height() == std::min(room, d->settingsTabsHost->height() + page->height()) &&
                   panel.area().contains(w->frameGeometry());
        };
        ASSERT_TRUE(testsupport::waitUntil(settled))
            << "frame " << w->frameGeometry().y() << "+" << w->frameGeometry().height() << ", client " << w->height()
            << ", content " << d->settingsTabsHost->height() + page->height() << ", area " << panel.area().y() << "+"
            << panel.area().height();
        settle();
        EXPECT_TRUE(panel.area().contains(w->frameGeometry()));
        EXPECT_EQ(w->width(), 320);
        EXPECT_EQ(page->width(), 320);
        const int shown = w->height() - d->settingsTabsHost->height();
        const bool scrolls = shown < page->height();
        if (height == 480) {
            EXPECT_TRUE(scrolls) << "a page taller than the work area";
        }
        EXPECT_EQ(bar->isVisible(), scrolls);
        EXPECT_EQ(bar->maximum(), scrolls ? page->height() - shown : 0);
        // At the end of the page, the last row (Permissions) is inside the window, below the strip.
        QWidget* last = page->findChild<QWidget*>("permissions");
        ASSERT_NE(last, nullptr);
        bar->setValue(bar->maximum());
        const QRect lastInWindow(last->mapTo(w, QPoint(0, 0)), last->size());
        EXPECT_GE(lastInWindow.top(), d->settingsTabsHost->height());
        EXPECT_LE(lastInWindow.bottom(), w->height());
        const std::string name = "settings-workarea-" + std::to_string(height);
        if (scrolls) {
            testsupport::savePicture(w->grab().toImage(), "shell", name + "-scrolled", testsupport::longLooks[0]);
        }
        bar->setValue(0);
        EXPECT_EQ(page->y(), d->settingsTabsHost->height());
        testsupport::savePicture(w->grab().toImage(), "shell", name, testsupport::longLooks[0]);

        // Minimized, then the menu's Settings.
        const auto id = xcb_window_t(w->winId());
        w->showMinimized();
        ASSERT_TRUE(testsupport::waitUntil([&] { return wmState(id) == 3; })) << "minimized";
        d->openSettings();
        EXPECT_TRUE(testsupport::waitUntil([&] { return wmState(id) == 1 && !w->isMinimized(); })) << "back from the menu";
        EXPECT_TRUE(testsupport::waitUntil([&] { return w->windowHandle()->isExposed(); }));
        d->prefs.setLanguage(0);
        w->close();
    }
}

// The onboarding window in Spanish on a work area lower than its page lies inside
// it and scrolls; minimized, it comes back from Permissions › Open.
TEST_F(WindowHintsX11, OnboardingWindowStaysInsideTheWorkAreaAndComesBack) {
    LaptopPanel panel(480);
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel.ready(); }));
    d->prefs.setLanguage(4);
    d->showOnboarding();
    QWidget* w = d->onboarding().window();
    ASSERT_TRUE(testsupport::waitUntil([&] { return w->isVisible() && w->windowHandle()->isExposed(); }));
    managedActions(w);
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel.area().contains(w->frameGeometry()); }))
        << w->frameGeometry().y() << "+" << w->frameGeometry().height();
    settle();
    EXPECT_TRUE(panel.area().contains(w->frameGeometry()));
    QWidget* view = d->onboarding().view();
    auto* bar = w->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), view->height() - w->height());
    EXPECT_EQ(w->width(), view->width());
    bar->setValue(bar->maximum());
    EXPECT_EQ(view->y() + view->height(), w->height()) << "its end in sight";
    testsupport::savePicture(w->grab().toImage(), "onboarding", "onboarding-workarea-480-scrolled", testsupport::longLooks[0]);
    bar->setValue(0);
    const auto id = xcb_window_t(w->winId());
    w->showMinimized();
    ASSERT_TRUE(testsupport::waitUntil([&] { return wmState(id) == 3; }));
    d->showOnboarding();
    EXPECT_TRUE(testsupport::waitUntil([&] { return wmState(id) == 1 && !w->isMinimized(); }));
    d->prefs.setLanguage(0);
    w->close();
}

}  // namespace
