// Another X client that holds Control-Alt-M (with the modifier mask given as its
// argument) until its standard input closes. Prints "grabbed" once the server
// has granted the grab.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    const uint16_t extra = argc > 1 ? static_cast<uint16_t>(std::strtoul(argv[1], nullptr, 0)) : 0;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | extra, 58, XCB_GRAB_MODE_ASYNC,
                                XCB_GRAB_MODE_ASYNC));
    if (error) return 3;
    std::puts("grabbed");
    std::fflush(stdout);
    char ch;
    while (read(0, &ch, 1) > 0) {
    }
    xcb_disconnect(c);
    return 0;
}
