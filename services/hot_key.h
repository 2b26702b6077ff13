#pragma once
// The system-wide Control-Alt-M: whenever it is pressed, whichever application is
// in front, the registered action runs on the main thread. One instance, owned by
// the application delegate; main thread only.
#include <functional>
#include <memory>

#include "platform/desktop/global_hot_key.h"

class HotKey {
public:
    HotKey() = default;
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    // Replaces any earlier registration and the process-wide action. A combination
    // that another client holds simply does nothing. (`register` is reserved in C++.)
    void registerKey(std::function<void()> action);
    // Removes the registration; the process-wide action stays in place.
    void unregister();
    // Whether the combination is grabbed (false without X11 or when refused).
    bool isRegistered() const { return ref != nullptr; }

    // The press callback: posts the process-wide action to the main queue and returns at once.
    static void pressed();

private:
    std::unique_ptr<GlobalHotKey::Registration> ref;
    std::unique_ptr<GlobalHotKey::Handler> handler;
};
