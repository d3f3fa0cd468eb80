/*
 * Keeps what a window shows: the current canvas, one selection per canvas, and one set of view
 * settings per canvas. Switching canvas finds or makes that canvas's selection, makes it current
 * and announces the change, while the zoom, scroll and fit accessors all go through
 * settingsForModel. The selection list can be dropped while the current selection lives on, and
 * selectionForModel joins the two again. Graphics removed from the current canvas also invalidate
 * selections kept for other canvases.
 */
#include "control.subproj/core/DravelViewModel.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "control.subproj/core/ZDToolModes.h"

// The flag is needed because a null canvas alone would look the same as settings whose canvas has
// since been destroyed.
std::unique_ptr<DravelViewModelSettings> DravelViewModelSettings::forNoCanvas() {
    auto s = std::make_unique<DravelViewModelSettings>(nullptr);
    s->forNoCanvas_ = true;
    return s;
}

// A null model matches only the settings made for no canvas. For the others the weak pointer must
// still lock, so a new canvas that happens to get a dead one's address does not inherit its
// settings.
bool DravelViewModelSettings::isForModel(const ZDModel* model) const {
    if (!model) return forNoCanvas_;
    if (forNoCanvas_) return false;
    auto m = model_.lock();
    return m && m.get() == model;
}

DravelViewModel::DravelViewModel() = default;

DravelViewModel::DravelViewModel(std::shared_ptr<ZDToolModes> modeController)
    : modeController_(std::move(modeController)) {}

DravelViewModel::~DravelViewModel() = default;

std::shared_ptr<ZDModel> DravelViewModel::sharedModel(ZDModel* model) const {
    if (!model) return nullptr;
    if (currentModel_.get() == model) return currentModel_;
    // Canvases are owned by their portfolio; a canvas made apart from one
    // still hands out its own shared pointer.
    try {
        return model->shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        // Reached when no shared pointer owns the canvas; callers get null instead of an
        // exception.
        return nullptr;
    }
}

// ---- current canvas and selection

void DravelViewModel::setCurrentModel(const std::shared_ptr<ZDModel>& model) {
    if (model == currentModel_) return;
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Posted while currentModel_ is still the old canvas, so observers can save its state before
    // the switch.
    if (!disableNotifications_) center.post(CurrentModelWillChangeNotification, this);
    // Only the current canvas is watched for removals, so the old observer goes before a new one
    // is registered. With no canvas, nothing is watched.
    removedGraphicsObserver_.reset();
    if (model) {
        removedGraphicsObserver_ = center.addObserver(
            ModelRemovedGraphicsNotification, model.get(),
            [this](const fnd::Notification& n) { modelRemovedGraphic(n); });
    }
    // Must precede setCurrentSelection, which posts its notice with currentModel_ as the object.
    currentModel_ = model;

    std::shared_ptr<ZDSelection> selection;
    // Reusing the kept selection is what brings back a canvas's selected graphics when the user
    // returns to it. A null canvas gets an entry of its own in the same way.
    for (auto& s : modelSelections())
        if (s->model() == model.get()) {
            selection = s;
            break;
        }
    if (!selection) {
        selection = std::make_shared<ZDSelection>(model.get());
        modelSelections().push_back(selection);
    }
    setCurrentSelection(selection);

    if (model) {
        // Text on shared layers may depend on the canvas it is shown on.
        for (auto& clone : model->sharedLayers()) {
            for (Graphic* member : clone->flattenedGraphics()) setDisplayModel(*member, model.get());
            clone->enumerateGraphicsUsingBlock([&](Graphic& g, bool&) {
                setDisplayModel(g, model.get());
                if (auto* solid = dynamic_cast<SolidGraphic*>(&g))
                    if (auto* text = solid->textArea()) text->invalidateLayout();
            });
        }
    }
    // Comes last, so observers find the canvas, its selection and the shared layers' text already
    // switched over.
    if (!disableNotifications_) center.post(CurrentModelDidChangeNotification, this);
}

void DravelViewModel::setCurrentSelection(const std::shared_ptr<ZDSelection>& selection) {
    if (selection == currentSelection_) return;
    currentSelection_ = selection;
    // The object of this notice is the canvas, unlike the canvas change notices, whose object is
    // the view model.
    if (!disableNotifications_)
        fnd::NotificationCenter::defaultCenter().post(SelectionDidChangeNotification, currentModel_.get());
}

std::vector<std::shared_ptr<ZDSelection>>& DravelViewModel::modelSelections() {
    if (!hasSelections_) {
        selections_.clear();
        hasSelections_ = true;
    }
    return selections_;
}

void DravelViewModel::setModelSelections(std::vector<std::shared_ptr<ZDSelection>> selections) {
    selections_ = std::move(selections);
    hasSelections_ = true;
}

// Looks in the list first, then at the current selection, and only then makes a new one, so the
// caller never gets null. Asking about another canvas adds an entry without changing what is
// current.
std::shared_ptr<ZDSelection> DravelViewModel::selectionForModel(ZDModel* model) {
    for (auto& s : modelSelections())
        if (s->model() == model) return s;
    // After deselectAllGraphics the current canvas's cleared selection is
    // still current: it is taken back into the list rather than replaced.
    // Views work on the current selection while they change it (a click
    // clears and selects through it, and the notices it posts ask for this
    // selection); replacing it would free it under them.
    if (model && model == currentModel_.get() && currentSelection_ && currentSelection_->model() == model) {
        modelSelections().push_back(currentSelection_);
        return currentSelection_;
    }
    auto selection = std::make_shared<ZDSelection>(model);
    modelSelections().push_back(selection);
    // Reached for the current canvas only when the current selection is missing or belongs to
    // another canvas.
    if (model && model == currentModel_.get()) setCurrentSelection(selection);
    return selection;
}

// Clears the current selection in place and forgets those of every canvas. currentSelection_ keeps
// its object, so holders of it see an empty selection, not a stale one.
void DravelViewModel::deselectAllGraphics() {
    if (currentSelection_) currentSelection_->clearSelection();
    selections_.clear();
    hasSelections_ = false;
}

// A non-empty selection wins; otherwise the tool modes offer their own objects. Without tool modes
// the result is empty.
std::vector<std::shared_ptr<Graphic>> DravelViewModel::inspectableGraphics() const {
    if (currentSelection_ && !currentSelection_->isEmpty()) return currentSelection_->selectedGraphics();
    if (!modeController_) return {};
    ZDShownObjectSet offered;
    modeController_->addInspectedObjects(offered);
    return offered.graphics();
}

void DravelViewModel::modelRemovedGraphic(const fnd::Notification& notification) {
    // Only the selections kept for other canvases are looked at.
    if (!hasSelections_ || std::none_of(selections_.begin(), selections_.end(), [&](const auto& s) {
            return s->model() != currentModel_.get() && !s->isEmpty();
        }))
        return;
    // The notice carries graphics as addresses stored in integers, either one under GraphicKey or
    // a list under GraphicsKey. They are only compared, never dereferenced, so it does not matter
    // whether the graphics still exist.
    std::unordered_set<const void*> removed;
    const fnd::Value& one = notification.info(GraphicKey);
    if (!one.isNull()) {
        removed.insert(reinterpret_cast<const void*>(static_cast<std::intptr_t>(one.integerValue())));
    } else {
        const fnd::Value& many = notification.info(GraphicsKey);
        for (std::size_t i = 0; i < many.size(); ++i)
            removed.insert(reinterpret_cast<const void*>(static_cast<std::intptr_t>(many[i].integerValue())));
    }
    if (removed.empty() || !hasSelections_) return;
    // One removed graphic drops the whole selection: if another canvas's selection holds A, B and
    // C and B goes, all three are forgotten, and the next request for that canvas starts empty.
    // The current canvas's selection is left alone here.
    std::erase_if(selections_, [&](const std::shared_ptr<ZDSelection>& s) {
        if (s->model() == currentModel_.get()) return false;
        for (auto& g : s->selectedGraphics())
            if (removed.count(g.get())) return true;
        return false;
    });
}

// ---- tools and inspectors

ZDTool* DravelViewModel::currentTool() const { return modeController_ ? modeController_->currentTool() : nullptr; }

void DravelViewModel::setReadOnly(bool on) {
    if (on == readOnly_) return;
    readOnly_ = on;
    if (modeController_) modeController_->setReadOnly(on);
}

// ---- per-canvas settings

DravelViewModelSettings& DravelViewModel::settingsForModel(ZDModel* model) {
    // Settings are made on first request, so even the getters can add an entry. Entries are held
    // by pointer, so a returned reference stays valid when the list grows.
    for (auto& s : settings_)
        if (s->isForModel(model)) return *s;
    settings_.push_back(model ? std::make_unique<DravelViewModelSettings>(sharedModel(model))
                              : DravelViewModelSettings::forNoCanvas());
    return *settings_.back();
}

// The forms without a canvas argument act on the current canvas, or on the no-canvas settings when
// there is none.
draw::Rect DravelViewModel::scrollRect() { return settingsForModel(currentModel_.get()).scrollRect(); }
void DravelViewModel::setScrollRect(const draw::Rect& r) { setScrollRect(r, currentModel_.get()); }
void DravelViewModel::setScrollRect(const draw::Rect& r, ZDModel* model) { settingsForModel(model).setScrollRect(r); }

double DravelViewModel::zoomLevel() { return zoomLevelForModel(currentModel_.get()); }
double DravelViewModel::zoomLevelForModel(ZDModel* model) {
    // Settings read from a damaged file may hold any number: only 0 (fitted) and above are zooms.
    const double z = settingsForModel(model).zoomLevel();
    // The stored number is not corrected, only read as 1.0: NaN or -2 gives 1.0, while 0 stays 0.
    return std::isfinite(z) && z >= 0 ? z : 1.0;
}
void DravelViewModel::setZoomLevel(double level) { setZoomLevel(level, currentModel_.get()); }

void DravelViewModel::setZoomLevel(double level, ZDModel* model) {
    if (!std::isfinite(level) || level < 0) return;  // never a zoom; 0 stands for fitted
    auto& s = settingsForModel(model);
    double old = s.zoomLevel();
    if (level == old) return;  // NaN never equals itself, so it always counts as a change
    s.setZoomLevel(level);
    // Only a real zoom is remembered. Going from 1.5 to fitted (0) stores 1.5 as the last zoom,
    // and going on from 0 to 2 leaves that 1.5 in place.
    if (old > 0) s.setLastZoomLevel(old);
    // A zoom set for a canvas in the background is stored silently.
    if (model && model == currentModel_.get())
        fnd::NotificationCenter::defaultCenter().post(ZoomLevelDidChangeNotification, this);
}

bool DravelViewModel::fitInWindow() { return fitInWindowForModel(currentModel_.get()); }
bool DravelViewModel::fitInWindowForModel(ZDModel* model) { return settingsForModel(model).zoomFitInWindow(); }
void DravelViewModel::setFitInWindow(bool on) { setFitInWindow(on, currentModel_.get()); }
void DravelViewModel::setFitInWindow(bool on, ZDModel* model) {
    auto& s = settingsForModel(model);
    if (s.zoomFitInWindow() != on) s.setZoomFitInWindow(on);
}

double DravelViewModel::customZoomLevel() { return customZoomLevelForModel(currentModel_.get()); }
double DravelViewModel::customZoomLevelForModel(ZDModel* model) { return settingsForModel(model).customZoomLevel(); }
void DravelViewModel::setCustomZoomLevel(double level) { setCustomZoomLevel(level, currentModel_.get()); }
void DravelViewModel::setCustomZoomLevel(double level, ZDModel* model) { settingsForModel(model).setCustomZoomLevel(level); }

double DravelViewModel::lastZoomLevel() { return settingsForModel(currentModel_.get()).lastZoomLevel(); }
void DravelViewModel::setLastZoomLevel(double level) { setLastZoomLevel(level, currentModel_.get()); }
void DravelViewModel::setLastZoomLevel(double level, ZDModel* model) { settingsForModel(model).setLastZoomLevel(level); }

draw::Rect DravelViewModel::visibleRect() const {
    // Reader and writer take the same lock and the rectangle is returned by value, so a caller on
    // another thread never sees one half updated.
    std::lock_guard lock(visibleRectMutex_);
    return visibleRect_;
}

void DravelViewModel::setVisibleRect(const draw::Rect& r) {
    std::lock_guard lock(visibleRectMutex_);
    visibleRect_ = r;
}
