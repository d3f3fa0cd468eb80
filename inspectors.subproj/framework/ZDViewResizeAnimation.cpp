/*
 * Moves views from start to end values as time passes. start and the repeating timer's tick turn
 * the clock into a progress from 0 to 1, and setCurrentProgress applies it; stop passes 1
 * directly. Reaching 1 there is the one way to the end handler.
 */
#include "inspectors.subproj/framework/ZDViewResizeAnimation.h"

#include <algorithm>
#include <cmath>

#include "foundation/RunLoop.h"
#include "kit/View.h"

ZDViewResizeAnimation::ZDViewResizeAnimation(std::vector<Target> targets, double duration, ViewLookup lookup)
    : targets_(std::move(targets)), duration_(duration), lookup_(std::move(lookup)) {}

ZDViewResizeAnimation::~ZDViewResizeAnimation() {
    if (timer_) timer_->invalidate();
}

void ZDViewResizeAnimation::start() {
    if (running_) return;
    running_ = true;
    fnd::RunLoop& loop = fnd::RunLoop::main();
    startDate_ = loop.now();
    // Finishes at once without a timer. The end handler may have deleted this object, hence the
    // immediate return.
    if (!(duration_ > 0)) {
        setCurrentProgress(1);
        return;
    }
    setCurrentProgress(0);
    // Also in the tracking mode, so a pane opening under a held mouse keeps moving.
    timer_ = loop.scheduleTimer(FrameInterval, true, [this](fnd::Timer&) { tick(); }, fnd::CommonModes);
}

void ZDViewResizeAnimation::tick() {
    const double elapsed = fnd::RunLoop::main().now() - startDate_;
    // A late tick can pass the duration; 0.2 s of 0.15 s counts as 1.
    setCurrentProgress(std::clamp(elapsed / duration_, 0.0, 1.0));
}

void ZDViewResizeAnimation::stop() {
    if (running_) setCurrentProgress(1);
}

void ZDViewResizeAnimation::setCurrentProgress(double progress) {
    progress_ = progress;
    for (const Target& t : targets_) {
        kit::View* v = lookup_ ? lookup_(t.identifier) : nullptr;
        if (!v) continue;
        // Steps are rounded to whole points: 0 to 75 at 0.5 gives 38. The last step uses the exact
        // end value, unrounded.
        auto at = [progress](double from, double to) { return progress >= 1 ? to : std::round(from + (to - from) * progress); };
        v->setFrameSize({v->frame().size.width, at(t.startHeight, t.endHeight)});
        if (t.slides) v->setFrameOrigin({v->frame().origin.x, at(t.startY, t.endY)});
    }
    if (onStep) onStep();
    if (progress < 1 || !running_) return;
    running_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
    // The handler may drop this animation: nothing of it is touched afterwards.
    if (auto end = std::move(onEnd)) end();
}
