#include "gadgets.subproj/ZDPenTool.h"

#include "gadgets.subproj/ZDPenShape.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewInteraction.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {

// The named rectangle only supplies a shaped graphic to start from. Its outline is replaced at
// once, so the result already passes graphicAppliesToTool.
std::shared_ptr<Graphic> penPrototype() {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", penshape::kDefaultBounds);
    ZDPenTool::setDefaultShape(*g);
    return g;
}

// Moves n copies of p into the list just before its last entry (the
// incoming control of the first point stays last).
void insertBeforeLast(ZDSubpathPoints& list, draw::Point p, int n = 3) {
    // The list must not be empty. Three entries P, out, in become P, out, p, p, p, in: the new
    // point with both controls lying on it.
    list.insert(list.end() - 1, static_cast<std::size_t>(n), p);
}

// Removes the entry at count - offset, three times, the count taken anew each time.
void removeThree(ZDSubpathPoints& list, std::size_t offset) {
    // With nine entries, offset 2 erases indexes 7, 6, 5 (the floating point and its controls),
    // while offset 5 erases 4, 3, 2 (the point placed before it). A list shorter than the offset
    // ends the loop early.
    for (int i = 0; i < 3 && list.size() >= offset; ++i) list.erase(list.begin() + static_cast<long>(list.size() - offset));
}

// The axes are tested separately and strictly, so the area is a square: with tolerance 4 an offset
// of (3, 3) is within and (4, 0) is not.
bool within(draw::Point a, draw::Point b, double tolerance) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

}  // namespace

ZDPenTool::ZDPenTool() : ZDGraphicTool("Pen", penPrototype()) {}

std::string ZDPenTool::toolTip() const { return "Pen Tool" + parentheticalHotKeyString() + ": Draw custom shapes"; }

bool ZDPenTool::graphicAppliesToTool(const Graphic& graphic) const {
    const auto* shaped = dynamic_cast<const ShapedGraphic*>(&graphic);
    return shaped && dynamic_cast<const BezierShape*>(shaped->shape().get());
}

// Only the tool's own prototype is repaired; other graphics go straight to the base class. The
// repair comes first so that the base handling finds a Bézier outline.
void ZDPenTool::graphicChanged(Graphic& graphic) {
    auto* shaped = dynamic_cast<ShapedGraphic*>(&graphic);
    if (shaped && &graphic == prototype().get() && !dynamic_cast<const BezierShape*>(shaped->shape().get()))
        setDefaultShape(*shaped);
    ZDGraphicTool::graphicChanged(graphic);
}

void ZDPenTool::setDefaultShape(ShapedGraphic& graphic) { penshape::setDefaultShape(graphic); }

namespace {

// What every pen prototype has: the default curve and no text.
std::shared_ptr<Graphic> asPenPrototype(std::shared_ptr<Graphic> g) {
    // A null graphic fails the cast as well and is handed back unchanged.
    auto* shaped = dynamic_cast<ShapedGraphic*>(g.get());
    if (!shaped) return g;
    // Notifications are off around both changes, so observers are not told of a half-reset
    // prototype. The two calls must stay paired.
    shaped->disallowNotifications();
    ZDPenTool::setDefaultShape(*shaped);
    shaped->setTextContents("", nullptr);
    shaped->allowNotifications();
    return g;
}

}  // namespace

std::shared_ptr<Graphic> ZDPenTool::loadPrototypeUsingPropertyList(const fnd::Value& plist,
                                                                   PropertyListImportContext& context) const {
    return asPenPrototype(ZDGraphicTool::loadPrototypeUsingPropertyList(plist, context));
}

std::shared_ptr<Graphic> ZDPenTool::loadPrototypeFromGraphic(const Graphic& graphic) const {
    return asPenPrototype(ZDGraphicTool::loadPrototypeFromGraphic(graphic));
}

std::shared_ptr<const BezierShape> ZDPenTool::bezierShapeWithScaledPoints(const ZDSubpathPoints& points,
                                                                          draw::Rect* bounds) {
    return penshape::bezierShapeWithScaledPoints(points, bounds);
}

// Distance is measured from the last kept point, not from the neighbour, so slow movement still
// adds up. With spacing 3, the points (0,0), (1,1), (4,0), (5,0), (9,0) give (0,0), (4,0), (9,0):
// (1,1) is 2 away from the start and (5,0) is 1 away from (4,0).
ZDSubpathPoints ZDPenTool::convertActualPoints(const ZDSubpathPoints& points, double spacing) {
    if (points.empty()) return {};
    auto distance = [](draw::Point a, draw::Point b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y); };
    ZDSubpathPoints out{points.front()};
    const std::size_t n = points.size();
    if (n < 3) {
        out.push_back(points.back());
    } else {
        draw::Point reference = points.front();
        bool appended = false;
        for (std::size_t i = 1; i + 1 < n; ++i)
            if (distance(points[i], reference) > spacing) {
                out.push_back(points[i]);
                reference = points[i];
                appended = true;
            }
        // The last point is also measured against the first, because an end that comes back to the
        // start would double the starting point of a closed outline.
        if (!appended)
            out.push_back(points.back());
        else if (distance(points.back(), reference) > spacing && distance(points.back(), points.front()) > spacing)
            out.push_back(points.back());
    }
    // Lists of one or two points end here too, since the branch for them builds exactly two
    // entries.
    if (out.size() <= 2) return points;
    return out;
}

bool ZDPenTool::createGraphic(Graphic& graphic, const kit::Event& e, GraphicView& view) {
    auto* shaped = dynamic_cast<ShapedGraphic*>(&graphic);
    kit::Window* window = view.window();
    if (!shaped || !window) return false;
    kit::Application& app = kit::Application::shared();
    const DravelViewModel* viewModel = view.viewModel();

    const draw::Point start = view.nearestInterestingPoint(view.convertPointFromView(e.locationInWindow, nullptr));
    // Within 4 screen points of the first point counts as on it.
    const double tolerance = view.convertSizeFromView({4, 4}, nullptr).width;
    ZDSubpathPoints points(3, start);

    draw::Rect dirty;
    bool hasDirty = false;
    auto addDirty = [&](const draw::Rect& r) {
        dirty = hasDirty ? draw::unionRect(dirty, r) : r;
        hasDirty = true;
    };
    auto flushDirty = [&] {
        if (hasDirty && !dirty.isEmpty()) view.setNeedsDisplayInRect(dirty);
        hasDirty = false;
        dirty = {};
    };
    auto invalidation = [&] { return view.invalidationRectForGraphic(graphic); };
    auto showPoints = [&](ZDSubpathPoints list) {
        // A lone point draws as a two-point path.
        if (list.size() == 3) list.insert(list.begin() + 2, 3, list[1]);
        draw::Rect bounds;
        auto shape = bezierShapeWithScaledPoints(list, &bounds);
        shaped->setShape(std::move(shape), bounds, nullptr);
    };
    // The selection is asked for each time: the loop runs the run loop, where
    // the document may close and take its selection with it.
    auto selectKnob = [&](int number) {
        if (ZDSelection* selection = view.selection()) selection->setSelectedKnob({number, 1});
    };
    auto clearKnobs = [&] {
        if (ZDSelection* selection = view.selection()) selection->clearKnobSelection();
    };
    showPoints(points);
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    selectKnob(static_cast<int>(points.size()) + 8);

    const char32_t hot = hotKey();
    bool hotKeyReleased = false, closingHover = false, closingDrag = false, finishOnMouseUp = false;
    enum class Ending { None, Kept, Dropped };
    Ending ending = Ending::None;
    bool endedByKeyOrFinish = false;
    std::optional<kit::Event> putBack;
    const kit::EventMask mask = kit::EventMasks::LeftMouseDown | kit::EventMasks::LeftMouseUp |
                                kit::EventMasks::MouseMoved | kit::EventMasks::LeftMouseDragged |
                                kit::EventMasks::KeyDown | kit::EventMasks::KeyUp |
                                kit::EventMasks::ApplicationDefined | kit::EventMasks::Periodic;
    while (ending == Ending::None) {
        auto ev = app.nextEventMatchingMask(mask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        // The window or its document (the view's model) or the graphic went
        // away: nothing to draw into.
        if (!ev || view.window() != window || view.viewModel() != viewModel || !graphic.layer()) {
            ending = Ending::Dropped;
            break;
        }
        if (ev->type == kit::EventType::ApplicationDefined) {
            if (ev->subtype == 4) continue;  // the window moved: drawing goes on
            // The desktop turned to another program, or activates another
            // window for a click there: the shape is given up, as at a click
            // beside the canvas.
            if (ev->subtype == kit::Application::ApplicationDeactivatedSubtype) {
                addDirty(invalidation());
                putBack = *ev;
                ending = Ending::Dropped;
                break;
            }
            if (canvasinteraction::activationForPressBesideCanvas(view)) {
                addDirty(invalidation());
                ending = Ending::Dropped;
                break;
            }
            // A menu, another window or a tool chosen meanwhile ends the shape
            // as Return does, so what was drawn is not lost; a shape still
            // without extent is given up.
            putBack = *ev;
            const bool extent = std::any_of(points.begin(), points.end(), [&](const draw::Point& q) { return q != points[0]; });
            ending = points.size() >= 6 && extent ? Ending::Kept : Ending::Dropped;
            break;
        }
        if (canvasinteraction::pressBesideCanvas(view, *ev)) {
            // A click in another window or beside the canvas (a ruler, the
            // sidebar, the inspector) gives the shape up and then does what
            // it does there: no anchor lands off the canvas.
            addDirty(invalidation());
            putBack = *ev;
            ending = Ending::Dropped;
            break;
        }
        if (ev->type == kit::EventType::KeyUp && hot && ev->firstCharacterIgnoringModifiers() == hot)
            hotKeyReleased = true;
        if (ev->type == kit::EventType::KeyDown && !ev->charactersIgnoringModifiers.empty()) {
            const char32_t c = ev->firstCharacterIgnoringModifiers();
            if (hot && c == hot) hotKeyReleased = false;
            if (c == 127 || c == kit::FunctionKey::Delete) {
                addDirty(invalidation());
                if (points.size() < 7) {
                    // Only the first point placed: no shape.
                    ending = Ending::Dropped;
                    break;
                }
                // The last placed point and its controls; the floating point stays.
                removeThree(points, 5);
                clearKnobs();
            } else if (c == 27) {
                addDirty(invalidation());
                ending = Ending::Dropped;
                endedByKeyOrFinish = true;
                break;
            } else if (c == 13 || c == 3) {
                ending = points.size() >= 6 ? Ending::Kept : Ending::Dropped;
                endedByKeyOrFinish = true;
                break;
            }
        }
        draw::Point p = ev->window == window ? ev->locationInWindow : window->mouseLocationOutsideOfEventStream();
        p = view.convertPointFromView(p, nullptr);
        if (ev->type == kit::EventType::Periodic && !draw::pointInRect(p, view.visibleRect())) {
            const draw::Size half = view.convertSizeFromView({5, 5}, nullptr);
            view.scrollRectToVisible({p.x - half.width, p.y - half.height, 2 * half.width, 2 * half.height});
        }
        p = view.nearestInterestingPoint(p);
        const bool shift = ev->has(kit::EventModifierFlags::Shift);
        const std::size_t n = points.size();
        switch (ev->type) {
        case kit::EventType::LeftMouseDragged: {
            addDirty(invalidation());
            std::size_t dragged, anchor, opposite;
            if (closingDrag) {
                dragged = n - 1;
                anchor = 0;
                opposite = 1;
            } else {
                dragged = n - 2;
                anchor = n - 3;
                opposite = dragged < 2 ? n - 1 : n - 4;
            }
            if (shift) p = LineGraphic::constrainPoint(p, points[anchor]);
            if (p != points[dragged]) {
                const draw::Point offset = p - points[dragged];
                points[dragged] = p;
                points[opposite] = points[opposite] - offset;
            }
            break;
        }
        case kit::EventType::LeftMouseDown:
            if (points.size() <= 5) insertBeforeLast(points, p);
            if (ev->clickCount >= 2) {
                // The point the first click of the pair added goes again.
                removeThree(points, 2);
                finishOnMouseUp = true;
                selectKnob(closingDrag ? 11 : static_cast<int>(points.size()) + 8);
            } else if (within(p, points[0], tolerance)) {
                closingDrag = true;
                finishOnMouseUp = true;
                selectKnob(11);
            } else {
                selectKnob(closingDrag ? 11 : static_cast<int>(points.size()) + 8);
            }
            break;
        case kit::EventType::MouseMoved:
            if (points.size() <= 5) insertBeforeLast(points, p);
            if (shift) p = LineGraphic::constrainPoint(p, points[points.size() - 6]);
            if (within(p, points[0], tolerance) && (points.size() >= 7 || closingHover)) {
                if (!closingHover) {
                    // The floating point goes: the outline shows closed on its first point.
                    removeThree(points, 2);
                    closingHover = true;
                }
            } else {
                if (closingHover) insertBeforeLast(points, p);
                const std::size_t m = points.size();
                if (p != points[m - 3]) points[m - 4] = points[m - 3] = points[m - 2] = p;
                closingHover = false;
            }
            break;
        case kit::EventType::LeftMouseUp:
            if (finishOnMouseUp) {
                // A lone straight segment (both controls on their points) is no shape.
                const bool straightPair = n == 6 && points[0] == points[1] && points[2] == points[3];
                ending = n >= 6 && !straightPair ? Ending::Kept : Ending::Dropped;
                endedByKeyOrFinish = true;
                break;
            }
            insertBeforeLast(points, p);
            addDirty(invalidation());
            clearKnobs();
            finishOnMouseUp = false;
            break;
        default:
            break;
        }
        if (ending != Ending::None) break;
        addDirty(invalidation());
        showPoints(points);
        addDirty(invalidation());
        flushDirty();
    }
    flushDirty();
    if (graphic.layer()) view.setNeedsDisplayInRect(invalidation());
    periodic.stop();
    clearKnobs();
    // The loop took the hot key's release: the mode controller gets it back
    // (sent to the drawing's window, where the key was pressed).
    if (endedByKeyOrFinish && hotKeyReleased) {
        const std::string key = kit::utf8FromCodePoint(hot);
        app.postEvent(kit::Event::key(kit::EventType::KeyUp, key, key, 0, static_cast<unsigned short>(hot), false,
                                      window, 0),
                      true);
    }
    if (ending == Ending::Kept) {
        graphic.resetPath();
        return true;
    }
    if (putBack) app.postEvent(*putBack, true);
    return false;
}
