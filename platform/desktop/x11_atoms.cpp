/*
 * Resolves atom names with a blocking round trip to the X server, and hands out the connection Qt
 * already holds, so that callers need not open their own.
 */
#include "platform/desktop/x11_atoms.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <memory>

xcb_atom_t internAtom(xcb_connection_t* c, const char* name, bool create) {
    // The reply is malloc'ed by xcb, so free releases it.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, create ? 0 : 1, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_connection_t* x11Connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
