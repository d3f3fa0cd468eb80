#pragma once
// kit::HapticFeedback: the platform's haptic feedback performer. Linux
// desktops have no trackpad haptics, so the default performer does nothing;
// an application or a test may install its own (tests record the calls).

#include <memory>

namespace kit {

enum class HapticFeedbackPattern : int { Generic = 0, Alignment = 1, LevelChange = 2 };
enum class HapticFeedbackPerformanceTime : int { Default = 0, Now = 1, DrawCompleted = 2 };

class HapticFeedbackPerformer {
public:
    virtual ~HapticFeedbackPerformer() = default;
    virtual void performFeedbackPattern(HapticFeedbackPattern, HapticFeedbackPerformanceTime) {}
};

class HapticFeedbackManager {
public:
    // The installed performer (the do-nothing one unless replaced).
    static HapticFeedbackPerformer& defaultPerformer();
    // Installs a performer; null puts the do-nothing one back.
    static void setDefaultPerformer(std::shared_ptr<HapticFeedbackPerformer> performer);
};

}  // namespace kit
