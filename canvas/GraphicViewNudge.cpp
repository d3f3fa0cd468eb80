// Arrow-key nudges and the smart guides shown while graphics move: a run of
// nudges (until 1 s passes without one, the selection changes or an undo
// runs) is one "Nudge" undo step; auto-repeats within reach of a guide are
// pulled onto it and the part of the step held back carries to the next.

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_set>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewNudgePicture.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/OverlayView.h"
#include "canvas/ShapeEditing.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/Event.h"
#include "kit/HapticFeedback.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace canvasinteraction {

draw::Point nudgeDistance(int right, int up, bool snapsToGrid, double gridSpacing, bool alternate, double pixelsPerPoint) {
    double step;
    if (snapsToGrid != alternate && gridSpacing > 0) step = gridSpacing;
    else step = 1 / std::max(pixelsPerPoint, 1e-9);
    return {right * step, up * step};
}

bool canBeInvolvedInGuides(const Graphic& graphic) { return !graphic.isLineGraphic(); }

namespace {

// The angled guide of a rotated graphic on the axes the other guides leave free.
std::shared_ptr<ZDGuide> angledGuide(ZDGuideCache& cache, const draw::Rect& frame, double rotation, double reach,
                                     bool haveH, bool haveV) {
    if (!cache.useSmartGuides() || (haveH && haveV) || rotation == 0) return nullptr;
    return cache.angledGuideForPoint(frame.center(), rotation, reach, haveV, haveH);
}

}  // namespace

GuideSnapResult snapDeltaToGuides(const GuideSnapInput& in, ZDGuideCache& cache) {
    GuideSnapResult out;
    out.delta = in.delta;
    if (!in.canBeInvolved) return out;
    out.involved = true;
    cache.setDisableCanvasGuides(!in.manualGuidesEnabled);
    const double r = in.tripPixels / std::max(in.pixelsPerPoint, 1.0);
    const draw::Rect& F = in.proposedFrame;
    ZDGuideArray H = cache.horizontalGuidesWithProposedFrame(F, r);
    ZDGuideArray V = cache.verticalGuidesWithProposedFrame(F, r);
    std::shared_ptr<ZDGuide> A = angledGuide(cache, F, in.rotation, r, !H.empty(), !V.empty());
    const double step = in.smallestDistance;
    const bool round = !in.gridSnaps && step > 0 && std::isfinite(step);
    if (!H.empty()) out.delta.y += H.back()->delta().y;
    else if (A) out.delta.y += A->delta().y;
    else if (round) out.delta.y -= std::remainder(F.origin.y, step);
    if (!V.empty()) out.delta.x += V.back()->delta().x;
    else if (A) out.delta.x += A->delta().x;
    else if (round) out.delta.x -= std::remainder(F.origin.x, step);
    ZDGuideArray G = H;
    G.insert(G.end(), V.begin(), V.end());
    if (A) G.push_back(A);
    for (auto& g : G) g->modifyBasedOnOtherGuides(G);
    out.guides = std::move(G);
    return out;
}

std::vector<std::shared_ptr<ZDGuide>> existingGuides(const draw::Rect& frame, double rotation, bool canBeInvolved,
                                                     double pixelsPerPoint, ZDGuideCache& cache) {
    if (!canBeInvolved) return {};
    const double r = 0.5 / std::max(pixelsPerPoint, 1.0);
    ZDGuideArray H = cache.horizontalGuidesWithProposedFrame(frame, r);
    ZDGuideArray V = cache.verticalGuidesWithProposedFrame(frame, r);
    std::shared_ptr<ZDGuide> A = angledGuide(cache, frame, rotation, r, !H.empty(), !V.empty());
    ZDGuideArray list = H;
    if (H.empty() && A) list.push_back(A);
    if (!V.empty()) list.insert(list.end(), V.begin(), V.end());
    else if (A && !H.empty()) list.push_back(A);
    for (auto& g : list) g->modifyBasedOnOtherGuides(list);
    std::reverse(list.begin(), list.end());
    return list;
}

}  // namespace canvasinteraction

namespace {

// One run of nudges: what the single undo step of the run puts back.
struct NudgeRun {
    std::vector<std::weak_ptr<Graphic>> graphics;
    draw::Point total{0, 0};
    draw::Point heldBack{0, 0};
    std::unique_ptr<ZDGuideCache> cache;
    // The document's saves begun when the run's step was registered.
    long savesBegun = 0;
};

std::shared_ptr<NudgeRun>& currentRun() {
    static std::shared_ptr<NudgeRun> run;
    return run;
}

// Takes the auto-repeats of key that wait at the front of the queue, for a
// nudge run that is slower than the key repeats: the run moves by all of them
// in one change (and one redraw) instead of drawing none until the queue drains.
// The platform may send each repeat as a release and a press, both marked as
// repeats; the releases go with them.
int takeQueuedRepeats(const kit::Event& key) {
    kit::Application& app = kit::Application::shared();
    const double past = fnd::RunLoop::main().now() - 1;
    int taken = 0;
    for (;;) {
        auto next = app.nextEventMatchingMask(kit::EventMasks::Any, past, fnd::EventTrackingRunLoopMode, false);
        if (!next || (next->type != kit::EventType::KeyDown && next->type != kit::EventType::KeyUp) || !next->isARepeat ||
            next->window != key.window || next->charactersIgnoringModifiers != key.charactersIgnoringModifiers ||
            next->modifiers() != key.modifiers())
            return taken;
        const bool down = next->type == kit::EventType::KeyDown;
        app.nextEventMatchingMask(down ? kit::EventMasks::KeyDown : kit::EventMasks::KeyUp, past,
                                  fnd::EventTrackingRunLoopMode, true);
        taken += down;
    }
}

// The model's move of a nudge, of its held repeats, of their undo or of the
// replay of a drag: the canvas's index moves the boxes of graphics that only
// translate by the move's offset, and places them exactly once the keys
// have rested a while
// (a box moved by its offset holds every place its graphic reaches, so what
// the index answers is the same meanwhile).
constexpr double kIndexPlacedAfterRest = 0.25;

void placeIndexBoxesOnceKeysRest(ZDModel* model) {
    static std::weak_ptr<fnd::Timer> pending;
    static std::weak_ptr<ZDModel> pendingModel;
    if (auto timer = pending.lock()) {
        timer->invalidate();
        if (auto other = pendingModel.lock(); other && other.get() != model) other->spatialIndex().placeTranslatedGraphics();
    }
    std::weak_ptr<ZDModel> weak = model ? model->weak_from_this() : std::weak_ptr<ZDModel>();
    pendingModel = weak;
    pending = fnd::RunLoop::main().scheduleTimer(
        kIndexPlacedAfterRest, false,
        [weak](fnd::Timer&) {
            if (auto m = weak.lock()) m->spatialIndex().placeTranslatedGraphics();
        },
        fnd::CommonModes);
}

void moveGraphicsBy(const std::vector<Graphic*>& graphics, draw::Point d) {
    ZDModel* model = graphics.empty() ? nullptr : graphics.front()->model();
    if (model) model->spatialIndex().beginTranslatingGraphics();
    performMultiGraphicManipulationOnBaseGraphics(graphics, [d](Graphic& g, fnd::UndoManager*) { g.moveBy(d.x, d.y, nullptr); },
                                                  nullptr);
    if (!model) return;
    model->spatialIndex().endTranslatingGraphicsPlacingLater();
    placeIndexBoxesOnceKeysRest(model);
}

// Registers with undo the move of the run's graphics by sign times all the
// run moved, as one vector, as the keys moved them (so the canvas may slide
// as it does for a key); the move registers the one back, so an undo and its
// redo are each one move.
void registerRunMove(GraphicView& view, std::weak_ptr<bool> alive, fnd::UndoManager* undo,
                     const std::shared_ptr<NudgeRun>& run, double sign) {
    undo->registerUndo(&view, [&view, alive, undo, run, sign]() {
        std::vector<Graphic*> gs;
        std::vector<std::shared_ptr<Graphic>> held;
        for (auto& w : run->graphics)
            if (auto g = w.lock()) {
                gs.push_back(g.get());
                held.push_back(std::move(g));
            }
        const draw::Point d{sign * run->total.x, sign * run->total.y};
        const bool shown = static_cast<bool>(alive.lock());
        nudgepicture::Picture* picture = shown ? nudgepicture::Picture::existing(view) : nullptr;
        ZDSelection* now = picture ? view.selection() : nullptr;
        const bool slides = now && picture->prepareSlide(held, *now);
        // The run's graphics are the selection again (its restorer runs
        // first): the selection as a whole translates by the move.
        ZDSelection* selected = shown ? view.selection() : nullptr;
        const bool wholeSelection = selected && selected->count() == gs.size() &&
                                    std::all_of(gs.begin(), gs.end(), [selected](const Graphic* g) {
                                        return selected->graphicIsSelected(g);
                                    });
        const GraphicView::SelectedExtentsMove extents =
            wholeSelection ? view.selectedExtentsBeforeMove() : GraphicView::SelectedExtentsMove{};
        moveGraphicsBy(gs, d);
        std::vector<Graphic*> labels;
        for (Graphic* g : gs) g->addLabelGraphics(labels);
        for (Graphic* l : labels) l->computeLabelLocation();
        if (slides) picture->setSlide(d);
        if (wholeSelection) {
            view.selectedExtentsMoved(extents, d, labels.empty());
            view.noteVirtualGroupTranslated(d);
        }
        registerRunMove(view, alive, undo, run, -sign);
    });
}

using MovedGraphics = std::shared_ptr<const std::vector<std::weak_ptr<Graphic>>>;

void registerSlideEnd(GraphicView& view, std::weak_ptr<bool> alive, fnd::UndoManager* undo, MovedGraphics moved,
                      draw::Point d);

// The canvas of the first of the move's graphics still there.
ZDModel* modelOfMoved(const MovedGraphics& moved) {
    for (const auto& w : *moved)
        if (auto g = w.lock()) return g->model();
    return nullptr;
}

// Runs first when the bracketed steps replay: the canvas as drawn is kept
// for the move's graphics, and the canvas's index moves their boxes by
// their offsets until the replay ends (the step that runs last is
// registered for the replay after it).
void registerSlideStart(GraphicView& view, std::weak_ptr<bool> alive, fnd::UndoManager* undo, MovedGraphics moved,
                        draw::Point d) {
    undo->registerUndo(&view, [&view, alive, undo, moved, d]() {
        if (ZDModel* model = modelOfMoved(moved)) model->spatialIndex().beginTranslatingGraphics();
        nudgepicture::Picture* picture = alive.lock() ? nudgepicture::Picture::existing(view) : nullptr;
        if (ZDSelection* now = picture ? view.selection() : nullptr) {
            std::vector<std::shared_ptr<Graphic>> held;
            held.reserve(moved->size());
            for (const auto& w : *moved)
                if (auto g = w.lock()) held.push_back(std::move(g));
            picture->prepareSlide(held, *now);
        }
        registerSlideEnd(view, alive, undo, moved, {-d.x, -d.y});
    });
}

// Runs last: the next pass slides the kept canvas by d when every graphic
// it holds moved by d (the picture checks each one).
void registerSlideEnd(GraphicView& view, std::weak_ptr<bool> alive, fnd::UndoManager* undo, MovedGraphics moved,
                      draw::Point d) {
    undo->registerUndo(&view, [&view, alive, undo, moved, d]() {
        if (ZDModel* model = modelOfMoved(moved)) {
            model->spatialIndex().endTranslatingGraphicsPlacingLater();
            placeIndexBoxesOnceKeysRest(model);
        }
        if (nudgepicture::Picture* picture = alive.lock() ? nudgepicture::Picture::existing(view) : nullptr)
            picture->setSlide(d);
        registerSlideStart(view, alive, undo, moved, {-d.x, -d.y});
    });
}

MovedGraphics movedGraphics(const std::vector<std::shared_ptr<Graphic>>& moving) {
    auto list = std::make_shared<std::vector<std::weak_ptr<Graphic>>>();
    list->reserve(moving.size());
    std::unordered_set<const Graphic*> seen;
    // The canvas's own graphics: members move and draw with their groups.
    for (const auto& g : moving)
        if (g && !g->group() && seen.insert(g.get()).second) list->push_back(g);
    return list;
}

bool hapticsForGuides() {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    return d.boolForKey("EnableHapticFeedback") && d.boolForKey("EnableHapticFeedbackForGuides");
}

}  // namespace

void GraphicViewDirectEditing::registerMoveSlideStart(fnd::UndoManager* undo,
                                                      const std::vector<std::shared_ptr<Graphic>>& moving, draw::Point d) {
    if (undo) registerSlideStart(view_, std::weak_ptr<bool>(view_.alive_), undo, movedGraphics(moving), d);
}

void GraphicViewDirectEditing::registerMoveSlideEnd(fnd::UndoManager* undo,
                                                    const std::vector<std::shared_ptr<Graphic>>& moving, draw::Point d) {
    if (undo) registerSlideEnd(view_, std::weak_ptr<bool>(view_.alive_), undo, movedGraphics(moving), d);
}

void GraphicViewDirectEditing::interruptNudgeRun() {
    // Called from notifications: the observers stay until the next run replaces them.
    // A selection change or an undo redraws beneath the front: no slide,
    // and a canvas shown approximately is drawn as it is.
    if (auto* picture = nudgepicture::Picture::existing(view_)) picture->clearSlide();
    nudgepicture::Picture::settle(view_);
    if (!nudgeGroupOpen_) return;
    if (nudgeTimer_) nudgeTimer_->invalidate();
    nudgeTimer_.reset();
    nudgeGroupOpen_ = false;
    if (auto& run = currentRun()) run->cache.reset();
    currentRun().reset();
    removeActiveGuides();
}

void GraphicView::endNudgeRun() {
    directEditing_->interruptNudgeRun();
    directEditing_->nudgeSelectionObserver_ = {};
    directEditing_->nudgeUndoObserver_ = {};
}

void GraphicView::moveSelectedGraphicsRight(int right, int up, bool alternate) {
    ZDModel* m = graphModel();
    ZDSelection* sel = selection();
    if (!m || !sel || isReadOnly()) return;
    const draw::Point P = canvasinteraction::nudgeDistance(right, up, m->gridInfo().snapsToGrid, m->gridInfo().gridSpacing,
                                                           alternate, pixelsPerPoint());
    std::vector<std::shared_ptr<Graphic>> movables = canvasinteraction::movableGraphics(*sel);
    if (movables.empty()) return;
    // Artboards carry the unlocked graphics lying on them.
    const std::vector<std::shared_ptr<Graphic>> contents = canvasinteraction::artboardContents(*m, movables);
    movables.insert(movables.end(), contents.begin(), contents.end());
    if (movables.front()->group() && dynamic_cast<TableGroup*>(movables.front()->group())) return;
    fnd::UndoManager* undo = undoManager();
    const std::string name = fnd::localizedString("Nudge", "UndoStrings", nullptr, "Nudge");
    const kit::Event* current = kit::Application::shared().currentEvent();
    const std::optional<kit::Event> key = current ? std::optional<kit::Event>(*current) : std::nullopt;
    const kit::Event* ev = key ? &*key : nullptr;
    const bool repeat = ev && ev->type == kit::EventType::KeyDown && ev->isARepeat;
    // Every repeat moves the selection: those already queued behind this one are taken with it.
    const int steps = 1 + (repeat ? takeQueuedRepeats(*ev) : 0);
    // Selected points of a single line move alone.
    // The document gathers their changes and tells them once.
    if (movables.size() == 1 && movables.front()->isLineGraphic() && !sel->selectedKnobs().empty()) {
        // An end attached to a graphic is placed by its connection: it stays,
        // and with nothing else to move there is no step to name.
        auto* line = dynamic_cast<LineGraphic*>(movables.front().get());
        const int last = line ? static_cast<int>(line->points().size()) : 0;
        std::vector<ZDKnob> knobs;
        for (const auto& k : sel->selectedKnobs()) {
            const bool attachedEnd = line && k.type == ZDKnob::PointKnob &&
                                     ((k.number == 1 && line->tail()) || (k.number == last && line->head()));
            if (!attachedEnd) knobs.push_back({k.number, k.type});
        }
        if (knobs.empty()) return;
        ZDPortfolio* portfolio = m->portfolio();
        const bool gathering = portfolio && !portfolio->isAccumulatingGraphicChanges();
        if (gathering) portfolio->setIsAccumulatingGraphicChanges(true);
        for (const auto& k : knobs) movables.front()->moveKnob(k, {P.x * steps, P.y * steps}, undo);
        if (gathering) portfolio->setIsAccumulatingGraphicChanges(false);
        if (undo) undo->setActionName(name);
        return;
    }
    // So do the selected points of a single Bezier shape (a selected
    // control point moves its own handle, a point its handles with it).
    if (movables.size() == 1 && !sel->selectedKnobs().empty())
        if (auto* shaped = dynamic_cast<ShapedGraphic*>(movables.front().get()))
            if (auto bezier = std::dynamic_pointer_cast<const BezierShape>(shaped->shape())) {
                const std::vector<int> knobs = shapeediting::movedElementKnobs(*bezier, sel->selectedKnobs(), -1);
                if (!knobs.empty()) {
                    shaped->moveBezierKnobs(knobs, {P.x * steps, P.y * steps}, undo);
                    if (undo) undo->setActionName(name);
                    return;
                }
            }
    // A label alone changes its place on its line (the line places it from
    // that place whenever it changes, so a plain move would not last).
    const std::shared_ptr<Graphic> lineLabel =
        movables.size() == 1 && movables.front()->isLineLabel() ? movables.front() : nullptr;
    kit::Document* document = window() && window()->windowController() ? window()->windowController()->document() : nullptr;
    std::shared_ptr<NudgeRun> run = directEditing_->nudgeGroupOpen_ ? currentRun() : nullptr;
    if (run) {
        // The same graphics as the run began with, else a new run.
        bool same = run->graphics.size() == movables.size();
        for (std::size_t i = 0; same && i < movables.size(); ++i) same = run->graphics[i].lock() == movables[i];
        // A save or an autosave since the run's step was registered took
        // the state the run had made: the nudges after it are a step of their
        // own, so the document counts them as a change to save again.
        if (same && document && document->savesBegun() != run->savesBegun) same = false;
        if (!same) {
            endNudgeRun();
            run.reset();
        }
    }
    const bool fresh = !run;
    if (fresh) {
        run = std::make_shared<NudgeRun>();
        run->savesBegun = document ? document->savesBegun() : 0;
        for (auto& g : movables) run->graphics.push_back(g);
        if (!lineLabel) {
            ZDPortfolio* portfolio = m->portfolio();
            run->cache = ZDGuideCache::withApplicableGraphics(directEditing_->applicableGraphicsForGuides(), m,
                                                              portfolio ? portfolio->smartGuidesEnabled() : true);
        }
        currentRun() = run;
    }
    if (fresh && undo && lineLabel) {
        // The run's one step puts the label back where the run found it.
        const Connection& c = *lineLabel->labelConnection();
        canvasinteraction::registerLabelPlace(undo, lineLabel, c.position(), c.offset());
        directEditing_->registerSelectionRestorer(undo, sel->selectedGraphics());
        undo->setActionName(name);
    }
    if (fresh) {
        // The run ends when the selection changes or an undo runs, so a
        // following nudge starts a step of its own.
        auto& center = fnd::NotificationCenter::defaultCenter();
        auto end = [this](const fnd::Notification&) { directEditing_->interruptNudgeRun(); };
        directEditing_->nudgeSelectionObserver_ = center.addObserver(GraphicSelectionWillChangeNotification, sel, end);
        directEditing_->nudgeUndoObserver_ = center.addObserver(fnd::UndoManagerWillUndoChangeNotification, nullptr, end);
    }
    if (lineLabel) {
        directEditing_->nudgeLineLabel(*lineLabel, {P.x * steps, P.y * steps});
        directEditing_->restartNudgeTimer();
        return;
    }
    const char32_t c = ev && ev->isKeyEvent() ? ev->firstCharacterIgnoringModifiers() : 0;
    run->cache->setAxisConstraint(c == kit::FunctionKey::UpArrow || c == kit::FunctionKey::DownArrow ? 1
                                  : c == kit::FunctionKey::LeftArrow || c == kit::FunctionKey::RightArrow ? 2
                                                                                                           : 0);
    // Only a held key's repeats meet the guides on the way; a press shows
    // them where it leaves the graphics.
    const draw::Rect frame = !repeat                ? draw::Rect{}
                             : movables.size() == 1 ? movables.front()->frame()
                                                    : Group::computeBoundsWithGraphics(movables);
    // Several graphics move as one group, which keeps no angle of its own
    // (taken as it stands: a translation leaves its angle).
    const Graphic* moving = movables.size() == 1 ? movables.front().get() : virtualGroup_.get();
    // Each step in turn meets the guides where the steps before it left the
    // graphics; the model moves once, by their sum.
    draw::Point D{0, 0};
    for (int i = 0; i < steps; ++i) {
        draw::Point T = P;
        if (repeat) T = {T.x + run->heldBack.x, T.y + run->heldBack.y};
        draw::Point d = T;
        if (repeat)
            d = directEditing_->useGuidesToAdjustDelta(T, draw::offsetRect(frame, D.x + T.x, D.y + T.y), *run->cache,
                                                       2.0, moving);
        if ((d.x > 0 && T.x < 0) || (d.x < 0 && T.x > 0) || (d.y > 0 && T.y < 0) || (d.y < 0 && T.y > 0)) {
            directEditing_->removeActiveGuides();
            d = T;
        }
        run->heldBack = {T.x - d.x, T.y - d.y};
        D = {D.x + d.x, D.y + d.y};
    }
    // The run's one undo step: registered at its first nudge, it moves the
    // graphics back by everything the run moved (and that move records the redo).
    if (fresh && undo) {
        registerRunMove(*this, std::weak_ptr<bool>(alive_), undo, run, -1);
        directEditing_->registerSelectionRestorer(undo, sel->selectedGraphics());
        undo->setActionName(name);
    }
    ZDPortfolio* portfolio = m->portfolio();
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(true);
    // Every selected graphic moves (none locked or left out): the selection
    // as a whole translates by the move.
    const bool wholeSelection = movables.size() - contents.size() == sel->count();
    std::vector<Graphic*> raw;
    for (auto& g : movables) raw.push_back(g.get());
    // When everything the canvas shows moves, the next pass may slide the
    // canvas as it was drawn instead of drawing every graphic again; a held
    // key's repeats by the nearest whole pixels, a press only exactly (so a
    // canvas shown approximately is drawn as it is first).
    if (!repeat) nudgepicture::Picture::settle(*this);
    nudgepicture::Picture* picture = nudgepicture::Picture::existing(*this);
    const bool slides = picture && picture->prepareSlide(movables, *sel);
    const SelectedExtentsMove extents = wholeSelection ? selectedExtentsBeforeMove() : SelectedExtentsMove{};
    moveGraphicsBy(raw, D);
    run->total = {run->total.x + D.x, run->total.y + D.y};
    std::vector<Graphic*> labels;
    for (auto& g : movables) g->addLabelGraphics(labels);
    for (Graphic* l : labels) l->computeLabelLocation();
    if (slides) picture->setSlide(D, repeat);
    if (wholeSelection) {
        selectedExtentsMoved(extents, D, labels.empty());
        noteVirtualGroupTranslated(D);
    }
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(false);
    // Pastes and duplicates cascade on from where the graphics went.
    GraphicViewDragging::PasteState& ps = dragging_->pasteState();
    ps.pasteCascadeDelta = {ps.pasteCascadeDelta.x + D.x, ps.pasteCascadeDelta.y + D.y};
    ps.lastPasteLocation = {ps.lastPasteLocation.x + D.x, ps.lastPasteLocation.y + D.y};
    ps.duplicateCascadeDelta = {ps.duplicateCascadeDelta.x + D.x, ps.duplicateCascadeDelta.y + D.y};
    if (!repeat) {
        const draw::Rect now = movables.size() == 1 ? movables.front()->frame() : Group::computeBoundsWithGraphics(movables);
        directEditing_->displayExistingGuides(now, *run->cache, moving);
    }
    directEditing_->restartNudgeTimer();
}

void GraphicViewDirectEditing::restartNudgeTimer() {
    nudgeGroupOpen_ = true;
    if (nudgeTimer_) nudgeTimer_->invalidate();
    nudgeTimer_ = fnd::RunLoop::main().scheduleTimer(GraphicView::kNudgeRunInterval, false, [this](fnd::Timer&) {
        nudgeTimer_.reset();
        view_.endNudgeRun();
    });
}

void GraphicViewDirectEditing::nudgeLineLabel(Graphic& label, draw::Point P) {
    // The offset counts to the right of the line's direction (below a line
    // drawn left to right), so the label goes the way of the arrow on such a
    // line; a step along the line is its share of the line's length.
    Connection& c = *label.labelConnection();
    if (P.y != 0)
        c.setOffset(std::clamp(c.offset() + P.y, -GraphicView::kMaximumNudgedLabelOffset,
                               GraphicView::kMaximumNudgedLabelOffset));
    if (P.x != 0)
        if (auto* line = dynamic_cast<LineGraphic*>(label.labelConnectionLine())) {
            const double length = line->bezierPathForConnectionPosition().length();
            if (length > 0) c.setPosition(std::clamp(c.position() + P.x / length, 0.0, 1.0));
        }
    ZDModel* m = label.model();
    ZDPortfolio* portfolio = m ? m->portfolio() : nullptr;
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(true);
    label.computeLabelLocation();
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(false);
}

// ---- smart guides shown during a drag

void GraphicViewDirectEditing::showActiveGuides(ZDGuideArray guides) {
    // The preference is read only when a guide was gained.
    const bool feedback = guides.size() > activeGuides_.size() && hapticsForGuides() &&
                          !ZDGuide::isSimilarToGuides(guides, activeGuides_);
    activeGuides_ = std::move(guides);
    showGuidesInOverlay();
    if (feedback)
        kit::HapticFeedbackManager::defaultPerformer().performFeedbackPattern(kit::HapticFeedbackPattern::Alignment,
                                                                              kit::HapticFeedbackPerformanceTime::DrawCompleted);
}

void GraphicViewDirectEditing::removeActiveGuides() {
    if (activeGuides_.empty()) return;
    activeGuides_.clear();
    showGuidesInOverlay();
}

draw::Point GraphicViewDirectEditing::useGuidesToAdjustDelta(draw::Point d, const draw::Rect& F, ZDGuideCache& cache,
                                                             double tripPixels, const Graphic* moving) {
    ZDModel* m = view_.graphModel();
    canvasinteraction::GuideSnapInput in;
    in.delta = d;
    in.proposedFrame = F;
    in.rotation = moving ? moving->rotation() : 0;
    in.canBeInvolved = !moving || canvasinteraction::canBeInvolvedInGuides(*moving);
    in.pixelsPerPoint = view_.pixelsPerPoint();
    in.tripPixels = tripPixels;
    in.gridSnaps = m && m->gridInfo().snapsToGrid;
    // Drops place a rectangle of their own (no moving graphic): they land
    // where their feedback showed, off the snapping step.
    in.smallestDistance = moving ? view_.smallestInterestingDistance() : 0;
    canvasinteraction::GuideSnapResult out = canvasinteraction::snapDeltaToGuides(in, cache);
    if (out.involved) showActiveGuides(std::move(out.guides));
    return out.delta;
}

void GraphicViewDirectEditing::displayExistingGuides(const draw::Rect& frame, ZDGuideCache& cache, const Graphic* moving) {
    const bool involved = !moving || canvasinteraction::canBeInvolvedInGuides(*moving);
    if (!involved) return;
    cache.setDisableCanvasGuides(false);
    activeGuides_ = canvasinteraction::existingGuides(frame, moving ? moving->rotation() : 0, involved, view_.pixelsPerPoint(), cache);
    showGuidesInOverlay();
}

std::vector<std::shared_ptr<Graphic>> GraphicViewDirectEditing::applicableGraphicsForGuides(
    bool includingSelection, bool includingGroupMembers) const {
    ZDModel* m = view_.graphModel();
    if (!m) return {};
    ZDSelection* sel = view_.selection();
    std::vector<std::shared_ptr<Graphic>> out = ZDGuideCache::graphicsNearRect(*m, view_.visibleRect());
    if (includingGroupMembers && sel && !sel->isEmpty()) {
        Group* group = sel->selectedGraphics().front()->group();
        if (group && !dynamic_cast<TableGroup*>(group)) out.insert(out.end(), group->graphics().begin(), group->graphics().end());
    }
    // The selected graphics go first: with all that shows selected (Select
    // All) nothing is left, and what moves with the selection is not gathered.
    if (!includingSelection && sel)
        std::erase_if(out, [sel](const std::shared_ptr<Graphic>& g) { return g && sel->graphicIsSelected(g.get()); });
    // A sorted list, searched by halves: a nudge of thousands of selected
    // graphics gathers them all, and a set would make a node of each.
    std::vector<const Graphic*> excluded;
    if (!includingSelection && sel && !out.empty()) {
        // What moves with the selection: the labels of its lines and of the
        // lines attached to it, those lines, and what lies on its artboards.
        const auto& selected = sel->selectedGraphics();
        excluded.reserve(selected.size());
        std::vector<Graphic*> labels;
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            const Graphic& g = **it;
            excluded.push_back(&g);
            labels.clear();
            for (const auto& c : g.connections())
                if (c && c->dependent() && c->dependent()->isLineGraphic()) {
                    c->dependent()->addLabelGraphics(labels);
                    excluded.push_back(c->dependent());
                }
            if (g.isLineGraphic()) g.addLabelGraphics(labels);
            excluded.insert(excluded.end(), labels.begin(), labels.end());
        }
        for (const auto& g : canvasinteraction::artboardContents(*m, selected)) excluded.push_back(g.get());
        std::sort(excluded.begin(), excluded.end(), std::less<const Graphic*>());
        excluded.erase(std::unique(excluded.begin(), excluded.end()), excluded.end());
    }
    std::erase_if(out, [&](const std::shared_ptr<Graphic>& g) {
        return !g || !canvasinteraction::canBeInvolvedInGuides(*g) ||
               std::binary_search(excluded.begin(), excluded.end(), static_cast<const Graphic*>(g.get()),
                                  std::less<const Graphic*>());
    });
    return out;
}

void GraphicView::invalidateMovedRect(const draw::Rect& r) {
    // The selection's knobs, and the rotation knob standing above the top
    // edge, a fixed distance on screen beyond the bounds.
    const double knobs = kInvalidationMargin + std::ceil(selectionHighlightThickness()) + 8;
    const double rotationKnob = OverlayView::RotationKnobDistance + OverlayView::RotationKnobRadius + 4;
    const double margin = std::max(knobs, rotationKnob) / std::max(pixelsPerPoint(), 1e-9);
    kit::View::setNeedsDisplayInRect(draw::insetRect(r, -margin, -margin));
}
