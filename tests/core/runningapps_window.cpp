// A tiny X11 client for the running-applications test: maps one top-level window
// (unless --no-window), prints its id and stays until its standard input closes.
//   --class NAME   WM_CLASS class (instance is the lower-case form)
//   --no-pid       leave out _NET_WM_PID, so only the X-Resource extension knows the owner
//   --no-window    connect nothing; just wait
#include <xcb/xcb.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string cls = "PelorinProbe";
    bool withPid = true, withWindow = true;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--class") && i + 1 < argc) cls = argv[++i];
        else if (!strcmp(argv[i], "--no-pid")) withPid = false;
        else if (!strcmp(argv[i], "--no-window")) withWindow = false;
    }
    xcb_connection_t* c = nullptr;
    if (withWindow) {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) return 2;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 120, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        std::string instance;
        for (char ch : cls) instance += static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        std::string wmClass = instance + '\0' + cls + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(wmClass.size()), wmClass.data());
        if (withPid) {
            xcb_intern_atom_reply_t* a =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen("_NET_WM_PID"), "_NET_WM_PID"), nullptr);
            uint32_t pid = static_cast<uint32_t>(getpid());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
            free(a);
        }
        xcb_map_window(c, w);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // round trip: mapped
        printf("%u\n", w);
    } else {
        printf("0\n");
    }
    fflush(stdout);
    char buf[64];
    while (read(0, buf, sizeof buf) > 0) {
    }
    if (c) xcb_disconnect(c);
    return 0;
}
