#pragma once
// Whether a compositing manager runs on the X11 screen the application uses (an
// owner of the _NET_WM_CM_S<screen> selection). Translucent windows and window
// opacity need one; without one a window's clear pixels show as black.
namespace Compositor {

// False on other platforms (offscreen, Wayland) and without an X connection.
bool running();

// Whether a window's clear pixels and opacity show: always off X11 (offscreen
// renders have them), on X11 only with a compositing manager.
bool translucentWindows();

}  // namespace Compositor
