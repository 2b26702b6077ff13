// Another X client that holds Control-Alt-M (with the modifier mask given as its
// argument). Prints "grabbed" once the server has granted the grab; on SIGTERM it
// releases the grab, waits until the server has done so, and exits.
#include <xcb/xcb.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                               (argc > 1 ? static_cast<uint16_t>(std::strtoul(argv[1], nullptr, 0)) : 0);
    const xcb_keycode_t m = 58;
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 0, root, modifiers, m, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))) {
        std::free(error);
        std::puts("refused");
        return 3;
    }
    std::puts("grabbed");
    std::fflush(stdout);

    int sig = 0;
    sigwait(&term, &sig);
    xcb_ungrab_key(c, m, root, modifiers);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has ungrabbed
    xcb_disconnect(c);
    return 0;
}
