#pragma once
// AsynchronousGraphicsAccumulator: gathers the graphics of several
// operations that finish later (files read, SVG parsed) and hands them all
// to its completion once: when every counted operation has reported, or
// when the time-out on the main run loop's clock runs out, whichever comes
// first. Reports after that are dropped. Main thread only.

#include <functional>
#include <memory>
#include <vector>

class Graphic;
namespace fnd {
class Timer;
}

class AsynchronousGraphicsAccumulator : public std::enable_shared_from_this<AsynchronousGraphicsAccumulator> {
public:
    using Completion = std::function<void(std::vector<std::shared_ptr<Graphic>> graphics)>;
    // Starts the time-out now; a count of 0 completes at once.
    static std::shared_ptr<AsynchronousGraphicsAccumulator> accumulator(double timeout, std::size_t operationCount,
                                                                        Completion completion);
    ~AsynchronousGraphicsAccumulator();
    // One operation's graphics (none for one that made nothing), in report order.
    void accumulateGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    bool hasCompleted() const { return completed_; }
    std::size_t pendingOperationCount() const { return pending_; }

private:
    AsynchronousGraphicsAccumulator(std::size_t count, Completion completion);
    void complete();
    std::size_t pending_;
    Completion completion_;
    std::vector<std::shared_ptr<Graphic>> graphics_;
    std::shared_ptr<fnd::Timer> timer_;
    std::shared_ptr<AsynchronousGraphicsAccumulator> self_;
    bool completed_ = false;
};
