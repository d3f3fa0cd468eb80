/*
 * Holds the one shared performer, created on first use and never null, so callers need no check.
 */
#include "kit/HapticFeedback.h"

namespace kit {

namespace {
std::shared_ptr<HapticFeedbackPerformer>& installed() {
    static std::shared_ptr<HapticFeedbackPerformer> p = std::make_shared<HapticFeedbackPerformer>();
    return p;
}
}  // namespace

// The reference does not keep the performer alive; do not hold it across a replacement.
HapticFeedbackPerformer& HapticFeedbackManager::defaultPerformer() { return *installed(); }

void HapticFeedbackManager::setDefaultPerformer(std::shared_ptr<HapticFeedbackPerformer> performer) {
    installed() = performer ? std::move(performer) : std::make_shared<HapticFeedbackPerformer>();
}

}  // namespace kit
