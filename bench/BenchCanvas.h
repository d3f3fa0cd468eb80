// What the benchmarks of the canvas view share: the view of a canvas in a
// window as a document window shows it, and a drag driven through the event
// loop one step per benchmark iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "kit/Application.h"
#include "kit/DirtyRects.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace bench {

// Fills the window with a zoom scroll view of a graphic view of the canvas
// (the view follows the canvas's notices through the view model), at 100 %,
// shows the window, scrolls it to the point (in the clip view's coordinates)
// and draws it. Returns the view. Ends the process when the window is not
// the size asked or does not show the place asked.
inline GraphicView* showCanvas(kit::Window& window, draw::Size size, DravelViewModel& viewModel,
                               const std::shared_ptr<ZDModel>& canvas, draw::Point scrollTo = {0, 0}) {
    auto* scroll = window.contentView()->addSubview(std::make_unique<ZoomScrollView>(draw::Rect({0, 0}, size)));
    auto gv = std::make_unique<GraphicView>();
    GraphicView* view = gv.get();
    scroll->setDocumentView(std::move(gv));
    viewModel.setCurrentModel(canvas);
    view->setViewModel(&viewModel);
    view->setZoom(1);
    window.makeKeyAndOrderFront();
    kit::Application::shared().processEvents();
    // Scrolled once the window is on screen: coming on screen lays the
    // scroll view out again, which takes the canvas back to its top left.
    kit::ClipView* clip = scroll->contentView();
    const draw::Point wanted = clip->constrainBoundsOrigin(scrollTo);
    clip->scrollToPoint(scrollTo);
    kit::Application::shared().processEvents();
    window.displayIfNeeded();
    // A window smaller than the benchmark says draws less than it says.
    if (window.frame().size != size) {
        std::fprintf(stderr, "the window is %.0f x %.0f, not %.0f x %.0f\n", window.frame().size.width,
                     window.frame().size.height, size.width, size.height);
        std::exit(1);
    }
    // One elsewhere draws other graphics than the benchmark says.
    const draw::Point shown = clip->bounds().origin;
    if (std::abs(shown.x - wanted.x) > 0.5 || std::abs(shown.y - wanted.y) > 0.5) {
        std::fprintf(stderr, "the window shows the canvas from (%.1f, %.1f), not (%.1f, %.1f)\n", shown.x, shown.y,
                     wanted.x, wanted.y);
        std::exit(1);
    }
    return view;
}

// Each time the loop waits for the next event (one benchmark iteration
// ended), posts the next dragged event from `at`: `steps` steps of
// (5.3, -3.1) in window coordinates, then as many back, and so on; once the
// benchmark has run its iterations, the mouse-up. Draws the window first
// when `display`. `state`, `window` and `at` must outlive the handler (the
// caller clears it after the drag).
// When `displayed` is given, each display pass's redrawn rectangles are
// added to it.
struct DisplayedArea {
    double pixels = 0, rectangles = 0;
    // Per step, as counters: "areaKpx" (thousands of window points, overlaps
    // counted each time) and "rects".
    void count(benchmark::State& state) const {
        const auto perStep = benchmark::Counter::kAvgIterations;
        state.counters["areaKpx"] = benchmark::Counter(pixels / 1000, perStep);
        state.counters["rects"] = benchmark::Counter(rectangles, perStep);
    }
};

inline void setZigZagDragHandler(benchmark::State& state, kit::Window& window, draw::Point& at, int steps, bool display,
                                 DisplayedArea* displayed = nullptr) {
    struct Progress {
        int step = 0;
        bool done = false;
    };
    kit::Application::shared().setIdleHandler([&state, &window, &at, steps, display, displayed, p = std::make_shared<Progress>()] {
        kit::Application& app = kit::Application::shared();
        if (p->done) return false;
        if (display) window.displayIfNeeded();
        if (display && displayed && p->step > 0) {
            displayed->pixels += kit::totalArea(window.lastDisplayedRects());
            displayed->rectangles += double(window.lastDisplayedRects().size());
        }
        if (!state.KeepRunning()) {
            p->done = true;
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at, &window));
            return true;
        }
        const bool forth = (p->step / steps) % 2 == 0;
        ++p->step;
        // Window coordinates: y grows upwards, the canvas downwards.
        at = {at.x + (forth ? 5.3 : -5.3), at.y + (forth ? -3.1 : 3.1)};
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, at, &window));
        return true;
    });
}

}  // namespace bench
