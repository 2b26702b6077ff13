#pragma once
// Keeps a window of ours out of the taskbar and the pager: the popover, the
// toasts and the cards are parts of the status item, not windows of their own.
class QWidget;

// Sets _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER before each time `w` is
// mapped (a window manager may drop the state of a withdrawn window), and at
// once when it is shown already. Nothing off X11.
void keepOutOfTaskLists(QWidget* w);
