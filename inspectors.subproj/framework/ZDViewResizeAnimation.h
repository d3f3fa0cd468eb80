#pragma once
// ZDViewResizeAnimation: a pane's opening or closing, a linear change of one
// or more pane views' heights over a short time (0.15 s), or a pane sliding
// to its new place (0.25 s) while a dragged pane passes it, driven by a timer
// of the main run loop (so its clock, manual in tests, decides the
// progress). Each step sets the heights and calls the step handler, which
// lays the group out so the panes below follow; the end handler runs once,
// after the last step, also when the animation is stopped (the views then
// jump to their end heights).
//
// The views are named by their panes' identifiers and looked up at every
// step: a pane that left the group meanwhile is skipped, and the animation
// still completes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fnd {
class Timer;
}
namespace kit {
class View;
}

class ZDViewResizeAnimation {
public:
    struct Target {
        std::string identifier;
        double startHeight = 0, endHeight = 0;
        // A slide: the view's top moves too (the stacking is left alone).
        bool slides = false;
        double startY = 0, endY = 0;
    };
    using ViewLookup = std::function<kit::View*(const std::string& identifier)>;

    static constexpr double PaneDuration = 0.15;
    static constexpr double SlideDuration = 0.25;  // a neighbour making way for a dragged pane
    static constexpr double FrameInterval = 1.0 / 60;

    ZDViewResizeAnimation(std::vector<Target> targets, double duration, ViewLookup lookup);
    ~ZDViewResizeAnimation();
    ZDViewResizeAnimation(const ZDViewResizeAnimation&) = delete;
    ZDViewResizeAnimation& operator=(const ZDViewResizeAnimation&) = delete;

    std::function<void()> onStep;
    std::function<void()> onEnd;

    void start();
    // Jumps to the end (the end handler runs); nothing when not running.
    void stop();
    bool isAnimating() const { return running_; }
    double currentProgress() const { return progress_; }
    const std::vector<Target>& targets() const { return targets_; }

private:
    void setCurrentProgress(double progress);
    void tick();

    std::vector<Target> targets_;
    double duration_;
    ViewLookup lookup_;
    double startDate_ = 0, progress_ = 0;
    bool running_ = false;
    std::shared_ptr<fnd::Timer> timer_;
};
