/*
 * Handles presses and pointer moves for a tool that draws artboards and also edits existing ones
 * in place. A press first looks for an unlocked artboard under the pointer and updates the
 * selection, then tries a resize knob, then the move handle or outline, and at last falls back to
 * the base shape tool, which drags out a new shape. The cursor code repeats these tests in the
 * same order, so a change to one needs the same change in the other. Layer choice is a static
 * function that needs only a model and an undo manager, not a view.
 */
#include "gadgets.subproj/ZDArtboardTool.h"

#include <cmath>
#include <cstdio>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDModeController.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {
std::shared_ptr<Graphic> artboardPrototype() {
    return ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 32, 32});
}
}  // namespace

ZDArtboardTool::ZDArtboardTool() : ZDShapeTool("Artboard", artboardPrototype()) {}

std::string ZDArtboardTool::toolTip() const {
    return "Artboard Tool" + parentheticalHotKeyString() + ": Create artboards";
}

bool ZDArtboardTool::graphicAppliesToTool(const Graphic& g) const {
    // The typeid test wants the exact class of the prototype, so an object of a class derived from
    // it on an artboard layer does not match.
    return g.layer() && g.layer()->isArtboardLayer() && prototype() && typeid(g) == typeid(*prototype());
}

ZDLayer* ZDArtboardTool::artboardLayerToAddGraphics(ZDModel& canvas, fnd::UndoManager* undo) {
    auto usable = [](const ZDLayer* l) { return l && l->isArtboardLayer() && l->isVisible() && !l->isLocked(); };
    if (usable(canvas.activeLayer())) return canvas.activeLayer();
    for (const auto& l : canvas.artboardLayers())
        if (usable(l.get())) return l.get();
    const long active = canvas.activeLayer() ? canvas.indexOfLayer(canvas.activeLayer()) : -1;
    // The new layer goes directly after the active one: with the active layer at index 2 it is
    // inserted at 3. With no active layer it goes to the end of the combined list.
    const std::size_t at = active >= 0 ? static_cast<std::size_t>(active) + 1 : canvas.combinedLayers().size();
    char name[64];
    // The number counts hidden and locked artboard layers too, so with two unusable ones the new
    // layer is "Artboard Layer 3".
    std::snprintf(name, sizeof name, "Artboard Layer %zu", canvas.artboardLayers().size() + 1);
    auto layer = ZDLayer::create(name);
    // Set before insertion and without undo, so the insertion below is the one step handed to the
    // undo manager.
    layer->setIsArtboardLayer(true, nullptr);
    canvas.insertLayer(layer, at, undo);
    return layer.get();
}

ZDLayer* ZDArtboardTool::layerToAddGraphics(GraphicView& view) {
    ZDModel* canvas = view.graphModel();
    return canvas ? artboardLayerToAddGraphics(*canvas, view.undoManager()) : nullptr;
}

namespace {

bool movementHandlesShown(GraphicView& view) {
    const ZDModel* m = view.graphModel();
    const ZDPortfolio* portfolio = m ? m->portfolio() : nullptr;
    // Without a model or portfolio the handles count as hidden.
    return portfolio && portfolio->movementHandleVisible();
}

// Whether p lies on the outline of the shaped graphic (artboards are shapes).
bool strokeHit(const Graphic& g, draw::Point p, double padding) {
    return g.isShapedGraphic() && g.solidPath().isStrokeHitByPoint(p, padding);
}

}  // namespace

bool ZDArtboardTool::mouseDown(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    auto hit = view.graphicUnderPoint(p, GraphicView::HitArtboardLayersOnly);
    // A locked artboard is treated as empty canvas: the press clears the selection and goes on to
    // the base tool.
    if (hit && hit->isLocked()) hit = nullptr;
    ZDSelection* sel = view.selection();
    if (sel) {
        if (hit) sel->clearAndSelectGraphic(hit);
        else sel->clearSelection();
    }
    if (hit) {
        // Inverse of the zoom, so 2 pixels per point gives 0.5; the lower bound prevents division
        // by zero.
        const double knobScale = 1 / std::max(view.pixelsPerPoint(), 1e-9);
        const std::optional<ZDKnob> knob = hit->knobUnderPoint(p, knobScale, sel);
        // A resize knob resizes the artboard in the same press that selected it.
        if (knob && knob->knobType == ZDKnob::ResizeKnob) {
            hit->beginTrackingKnob(*knob);
            view.directEditing().trackKnob(*hit, *knob, e);
            hit->endTrackingKnob();
            return true;
        }
        // The movement handle, or the artboard's outline, moves it.
        if ((knob && knob->knobType == ZDKnob::MoveKnob && movementHandlesShown(view)) ||
            strokeHit(*hit, p, view.hitPadding())) {
            view.directEditing().moveSelectedGraphicsWithCurrentEvent(e, e, hit.get());
            return true;
        }
    }
    // Also reached from inside an artboard, away from its knobs and outline; that artboard is
    // already selected by then.
    return ZDShapeTool::mouseDown(e, view);
}

kit::Cursor ZDArtboardTool::cursorForGraphicView(GraphicView& view) const {
    kit::Window* w = view.window();
    if (!w) return kit::Cursor::crosshair();
    const draw::Point p = view.convertPointFromView(w->mouseLocationOutsideOfEventStream(), nullptr);
    auto hit = view.graphicUnderPoint(p, GraphicView::HitArtboardLayersOnly);
    ZDSelection* sel = view.selection();
    // Unlike a press, which selects the artboard before testing it, the cursor changes only over
    // one that is already selected.
    if (hit && !hit->isLocked() && sel && sel->graphicIsSelected(hit.get())) {
        const double knobScale = 1 / std::max(view.pixelsPerPoint(), 1e-9);
        const std::optional<ZDKnob> knob = hit->knobUnderPoint(p, knobScale, sel);
        // The selection tool's cursor for the knob: it resizes, or moves, alike.
        if (knob && (knob->knobType == ZDKnob::ResizeKnob ||
                     (knob->knobType == ZDKnob::MoveKnob && movementHandlesShown(view))))
            if (auto c = ZDSelectionTool::cursorForKnob(&*knob, hit.get(), false)) return *c;
        if (strokeHit(*hit, p, view.hitPadding())) {
            // Made once, its hot spot in the middle of the picture.
            static const std::optional<kit::Cursor> twoWay = ZDSelectionTool::newCursorForKnobWithImageName("BiDirectional");
            return twoWay ? *twoWay : kit::Cursor::named("BiDirectional", {8, 8}, {16, 16});
        }
    }
    return kit::Cursor::crosshair();
}

void ZDArtboardTool::mouseMoved(const kit::Event&, GraphicView& view) {
    // Pointer moves carry no cursor themselves; the mode controller is asked to set it again, and
    // without a window controller or mode controller nothing happens.
    if (ZDDocumentWindow* wc = view.documentWindow(); wc && wc->modeController())
        wc->modeController()->setCurrentCursor();
}
