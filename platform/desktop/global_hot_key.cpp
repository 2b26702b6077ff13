// The grabs go through Qt's own connection so that the key events arrive in Qt's
// event stream, where a native event filter picks them up on the main thread.
#include "platform/desktop/global_hot_key.h"
#include "platform/desktop/x11_atoms.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace GlobalHotKey {
namespace {

// CapsLock and NumLock (Mod2 on every common keymap) must not change what a key does.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr uint16_t kIgnoredMask = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
constexpr uint16_t kModifierBits = 0xff;  // Shift .. Mod5; the rest of `state` is pointer buttons

// What is grabbed now, for the filter.
std::vector<Combination>& registered() {
    static std::vector<Combination> list;
    return list;
}

std::vector<xcb_window_t> rootWindows(xcb_connection_t* c) {
    std::vector<xcb_window_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) roots.push_back(it.data->root);
    return roots;
}

bool isRoot(xcb_connection_t* c, xcb_window_t w) {
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        if (it.data->root == w) return true;
    return false;
}

const Combination* findRegistered(uint8_t keycode, std::optional<uint16_t> state) {
    for (const Combination& r : registered()) {
        if (r.keycode != keycode) continue;
        if (!state || (*state & kModifierBits & ~kIgnoredMask) == r.modifiers) return &r;
    }
    return nullptr;
}

class FilterHandler final : public Handler, public QAbstractNativeEventFilter {
public:
    FilterHandler(xcb_connection_t* c, std::function<void()> pressed) : connection_(c), pressed_(std::move(pressed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FilterHandler() override {
        if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* generic = static_cast<xcb_generic_event_t*>(message);
        const uint8_t type = generic->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
        // Press and release events share one layout.
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(generic);
        if (!isRoot(connection_, key->event)) return false;
        if (type == XCB_KEY_RELEASE) {
            // Modifiers may go up first, so any release of the key ends the press.
            if (!findRegistered(key->detail, std::nullopt)) return false;
            if (held_ == key->detail) held_.reset();
            lastRelease_ = {key->detail, key->time};
            return true;
        }
        if (!findRegistered(key->detail, key->state)) return false;
        // Autorepeat: a press while the key is down (detectable autorepeat), or one
        // with the very time stamp of the release just before it (classic
        // autorepeat sends release and press pairs).
        const bool repeat = held_ == key->detail ||
                            (lastRelease_ && lastRelease_->keycode == key->detail && lastRelease_->time == key->time);
        held_ = key->detail;
        if (!repeat) pressed_();
        return true;
    }

private:
    struct Release {
        uint8_t keycode;
        xcb_timestamp_t time;
    };
    xcb_connection_t* connection_;
    std::function<void()> pressed_;
    std::optional<uint8_t> held_;
    std::optional<Release> lastRelease_;
};

class GrabRegistration final : public Registration {
public:
    GrabRegistration(xcb_connection_t* c, Combination combination) : connection_(c), combination_(combination) {
        registered().push_back(combination);
    }
    ~GrabRegistration() override {
        auto& list = registered();
        auto it = std::find_if(list.begin(), list.end(), [&](const Combination& r) {
            return r.keycode == combination_.keycode && r.modifiers == combination_.modifiers;
        });
        if (it != list.end()) list.erase(it);
        // After the application object is gone its connection is closed.
        if (x11Connection() == connection_) ungrab(connection_, combination_);
    }

    static void ungrab(xcb_connection_t* c, Combination combination) {
        for (xcb_window_t root : rootWindows(c))
            for (uint16_t lock : kLockMasks) xcb_ungrab_key(c, combination.keycode, root, combination.modifiers | lock);
        xcb_flush(c);
    }

private:
    xcb_connection_t* connection_;
    Combination combination_;
};

}  // namespace

std::unique_ptr<Handler> installHandler(std::function<void()> pressed) {
    xcb_connection_t* c = x11Connection();
    if (!c) return nullptr;
    return std::make_unique<FilterHandler>(c, std::move(pressed));
}

std::unique_ptr<Registration> registerCombination(Combination combination) {
    xcb_connection_t* c = x11Connection();
    if (!c) return nullptr;
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_window_t root : rootWindows(c))
        for (uint16_t lock : kLockMasks)
            cookies.push_back(xcb_grab_key_checked(c, 0, root, combination.modifiers | lock, combination.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            refused = true;  // BadAccess: another client holds this variant
            free(error);
        }
    }
    if (refused) {
        // Ungrabbing touches only this client's grabs, so the refused variants are harmless here.
        GrabRegistration::ungrab(c, combination);
        return nullptr;
    }
    return std::make_unique<GrabRegistration>(c, combination);
}

}  // namespace GlobalHotKey
