/*
 * Keeps private copies of picked-up graphics and puts new copies of them on the canvas at each
 * click. While a stamp is loaded, pointer moves and modifier changes go through updateStamp, which
 * presents the tool to the view as a drag in progress; a click then concludes that drag, or adds
 * the copies directly when the drop adds nothing. With Option down or an empty stamp, the same
 * path highlights the graphic under the pointer instead. The view, the pasteboard and the tool
 * stay in step through stampLocation_, written_ and highlighting_, so a change of stamp has to
 * reset written_.
 */
#include "gadgets.subproj/ZDRubberStampTool.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDSelection.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/ZDAbstractDrawingView.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDToolMenuTarget.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

// Both callbacks capture this, which holds because the tool owns the menu target and the target
// goes away with it.
ZDRubberStampTool::ZDRubberStampTool()
    : ZDTool("Rubber Stamp"),
      menuTarget_(std::make_unique<ZDToolMenuTarget>([this](kit::Menu& m) { popupMenu(m); })) {
    menuTarget_->addAction("clearContents:", [this](kit::Object*) { clearContents(); });
}

// Defined here because the header only forward-declares ZDToolMenuTarget, and the unique_ptr needs
// the complete type to delete it.
ZDRubberStampTool::~ZDRubberStampTool() = default;

kit::Pasteboard* ZDRubberStampTool::draggingPasteboard() const { return &kit::Pasteboard::withName(PasteboardName); }

// Empties the pasteboard along with the stamp, so the old graphics cannot be dropped from it
// afterwards. The notification goes out last, when observers can already see the empty stamp.
void ZDRubberStampTool::clearContents() {
    stamp_.clear();
    written_ = false;
    draggingPasteboard()->declareTypes({}, nullptr);
    fnd::NotificationCenter::defaultCenter().post(ToolPreferencesDidChangeNotification, this);
}

// Rebuilds the menu from nothing each time, so items do not pile up. Automatic enabling is turned
// off so that the state set here from the stamp stands.
void ZDRubberStampTool::popupMenu(kit::Menu& menu) {
    menu.removeAllItems();
    menu.setAutoenablesItems(false);
    menu.setDelegate(menuTarget_.get());
    menuTarget_->addItem(menu, fnd::localizedString("Clear Contents"), "clearContents:")->setEnabled(!stamp_.empty());
}

std::string ZDRubberStampTool::toolTip() const {
    return "Rubber Stamp" + parentheticalHotKeyString() + ": Replicate an object";
}

// The stamp's foot is the hot spot.
kit::Cursor ZDRubberStampTool::stampCursor() { return kit::Cursor::named("RubberStampCursor", {7, 14}, {16, 16}); }

// Its arrow's foot is the hot spot.
kit::Cursor ZDRubberStampTool::stampPickupCursor() {
    return kit::Cursor::named("RubberStampPickupCursor", {7, 14}, {16, 16});
}

kit::Cursor ZDRubberStampTool::cursorForGraphicView(GraphicView&) const {
    const kit::Event* e = kit::Application::shared().currentEvent();
    // The modifier comes from the application's current event, as no event is passed in; without
    // one, Option counts as up. The condition below groups as (option || empty) ? pick-up : stamp.
    const bool option = e && e->has(kit::EventModifierFlags::Option);
    return option || stamp_.empty() ? stampPickupCursor() : stampCursor();
}

void ZDRubberStampTool::setCursor(GraphicView& view) const {
    if (kit::ScrollView* scroll = view.enclosingScrollView()) scroll->setDocumentCursor(cursorForGraphicView(view));
}

// Stores copies, so later edits to the canvas originals do not alter the stamp. Null entries and
// graphics that give no copy are skipped, which can leave the stamp empty. The list arrives by
// value, so clearing stamp_ first is harmless even when the caller passes the stamp itself.
void ZDRubberStampTool::setStampGraphics(std::vector<std::shared_ptr<Graphic>> graphics) {
    stamp_.clear();
    written_ = false;  // the pasteboard is written with the next view
    for (const auto& g : graphics)
        if (g)
            if (auto c = g->copy()) stamp_.push_back(std::move(c));
    fnd::NotificationCenter::defaultCenter().post(ToolPreferencesDidChangeNotification, this);
}

std::vector<std::shared_ptr<Graphic>> ZDRubberStampTool::stampAtPoint(draw::Point p, GraphicView& view) {
    std::vector<std::shared_ptr<Graphic>> made;
    // A shared layer's graphics live on its master canvas's layer.
    ZDLayer* layer = stamp_.empty() ? nullptr : canvasinteraction::layerHoldingGraphicsAddedTo(view.layerToAddGraphics());
    if (!layer) return made;
    draw::Rect bounds;
    // The first frame starts the union by itself; the default rectangle must not be merged in, as
    // it could shift the centre.
    bool first = true;
    for (const auto& g : stamp_) {
        bounds = first ? g->frame() : draw::unionRect(bounds, g->frame());
        first = false;
    }
    // One offset serves all copies, which keeps their arrangement. Frames spanning x 0 to 10 and
    // 30 to 50 unite to 0 to 50 with middle 25; stamping at x 100 gives dx 75, so the copies span
    // 75 to 125 around the point.
    const double dx = p.x - bounds.midX(), dy = p.y - bounds.midY();
    fnd::UndoManager* undo = view.undoManager();
    // The group makes all copies of one click a single undo step; the name is set before the group
    // closes.
    if (undo) undo->beginUndoGrouping();
    for (const auto& g : stamp_) {
        auto c = g->copy();
        if (!c) continue;
        const draw::Rect b = c->geometricBounds();
        c->setBounds({b.x() + dx, b.y() + dy, b.width(), b.height()}, nullptr);
        layer->addGraphic(c, undo);
        made.push_back(c);
    }
    if (undo) {
        undo->setActionName(fnd::localizedString("Stamp", "UndoStrings", nullptr, "Stamp"));
        undo->endUndoGrouping();
    }
    // When nothing was added, the user's selection stays as it was.
    if (ZDSelection* sel = view.selection(); sel && !made.empty()) sel->clearAndSelectGraphics(made);
    return made;
}

std::shared_ptr<const draw::Image> ZDRubberStampTool::draggedImage() const {
    if (stamp_.empty()) return nullptr;
    ZDGraphic2Image renderer(stamp_, nullptr);
    return renderer.image();
}

// Puts only the canvas graphics format on the pasteboard and ignores the other representations the
// view offers. If storing fails or that format is absent, written_ stays false and the next
// preview or click tries again.
bool ZDRubberStampTool::writeStamp(GraphicView& view) {
    if (stamp_.empty()) return false;
    kit::Pasteboard& board = *draggingPasteboard();
    for (auto& [type, bytes] : view.dragDataForGraphics(stamp_)) {
        if (type != GraphicsPasteboardType) continue;
        board.declareTypes({GraphicsPasteboardType}, nullptr);
        written_ = board.setData(std::move(bytes), GraphicsPasteboardType);
        return written_;
    }
    return false;
}

void ZDRubberStampTool::endPreview(GraphicView& view) {
    if (view.isPreparedToDropGraphics()) view.draggingExited(this);
}

void ZDRubberStampTool::clearPickUpHighlight(GraphicView& view) {
    // Only the tool's own highlight: a drop target the preview shows stays.
    if (highlighting_ && view.hoverTargetGraphic()) view.setHoverTargetGraphic(nullptr, 0);
    highlighting_ = false;
}

// Works from stampLocation_ rather than the event's position, because modifier changes come here
// too and only mouse moves record a location. Each branch first ends the feedback of the other, so
// drop preview and pick-up outline do not show together.
void ZDRubberStampTool::updateStamp(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(stampLocation_, nullptr);
    if (view.editingGraphic() || !draw::pointInRect(p, view.visibleRect())) {
        clearPickUpHighlight(view);
        endPreview(view);
        return;
    }
    if (!e.has(kit::EventModifierFlags::Option) && !stamp_.empty()) {
        // The drop the next click makes.
        clearPickUpHighlight(view);
        // written_ is tested first, so the pasteboard is written once per stamp and not at every
        // mouse move.
        if (view.isReadOnly() || (!written_ && !writeStamp(view))) {
            endPreview(view);
            return;
        }
        if (view.isPreparedToDropGraphics()) view.draggingUpdated(*this);
        else view.draggingEntered(*this);
        return;
    }
    // Option, or an empty stamp: the graphic a click would pick up.
    endPreview(view);
    if (auto under = view.graphicUnderPoint(p, GraphicView::HitLockedGraphics)) {
        view.setHoverTargetGraphic(std::move(under), ZDTargetHighlightOutline);
        highlighting_ = true;
    } else {
        clearPickUpHighlight(view);
    }
}

bool ZDRubberStampTool::dropStamp(GraphicView& view) {
    ZDModel* canvas = view.graphModel();
    if (!canvas || (!written_ && !writeStamp(view))) return false;
    // A click may come with no preview open, so the drag is entered here first; a view that
    // answers with no operation ends the attempt.
    if (!view.isPreparedToDropGraphics() && view.draggingEntered(*this) == kit::DragOperationNone) {
        endPreview(view);
        return false;
    }
    // The graphic count before and after tells whether the drop added something. An unchanged
    // count returns false, which makes mouseDown add the copies itself.
    const std::size_t before = canvas->allGraphics().size();
    view.concludeDragOperation(this);
    if (canvas->allGraphics().size() == before) return false;
    if (fnd::UndoManager* undo = view.undoManager())
        undo->setActionName(fnd::localizedString("Stamp", "UndoStrings", nullptr, "Stamp"));
    return true;
}

draw::Point ZDRubberStampTool::locationInViewsWindow(const kit::Event& e, const GraphicView& view) {
    // Through the screen: an event from another window is placed right.
    kit::Window* own = view.window();
    if (e.window && own && e.window != own) return own->convertPointFromScreen(e.window->convertPointToScreen(e.locationInWindow));
    return e.locationInWindow;
}

void ZDRubberStampTool::mouseMoved(const kit::Event& e, GraphicView& view) {
    stampLocation_ = locationInViewsWindow(e, view);
    updateStamp(e, view);
}

void ZDRubberStampTool::flagsChanged(const kit::Event& e, GraphicView& view) {
    setCursor(view);
    updateStamp(e, view);
}

void ZDRubberStampTool::mouseExited(const kit::Event&, GraphicView& view) {
    endPreview(view);
    clearPickUpHighlight(view);
}

void ZDRubberStampTool::resignActiveToolInView(GraphicView& view) {
    endPreview(view);
    clearPickUpHighlight(view);
}

bool ZDRubberStampTool::mouseDown(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    // Option, or an empty stamp: pick up the graphic under the pointer.
    if (e.has(kit::EventModifierFlags::Option) || stamp_.empty()) {
        auto hit = view.graphicUnderPoint(p, GraphicView::HitLockedGraphics);
        // A locked graphic is refused with a beep just like empty canvas; the click still counts
        // as handled.
        if (!hit || hit->isLocked()) {
            kit::Application::shared().beep();
            return true;
        }
        setStampGraphics({hit});
        setCursor(view);
        return true;
    }
    if (view.isReadOnly()) return true;
    // The copies go where the last mouse-moved event left the pointer, the
    // place the preview shows; a view that takes no drops gets them directly.
    if (!dropStamp(view)) stampAtPoint(view.convertPointFromView(stampLocation_, nullptr), view);
    return true;
}
