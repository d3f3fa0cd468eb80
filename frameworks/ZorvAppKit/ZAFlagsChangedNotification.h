#pragma once
// "ZAFlagsChangedNotification": posted on the default centre, with the
// application's current event (a const kit::Event*, may be null) as object,
// when the modifier keys may have changed without a flags-changed event
// reaching the program, as at the end of a drag.

inline constexpr const char* ZAFlagsChangedNotificationName = "ZAFlagsChangedNotification";
