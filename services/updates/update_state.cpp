#include "services/updates/update_state.h"

UpdateState& UpdateState::shared() {
    // Never destroyed: views may still read it while static objects go away.
    static UpdateState* state = new UpdateState;
    return *state;
}

void UpdateState::setPending(std::optional<QString> pending) {
    if (pending == pending_) return;
    pending_ = std::move(pending);
    emit pendingChanged();
}
