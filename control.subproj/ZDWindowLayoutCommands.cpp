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
#include "control.subproj/ZDWindowInspectorCoordinator.h"
#include "control.subproj/ZDWindowLayoutCommands.h"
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

ZDWindowLayoutCommands::AutomaticLayoutStarter& starter() {
    static ZDWindowLayoutCommands::AutomaticLayoutStarter s = layOutWithManager;
    return s;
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
void ZDWindowLayoutCommands::setAutomaticLayoutStarter(AutomaticLayoutStarter s) {
    starter() = s ? std::move(s) : AutomaticLayoutStarter(layOutWithManager);
}

void ZDWindowLayoutCommands::modelChanged(const fnd::Notification& n) {
    w_.inspectorCoordinator().setNeedsReloadInspectorsAndSidebars();
    // The title names the current canvas, which may just have been renamed.
    if (w_.document() && w_.isWindowLoaded() &&
        w_.window()->title() != w_.windowTitleForDocumentDisplayName(w_.document()->displayName()))
        w_.synchronizeWindowTitleWithDocumentName();
    // Size and view-setting changes move nothing to lay out.
    if (!n.info(ModelDidChangeCanvasSizeKey).isNull() || n.info(ModelViewSettingChangeKey).boolValue(false)) return;
    ZDModel* m = w_.currentModel();
    if (!automaticLayoutIsOn(m) || isUndoingOrRedoing(m) || m->isUndoingFirstLayoutPass()) return;
    queueLayoutOfCurrentModel();
}

void ZDWindowLayoutCommands::modelStructureChanged(const fnd::Notification& n) {
    w_.updateInspectorSidebar();
    if (!n.object || n.object != w_.currentModel() || !automaticLayoutIsOn(w_.currentModel()) ||
        isUndoingOrRedoing(w_.currentModel()) || w_.currentModel()->isUndoingFirstLayoutPass())
        return;
    queueLayoutOfCurrentModel();
}

void ZDWindowLayoutCommands::graphicsListChanged(const fnd::Notification&) {
    ZDModel* m = w_.currentModel();
    if (!m) return;
    bool sameCanvas = seenModel_ == m;
    bool changed = sameCanvas && seenGeneration_ != m->structureGeneration();
    seenModel_ = m;
    seenGeneration_ = m->structureGeneration();
    // Moves and restyles change no list: a layout's own moves never start another.
    if (changed && automaticLayoutIsOn(m) && !isUndoingOrRedoing(m) && !m->isUndoingFirstLayoutPass())
        queueLayoutOfCurrentModel();
}

void ZDWindowLayoutCommands::queueLayoutOfCurrentModel() {
    std::weak_ptr<bool> alive = w_.d_->alive;
    queueSelectorOnce(&w_, "_layoutCurrentModel", [this, alive] {
        if (alive.lock()) layoutCurrentModel();
    });
}

void ZDWindowLayoutCommands::layoutCurrentModel() {
    // While the first layout is being undone the canvas is put back as it was.
    ZDModel* m = w_.currentModel();
    if (!m || m->isUndoingFirstLayoutPass()) return;
    if (LayoutManager::layoutOperationInQueue(*m)) {
        // That layout was taken before this change: once it has applied (or
        // gone), the request comes back and lays out what the canvas is then.
        std::weak_ptr<bool> alive = w_.d_->alive;
        waitingForLayout_ = fnd::NotificationCenter::defaultCenter().addObserver(
            ZDModelLayoutStatusChangeNotification, m, [this, alive, m](const fnd::Notification&) {
                if (!alive.lock() || LayoutManager::layoutOperationInQueue(*m)) return;
                waitingForLayout_.reset();
                if (w_.currentModel() == m) queueLayoutOfCurrentModel();
            });
        return;
    }
    waitingForLayout_.reset();
    if (delayed_) delayed_->invalidate();
    double delay = fnd::UserDefaults::standardUserDefaults().doubleForKey("LMGraphVizLayoutDelay");
    std::weak_ptr<bool> alive = w_.d_->alive;
    delayed_ = fnd::RunLoop::main().scheduleTimer(delay > 0 ? delay : 0, false, [this, alive](fnd::Timer&) {
        if (alive.lock()) delayedLayoutCurrentModel();
    });
}

void ZDWindowLayoutCommands::delayedLayoutCurrentModel() {
    delayed_.reset();
    ZDModel* m = w_.currentModel();
    if (!m || !automaticLayoutIsOn(m) || !starter()) return;
    current_ = starter()(*m);
}

bool ZDWindowLayoutCommands::hasPendingAutomaticLayout() const { return static_cast<bool>(delayed_); }

void ZDWindowLayoutCommands::cancelModalLayout() {
    if (auto run = current_.lock()) run->stopLayout();
}

void ZDWindowLayoutCommands::cancelQueuedLayout() {
    if (delayed_) delayed_->invalidate();
    delayed_.reset();
    waitingForLayout_.reset();
    // A layout still running applies nothing to a closed window's canvas.
    if (auto run = current_.lock()) run->stopLayout();
    current_.reset();
    seenModel_ = nullptr;
    seenGeneration_ = 0;
    cancelQueuedSelectors(&w_);
}

namespace {
std::string layoutActionName() { return fnd::localizedString("Layout", "UndoStrings", nullptr, "Layout"); }
// The layout moves the graphics; an editor left open would stay where its
// text was, and the layout would not see what was typed.
void endTextEditingBeforeLayout(DravelWindowController& wc) {
    if (GraphicView* gv = wc.graphicView()) gv->endEditing();
}
}  // namespace

void ZDWindowLayoutCommands::autoLayout() {
    ZDModel* m = w_.currentModel();
    if (!m) return;
    endTextEditingBeforeLayout(w_);
    auto manager = LayoutManager::layoutManagerForModel(*m);
    manager->layoutGraphics(m->graphics(), true, layoutActionName());
    current_ = runFor(manager);
}

void ZDWindowLayoutCommands::autoLayoutSelection() {
    ZDModel* m = w_.currentModel();
    if (!m) return;
    endTextEditingBeforeLayout(w_);
    auto manager = LayoutManager::layoutManagerForModel(*m);
    manager->layoutGraphics(w_.selection(), false, layoutActionName());
    current_ = runFor(manager);
}

void ZDWindowLayoutCommands::toggleAutomaticLayout() {
    ZDModel* m = w_.currentModel();
    if (!m) return;
    LayoutSettings(*m).setAutoLayout(ZDLayoutIsAutomatic(m->layoutInfo()) ? 0 : LayoutInfo::AutoLayoutOn, m->undoManager());
    // The step is named as the menu item that made it.
    if (fnd::UndoManager* undo = m->undoManager())
        undo->setActionName(fnd::localizedString("Automatic Layout", "UndoStrings", nullptr, "Automatic Layout"));
}

void ZDWindowLayoutCommands::toggleLayoutAnimation() {
    LayoutManager::setAnimationType(LayoutManager::animationType() == 1 ? 0 : 1);
}

std::shared_ptr<LayoutManager> ZDWindowLayoutCommands::currentLayoutManager() const {
    auto run = std::dynamic_pointer_cast<ManagedLayoutRun>(current_.lock());
    return run ? run->manager.lock() : nullptr;
}
