#pragma once
// Keeping the app's own windows reachable: inside the work area of their screen
// (the screen less the panels' reserved strips), and back in front, minimized or
// not, when one of the app's commands asks for them.
#include <QRect>

#include <functional>

class QWidget;

namespace WindowPlacement {

// `frame` moved as little as it takes to lie inside `area`; a frame larger than
// the area keeps its top (left) edge on the area's. An empty area changes nothing.
QRect inside(const QRect& frame, const QRect& area);

// The work area of the screen that holds `w` (the primary screen's when it has
// none yet); empty when there is no screen.
QRect workArea(const QWidget* w);

// The height the window manager adds above and below `w`'s client area: 0 before
// it is framed.
int chrome(const QWidget* w);

// Moves a visible window so that its frame lies inside its work area; true when
// it moved.
bool keepInside(QWidget* w);

// Calls `changed` (on a later turn of the event loop) each time the window
// manager sets the extents of `w`'s frame: a title bar may come after the last
// move the window saw. For the life of `w`; nothing where there is no X11.
void onFrameChange(QWidget* w, std::function<void()> changed);

// Un-minimizes, shows, raises and activates `w`.
void bringToFront(QWidget* w);

}  // namespace WindowPlacement
