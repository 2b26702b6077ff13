#pragma once
// Tests on a real X server: a marker that tells when every X event sent before
// it has been handled (and what those posted to the main queue has run), and
// xdotool runs for keys and clicks.
#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/spawn.h"
#include "tests/support/qt_app.h"

namespace testsupport {

inline xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Sees the marker come through Qt's event stream, then lets the main queue catch up.
class Marker final : public QAbstractNativeEventFilter {
public:
    Marker() {
        window_.create();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Marker() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // Returns once every X event that arrived before this call has been handled
    // and everything those posted to the main queue has run.
    bool settle() {
        const uint32_t token = ++sent_;
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = static_cast<xcb_window_t>(window_.winId());
        ev.type = XCB_ATOM_STRING;
        ev.data.data32[0] = kMagic;
        ev.data.data32[1] = token;
        xcb_connection_t* c = qtConnection();
        xcb_send_event(c, 0, ev.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(c);
        return testsupport::waitUntil([&] { return settled_ == token; });
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* generic = static_cast<xcb_generic_event_t*>(message);
        if ((generic->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        auto* ev = reinterpret_cast<xcb_client_message_event_t*>(generic);
        if (ev->data.data32[0] != kMagic) return false;
        const uint32_t token = ev->data.data32[1];
        mainQueue().async([this, token] { settled_ = token; });
        return true;
    }

private:
    static constexpr uint32_t kMagic = 0x484b4559;
    QWindow window_;
    uint32_t sent_ = 0;
    uint32_t settled_ = 0;
};

// One xdotool run; it syncs with the server before it exits.
inline void xdotool(const std::vector<std::string>& args) {
    SpawnOptions options;
    options.timeoutSeconds = 30;
    SpawnResult r = spawnRun("/usr/bin/xdotool", args, options);
    ASSERT_TRUE(r.ok()) << r.launchError << r.err;
}

}  // namespace testsupport
