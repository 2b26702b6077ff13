#pragma once
// The desktop's own power settings, the stand-in for a battery settings pane:
// Linux has no settings URL, so each known desktop's settings program is
// started directly (found on PATH, an argument vector, detached).
#include <string>
#include <string_view>
#include <vector>

namespace PowerSettings {

struct Opener {
    std::string desktop;  // as XDG_CURRENT_DESKTOP names it
    std::string program;  // a bare name, looked up on PATH
    std::vector<std::string> args;
    bool operator==(const Opener&) const = default;
};

// The openers in the order to try: those of the desktops that
// `currentDesktops` (XDG_CURRENT_DESKTOP, colon-separated, any case) names,
// in its order, then the other known ones.
std::vector<Opener> openers(std::string_view currentDesktops);

// Starts the first opener whose program is on PATH and starts; false when none
// did. Returns at once.
bool open();

}  // namespace PowerSettings
