// A small X11 application for the desktop-application tests: maps one top-level
// window, prints its id and runs until its X connection ends or, with
// --protocol, until it is asked to close through WM_DELETE_WINDOW.
//   --class NAME   WM_CLASS class (the instance is the lower-case form)
//   --protocol     list WM_DELETE_WINDOW in WM_PROTOCOLS and quit on it
//   --record FILE  first write pid, working folder and argv[1...] to FILE, each
//                  ended by a NUL byte
#include <xcb/xcb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(r);
    return a;
}

void record(const std::string& file, int argc, char** argv) {
    char cwd[4096] = "";
    if (!getcwd(cwd, sizeof cwd)) return;
    {
        std::ofstream out(file + ".part", std::ios::binary);
        out << getpid() << '\0' << cwd << '\0';
        for (int i = 1; i < argc; ++i) out << argv[i] << '\0';
    }
    rename((file + ".part").c_str(), file.c_str());  // whole or not at all
}

}  // namespace

int main(int argc, char** argv) {
    std::string cls = "PelorinProbe";
    bool protocol = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--class") && i + 1 < argc) cls = argv[++i];
        else if (!strcmp(argv[i], "--protocol")) protocol = true;
        else if (!strcmp(argv[i], "--record") && i + 1 < argc) record(argv[++i], argc, argv);
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10, 10, 160, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    std::string instance;
    for (char ch : cls) instance += static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    const std::string wmClass = instance + '\0' + cls + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(wmClass.size()), wmClass.data());
    const uint32_t pid = static_cast<uint32_t>(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS"), deleteWindow = atom(c, "WM_DELETE_WINDOW");
    if (protocol) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
    xcb_map_window(c, w);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // round trip: mapped
    printf("%u\n", w);
    fflush(stdout);

    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        const bool quit = (ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE && protocol &&
                          reinterpret_cast<xcb_client_message_event_t*>(ev)->type == protocols &&
                          reinterpret_cast<xcb_client_message_event_t*>(ev)->data.data32[0] == deleteWindow;
        free(ev);
        if (quit) break;
    }
    xcb_disconnect(c);
    return 0;
}
