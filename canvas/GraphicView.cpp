#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewRestorePicture.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/GraphTextView.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/GraphicNoticeArea.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPreferenceKeys.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "ZorvFoundation/ZFPreference.h"
#include "canvas/NotifiedDrawingBounds.h"
#include "canvas/OverlayView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDCanvasSidebar.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDToolModes.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "foundation/Value.h"
#include "kit/Application.h"
#include "kit/BusyInput.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"

const float ZDMinZoom = 0.05f;
const double ZDMaxZoom = 64.0;

GraphicView::GraphicView(const draw::Rect& frame)
    : DravelView(frame),
      dragging_(std::make_unique<GraphicViewDragging>(*this)),
      directEditing_(std::make_unique<GraphicViewDirectEditing>(*this)) {
    setBounds({{0, 0}, frame.size});
    registerForAnimations(true);
    // The guides, the control handles and the handle size follow the
    // user's appearance settings at once.
    for (const char* key : {"GuidesColor", "BezierControlHandlesColor", "ControlPointSize"})
        appearanceObservers_.push_back(fnd::UserDefaults::standardUserDefaults().addObserver(key, [this](const std::string& k) {
            kit::View::setNeedsDisplay(true);
            if (k == "ControlPointSize") defaultKnobSizeChanged();
        }));
}

GraphicView::~GraphicView() {
    registerForAnimations(false);
    if (delayedDisplayTimer_) delayedDisplayTimer_->invalidate();
    if (sparesTimer_) sparesTimer_->invalidate();
    if (duplicateAheadTimer_) duplicateAheadTimer_->invalidate();
    if (directEditing_->nudgeTimer_) directEditing_->nudgeTimer_->invalidate();
}

bool GraphicView::shouldDisplayLater() {
    if (!windowServices_.scriptCommandRunning || !windowServices_.scriptCommandRunning()) return false;
    // A script that gives the interface turns (a console entry) has the
    // canvas drawn in each turn: it follows the script.
    if (kit::BusyWork::isRunning()) return false;
    if (delayedDisplayTimer_) delayedDisplayTimer_->invalidate();
    delayedDisplayTimer_ = fnd::RunLoop::main().scheduleTimer(kDelayedDisplayInterval, false, [this](fnd::Timer&) {
        delayedDisplayTimer_.reset();
        kit::View::setNeedsDisplay(true);
    });
    return true;
}

draw::Rect GraphicView::defaultGraphicViewFrame() { return {0, 0, 100, 100}; }

namespace {

// Commands registered by other folders: kept until the view's table is first
// made, then added to it.
struct CommandRegistry {
    kit::ActionTable* table = nullptr;
    std::vector<std::pair<kit::Selector, kit::ActionTable::Handler>> pending;
    std::unordered_map<kit::Selector, GraphicView::CommandValidator> validators;
};
CommandRegistry& commandRegistry() {
    static CommandRegistry registry;
    return registry;
}

}  // namespace

void GraphicView::registerCommand(const char* selector, Command command, CommandValidator validator) {
    auto& registry = commandRegistry();
    kit::ActionTable::Handler handler = [command](kit::Responder& r, kit::Object* sender) {
        command(static_cast<GraphicView&>(r), sender);
    };
    if (registry.table) registry.table->add(kit::Selector(selector), std::move(handler));
    else registry.pending.emplace_back(kit::Selector(selector), std::move(handler));
    if (validator) registry.validators[kit::Selector(selector)] = std::move(validator);
}

const kit::ActionTable& GraphicView::actionTable() const {
    auto& registry = commandRegistry();
    if (!registry.table) {
        static kit::ActionTable table(&classActionTable(), {});
        for (auto& [sel, handler] : registry.pending) table.add(sel, std::move(handler));
        registry.pending.clear();
        registry.table = &table;
    }
    return *registry.table;
}

const kit::ActionTable& GraphicView::classActionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<GraphicView>(
        interactionActionTable(), {{"selectAll:", &GraphicView::selectAll},
                                   {"delete:", &GraphicView::deleteSelection},
                                   {"zoomIn:", &GraphicView::zoomIn},
                                   {"zoomOut:", &GraphicView::zoomOut},
                                   {"zoomTo100Percent:", &GraphicView::zoomTo100Percent},
                                   {"zoomWYSIWYGAction:", &GraphicView::zoomWYSIWYGAction},
                                   {"previousZoom:", &GraphicView::previousZoom},
                                   {"toggleFitInWindow:", &GraphicView::toggleFitInWindow},
                                   {"scrollSelectionToVisible:", &GraphicView::scrollSelectionToVisible},
                                   {"insertTextTag:", &GraphicView::insertTextTag},
                                   {"editLinkBack:", &GraphicView::editLinkBack},
                                   {"showsGridMenuAction:", &GraphicView::showsGridMenuAction},
                                   {"togglePageBreaks:", &GraphicView::togglePageBreaks},
                                   {"showGuides:", &GraphicView::showGuides},
                                   {"subscript:", &GraphicView::subscript},
                                   {"superscript:", &GraphicView::superscript},
                                   {"unscript:", &GraphicView::unscript},
                                   {"hideGuides:", &GraphicView::hideGuides},
                                   {"hideRulers:", &GraphicView::hideRulers},
                                   {"showRulers:", &GraphicView::showRulers},
                                   {"unitsMenuItemChosen:", &GraphicView::unitsMenuItemChosen}});
    return table;
}

bool GraphicView::validateUserInterfaceItem(const kit::UserInterfaceItem& item) {
    const kit::Selector a = item.action();
    // The rules come first; a command's own check can only narrow them.
    const unsigned v = validateSelector(a, const_cast<kit::UserInterfaceItem*>(&item));
    if (v == 0) return false;
    // A presentation keeps its own zoom.
    if (v != 1 && presentationMode() && (a == kit::Selector("toggleFitInWindow:") || a == kit::Selector("previousZoom:")))
        return false;
    if (auto it = commandRegistry().validators.find(a); it != commandRegistry().validators.end())
        return it->second(*this, item);
    if (v == 1) return true;
    if (auto answer = validateTextTagItem(item)) return *answer;
    if (auto answer = validateLinkBackItem(item, nullptr)) return *answer;
    if (auto answer = validateDisplayToggle(item, nullptr)) return *answer;
    ZDSelection* sel = selection();
    if (a == kit::Selector("scrollSelectionToVisible:")) return sel && !sel->isEmpty();
    if (a == kit::Selector("delete:")) return sel && !sel->isEmpty() && !(viewModel_ && viewModel_->isReadOnly());
    if (a == kit::Selector("selectAll:")) return graphModel() && !graphModel()->graphics().empty();
    if (a == kit::Selector("zoomIn:")) return zoomLevel() < ZDMaxZoom;
    if (a == kit::Selector("zoomOut:")) return zoomLevel() > ZDMinZoom;
    return true;
}

bool GraphicView::validateMenuItem(kit::MenuItem& item) {
    // With a sheet up no canvas command runs.
    if (window() && window()->attachedSheet()) return false;
    // The guide and grid switches answer the rules for their check marks
    // only; a presentation refuses them like every command the rules leave open.
    static const kit::Selector switches[] = {kit::Selector("lockGuides:"), kit::Selector("toggleSmartGuides:"),
                                             kit::Selector("toggleDistanceGuides:"),
                                             kit::Selector("toggleSmartAndDistanceGuides:"),
                                             kit::Selector("toggleSnapsToGrid:"), kit::Selector("snapsToGridMenuAction:")};
    if (presentationMode() && std::find(std::begin(switches), std::end(switches), item.action()) != std::end(switches))
        return false;
    if (item.action() != kit::Selector("addAunt:") && validateSelector(item.action(), &item) == 2) {
        // What the rules leave open: a read-only document also refuses these,
        static const kit::Selector readOnlyRefused[] = {kit::Selector("lockGuides:"), kit::Selector("editLinkBack:"),
                                                        kit::Selector("toggleShapePointsEditable:"),
                                                        kit::Selector("synchronizeStyle:"), kit::Selector("reapplyStyle:")};
        if (isReadOnly() && std::find(std::begin(readOnlyRefused), std::end(readOnlyRefused), item.action()) !=
                                std::end(readOnlyRefused))
            return false;
        // and a presentation refuses every one of them.
        if (presentationMode()) return false;
    }
    if (item.action() == kit::Selector("editCropping:")) return directEditing_->validateCropItem(item);
    if (item.action() == kit::Selector("zoomWYSIWYGAction:")) {
        item.setState(graphModel() && graphModel()->zoomWYSIWYG() != 0 ? kit::ControlState::On : kit::ControlState::Off);
        return graphModel() && !(viewModel_ && viewModel_->isReadOnly());
    }
    if (item.action() == kit::Selector("toggleChangeActiveLayerOnSelection:")) {
        item.setState(changesActiveLayerOnSelection() ? kit::ControlState::On : kit::ControlState::Off);
        return true;
    }
    if (auto answer = validateLinkBackItem(item, &item)) return *answer;
    if (auto answer = validateDisplayToggle(item, &item)) return *answer;
    return validateUserInterfaceItem(item);
}

void GraphicView::setViewModel(DravelViewModel* viewModel) {
    if (viewModel == viewModel_) return;
    viewModel_ = viewModel;
    observeViewModel();
    checkCanvasSize();
    setNeedsDisplay(true);
}

void GraphicView::setGraphModel(ZDModel* model) {
    model_ = model;
    checkCanvasSize();
    setNeedsDisplay(true);
}

namespace {
// Whether two or more of the selected graphics a frame holds (all but
// lines' labels) share one turn other than none: the frame is turned. The
// first unturned one answers without going over the rest.
bool groupableShareATurn(const ZDSelection& selection) {
    std::size_t count = 0;
    double turn = 0;
    for (const auto& g : selection.orderedSelectedGraphics()) {
        if (!g || g->labelConnectionLine()) continue;
        const double r = g->rotation();
        if (count == 0) turn = r;
        if (r == 0 || !(r == turn)) return false;  // a NaN never matches
        ++count;
    }
    return count >= 2;
}
}  // namespace

void GraphicView::observeViewModel() {
    observers_.clear();
    if (!viewModel_) return;
    auto& center = fnd::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(CurrentModelDidChangeNotification, viewModel_,
                                            [this](const fnd::Notification&) {
                                                checkCanvasSize();  // it also refreshes the rulers' units
                                                setNeedsDisplay(true);
                                            }));
    // The old and the new highlighted areas repaint, nothing else.
    for (const char* name : {GraphicSelectionWillChangeNotification, GraphicSelectionDidChangeNotification})
        observers_.push_back(center.addObserver(name, nullptr, [this](const fnd::Notification& n) {
            if (n.object != selection()) return;
            invalidateSelectedDrawingBounds();
            // A turned frame reaches past the graphics it holds: where it was is redrawn too.
            if (n.name == GraphicSelectionWillChangeNotification && groupableShareATurn(*selection()))
                invalidateVirtualGroup();
            if (n.name == GraphicSelectionDidChangeNotification) invalidateVirtualGroup();
            if (!dragging_->pasteState().doNotResetDuplicateCounter) dragging_->resetDuplicateCascade();
            if (n.name == GraphicSelectionDidChangeNotification) directEditing_->selectionDidChangeEditingState();
            if (n.name == GraphicSelectionDidChangeNotification) sparePicturesWanted();
        }));
    observeUndoGroups();
    for (const char* name : {ModelDidChangeNotification, StructuralChangeNotification}) {
        observers_.push_back(center.addObserver(name, nullptr, [this](const fnd::Notification& n) {
            if (n.object == graphModel()) modelChanged();
        }));
    }
    observers_.push_back(center.addObserver(LayerDidChangeInModelNotification, nullptr, [this](const fnd::Notification& n) {
        if (n.object == graphModel()) layerInModelChanged(n);
    }));
    observers_.push_back(center.addObserver(GraphicsInvalidationNotification, nullptr,
                                            [this](const fnd::Notification& n) {
                                                if (showsGraphicsOfModel(n.object)) invalidateGraphicsNotification(n);
                                            }));
    // The document's display flags (links, notes, magnets, the origin) show
    // in every window on it at once, whoever turned them (a menu, an undo, a
    // script); the document's other changes leave the canvas as it is.
    auto displayFlags = [](const ZDPortfolio& p) {
        return (p.linksVisible() ? 1 : 0) | (p.notesVisible() ? 2 : 0) | (p.magnetsVisible() ? 4 : 0) | (p.originVisible() ? 8 : 0);
    };
    const ZDPortfolio* shownPortfolio = graphModel() ? graphModel()->portfolio() : nullptr;
    observers_.push_back(center.addObserver(DocumentDidChangeNotification, nullptr,
                                            [this, displayFlags, shown = shownPortfolio ? displayFlags(*shownPortfolio) : -1](
                                                const fnd::Notification& n) mutable {
                                                ZDModel* m = graphModel();
                                                ZDPortfolio* p = m ? m->portfolio() : nullptr;
                                                if (!p || n.object != p) return;
                                                const int flags = displayFlags(*p);
                                                if (flags == shown) return;
                                                shown = flags;
                                                setNeedsDisplay(true);
                                            }));
}

void GraphicView::modelChanged() {
    // The zoom basis changed (an undo, the canvas pane): the shown
    // zoom stays, the pixels per point follow.
    if (graphModel()->zoomWYSIWYG() != appliedZoomBasis_) {
        const double shown = viewModel_ && viewModel_->zoomLevel() > 0 ? viewModel_->zoomLevel() : zoom_;
        setZoom(shown);
    }
    storedVisibleRect_.reset();
    checkCanvasSize();  // the canvas or its drawing may have grown; the rulers follow
    setNeedsDisplay(true);
}

void GraphicView::invalidateGraphicsNotification(const fnd::Notification& n) {
    if (editor_) editor_->updateFrame();  // the edited graphic may have moved
    noteChangeDuringMove(n);
    // What a drag's press would find is made again once the canvas rests.
    if ((moveSetUpAhead_ || duplicateAhead_ || copiesAhead_) && !moveCache_) sparePicturesWanted();
    if (isNoticeOfPiecewiseReshape(n)) return;
    // While graphics slide over the canvas a notice about one graphic leaves
    // it as drawn (it is drawn again when the last slide ends); one about a
    // list of graphics still goes through, so graphics taken away leave the
    // selection.
    const bool namesOne = n.info(GraphicsKey).arrayValue().empty();
    if (!animatingGraphics_.empty() && namesOne) return;
    if (shouldDisplayLater()) return;
    // While display is deferred the one deferred redisplay covers it.
    if (defersDisplay_) {
        deferredDisplay_ = true;
        return;
    }
    // While a crop is edited its image may show anywhere: all is redrawn.
    if (directEditing_->cropEditingGraphic()) {
        setNeedsDisplay(true);
        return;
    }
    const WindowMappingScope mapping(*this);
    // The graphics the view holds go through the graphic steps: removed ones
    // leave the selection, the virtual group is refitted, shape points and
    // control points are taken in.
    const std::vector<Graphic*> held = heldGraphicsNamedIn(n);
    const std::vector<draw::Rect> notified = notifiedDrawingBounds(n);
    if (namesOne && held.size() == 1) invalidateGraphic(held.front());
    else if (!held.empty()) {
        // The notice's rectangles are where its graphics were and are, each
        // without the handles' margin their invalidation bounds add: the
        // union of those bounds, without measuring thousands of graphics again.
        std::optional<draw::Rect> known;
        if (!notified.empty() && invalidationIsGraphicsOwnBounds()) {
            draw::Rect u = notified.front();
            for (const draw::Rect& r : notified) u = draw::unionRect(u, r);
            known = draw::insetRect(u, -kNoticeHandlesMargin, -kNoticeHandlesMargin);
        }
        invalidateGraphicsMeasured(held, known);
    }
    // Shown badges reach beyond a graphic: the note badge and the action
    // badge side by side at its top-right corner.
    const bool badges = areLinksVisible() || areNotesVisible();
    double extra = badges ? 2 * 24 + 1 : 0;
    // Where a selected graphic was, its knobs and rotation knob were drawn
    // too, a fixed distance on screen beyond its bounds.
    ZDSelection* sel = selection();
    const bool selectedMoved =
        sel && std::any_of(held.begin(), held.end(), [sel](const Graphic* g) { return sel->graphicIsSelected(g); });
    if (selectedMoved) {
        const double reach = OverlayView::RotationKnobDistance + OverlayView::RotationKnobRadius + 4;
        extra = std::max(extra, reach);
        if (OverlayView* overlay = overlayView())
            for (const draw::Rect& r : notified)
                overlay->setNeedsDisplayInRect(
                    overlay->convertRectFromView(outsetInWindow(invalidationRectForGraphicRect(r), reach), this));
    }
    invalidateNotificationRects(n, extra);
}

bool GraphicView::showsGraphicsOfModel(const void* model) const {
    ZDModel* m = graphModel();
    if (!m || !model) return false;
    if (model == m) return true;
    // A shared layer shows the graphics of its home canvas.
    for (const auto& layer : m->combinedLayers())
        if (layer->isLayerClone() && layer->graphicsModel() == model) return true;
    return false;
}

std::vector<draw::Rect> GraphicView::selectedDrawingBounds() const {
    std::vector<draw::Rect> out;
    ZDSelection* sel = selection();
    if (!sel) return out;
    // Handles and the highlight reach a constant distance on screen.
    const double margin = kInvalidationMargin + std::ceil(selectionHighlightThickness());
    const WindowMappingScope mapping(*this);
    const std::vector<draw::Rect>& extents = selectedExtents();
    out.reserve(extents.size());
    for (const draw::Rect& r : extents) out.push_back(outsetInWindow(r, margin));
    return out;
}

const std::vector<draw::Rect>& GraphicView::selectedExtents() const {
    static const std::vector<draw::Rect> none;
    ZDSelection* sel = selection();
    if (!sel) return none;
    SelectedExtents& kept = selectedExtents_;
    const auto& graphics = sel->selectedGraphics();
    const unsigned long stamp = ZDModel::changeStamp();
    bool same = kept.valid && kept.changeStamp == stamp && kept.graphics.size() == graphics.size();
    for (std::size_t i = 0; same && i < graphics.size(); ++i) same = kept.graphics[i] == graphics[i].get();
    if (same) return kept.rects;
    kept.valid = true;
    kept.changeStamp = stamp;
    kept.graphics.resize(graphics.size());
    kept.rects.resize(graphics.size());
    kept.invalidation.resize(graphics.size());
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        const Graphic& g = *graphics[i];
        kept.graphics[i] = &g;
        kept.invalidation[i] = g.invalidationBounds();
        kept.rects[i] = draw::unionRect(g.frame(), kept.invalidation[i]);
    }
    return kept.rects;
}

GraphicView::SelectedExtentsMove GraphicView::selectedExtentsBeforeMove() const {
    const SelectedExtents& kept = selectedExtents_;
    ZDSelection* sel = selection();
    if (!sel || !kept.valid || kept.changeStamp != ZDModel::changeStamp()) return {};
    const auto& graphics = sel->selectedGraphics();
    if (kept.graphics.size() != graphics.size()) return {};
    for (std::size_t i = 0; i < graphics.size(); ++i)
        if (kept.graphics[i] != graphics[i].get()) return {};
    return {true, ZDModel::changeStampBesidesMoves()};
}

void GraphicView::selectedExtentsMoved(const SelectedExtentsMove& before, draw::Point d, bool onlyTheSelectionMoved) {
    SelectedExtents& kept = selectedExtents_;
    if (!before.kept || !onlyTheSelectionMoved || !kept.valid || before.besidesMoves != ZDModel::changeStampBesidesMoves() ||
        !std::isfinite(d.x) || !std::isfinite(d.y))
        return;
    for (draw::Rect& r : kept.rects) r.origin = {r.x() + d.x, r.y() + d.y};
    for (draw::Rect& r : kept.invalidation) r.origin = {r.x() + d.x, r.y() + d.y};
    kept.changeStamp = ZDModel::changeStamp();
}

const std::vector<draw::Rect>& GraphicView::selectedInvalidationBounds() const {
    static const std::vector<draw::Rect> none;
    if (!selection()) return none;
    selectedExtents();
    return selectedExtents_.invalidation;
}

void GraphicView::invalidateSelectedDrawingBounds() {
    if (shouldDisplayLater()) return;
    if (defersDisplay_) {
        deferredDisplay_ = true;
        return;
    }
    const std::vector<draw::Rect> rects = selectedDrawingBounds();
    // Many rectangles that together cover most of their union (Select All on
    // a dense canvas) are that union: merged one by one into the view's few
    // they cost more than the pass they ask for.
    if (rects.size() > dirtyRectLimit()) {
        draw::Rect all = rects.front();
        double covered = 0;
        for (const draw::Rect& r : rects) {
            all = draw::unionRect(all, r);
            covered += r.width() * r.height();
        }
        if (covered * 2 >= all.width() * all.height()) {
            kit::View::setNeedsDisplayInRect(all);
            return;
        }
    }
    for (const draw::Rect& r : rects) kit::View::setNeedsDisplayInRect(r);
}

ZDModel* GraphicView::graphModel() const { return viewModel_ ? viewModel_->currentModel().get() : model_; }

ZDSelection* GraphicView::selection() const { return viewModel_ ? viewModel_->currentSelection().get() : nullptr; }

ZDDocumentWindow* GraphicView::documentWindow() const { return window() ? documentWindow_ : nullptr; }

ZDWindowCommands* GraphicView::windowCommands() const { return window() ? windowCommands_ : nullptr; }

void GraphicView::setDocumentWindow(ZDDocumentWindow* window, ZDWindowCommands* commands) {
    documentWindow_ = window;
    windowCommands_ = commands;
}

ZDLayer* GraphicView::activeLayer() const { return graphModel() ? graphModel()->activeLayer() : nullptr; }

void GraphicView::setActiveLayer(ZDLayer* layer) {
    ZDModel* m = graphModel();
    if (!m || layer == m->activeLayer()) return;
    if (m->indexOfLayer(layer) < 0) setNeedsDisplay(true);
    m->setActiveLayer(layer);
}

std::vector<TextArea*> GraphicView::selectedEditableGraphics() const {
    std::vector<TextArea*> out;
    // The editable texts of the selected graphics on visible, unlocked layers.
    if (ZDSelection* s = selection())
        for (auto& g : s->selectedGraphics()) {
            ZDLayer* layer = g->layer();
            if (layer && (!layer->isVisible() || layer->isLocked())) continue;
            g->addEditableText(out);
        }
    return out;
}

// ---- zoom and size

void GraphicView::snapRectToVisible(const draw::Rect& r) {
    // Kept inside the canvas view: a target worked out before the view
    // shrank (a zoom to fit) would otherwise leave part of the canvas out of
    // sight with nothing to scroll to.
    if (auto* clip = dynamic_cast<kit::ClipView*>(superview()))
        clip->scrollToPoint(clip->constrainBoundsOrigin(convertRectToView(r, clip).origin));
}

void GraphicView::setNeedsDisplay(bool flag) {
    if (flag) dropMovePictures();
    if (flag && shouldDisplayLater()) return;
    if (flag && defersDisplay_) {
        deferredDisplay_ = true;
        return;
    }
    kit::View::setNeedsDisplay(flag);
}

void GraphicView::setDefersDisplay(bool on) {
    defersDisplay_ = on;
    if (!on && deferredDisplay_) {
        deferredDisplay_ = false;
        kit::View::setNeedsDisplay(true);
    }
}

// ---- hit testing

double GraphicView::hitPadding() const {
    const double pixelsPerPoint = zoom_ * (window() ? window()->backingScaleFactor() : 1.0);
    return 5 / std::max(pixelsPerPoint, 1.0);
}

std::shared_ptr<Graphic> GraphicView::graphicUnderPoint(draw::Point point, unsigned options) const {
    ZDModel* m = graphModel();
    if (!m) return nullptr;
    const double padding = hitPadding();
    // Unfilled shapes are hit in their inside too unless the user lets clicks pass through them.
    const bool clickThrough = fnd::UserDefaults::standardUserDefaults().boolForKey(ZDClickThroughUnfilledPreferenceKey);
    const bool showsMaster = m->isMasterModel();
    auto hitLayer = [&](const ZDLayer& layer) {
        if (!layer.isVisible()) return false;
        if (layer.isLocked() && !(options & HitLockedLayers)) return false;
        // A shared layer shows the graphics of a master canvas.
        ZDModel* owner = layer.graphicsModel();
        if (!showsMaster && owner && owner != m && owner->isMasterModel() && !(options & HitMasterCanvasLayers))
            return false;
        return true;
    };
    // Only the graphics the canvas's index finds near the point are tested, front first.
    auto layers = ZDSpatialIndex::candidatesInRect(*m, ZDSpatialIndex::rectAroundPoint(point, padding), hitLayer);
    std::shared_ptr<Graphic> fallback;
    for (const auto& candidates : layers) {
        const ZDLayer& layer = *candidates.layer;
        for (Graphic* candidate : candidates.graphics) {
            Graphic& g = *candidate;
            if ((options & HitTextAreasFirst) && g.textAreaAtPoint(point)) return g.shared_from_this();
            if (!g.isHitByPoint(point, padding, clickThrough)) continue;
            Graphic* h = &g;
            if ((options & HitDeepestInGroups) && g.isGroup())
                if (Graphic* deepest = static_cast<Group&>(g).deepestHitGraphic(point, padding)) h = deepest;
            if ((options & HitLinesOnly) && !h->isLineGraphic()) continue;
            if ((options & HitArtboardLayersOnly) && !layer.isArtboardLayer()) continue;
            if (h->isLocked() && !(options & HitLockedGraphics)) continue;
            if (h->isLineGraphic() || h->isHitByPoint(point, 0, clickThrough)) {
                if (!h->isLineGraphic() && fallback && h->isLocked()) continue;
                return h->shared_from_this();
            }
            const draw::Rect inWindow = convertRectToView(h->frame(), nullptr);
            if (2 * padding > inWindow.size.width && 2 * padding > inWindow.size.height) return h->shared_from_this();
            fallback = h->shared_from_this();
        }
    }
    return fallback;
}

// ---- actions

void GraphicView::selectAll(kit::Object*) {
    ZDModel* m = graphModel();
    if (!m || !selection()) return;
    // The graphics of the layers that can be worked on: visible and unlocked.
    std::vector<std::shared_ptr<Graphic>> graphics;
    for (auto& g : m->visibleGraphics(false))
        if (g->layer() && !g->layer()->isLocked()) graphics.push_back(g);
    selection()->selectGraphics(graphics);
}

bool GraphicView::shouldDefuzz() const {
    if (!window() || window()->backingScaleFactor() <= 1.0) return true;
    ZDDocumentWindow* wc = documentWindow();
    ZFPreference* preference = wc ? wc->defuzzPreference() : nullptr;
    return preference ? preference->boolValue() : true;
}

void GraphicView::deleteSelection(kit::Object*) {
    ZDModel* m = graphModel();
    ZDSelection* sel = selection();
    if (!m || !sel || (viewModel_ && viewModel_->isReadOnly())) return;
    if (sel->isEmpty()) {
        kit::Application::shared().beep();
        return;
    }
    // Locked graphics stay; what was typed is recorded before the others go.
    std::vector<Graphic*> doomed;
    std::vector<std::shared_ptr<Graphic>> leaving;
    for (auto& g : sel->selectedGraphics())
        if (!g->isLocked() && g->model() == m) {
            doomed.push_back(g.get());
            leaving.push_back(g);
        }
    if (doomed.empty()) return;
    endEditing();
    fnd::UndoManager* um = undoManager();
    const std::shared_ptr<restorepicture::Link> shownBefore = restorepicture::Kept::keepBeforeChange(*this, um);
    // The group opens before the deselection, so undo brings the selection back.
    if (um) um->beginUndoGrouping();
    restorepicture::Kept::registerBefore(*this, um, shownBefore);
    sel->beginSelectionChange();
    // In one pass: one by one, each search of the selection makes a large delete quadratic.
    sel->deselectGraphics(leaving);
    m->removeGraphics(doomed, um);
    sel->endSelectionChange();
    if (um) {
        um->setActionName(fnd::localizedString("Delete", "UndoStrings"));
        restorepicture::Kept::registerAfter(*this, um, shownBefore);
        um->endUndoGrouping();
    }
}

namespace {

// Stepped zoom over the canvases selected in the sidebar: each goes to the
// next value of the zoom list above (up) or below its own zoom; a canvas
// with none is left alone. Without a list the zoom doubles or halves. The
// zoom notice goes out once: from the view model when the shown canvas's
// level changed, else here.
std::optional<double> nextZoomStep(const std::vector<double>& steps, double current, bool up) {
    if (steps.empty()) return up ? current * 2 : current / 2;
    if (up) {
        for (double step : steps)
            if (step > current) return step;
    } else {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            if (*it < current) return *it;
    }
    return std::nullopt;
}

void stepZoom(GraphicView& view, bool up) {
    DravelViewModel* vm = view.viewModel();
    const double stored = vm ? vm->zoomLevel() : 0;
    const std::vector<double>& steps = view.zoomSteps();
    ZDModel* shown = view.graphModel();
    if (!vm) {
        if (auto target = nextZoomStep(steps, view.zoom(), up)) view.setZoom(*target);
        return;
    }
    for (ZDModel* canvas : view.zoomedCanvases()) {
        const bool isShown = canvas == shown;
        const double level = isShown ? 0 : vm->zoomLevelForModel(canvas);
        const auto target = isShown ? view.steppedZoomLevel(up) : nextZoomStep(steps, level > 0 ? level : 1.0, up);
        if (!target) continue;
        vm->setFitInWindow(false, canvas);
        if (isShown) view.setZoom(*target);
        else vm->setZoomLevel(std::clamp(*target, static_cast<double>(ZDMinZoom), ZDMaxZoom), canvas);
    }
    if (vm->zoomLevel() == stored) fnd::NotificationCenter::defaultCenter().post(ZoomLevelDidChangeNotification, vm);
}

}  // namespace

std::vector<ZDModel*> GraphicView::zoomedCanvases() const {
    std::vector<ZDModel*> out;
    if (ZDDocumentWindow* w = documentWindow())
        if (ZDCanvasSidebar* sidebar = w->canvasController()) out = sidebar->selectedCanvases();
    if (out.empty() && graphModel()) out.push_back(graphModel());
    return out;
}

std::optional<double> GraphicView::steppedZoomLevel(bool up) const {
    const double stored = viewModel_ ? viewModel_->zoomLevel() : 0;
    if (!viewModel_) return nextZoomStep(zoomSteps(), zoom(), up);
    const double level = stored > 0 ? stored : zoom();
    return nextZoomStep(zoomSteps(), level > 0 ? level : 1.0, up);
}

void GraphicView::zoomIn(kit::Object*) { stepZoom(*this, true); }

void GraphicView::zoomOut(kit::Object*) { stepZoom(*this, false); }

void GraphicView::zoomTo100Percent(kit::Object*) {
    if (viewModel_) viewModel_->setFitInWindow(false);
    setZoom(1.0);
}

void GraphicView::previousZoom(kit::Object*) {
    if (viewModel_) setZoom(viewModel_->lastZoomLevel());
}

void GraphicView::toggleFitInWindow(kit::Object*) {
    if (!viewModel_) return;
    viewModel_->setFitInWindow(!viewModel_->fitInWindow());
    if (viewModel_->fitInWindow()) setZoom(zoomLevelToFit());
}

// ---- text editing

Graphic* GraphicView::editingGraphic() const { return editor_ && editor_->delegate() ? editor_->delegate()->graphic() : nullptr; }

GraphTextView* GraphicView::startEditingText(TextArea* text) {
    endEditing();
    Graphic* graphic = text ? text->graphic() : nullptr;
    if (!graphic) return nullptr;
    auto editor = std::make_unique<GraphTextView>(this, text, graphic->bounds());
    editor_ = addSubview(std::move(editor));
    // The editor stands in for the graphic's handles and selection
    // highlight: where they and the rotation knob were redraws.
    invalidateMovedRect(draw::unionRect(graphic->invalidationBounds(), graphic->frame()));
    if (OverlayView* overlay = overlayView()) overlay->invalidateHandles();
    text->beginEditing();
    editor_->updateFrame();  // over the text, as the session lays it out
    if (kit::Window* w = window()) w->makeFirstResponder(editor_);
    // An empty text is typed into in the style of the current graphic tool's
    // prototype text; the tool then sees the modifier keys held now.
    ZDDocumentWindow* wc = documentWindow();
    ZDToolModes* mc = wc ? wc->modeController() : nullptr;
    if (mc && text->contents().empty())
        if (std::optional<draw::TextAttributes> attributes = mc->currentToolTypingAttributes())
            editor_->setTypingAttributes(*attributes);
    if (mc)
        if (const kit::Event* event = kit::Application::shared().currentEvent()) mc->flagsChanged(*event);
    if (fnd::UndoManager* um = undoManager()) {
        // An undo or redo sent past the editor (another control has the
        // focus, a script): the typing is recorded before it runs, else the
        // step it replays would be recorded around the typing.
        auto& center = fnd::NotificationCenter::defaultCenter();
        auto end = [this](const fnd::Notification&) {
            if (editor_ && !editor_->isInDocumentUndoOrRedo() && !endingEditing_) endEditing();
        };
        editingUndoObserver_ = center.addObserver(fnd::UndoManagerWillUndoChangeNotification, um, end);
        editingRedoObserver_ = center.addObserver(fnd::UndoManagerWillRedoChangeNotification, um, end);
    }
    return editor_;
}

void GraphicView::endEditing() {
    if (!editor_) return;
    GraphTextView* editor = editor_;
    editingUndoObserver_.reset();
    editingRedoObserver_.reset();
    // What was typed becomes one undo step.
    endingEditing_ = true;
    if (TextArea* text = editor->delegate()) text->endEditing(undoManager());
    endingEditing_ = false;
    editor_ = nullptr;
    kit::Window* w = window();
    if (w && w->firstResponder() == editor) w->makeFirstResponder(this);
    std::unique_ptr<kit::View> gone = editor->removeFromSuperview();
    if (editor->isInDocumentUndoOrRedo()) {
        // The editor's own undo or redo ended the editing and goes on after
        // this: the view goes away on the next turn.
        std::shared_ptr<kit::View> later(std::move(gone));
        fnd::RunLoop::main().performOnNextTurn([later] {});
    }
    setNeedsDisplay(true);
}
