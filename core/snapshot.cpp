/*
 * Builds a sample from the member defaults, setting only its wall time.
 */
#include "core/snapshot.h"

Snapshot Snapshot::empty(const Clock& clock) {
    Snapshot s;
    s.timestamp = clock.wallNow();
    return s;
}
