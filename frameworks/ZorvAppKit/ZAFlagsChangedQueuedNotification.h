#pragma once
// ZAFlagsChangedQueuedNotification: modifier-key changes coalesced to one
// notification per run-loop turn. Views call flagsChanged with their
// flags-changed events; "ZAFlagsChangedQueuedNotification" is posted on the
// default centre at the next turn with userInfo "ModifierFlags" (the latest
// flags), however many changes came in between.

#include "kit/Event.h"

inline constexpr const char* ZAFlagsChangedQueuedNotificationName = "ZAFlagsChangedQueuedNotification";

class ZAFlagsChangedQueuedNotification {
public:
    static void flagsChanged(const kit::Event& event);
    static void flagsChanged(unsigned modifierFlags);
    static bool isPending();
};
