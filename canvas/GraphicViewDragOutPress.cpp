// An Option-press on a graphic, or Option going down after the press before
// the pointer leaves its dead zone, drags it out of the view (to another
// window, another program or back here, where the drop makes copies): the
// selection in its order when the graphic was selected, else the graphic alone.

#include <algorithm>
#include <set>
#include <unordered_map>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDragging.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

bool GraphicViewDragging::dragGraphicsOut(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                          const kit::Event& event) {
    ZDModel* m = view_.graphModel();
    if (!m || !view_.window() || graphics.empty()) return false;
    // The drag begins with the first movement within a second; a release
    // first, or none at all, is a click.
    const double deadline = fnd::RunLoop::main().now() + 1.0;
    auto next = kit::Application::shared().nextEventMatchingMask(
        kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged, deadline, fnd::EventTrackingRunLoopMode, false);
    if (!next || next->type != kit::EventType::LeftMouseDragged || !view_.window()) return false;
    // The graphics with the labels of their lines, in canvas order, unlocked.
    std::vector<std::shared_ptr<Graphic>> dragged;
    std::set<const Graphic*> seen;
    auto add = [&](const std::shared_ptr<Graphic>& g) {
        if (g && seen.insert(g.get()).second) dragged.push_back(g);
    };
    for (const auto& g : graphics) {
        add(g);
        std::vector<Graphic*> labels;
        g->addLabelGraphics(labels);
        for (Graphic* l : labels) add(l->shared_from_this());
    }
    std::unordered_map<const Graphic*, std::size_t> order;
    const std::vector<Graphic*> all = m->allGraphics();
    for (std::size_t i = 0; i < all.size(); ++i) order.emplace(all[i], i + 1);
    // Graphics the canvas does not list (members of groups) go first.
    std::stable_sort(dragged.begin(), dragged.end(), [&](const auto& a, const auto& b) {
        auto ia = order.find(a.get()), ib = order.find(b.get());
        return (ia == order.end() ? 0 : ia->second) < (ib == order.end() ? 0 : ib->second);
    });
    dragged = GraphicView::filterLockedGraphics(dragged);
    if (dragged.empty()) return false;
    const bool began = beginDraggingGraphics(dragged, event);
    // The drag took the movement that started it.
    if (began) kit::Application::shared().discardEventsMatchingMask(kit::EventMasks::LeftMouseDragged);
    return began;
}
