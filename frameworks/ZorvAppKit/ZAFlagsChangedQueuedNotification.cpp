/*
 * Merges bursts of modifier-flag changes: the first call schedules one main run-loop callback, and
 * later calls only overwrite the shared latest value that it will post.
 */
#include "ZorvAppKit/ZAFlagsChangedQueuedNotification.h"

#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"

namespace {
bool pending = false;
unsigned latest = 0;
}  // namespace

void ZAFlagsChangedQueuedNotification::flagsChanged(const kit::Event& event) { flagsChanged(event.modifierFlags); }

void ZAFlagsChangedQueuedNotification::flagsChanged(unsigned modifierFlags) {
    latest = modifierFlags;
    if (pending) return;
    pending = true;
    fnd::RunLoop::main().performOnNextTurn([] {
        // Cleared before posting, so an observer that calls flagsChanged again schedules a fresh
        // turn.
        pending = false;
        fnd::Value info;
        info.set("ModifierFlags", fnd::Value(static_cast<long long>(latest)));
        fnd::NotificationCenter::defaultCenter().post(ZAFlagsChangedQueuedNotificationName, nullptr, info);
    });
}

bool ZAFlagsChangedQueuedNotification::isPending() { return pending; }
