/*
 * Watching for presses works in two stages. start() opens a private xcb connection, checks the
 * extension and its version, selects raw presses on the default screen's root window and only then
 * builds the object; a failure on the way returns null, and Connection closes what was opened.
 * From then on the socket notifier calls drain() from the Qt event loop, which empties the event
 * queue and calls onPress_ at most once per batch, however many presses it held.
 */
#include "platform/desktop/pointer_press_monitor.h"

#include <QCursor>
#include <QSocketNotifier>

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

struct PointerPressMonitor::Connection {
    xcb_connection_t* conn = nullptr;
    uint8_t opcode = 0;
    // A connection that failed to open is still an allocated object, so it needs xcb_disconnect
    // too.
    ~Connection() {
        if (conn) xcb_disconnect(conn);
    }
};

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

}  // namespace

std::unique_ptr<PointerPressMonitor> PointerPressMonitor::start(std::function<void(QPoint)> onPress) {
    if (!std::getenv("DISPLAY")) return nullptr;
    auto c = std::make_unique<Connection>();
    int screenNumber = 0;
    c->conn = xcb_connect(nullptr, &screenNumber);
    if (!c->conn || xcb_connection_has_error(c->conn)) return nullptr;

    // An array rather than a pointer, so that sizeof gives 16 and the request carries 15
    // characters without the terminator.
    const char name[] = "XInputExtension";
    Reply<xcb_query_extension_reply_t> ext(
        xcb_query_extension_reply(c->conn, xcb_query_extension(c->conn, sizeof name - 1, name), nullptr), &std::free);
    if (!ext || !ext->present) return nullptr;
    c->opcode = ext->major_opcode;
    // Raw events reach every selecting client only from XInput 2.1 on.
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c->conn, xcb_input_xi_query_version(c->conn, 2, 2), nullptr), &std::free);
    if (!version || (version->major_version < 2) || (version->major_version == 2 && version->minor_version < 1))
        return nullptr;

    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c->conn));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return nullptr;
    // The request reads the mask words straight after the head, so the two must stay adjacent; the
    // 1 is the mask's length in 4-byte units.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    // The checked form lets xcb_request_check wait for the server's verdict, so a refused
    // selection gives null instead of a monitor that never fires.
    xcb_void_cookie_t cookie = xcb_input_xi_select_events_checked(c->conn, it.data->root, 1, &mask.head);
    if (xcb_generic_error_t* err = xcb_request_check(c->conn, cookie)) {
        std::free(err);
        return nullptr;
    }
    return std::unique_ptr<PointerPressMonitor>(new PointerPressMonitor(std::move(c), std::move(onPress)));
}

PointerPressMonitor::PointerPressMonitor(std::unique_ptr<Connection> c, std::function<void(QPoint)> onPress)
    : c_(std::move(c)), onPress_(std::move(onPress)) {
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_->conn), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
}

PointerPressMonitor::~PointerPressMonitor() = default;

void PointerPressMonitor::drain() {
    bool pressed = false;
    // Read until empty: xcb may already have moved several events from the socket into its own
    // queue, and the notifier would not fire again for those.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_->conn)) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        if ((e->response_type & 0x7f) == XCB_GE_GENERIC) {
            auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(e);
            if (raw->extension == c_->opcode && raw->event_type == XCB_INPUT_RAW_BUTTON_PRESS &&
                !(raw->detail >= 4 && raw->detail <= 7))
                pressed = true;
        }
        std::free(e);
    }
    // A broken connection can leave its descriptor readable, which would wake the notifier
    // endlessly.
    if (xcb_connection_has_error(c_->conn)) notifier_->setEnabled(false);
    // Raw events carry no position: the pointer is where the press happened.
    if (pressed && onPress_) onPress_(QCursor::pos());
}
