#pragma once
// What the program does with its command line: one of the diagnostic modes, or
// the menu-bar application.
#include <string>
#include <vector>

enum class EntryMode { scanTest, selfTest, bench, snapshots, application };

struct EntryChoice {
    EntryMode mode = EntryMode::application;
    std::string argument;  // the report file of scanTest, the folder of snapshots

    bool operator==(const EntryChoice&) const = default;
};

// `args` is the whole argument vector, program path first. Arguments are
// compared whole and case-sensitively; a flag that needs a following argument
// and has none is passed over.
EntryChoice chooseEntry(const std::vector<std::string>& args);

// Whether the windowed application can start. Qt aborts without a display, so
// this looks first: a platform other than xcb named in QT_QPA_PLATFORM is left
// to Qt; otherwise the X server that DISPLAY names must accept a connection.
bool displayUsable();
inline constexpr const char* noDisplayMessage = "pelorin: no display (set DISPLAY to an X11 or XWayland display)";

// The line a start from a terminal prints once the status item shows: where to
// look for its figures and how the panel opens.
inline constexpr const char* startedMessage =
    "pelorin: running. Its figures are in the small bar at the top right of the screen "
    "(and its glyph in the system tray where one runs); Ctrl+Alt+M opens the panel.";
// The desktop's panel shows the item, and its figures only in the bar.
inline constexpr const char* startedBesidePanelMessage =
    "pelorin: running. Its figures are in the small bar at the top right of the screen "
    "and its glyph in the desktop's panel; Ctrl+Alt+M opens the panel.";
// The desktop's panel shows the item with its figures.
inline constexpr const char* startedInPanelMessage =
    "pelorin: running. Its figures are beside its glyph in the desktop's panel; Ctrl+Alt+M opens the panel.";

// Which of the three lines is true for the item's form and whether the bar is shown.
inline const char* startedLine(bool inDesktopPanel, bool barShown) {
    if (!inDesktopPanel) return startedMessage;
    return barShown ? startedBesidePanelMessage : startedInPanelMessage;
}
