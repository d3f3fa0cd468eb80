#pragma once
// Notifications posted on the default centre with the window as object when
// a window goes into the desktop's task bar (Window > Minimize, or the
// desktop's own title-bar button or key) and when it comes back from it.

namespace kit {

inline constexpr const char* WindowDidMiniaturizeNotification = "WindowDidMiniaturizeNotification";
inline constexpr const char* WindowDidDeminiaturizeNotification = "WindowDidDeminiaturizeNotification";

}  // namespace kit
