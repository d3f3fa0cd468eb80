/*
 * Gathers reported graphics and finishes through one private step, reached by the last report, by
 * the timer or at once for a zero count. While it waits it holds a shared pointer to itself, so
 * the caller may drop its own.
 */
#include "DravelShapes/AsynchronousGraphicsAccumulator.h"

#include "foundation/RunLoop.h"

AsynchronousGraphicsAccumulator::AsynchronousGraphicsAccumulator(std::size_t count, Completion completion)
    : pending_(count), completion_(std::move(completion)) {}

AsynchronousGraphicsAccumulator::~AsynchronousGraphicsAccumulator() {
    if (timer_) timer_->invalidate();
}

std::shared_ptr<AsynchronousGraphicsAccumulator> AsynchronousGraphicsAccumulator::accumulator(
    double timeout, std::size_t operationCount, Completion completion) {
    std::shared_ptr<AsynchronousGraphicsAccumulator> a(
        new AsynchronousGraphicsAccumulator(operationCount, std::move(completion)));
    if (operationCount == 0) {
        // The completion runs here before the caller has received the pointer.
        a->complete();
        return a;
    }
    // The accumulator keeps itself until it completes one way or the other.
    a->self_ = a;
    // A weak pointer keeps the timer from prolonging the object's life.
    std::weak_ptr<AsynchronousGraphicsAccumulator> weak = a;
    a->timer_ = fnd::RunLoop::main().scheduleTimer(timeout, false, [weak](fnd::Timer&) {
        if (auto s = weak.lock()) s->complete();
    });
    return a;
}

void AsynchronousGraphicsAccumulator::accumulateGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    if (completed_) return;
    graphics_.insert(graphics_.end(), graphics.begin(), graphics.end());
    if (pending_ > 0) --pending_;
    if (pending_ == 0) complete();
}

void AsynchronousGraphicsAccumulator::complete() {
    if (completed_) return;
    completed_ = true;
    // Alive to the end of this call, then only while others hold it.
    std::shared_ptr<AsynchronousGraphicsAccumulator> self = std::move(self_);
    if (timer_) timer_->invalidate();
    // Moving the callback out frees whatever it captured when this call ends, even if others still
    // hold the accumulator.
    Completion done = std::move(completion_);
    completion_ = nullptr;
    if (done) done(std::move(graphics_));
}
