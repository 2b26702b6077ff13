// The status item on a real X server with a tray host: the bar at the top right
// of the available area, clicks on bar and tray icon; the bar as a dock that
// reserves its strip and follows a change of the screen's size, its menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/app_delegate.h"
#include "platform/desktop/status_item.h"
#include "platform/runtime/defaults.h"
#include "tests/support/view_pictures.h"

namespace {

// Drives the status item from outside, through a real X server: xdotool() sends pointer events,
// strutOf() reads back the space the bar reserves, and ScreenSize changes the screen's mode and
// size. Server, tray and toolkit work asynchronously, so after most steps the tests poll with
// waitUntil() instead of checking at once. Both tests skip on another platform plugin, the first
// also without a tray program and the second without a usable RandR output. xdotool() is true for
// exit code 0 alone, so a program that fails to start or crashes counts as failure.
bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("/usr/bin/xdotool"), args) == 0;
}

TEST(StatusItemX11, BarAtTopRightAndClicksRunTheAction) {
    testsupport::guiApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty()) GTEST_SKIP() << "trayer is not installed";
    QProcess tray;
    // The tray sits at the bottom left, clear of the top right corner where the bar is checked.
    tray.start(trayer, {"--edge", "bottom", "--align", "left", "--widthtype", "pixel", "--width", "200",
                        "--height", "24", "--SetDockType", "true"});
    ASSERT_TRUE(tray.waitForStarted());
    // A started process does not own the tray yet; the delegate is created only after the tray is
    // announced.
    ASSERT_TRUE(testsupport::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));

    QTemporaryDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
    Defaults defaults("statusitem-x11");
    AppComponents c;
    c.defaults = &defaults;
    // The login item's file lies in the temporary directory, which keeps the test away from the
    // user's own autostart entries.
    c.loginItem = LoginItem(dir.path().toStdString() + "/a/p.desktop", "/bin/true");
    // Declared after defaults, which it points to, and so destroyed before it.
    AppDelegate d(std::move(c));
    int clicks = 0;
    QObject::connect(&d, &AppDelegate::statusItemClicked, [&] { ++clicks; });
    d.createStatusItem();

    QWidget* bar = d.statusItem()->anchor();
    // isVisible() is Qt's own state, while isExposed() needs the server to have shown the window.
    // The order matters too, since windowHandle() can be null until the widget has been shown.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->isVisible() && bar->windowHandle()->isExposed(); }));
    EXPECT_EQ(bar->windowTitle(), "Pelorin");
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(bar->frameGeometry().right(), avail.right());
    EXPECT_EQ(bar->frameGeometry().top(), avail.top());
    EXPECT_EQ(bar->height(), StatusItem::barHeight);

    const QPoint mid = bar->mapToGlobal(bar->rect().center());
    ASSERT_TRUE(xdotool({"mousemove", QString::number(mid.x()), QString::number(mid.y()), "click", "1"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return clicks == 1; }));

    QSystemTrayIcon* icon = d.statusItem()->tray();
    // The geometry becomes valid only once the tray has taken the icon in; before that there is no
    // point to click.
    ASSERT_TRUE(testsupport::waitUntil([&] { return icon->isVisible() && icon->geometry().isValid(); }));
    const QPoint t = icon->geometry().center();
    ASSERT_TRUE(xdotool({"mousemove", QString::number(t.x()), QString::number(t.y()), "click", "1"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return clicks == 2; }));
    // The wait above ends at the second click. This pause gives a duplicate from the same press
    // time to arrive, which would make the count 3.
    QThread::msleep(200);
    QApplication::processEvents();
    EXPECT_EQ(clicks, 2);

    // If an assertion returns earlier, the QProcess destructor kills the tray instead.
    tray.terminate();
    tray.waitForFinished();
}

// The bar's _NET_WM_STRUT_PARTIAL, read from the server.
std::optional<std::array<uint32_t, 12>> strutOf(xcb_connection_t* c, QWidget* w) {
    // The 1 asks for an existing atom only, and 21 is the name's length. An atom nobody has
    // created comes back as 0, and reading a property by that name fails, which ends in nullopt.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 21, "_NET_WM_STRUT_PARTIAL"), nullptr);
    if (!atom) return std::nullopt;
    const xcb_atom_t name = atom->atom;
    free(atom);
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(w->winId()), name, XCB_ATOM_CARDINAL, 0, 12), nullptr);
    if (!r) return std::nullopt;
    std::optional<std::array<uint32_t, 12>> out;
    // Twelve values of 4 bytes make 48. A property of another format or length counts as absent,
    // so the copy can't run past the reply.
    if (r->format == 32 && xcb_get_property_value_length(r) == 48) {
        out.emplace();
        std::memcpy(out->data(), xcb_get_property_value(r), 48);
    }
    free(r);
    return out;
}

// Sets the X screen to w × h through RandR as a display settings tool does: a
// mode of that size on the one output, then the screen's size. The mode lives
// as long as this connection.
class ScreenSize {
public:
    // An early return leaves original_ at 0, which ok() reports and which keeps the destructor
    // from changing the screen.
    ScreenSize() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        auto* res = xcb_randr_get_screen_resources_reply(c_, xcb_randr_get_screen_resources(c_, root_), nullptr);
        if (!res || res->num_outputs < 1 || res->num_crtcs < 1) {
            free(res);
            return;
        }
        // Takes the first output and the first CRTC as the pair in use, which suits a server with
        // a single output.
        output_ = xcb_randr_get_screen_resources_outputs(res)[0];
        crtc_ = xcb_randr_get_screen_resources_crtcs(res)[0];
        free(res);
        auto* info = xcb_randr_get_crtc_info_reply(c_, xcb_randr_get_crtc_info(c_, crtc_, XCB_CURRENT_TIME), nullptr);
        if (!info) return;
        // A CRTC that is switched off reports mode 0, so ok() is false in that case as well.
        original_ = info->mode;
        originalSize_ = {info->width, info->height};
        free(info);
    }
    ~ScreenSize() {
        // Has to run before the disconnect, while the connection and the mode made on it still
        // exist. Passing the original mode skips the creation of a new one.
        if (original_) set(originalSize_.width(), originalSize_.height(), original_);
        xcb_disconnect(c_);
    }
    bool ok() const { return original_ != 0; }
    QSize original() const { return originalSize_; }
    // Mode 0 means that one is made for w × h. The result is true only if both the CRTC change and
    // the final screen size were accepted.
    bool set(int w, int h, xcb_randr_mode_t mode = 0) {
        if (!mode) {
            const QByteArray name = QStringLiteral("%1x%2").arg(w).arg(h).toLatin1();
            xcb_randr_mode_info_t m{};
            m.width = uint16_t(w);
            m.height = uint16_t(h);
            // The totals below equal the visible size, with no blanking, so the refresh rate is
            // the clock divided by w × h, which is 60. For 1280 × 800 the clock is 61,440,000.
            m.dot_clock = uint32_t(60 * w * h);
            m.hsync_start = m.hsync_end = m.htotal = uint16_t(w);
            m.vsync_start = m.vsync_end = m.vtotal = uint16_t(h);
            m.name_len = uint16_t(name.size());
            auto* made = xcb_randr_create_mode_reply(
                c_, xcb_randr_create_mode(c_, root_, m, uint32_t(name.size()), name.constData()), nullptr);
            if (!made) return false;
            mode = made->mode;
            free(made);
            // A CRTC can drive an output only with a mode from that output's list, so the new mode
            // is added there first.
            if (xcb_generic_error_t* e = xcb_request_check(c_, xcb_randr_add_output_mode_checked(c_, output_, mode))) {
                free(e);
                return false;
            }
        }
        auto* res = xcb_randr_get_screen_resources_reply(c_, xcb_randr_get_screen_resources(c_, root_), nullptr);
        if (!res) return false;
        // Read after the mode was added, because the server rejects a CRTC change that carries an
        // outdated configuration time.
        const xcb_timestamp_t config = res->config_timestamp;
        free(res);
        // Shrinking: the output first, then the screen; growing the other way round.
        auto* grown = xcb_request_check(c_, xcb_randr_set_screen_size_checked(c_, root_, uint16_t(std::max(w, 1)),
                                                                              uint16_t(std::max(h, 1)), uint32_t(w / 4),
                                                                              uint32_t(h / 4)));
        free(grown);
        auto* set = xcb_randr_set_crtc_config_reply(
            c_, xcb_randr_set_crtc_config(c_, crtc_, XCB_CURRENT_TIME, config, 0, 0, mode, XCB_RANDR_ROTATION_ROTATE_0, 1,
                                          &output_),
            nullptr);
        // A null reply means that the request itself failed; a reply can still carry a refusal in
        // its status.
        const bool ok = set && set->status == XCB_RANDR_SET_CONFIG_SUCCESS;
        free(set);
        xcb_generic_error_t* e = xcb_request_check(
            c_, xcb_randr_set_screen_size_checked(c_, root_, uint16_t(w), uint16_t(h), uint32_t(w / 4), uint32_t(h / 4)));
        free(e);
        xcb_flush(c_);
        return ok && !e;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_randr_output_t output_ = 0;
    xcb_randr_crtc_t crtc_ = 0;
    xcb_randr_mode_t original_ = 0;
    QSize originalSize_;
};

TEST(StatusItemX11, BarReservesItsStripAndFollowsTheScreenSize) {
    testsupport::guiApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection());
    // Declared before the item, so it is destroyed after it and puts the original mode back even
    // when an assertion ends the test early.
    ScreenSize screen;
    if (!screen.ok()) GTEST_SKIP() << "the X server has no RandR output";

    // No watcher can answer: the bar form.
    StatusItem item(QStringLiteral("GNOME"), nullptr);
    // A title of 120 × 16 and no image: the bar's width checked below is then 120 plus the padding
    // on both sides.
    item.setContent(QSizeF(120, 16), {});
    int opened = 0;
    item.setMenu([&] {
        return QList<StatusItem::MenuEntry>{{"Open panel", [&] { ++opened; }}, {"Settings", {}}, {"Quit", {}}};
    });
    item.show();
    ASSERT_EQ(item.form(), StatusItem::Form::bar);
    QWidget* bar = item.anchor();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->isVisible() && bar->windowHandle()->isExposed(); }));

    // The bar inside the screen's free area at its top right, its own strip reserved.
    auto placedWithStrut = [&](QSize size) {
        QScreen* s = QGuiApplication::primaryScreen();
        // Until Qt has heard of the new size, the available area is the old one, and a bar still
        // in its old place would pass.
        if (s->geometry().size() != size) return false;
        const QRect avail = s->availableGeometry(), g = bar->frameGeometry();
        if (!avail.contains(g) || g.right() != avail.right() || g.top() != avail.top()) return false;
        const auto strut = strutOf(x11->connection(), bar);
        // Index 2 is the top strip's height, and 8 and 9 are its first and last column. bottom()
        // is the last row inside the bar, hence the + 1: a bar 24 high at y 0 has bottom 23 and
        // reserves 24. The left, right and bottom strips must be 0.
        return strut && (*strut)[2] == uint32_t(g.bottom() + 1) && (*strut)[8] == uint32_t(g.left()) &&
               (*strut)[9] == uint32_t(g.right()) && (*strut)[0] == 0 && (*strut)[1] == 0 && (*strut)[3] == 0;
    };
    const QSize original = screen.original();
    ASSERT_TRUE(testsupport::waitUntil([&] { return placedWithStrut(original); }));
    EXPECT_EQ(bar->width(), 120 + 2 * StatusItem::barPadding);

    ASSERT_TRUE(screen.set(1280, 800));
    EXPECT_TRUE(testsupport::waitUntil([&] { return placedWithStrut(QSize(1280, 800)); }))
        << "bar at " << bar->frameGeometry().x() << "," << bar->frameGeometry().y();
    // This second change shrinks the screen in both directions, so a bar left at its old right
    // edge would lie outside it.
    ASSERT_TRUE(screen.set(1024, 700));
    EXPECT_TRUE(testsupport::waitUntil([&] { return placedWithStrut(QSize(1024, 700)); }))
        << "bar at " << bar->frameGeometry().x() << "," << bar->frameGeometry().y();

    // A right click on the bar opens its menu; an entry runs its action.
    const QPoint mid = bar->mapToGlobal(bar->rect().center());
    ASSERT_TRUE(xdotool({"mousemove", QString::number(mid.x()), QString::number(mid.y()), "click", "3"}));
    QMenu* menu = item.menu();
    ASSERT_TRUE(testsupport::waitUntil([&] { return menu->isVisible(); }));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), "Open panel");
    // Triggered directly rather than by a pointer click, so the check does not depend on where the
    // menu opened. trigger() does not close the popup, hence the hide() after it.
    menu->actions()[0]->trigger();
    menu->hide();
    ASSERT_TRUE(testsupport::waitUntil([&] { return opened == 1; }));
}

}  // namespace
