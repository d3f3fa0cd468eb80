// Automatic layout of the current canvas as it changes: each change queues one
// request per run-loop turn; each request re-arms a delayed layout
// ("LMGraphVizLayoutDelay" seconds), which the installed layout engine runs.
// A request made while a layout of the canvas is on its way starts none: it
// waits for that layout to apply, then comes back for the latest changes.
#include "DravelShapes/ZDLayoutFlags.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "ZorvFoundation/ZFQueueSelectorOnce.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ObserverToken.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Document.h"
#include "kit/Window.h"

#include <map>

namespace {
// A layout of the canvas's layout manager, stopped when the window closes.
struct ManagedLayoutRun : ZDAutomaticLayoutRun {
    explicit ManagedLayoutRun(std::shared_ptr<LayoutManager> m) : manager(std::move(m)) {}
    void stopLayout() override {
        if (auto m = manager.lock()) m->cancel();
    }
    std::weak_ptr<LayoutManager> manager;
};

// One run per layout manager, kept as long as the manager (the window holds runs weakly).
std::shared_ptr<ZDAutomaticLayoutRun> runFor(const std::shared_ptr<LayoutManager>& manager) {
    static std::map<const LayoutManager*, std::shared_ptr<ManagedLayoutRun>> runs;
    for (auto it = runs.begin(); it != runs.end();)
        it = it->second->manager.expired() ? runs.erase(it) : std::next(it);
    auto& run = runs[manager.get()];
    if (!run) run = std::make_shared<ManagedLayoutRun>(manager);
    return run;
}

std::shared_ptr<ZDAutomaticLayoutRun> layOutWithManager(ZDModel& model) {
    auto manager = LayoutManager::layoutManagerForModel(model);
    manager->layout();
    return runFor(manager);
}

DravelWindowController::AutomaticLayoutStarter& starter() {
    static DravelWindowController::AutomaticLayoutStarter s = layOutWithManager;
    return s;
}

struct LayoutState {
    std::shared_ptr<fnd::Timer> delayed;
    std::weak_ptr<ZDAutomaticLayoutRun> current;
    // The canvas whose list of graphics was last seen, and its generation.
    const ZDModel* seenModel = nullptr;
    unsigned long seenGeneration = 0;
    // A request that found a layout of the canvas on its way waits for it.
    fnd::ObserverToken waitingForLayout;
};

// One state per window controller, dropped with it (see the destructor's
// cancelQueuedLayout).
std::map<const DravelWindowController*, LayoutState>& states() {
    static std::map<const DravelWindowController*, LayoutState> m;
    return m;
}

bool automaticLayoutIsOn(const ZDModel* m) { return m && ZDLayoutIsAutomatic(m->layoutInfo()); }

// Undo and redo put the canvas back as it was, laid out then: laying it out
// again would record a new step and lose the redo.
bool isUndoingOrRedoing(const ZDModel* m) {
    fnd::UndoManager* um = m ? m->undoManager() : nullptr;
    return um && (um->isUndoing() || um->isRedoing());
}
}  // namespace

// No starter puts the layout manager back.
void DravelWindowController::setAutomaticLayoutStarter(AutomaticLayoutStarter s) {
    starter() = s ? std::move(s) : AutomaticLayoutStarter(layOutWithManager);
}

void DravelWindowController::modelChanged(const fnd::Notification& n) {
    setNeedsReloadInspectorsAndSidebars();
    // The title names the current canvas, which may just have been renamed.
    if (document() && isWindowLoaded() &&
        window()->title() != windowTitleForDocumentDisplayName(document()->displayName()))
        synchronizeWindowTitleWithDocumentName();
    // Size and view-setting changes move nothing to lay out.
    if (!n.info(ModelDidChangeCanvasSizeKey).isNull() || n.info(ModelViewSettingChangeKey).boolValue(false)) return;
    ZDModel* m = currentModel();
    if (!automaticLayoutIsOn(m) || isUndoingOrRedoing(m) || m->isUndoingFirstLayoutPass()) return;
    queueLayoutOfCurrentModel();
}

void DravelWindowController::modelStructureChanged(const fnd::Notification& n) {
    updateInspectorSidebar();
    if (!n.object || n.object != currentModel() || !automaticLayoutIsOn(currentModel()) ||
        isUndoingOrRedoing(currentModel()) || currentModel()->isUndoingFirstLayoutPass())
        return;
    queueLayoutOfCurrentModel();
}

void DravelWindowController::graphicsListChanged(const fnd::Notification&) {
    ZDModel* m = currentModel();
    if (!m) return;
    LayoutState& state = states()[this];
    bool sameCanvas = state.seenModel == m;
    bool changed = sameCanvas && state.seenGeneration != m->structureGeneration();
    state.seenModel = m;
    state.seenGeneration = m->structureGeneration();
    // Moves and restyles change no list: a layout's own moves never start another.
    if (changed && automaticLayoutIsOn(m) && !isUndoingOrRedoing(m) && !m->isUndoingFirstLayoutPass())
        queueLayoutOfCurrentModel();
}

void DravelWindowController::queueLayoutOfCurrentModel() {
    std::weak_ptr<bool> alive = d_->alive;
    queueSelectorOnce(this, "_layoutCurrentModel", [this, alive] {
        if (alive.lock()) layoutCurrentModel();
    });
}

void DravelWindowController::layoutCurrentModel() {
    // While the first layout is being undone the canvas is put back as it was.
    ZDModel* m = currentModel();
    if (!m || m->isUndoingFirstLayoutPass()) return;
    LayoutState& state = states()[this];
    if (LayoutManager::layoutOperationInQueue(*m)) {
        // That layout was taken before this change: once it has applied (or
        // gone), the request comes back and lays out what the canvas is then.
        std::weak_ptr<bool> alive = d_->alive;
        state.waitingForLayout = fnd::NotificationCenter::defaultCenter().addObserver(
            ZDModelLayoutStatusChangeNotification, m, [this, alive, m](const fnd::Notification&) {
                if (!alive.lock() || LayoutManager::layoutOperationInQueue(*m)) return;
                states()[this].waitingForLayout.reset();
                if (currentModel() == m) queueLayoutOfCurrentModel();
            });
        return;
    }
    state.waitingForLayout.reset();
    if (state.delayed) state.delayed->invalidate();
    double delay = fnd::UserDefaults::standardUserDefaults().doubleForKey("LMGraphVizLayoutDelay");
    std::weak_ptr<bool> alive = d_->alive;
    state.delayed = fnd::RunLoop::main().scheduleTimer(delay > 0 ? delay : 0, false, [this, alive](fnd::Timer&) {
        if (alive.lock()) delayedLayoutCurrentModel();
    });
}

void DravelWindowController::delayedLayoutCurrentModel() {
    LayoutState& state = states()[this];
    state.delayed.reset();
    ZDModel* m = currentModel();
    if (!m || !automaticLayoutIsOn(m) || !starter()) return;
    state.current = starter()(*m);
}

bool DravelWindowController::hasPendingAutomaticLayout() const {
    auto it = states().find(this);
    return it != states().end() && it->second.delayed;
}

void DravelWindowController::cancelModalLayout(kit::Object*) {
    auto it = states().find(this);
    if (it == states().end()) return;
    if (auto run = it->second.current.lock()) run->stopLayout();
}

void DravelWindowController::cancelQueuedLayout() {
    auto it = states().find(this);
    if (it == states().end()) return;
    if (it->second.delayed) it->second.delayed->invalidate();
    it->second.waitingForLayout.reset();
    // A layout still running applies nothing to a closed window's canvas.
    if (auto run = it->second.current.lock()) run->stopLayout();
    states().erase(it);
    cancelQueuedSelectors(this);
}

namespace {
std::string layoutActionName() { return fnd::localizedString("Layout", "UndoStrings", nullptr, "Layout"); }
// The layout moves the graphics; an editor left open would stay where its
// text was, and the layout would not see what was typed.
void endTextEditingBeforeLayout(DravelWindowController& wc) {
    if (GraphicView* gv = wc.graphicView()) gv->endEditing();
}
}  // namespace

void DravelWindowController::autoLayout(kit::Object*) {
    ZDModel* m = currentModel();
    if (!m) return;
    endTextEditingBeforeLayout(*this);
    auto manager = LayoutManager::layoutManagerForModel(*m);
    manager->layoutGraphics(m->graphics(), true, layoutActionName());
    states()[this].current = runFor(manager);
}

void DravelWindowController::autoLayoutSelection(kit::Object*) {
    ZDModel* m = currentModel();
    if (!m) return;
    endTextEditingBeforeLayout(*this);
    auto manager = LayoutManager::layoutManagerForModel(*m);
    manager->layoutGraphics(selection(), false, layoutActionName());
    states()[this].current = runFor(manager);
}

void DravelWindowController::toggleAutomaticLayout(kit::Object*) {
    ZDModel* m = currentModel();
    if (!m) return;
    LayoutSettings(*m).setAutoLayout(ZDLayoutIsAutomatic(m->layoutInfo()) ? 0 : LayoutInfo::AutoLayoutOn, m->undoManager());
    // The step is named as the menu item that made it.
    if (fnd::UndoManager* undo = m->undoManager())
        undo->setActionName(fnd::localizedString("Automatic Layout", "UndoStrings", nullptr, "Automatic Layout"));
}

void DravelWindowController::toggleLayoutAnimation(kit::Object*) {
    LayoutManager::setAnimationType(LayoutManager::animationType() == 1 ? 0 : 1);
}

std::shared_ptr<LayoutManager> DravelWindowController::currentLayoutManager() const {
    auto it = states().find(this);
    if (it == states().end()) return nullptr;
    auto run = std::dynamic_pointer_cast<ManagedLayoutRun>(it->second.current.lock());
    return run ? run->manager.lock() : nullptr;
}
