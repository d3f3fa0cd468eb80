#include "gadgets.subproj/ZDMagnetTool.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "DravelShapes/Group.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/OverlayView.h"
#include "canvas/ZDAbstractDrawingView.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"

namespace {

bool visibleAndUnlocked(const Graphic& g) {
    const ZDLayer* layer = g.layer();
    return !layer || (layer->isVisible() && !layer->isLocked());
}

std::string undoName(const char* name) { return fnd::localizedString(name, "UndoStrings", nullptr, name); }

void addWithMembers(Graphic* g, std::vector<Graphic*>& out) {
    out.push_back(g);
    if (g->isGroup())
        for (const auto& m : static_cast<Group*>(g)->graphics()) addWithMembers(m.get(), out);
}

// The canvas's graphics (group members included, in the canvas's order)
// whose drawing bounds come within reach of the point: only those can be
// hit, and the spatial index finds them without a walk over the canvas.
std::vector<Graphic*> graphicsNear(const ZDModel& canvas, draw::Point p, double knobScale) {
    const double reach = std::max(ZDMagnetTool::NearPadding, 5.0 * knobScale) + 1;
    const draw::Rect around{p.x - reach, p.y - reach, 2 * reach, 2 * reach};
    std::vector<Graphic*> out;
    // The canvas's own visible layers. The index's boxes hold each graphic's
    // drawing bounds, frame and text, so every graphic a test within reach
    // could hit is among those it finds; the hit tests decide.
    auto visible = [](const ZDLayer& l) { return l.isVisible() && !l.isLayerClone(); };
    for (const auto& layer : ZDSpatialIndex::candidatesInRect(canvas, around, visible))
        for (Graphic* g : layer.graphics) addWithMembers(g, out);
    return out;
}

}  // namespace

std::string ZDMagnetTool::toolTip() const {
    return "Magnet Tool" + parentheticalHotKeyString() + ": Create or edit shapes' magnets";
}

kit::Cursor ZDMagnetTool::cursorForGraphicView(GraphicView&) const {
    const kit::Event* e = kit::Application::shared().currentEvent();
    return e && e->has(kit::EventModifierFlags::Option) ? kit::Cursor::operationNotAllowed() : kit::Cursor::arrow();
}

Graphic* ZDMagnetTool::connectionUnderPoint(draw::Point p, const std::vector<Graphic*>& graphics, int& targetInfo,
                                            double knobScale) {
    Graphic* fallback = nullptr;
    int fallbackInfo = 0;
    for (Graphic* g : graphics) {
        if (!g || !visibleAndUnlocked(*g) || g->isLocked()) continue;
        int info = 0;
        if (!g->canConnectAtPoint(p, info, knobScale, NearPadding)) continue;
        // A magnet is found within the knob reach whatever the padding: the
        // exact test would answer the same.
        if (info >= 1 && g->isMagneticGraphic()) {
            targetInfo = info;
            return g;
        }
        fallback = g;
        fallbackInfo = info;
        // Every graphic but a line takes a point inside its frame whatever
        // the padding (and no magnet was within reach): the exact test
        // would hit without being asked.
        if (!g->isLineGraphic() && draw::pointInRect(p, g->trueFrame())) {
            targetInfo = info;
            return g;
        }
        int exact = 0;
        if (g->canConnectAtPoint(p, exact, knobScale, ExactPadding)) {
            targetInfo = exact;
            return g;
        }
    }
    targetInfo = fallback ? fallbackInfo : 0;
    return fallback;
}

draw::Point ZDMagnetTool::guideDeltaForFrame(const draw::Rect& f, draw::Point p) {
    const double sx = f.size.width / 4, sy = f.size.height / 4;
    auto index = [](double offset, double step) {
        if (!(step > 0)) return 0.0;
        return std::clamp(std::floor((offset + step / 2) / step), 0.0, 4.0);
    };
    const double ix = index(p.x - f.origin.x, sx), iy = index(p.y - f.origin.y, sy);
    return {f.origin.x + ix * sx - p.x, f.origin.y + iy * sy - p.y};
}

draw::Point ZDMagnetTool::guidePointForMagnets(const std::vector<draw::Point>& magnets, long excluding, draw::Point p,
                                               const draw::Rect& f, GraphicView* view) {
    const draw::Point d = guideDeltaForFrame(f, p);
    double bestX = std::min(SnapDistance, std::fabs(d.x)), bestY = std::min(SnapDistance, std::fabs(d.y));
    std::optional<draw::Point> candidateX, candidateY;
    // From the last magnet: of two equally close, the later one wins.
    for (long i = static_cast<long>(magnets.size()) - 1; i >= 0; --i) {
        if (i == excluding) continue;
        const draw::Point m = magnets[static_cast<std::size_t>(i)];
        if (std::fabs(m.x - p.x) < bestX) {
            bestX = std::fabs(m.x - p.x);
            candidateX = m;
        }
        if (std::fabs(m.y - p.y) < bestY) {
            bestY = std::fabs(m.y - p.y);
            candidateY = m;
        }
    }
    ZDGuideArray guides;
    if (bestX == std::fabs(d.x) && !candidateX) {
        p.x += d.x;
        guides.push_back(std::make_shared<ZDGenericGuide>(draw::Point{p.x, f.origin.y}, draw::Point{p.x, f.maxY()}));
    } else if (candidateX && bestX < SnapDistance) {
        p.x = candidateX->x;
        guides.push_back(std::make_shared<ZDGenericGuide>(*candidateX, draw::Point{p.x, p.y}));
    }
    if (bestY == std::fabs(d.y) && !candidateY) {
        p.y += d.y;
        guides.push_back(std::make_shared<ZDGenericGuide>(draw::Point{f.origin.x, p.y}, draw::Point{f.maxX(), p.y}));
    } else if (candidateY && bestY < SnapDistance) {
        p.y = candidateY->y;
        guides.push_back(std::make_shared<ZDGenericGuide>(*candidateY, draw::Point{p.x, p.y}));
    }
    if (view) {
        view->directEditing().removeActiveGuides();
        if (!guides.empty()) view->directEditing().showActiveGuides(std::move(guides));
    }
    return p;
}

namespace {

// The hover highlight is the view's connection target: the graphic with the
// magnet a click would take (its index + 1, or 0 for the body).
void showTarget(GraphicView& view, Graphic* g, int info) {
    // A drop target's highlight mode is left alone.
    if (!view.dropTargetGraphic()) view.setTargetHighlightMode(g ? std::uint64_t{ZDTargetHighlightConnection} : 0);
    view.directEditing().setTargetGraphicForLine(g, g ? info : 0);
}

}  // namespace

void ZDMagnetTool::mouseMoved(const kit::Event& e, GraphicView& view) {
    hover_.reset();
    hoverTarget_ = 0;
    ZDModel* canvas = view.graphModel();
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    Graphic* hit = nullptr;
    int info = 0;
    if (canvas && draw::pointInRect(p, view.visibleRect())) {
        const double knobScale = 1 / std::max(view.pixelsPerPoint(), 1e-9);
        hit = connectionUnderPoint(p, graphicsNear(*canvas, p, knobScale), info, knobScale);
        if (hit && !hit->isMagneticGraphic()) hit = nullptr;
    }
    if (hit) {
        hover_ = hit->shared_from_this();
        hoverTarget_ = info;
        // On a magnet: the cursor tells whether a click deletes or drags it.
        if (kit::ScrollView* scroll = view.enclosingScrollView())
            scroll->setDocumentCursor(info == 0 ? cursorForGraphicView(view)
                                      : e.has(kit::EventModifierFlags::Option) ? kit::Cursor::operationNotAllowed()
                                                                                : kit::Cursor::crosshair());
    }
    if (hit || view.directEditing().lineTarget()) showTarget(view, hit, info);
}

int ZDMagnetTool::magnetUnderPoint(Graphic& graphic, draw::Point p, double knobScale) {
    int info = 0;
    if (connectionUnderPoint(p, {&graphic}, info, knobScale) != &graphic) return 0;
    return info;
}

bool ZDMagnetTool::deleteMagnet(ZDMagneticGraphic& g, std::size_t index, GraphicView& view,
                                std::optional<draw::Point> puffAt) {
    if (view.isReadOnly()) return false;
    std::vector<draw::Point> magnets = g.magnetPositions();
    if (index >= magnets.size()) return false;
    const draw::Point where = puffAt ? *puffAt : g.magnetLocations().at(index);
    magnets.erase(magnets.begin() + static_cast<std::ptrdiff_t>(index));
    fnd::UndoManager* undo = view.undoManager();
    g.setMagnetPositions(std::move(magnets), undo);
    if (undo) undo->setActionName(undoName("Delete Magnet"));
    // A highlight made with the magnet still there is made again without
    // it, so its mark goes at once.
    if (view.directEditing().lineTarget() == &g) {
        showTarget(view, nullptr, 0);
        showTarget(view, &g, 0);
    }
    if (OverlayView* overlay = view.overlayView()) overlay->showPuff(where);
    view.setNeedsDisplay(true);
    return true;
}

void ZDMagnetTool::resignActiveToolInView(GraphicView& view) {
    hover_.reset();
    hoverTarget_ = 0;
    if (view.directEditing().lineTarget()) showTarget(view, nullptr, 0);
}

bool ZDMagnetTool::mouseDown(const kit::Event& e, GraphicView& view) {
    ZDModel* canvas = view.graphModel();
    if (!canvas || view.isReadOnly()) return true;
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    int t = 0;
    const double knobScale = 1 / std::max(view.pixelsPerPoint(), 1e-9);
    Graphic* hit = connectionUnderPoint(p, graphicsNear(*canvas, p, knobScale), t, knobScale);
    auto* g = dynamic_cast<ZDMagneticGraphic*>(hit);
    if (!g) return true;
    const std::shared_ptr<Graphic> keep = g->shared_from_this();
    fnd::UndoManager* undo = view.undoManager();  // for the press; the end asks again
    // The magnets at the press, which the gesture's outcome is held against,
    // and where they are, for the drag to snap to.
    const std::vector<draw::Point> before = g->magnetPositions();
    const std::vector<draw::Point> snapshot = g->magnetLocations();
    hover_ = keep;
    hoverTarget_ = 0;
    showTarget(view, g, 0);

    if (e.has(kit::EventModifierFlags::Option)) {
        // Only a magnet is deleted; the graphic stays highlighted as a whole.
        if (t >= 1) deleteMagnet(*g, static_cast<std::size_t>(t - 1), view, p);
        return true;
    }
    const bool adding = t == 0;
    // The gesture is tried out with a scratch undo manager and taken back
    // at its end, so the document's gets one step holding its outcome, or
    // none when Escape cancelled it or it changed nothing.
    fnd::NotificationCenter unheard;
    fnd::UndoManager trial(nullptr, &unheard);
    trial.setGroupsByEvent(false);
    trial.beginUndoGrouping();
    auto takeBack = [&] {
        trial.endUndoGrouping();
        trial.undo();  // the magnets, their tag and the attached lines as at the press
    };
    if (adding) {
        t = g->createMagnetAtViewLocation(p, &trial) + 1;
        if (t < 1) {  // no magnet made: nothing to drag
            takeBack();
            return true;
        }
    }
    view.setNeedsDisplay(true);
    kit::Cursor::crosshair().push();
    kit::Application& app = kit::Application::shared();
    const bool smartGuides = canvas->portfolio() && canvas->portfolio()->smartGuidesEnabled();
    // The drag runs the run loop, where the document may close and take its
    // canvas and undo manager along: the drag ends once the view no longer
    // shows them, and the undo manager is asked for again at the end.
    kit::Window* window = view.window();
    const DravelViewModel* viewModel = view.viewModel();
    auto documentStays = [&] {
        return view.window() == window && view.viewModel() == viewModel && view.graphModel() == canvas;
    };
    bool documentWent = false;
    bool cancelled = false;
    for (;;) {
        auto next = app.nextEventMatchingMask(
            kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged | kit::EventMasks::KeyDown, std::nullopt,
            fnd::EventTrackingRunLoopMode, true);
        if (!documentStays()) {
            documentWent = true;
            break;
        }
        if (!next || next->type == kit::EventType::LeftMouseUp) break;
        if (next->type == kit::EventType::KeyDown && next->firstCharacterIgnoringModifiers() == 27) {
            cancelled = true;
            break;
        }
        if (next->type != kit::EventType::LeftMouseDragged) continue;
        draw::Point q = g->constrainedMagnetLocation(view.convertPointFromView(next->locationInWindow, nullptr));
        const bool command = next->has(kit::EventModifierFlags::Command);
        if (smartGuides != command) q = guidePointForMagnets(snapshot, t - 1, q, g->frame(), &view);
        else view.directEditing().removeActiveGuides();
        std::vector<draw::Point> magnets = g->magnetPositions();
        if (t - 1 < static_cast<int>(magnets.size())) {
            magnets[static_cast<std::size_t>(t - 1)] = g->relativePositionOfLocation(q);
            g->setMagnetPositions(std::move(magnets), &trial);
            // The highlight's marks were made where the magnets stood: made
            // again, so the dragged one shows under the pointer.
            view.directEditing().showTargetInOverlay();
        }
        view.setNeedsDisplay(true);
    }
    kit::Cursor::pop();
    if (documentWent) {
        // The closed document's graphics are left as they were when it went.
        trial.endUndoGrouping();
        hover_.reset();
        hoverTarget_ = 0;
        return true;
    }
    const std::vector<draw::Point> outcome = g->magnetPositions();
    takeBack();
    undo = view.undoManager();
    if (!cancelled && outcome != before) {
        g->setMagnetPositions(outcome, undo);
        if (undo) undo->setActionName(undoName(adding ? "Add Magnet" : "Move Magnet"));
    }
    view.directEditing().removeActiveGuides();
    // Escape may have taken the new magnet away again: then the body.
    if (t > static_cast<int>(g->magnetPositions().size())) t = 0;
    hoverTarget_ = t;
    showTarget(view, g, t);
    // The marks were last made for the dragged magnet where the drag left
    // it: made again for the magnets as they now are.
    view.directEditing().showTargetInOverlay();
    view.setNeedsDisplay(true);
    return true;
}
