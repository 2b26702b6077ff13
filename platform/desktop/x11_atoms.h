#pragma once
// The application's X connection and looking up X11 atoms by name, shared by the
// modules that talk to the X server.
#include <xcb/xcb.h>

// XCB_ATOM_NONE when the server has none of that name (or does not answer).
// `create`: also when no client has named the atom yet (for messages we send).
xcb_atom_t internAtom(xcb_connection_t* c, const char* name, bool create = false);

// The connection of the running Qt GUI application on X11; null elsewhere (another
// platform, no GUI application, or none at all).
xcb_connection_t* x11Connection();
