#pragma once
// A system-wide key combination: passive key grabs on the root windows of Qt's own
// X connection, and a native event filter that reports their presses. Without an
// X11 display (offscreen, native Wayland) nothing is grabbed and nothing is
// reported. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

namespace GlobalHotKey {

struct Combination {
    uint8_t keycode;     // X keycode: the evdev key code + 8, a key position rather than a letter
    uint16_t modifiers;  // X modifier mask
};

// Control + Alt (Mod1) + the key at the ANSI "M" position (evdev KEY_M).
inline constexpr Combination controlAltM{50 + 8, 0x0004 | 0x0008};

// An installed handler; destroying it removes it.
class Handler {
public:
    virtual ~Handler() = default;
};

// Calls `pressed` from the event filter for each press of a registered
// combination. Autorepeat while the keys are held does not count: a key counts
// again only after its release. None without X11.
std::unique_ptr<Handler> installHandler(std::function<void()> pressed);

// A registered combination; destroying it releases every grab it holds.
class Registration {
public:
    virtual ~Registration() = default;
};

// Grabs the combination alone and together with CapsLock, NumLock and both, so
// that neither lock disables it. None when a grab is refused (another client
// holds it; what was already taken is released) or without X11.
std::unique_ptr<Registration> registerCombination(Combination combination);

}  // namespace GlobalHotKey
