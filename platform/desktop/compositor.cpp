/*
 * Asks the X server who owns the compositing manager's selection. The owner is queried anew on
 * each call, so the answer follows a manager that starts or stops.
 */
#include "platform/desktop/compositor.h"

#include <QGuiApplication>
#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include "platform/desktop/x11_atoms.h"

namespace {

// The screen number of DISPLAY (":0.1" is screen 1); 0 when it names none.
int displayScreen() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    // Looks for the dot only after the last colon, since a host name may hold dots: "a.b:0.1"
    // gives 1, "a.b:0" gives 0.
    const char* colon = std::strrchr(display, ':');
    const char* dot = colon ? std::strchr(colon, '.') : nullptr;
    return dot ? std::atoi(dot + 1) : 0;
}

}  // namespace

bool Compositor::running() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(displayScreen());
    const xcb_atom_t atom = internAtom(c, name.constData());
    if (atom == XCB_ATOM_NONE) return false;
    // xcb allocates the reply with malloc and leaves freeing it to the caller. A failed request
    // gives null, which counts as no manager.
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool Compositor::translucentWindows() {
    return QGuiApplication::platformName() != QLatin1String("xcb") || running();
}
