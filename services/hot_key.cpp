#include "services/hot_key.h"

#include "platform/runtime/dispatch.h"

namespace {

// The current press action, one for the whole process.
std::function<void()>& pressAction() {
    static std::function<void()> action;
    return action;
}

}  // namespace

HotKey::~HotKey() { unregister(); }

void HotKey::registerKey(std::function<void()> action) {
    unregister();  // never two registrations
    pressAction() = std::move(action);
    handler = GlobalHotKey::installHandler(&HotKey::pressed);
    // A refused grab leaves `ref` none, and the key does nothing.
    ref = GlobalHotKey::registerCombination(GlobalHotKey::controlAltM);
}

void HotKey::unregister() {
    ref.reset();
    handler.reset();
}

void HotKey::pressed() {
    // Outside the event dispatch: the action may open windows or grab the pointer.
    mainQueue().async([] {
        if (auto& action = pressAction()) action();
    });
}
