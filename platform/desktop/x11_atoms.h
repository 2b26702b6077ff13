#pragma once
// Looking up X11 atoms by name, shared by the modules that talk to the X server.
#include <xcb/xcb.h>

// XCB_ATOM_NONE when the server has none of that name (or does not answer).
// `create`: also when no client has named the atom yet (for messages we send).
xcb_atom_t internAtom(xcb_connection_t* c, const char* name, bool create = false);
