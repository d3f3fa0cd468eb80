// The window's inspectors: coalesced inspector updates and the objects they
// inspect, the inspector sidebar and the floating inspectors, and where the
// stencils show: a popover at the toolbar's stencils button, floating
// stencil windows, a tab of the inspector sidebar, or the canvas sidebar.
#include <algorithm>
#include <any>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvFoundation/ZFScheduler.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/ZDTouchBarStrip.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"
#include "control.subproj/ZDWindowToolbar.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/RunLoop.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/UserActions.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/Popover.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "kit/SegmentedControl.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/selection/ZDSelectionViewController.h"
#include "stencils/ZDIAllStencils.h"

// State of the window's panels kept out of the shared header.
struct ZDWindowInspectorCoordinator::Panels {
    // The stencils popover and its content, kept while the popover shows.
    std::shared_ptr<kit::Popover> stencilPopover;
    bool ignoreStencilPopoverMessages = false;
    std::vector<fnd::ObserverToken> popoverObservers;
    // The canvas sidebar's view before it showed the stencils.
    int viewTypeBeforeStencils = 0;
};

ZDWindowInspectorCoordinator::Panels& ZDWindowInspectorCoordinator::panels() const {
    if (!panels_) {
        panels_ = std::make_shared<Panels>();
        // Every popover's will-close and did-show/did-close steer the flag
        // that keeps a second stencils popover from opening meanwhile.
        auto& center = fnd::NotificationCenter::defaultCenter();
        Panels* p = panels_.get();
        p->popoverObservers.push_back(center.addObserver(kit::PopoverWillCloseNotification, nullptr,
                                                         [p](const fnd::Notification&) {
                                                             p->ignoreStencilPopoverMessages = true;
                                                         }));
        p->popoverObservers.push_back(center.addObserver(kit::PopoverDidShowNotification, nullptr,
                                                         [p](const fnd::Notification&) {
                                                             p->ignoreStencilPopoverMessages = false;
                                                         }));
        p->popoverObservers.push_back(center.addObserver(
            kit::PopoverDidCloseNotification, nullptr, [p](const fnd::Notification& n) {
                p->ignoreStencilPopoverMessages = false;
                if (p->stencilPopover && n.object == p->stencilPopover.get()) {
                    // Released on the next turn: the popover is still sending this.
                    std::shared_ptr<kit::Popover> closed = std::move(p->stencilPopover);
                    fnd::RunLoop::main().performOnNextTurn([closed] {});
                }
            }));
    }
    return *panels_;
}

ZDWindowInspectorCoordinator::ZDWindowInspectorCoordinator(DravelWindowController& window) : w_(window) {}

ZDWindowInspectorCoordinator::~ZDWindowInspectorCoordinator() {
    if (followingTimer_) followingTimer_->invalidate();
    if (dragHoldTimer_) dragHoldTimer_->invalidate();
}

// ---- coalesced inspector updates

void ZDWindowInspectorCoordinator::updateInspectorSidebar() { updateInspectorSidebarForGraphicChanges(~0); }

void ZDWindowInspectorCoordinator::updateInspectorSidebarForGraphicChanges(int changeCodes) {
    pendingInspectorChanges_ |= changeCodes;
    if (ZDSelection* sel = w_.currentSelection(); sel && sel->doingSelectionChange()) return;
    if (!w_.document()) return;
    if (!w_.isScriptCommandRunning() && holdForDrag()) return;
    // Another change before the panes followed a large selection's last one
    // waits for its own display too (a held key updates them once it ends).
    cancelUpdateInspectorSidebar();
    std::weak_ptr<bool> alive = w_.d_->alive;
    if (w_.isScriptCommandRunning()) {
        coalescedInspectorUpdateEvent_ = ZFScheduler::mainScheduler().scheduleAfterDelay(
            DravelWindowController::ScriptInspectorUpdateDelay, [this, alive] {
                if (alive.lock()) performUpdateInspectorSidebar();
            });
        return;
    }
    if (enqueuedInspectorUpdate_) return;
    enqueuedInspectorUpdate_ = true;
    fnd::RunLoop::main().performBeforeNextDisplay([this, alive] {
        if (!alive.lock()) return;
        ZDSelection* sel = w_.currentSelection();
        if (sel && sel->selectedGraphics().size() >= PanesFollowTheCanvasCount) {
            emptyPanesUntilUpdated(sel->selectedGraphics());
            followDisplay();
            return;
        }
        performUpdateInspectorSidebar();
        enqueuedInspectorUpdate_ = false;
    });
}

namespace {
bool isMouseDrag(const kit::Event* e) {
    return e && (e->type == kit::EventType::LeftMouseDragged || e->type == kit::EventType::RightMouseDragged ||
                 e->type == kit::EventType::OtherMouseDragged);
}
}  // namespace

bool ZDWindowInspectorCoordinator::holdForDrag() {
    if (!isMouseDrag(kit::Application::shared().currentEvent())) {
        // The drag is over: what it held is read now.
        if (dragHoldTimer_) releaseDragHold();
        return false;
    }
    if (dragHoldTimer_) return true;
    // A large selection's panes follow the canvas in their own way.
    if (ZDSelection* sel = w_.currentSelection(); sel && sel->selectedGraphics().size() >= PanesFollowTheCanvasCount)
        return false;
    fnd::RunLoop& loop = fnd::RunLoop::main();
    const double wait = lastUpdateAt_ < 0 ? 0 : lastUpdateAt_ + DragPanesInterval - loop.now();
    if (wait <= 0) return false;
    std::weak_ptr<bool> alive = w_.d_->alive;
    dragHoldTimer_ = loop.scheduleTimer(
        wait, false,
        [this, alive](fnd::Timer&) {
            if (alive.lock() && dragHoldTimer_) releaseDragHold();
        },
        fnd::CommonModes);
    // The drag's loop runs its turns in the tracking mode: the first turn in
    // the default mode comes after it.
    loop.performOnNextTurn(
        [this, alive, timer = std::weak_ptr<fnd::Timer>(dragHoldTimer_)] {
            if (alive.lock() && dragHoldTimer_ && dragHoldTimer_ == timer.lock()) releaseDragHold();
        },
        fnd::RunLoopModes{});
    return true;
}

void ZDWindowInspectorCoordinator::releaseDragHold() {
    dragHoldTimer_->invalidate();
    dragHoldTimer_.reset();
    lastUpdateAt_ = -1;  // due now, whatever event is current
    // The changes held are in pendingInspectorChanges_.
    updateInspectorSidebarForGraphicChanges(0);
}

// The canvas shows a large selection's change first: the panes read it once
// its pixels are out and no other change came for PanesFollowingDelay seconds.
void ZDWindowInspectorCoordinator::followDisplay() {
    std::weak_ptr<bool> alive = w_.d_->alive;
    followingTimer_ = fnd::RunLoop::main().scheduleTimer(
        PanesFollowingDelay, false,
        [this, alive](fnd::Timer&) {
            if (!alive.lock()) return;
            followingTimer_.reset();
            performUpdateInspectorSidebar(true);
            enqueuedInspectorUpdate_ = false;
        },
        fnd::CommonModes);
}

// Until the panes read a large selection (after the canvas, in stages), none
// of them shows the selection before: those that show it show nothing now.
void ZDWindowInspectorCoordinator::emptyPanesUntilUpdated(const std::vector<std::shared_ptr<Graphic>>& selected) {
    auto* ivc = w_.inspectorViewController();
    ZDTabbedInspector* sidebar = ivc ? ivc->loadedTabbedInspector() : nullptr;
    std::vector<ZDTabbedInspector*> floating;
    kit::Window* main = kit::Application::shared().mainWindow();
    if (!main || (w_.isWindowLoaded() && w_.window() == main))
        for (const auto& controller : ZDInspectorRegistry::inspectorRegistryForMainWindow()->controllers())
            if (controller->isVisible() && controller->inspector()) floating.push_back(controller->inspector());
    // Every strip is handed the same set; the first one says what they show.
    ZDTabbedInspector* shows = sidebar ? sidebar : floating.empty() ? nullptr : floating.front();
    if (shows && (shows->isEmptiedUntilInspected() || shows->lastSetHasGraphics(selected))) return;
    if (sidebar) sidebar->emptyGraphicsUntilInspected();
    for (ZDTabbedInspector* strip : floating) strip->emptyGraphicsUntilInspected();
    if (w_.isRulerInspectorShown()) w_.d_->rulerInspector->emptyGraphicsUntilInspected();
}

// The sidebar is laid out and drawn again once its panes' stages are over,
// as it is right after an update at once.
void ZDWindowInspectorCoordinator::refreshSidebarAfterStages() {
    std::weak_ptr<bool> alive = w_.d_->alive;
    fnd::RunLoop::main().performOnNextTurn([this, alive] {
        if (!alive.lock()) return;
        auto* ivc = w_.inspectorViewController();
        ZDTabbedInspector* tabbed = ivc ? ivc->loadedTabbedInspector() : nullptr;
        if (!tabbed) return;
        for (ZDContainingInspector* g : tabbed->shownGroups())
            if (g->hasStagedPanes()) {
                refreshSidebarAfterStages();
                return;
            }
        ivc->refresh();
    });
}

void ZDWindowInspectorCoordinator::cancelUpdateInspectorSidebar() {
    if (dragHoldTimer_) {
        dragHoldTimer_->invalidate();
        dragHoldTimer_.reset();
    }
    if (followingTimer_) {
        followingTimer_->invalidate();
        followingTimer_.reset();
        enqueuedInspectorUpdate_ = false;
    }
    if (coalescedInspectorUpdateEvent_) {
        ZFScheduler::mainScheduler().abortEvent(coalescedInspectorUpdateEvent_);
        coalescedInspectorUpdateEvent_.reset();
    }
}

// Every reload comes here, graphic edits included; the strip's bar takes
// new starting values (its resize slider's reference sizes) only when the
// selection itself is another one. The strip also asks before it follows a
// closed undo group: a group that closes with a new selection comes before
// the reload, and the bar must know the selection it refreshes.
bool ZDWindowInspectorCoordinator::updateTouchBarStripForSelection() {
    ZDTouchBarStrip* strip = ZDTouchBarStrip::of(w_);
    if (!strip) return false;
    GraphicView* gv = w_.graphicView();
    ZDModel* model = gv ? gv->graphModel() : nullptr;
    ZDSelection* sel = gv ? gv->selection() : nullptr;
    static const std::vector<std::shared_ptr<Graphic>> none;
    const auto& graphics = sel ? sel->selectedGraphics() : none;
    bool same = stripSelectionKnown_ && stripView_ == gv && stripModel_ == model &&
                stripSelection_.size() == graphics.size();
    for (std::size_t i = 0; same && i < graphics.size(); ++i) same = stripSelection_[i].lock() == graphics[i];
    if (same) return false;
    stripSelectionKnown_ = true;
    stripView_ = gv;
    stripModel_ = model;
    stripSelection_.assign(graphics.begin(), graphics.end());
    strip->windowSelectionDidChange();
    return true;
}

void ZDWindowInspectorCoordinator::performUpdateInspectorSidebar(bool inStages) {
    coalescedInspectorUpdateEvent_.reset();
    lastUpdateAt_ = fnd::RunLoop::main().now();
    const int changeCodes = pendingInspectorChanges_ ? pendingInspectorChanges_ : ~0;
    pendingInspectorChanges_ = 0;
    updateTouchBarStripForSelection();
    auto shared = std::make_shared<ZDShownObjectSet>();
    ZDShownObjectSet& set = *shared;
    // Even an empty set tells the panes which window they show.
    set.setShownWindow(ZDShownWindow(&w_, &w_, w_.d_->alive));
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    const auto& floating = registry->controllers();
    // The floating inspectors show the main window's selection: a window
    // behind updates its own sidebar only, whatever made it update (its
    // document changed by a script, a workspace switch reaching every window).
    kit::Window* main = kit::Application::shared().mainWindow();
    const bool feedsFloating = !main || (w_.isWindowLoaded() && w_.window() == main);
    const bool rulerInWindow = w_.isRulerInspectorShown();
    if (w_.document() && w_.viewModel() &&
        (isShowingInspectorSidebar() || rulerInWindow || (feedsFloating && !floating.empty()))) {
        ++inspectorUpdates_;
        addInspectedObjects(set);
        auto* ivc = w_.inspectorViewController();
        if (ZDTabbedInspector* tabbed = ivc ? ivc->loadedTabbedInspector() : nullptr) {
            if (tabbed->isShowingStencilBrowser()) ivc->openStencilBrowser();
            else if (inStages) {
                if (!tabbed->inspectSetInStages(shared)) tabbed->setNeedsUpdateInStages(changeCodes);
                refreshSidebarAfterStages();
            } else if (!tabbed->inspectSet(shared)) {
                tabbed->setNeedsUpdate(changeCodes);  // the same objects: their values may have changed
            }
            ivc->refresh();
        }
    }
    if (w_.document() && rulerInWindow) w_.updateRulerInspectorsForGraphics(set);
    // Floating inspectors that are not visible get nothing to inspect and no update.
    if (feedsFloating) {
        for (const auto& controller : floating) {
            if (controller->isVisible()) {
                if (!controller->inspector()->inspectSet(shared)) controller->inspector()->setNeedsUpdate(changeCodes);
                controller->setNeedsUpdate();
            } else {
                controller->inspector()->inspectNothing();
            }
        }
    }
    if (w_.viewModel()) w_.updateFontPanel();
}

void ZDWindowInspectorCoordinator::setNeedsReloadInspectorsAndSidebars() {
    updateInspectorSidebar();
    updateStyleMatrix();
}

void ZDWindowInspectorCoordinator::updateStyleMatrix() {
    if (auto* gvc = w_.graphicViewController()) gvc->updateStyleMatrix();
    if (auto* ivc = w_.inspectorViewController()) ivc->updateStyleMatrix();
    if (w_.toolbarHelper().toolbarStyleWidget()) w_.toolbarHelper().toolbarStyleWidget()->updateGraphics();
}

// ---- notifications of the model and the tools

void ZDWindowInspectorCoordinator::graphicsChanged(const fnd::Notification& n) {
    // A notice without its code may have changed anything.
    const long long code = n.info(ChangeCodeKey).isNull() ? ~0LL : n.info(ChangeCodeKey).integerValue();
    updateInspectorSidebarForGraphicChanges(code ? static_cast<int>(code) : ~0);
    // Only a change that reaches the current canvas can change its size;
    // while text is edited the editor is redrawn to follow its graphic.
    GraphicView* gv = w_.graphicView();
    if (ZDModel* current = gv ? gv->graphModel() : nullptr; current && !GraphicsDidChangeNotificationAffectsModel(n, current))
        return;
    if (gv && gv->editorView()) gv->updateEditorView();
    else w_.shouldCheckCanvasSize();
}

void ZDWindowInspectorCoordinator::accumulatedGraphicsChange(const fnd::Notification& n) {
    GraphicView* gv = w_.graphicView();
    const Graphic* editing = gv ? gv->editingGraphic() : nullptr;
    if (editing && n.object == editing && editing->isSolidGraphic()) gv->updateEditorView();
}

void ZDWindowInspectorCoordinator::toolsChanged(const fnd::Notification&) {
    if (!w_.isWindowLoaded() || !w_.window()->isMainWindow()) return;
    setNeedsReloadInspectorsAndSidebars();
    if (kit::Toolbar* tb = kit::windowToolbar(*w_.window())) tb->validateVisibleItems();
}

void ZDWindowInspectorCoordinator::firstResponderChanged() {
    auto* cc = w_.canvasController();
    const bool browser = cc && cc->stencilBrowserHasFocus();
    if (browser == stencilBrowserInspected_) return;
    stencilBrowserInspected_ = browser;
    updateInspectorSidebar();
}

// ---- the inspector sidebar

bool ZDWindowInspectorCoordinator::isShowingInspectorSidebar() const {
    auto* sv = w_.splitView();
    return sv && !sv->splitViewItems().empty() && sv->splitViewItems().size() > 2 &&
           !sv->splitViewItems().back().collapsed;
}

void ZDWindowInspectorCoordinator::setIsShowingInspectorSidebar(bool on) {
    if (!w_.viewModel()) return;
    const bool shownNow = isShowingInspectorSidebar();
    // The flag already says so while the pane is collapsed: nothing to do.
    if (w_.viewModel()->isShowingInspectorSidebar() == on && !shownNow) return;
    if (w_.viewModel()->isShowingInspectorSidebar() != on) {
        w_.viewModel()->setIsShowingInspectorSidebar(on);
        fnd::NotificationCenter::defaultCenter().post(InspectorIsShowingDidChangeNotification, w_.viewModel());
    }
    handleInspectorSidebarShowingChange();
}

namespace {

// A divider is being dragged while a press of the left button, its drags and
// its release are handled: the widths on the way are no width to come back to.
bool underDividerDrag() {
    if (!kit::Application::exists() || !kit::internal::isDispatchingUserAction()) return false;
    const kit::Event* e = kit::Application::shared().currentEvent();
    return e && (e->type == kit::EventType::LeftMouseDown || e->type == kit::EventType::LeftMouseDragged ||
                 e->type == kit::EventType::LeftMouseUp);
}

}  // namespace

void ZDWindowInspectorCoordinator::handleInspectorSidebarShowingChange() {
    if (auto* sv = w_.splitView(); sv && sv->splitViewItems().size() > 2) {
        const std::size_t last = sv->splitViewItems().size() - 1;
        const bool show = w_.viewModel() && w_.viewModel()->isShowingInspectorSidebar();
        if (!show && isShowingInspectorSidebar()) inspectorWidthToRestore_ = sv->thicknessOfPane(last);
        // Back at its width from before it was dragged or toggled closed (the
        // split view would give it the width of the drag's last step), never
        // narrower than a new window gives it.
        const double width = std::max(inspectorWidthToRestore_, double(DravelWindowController::InspectorSidebarWidth));
        sv->setItemCollapsed(last, !show);
        if (show) sv->setItemThickness(last, width);
    }
    if (!w_.isPresenting())
        if (auto* gvc = w_.graphicViewController()) gvc->updateForResize();
    setNeedsReloadInspectorsAndSidebars();
    if (auto* ivc = w_.inspectorViewController()) ivc->refresh();
}

void ZDWindowInspectorCoordinator::inspectorPaneDidResize() {
    auto* sv = w_.splitView();
    if (!w_.viewModel() || !sv || sv->splitViewItems().size() <= 2 || w_.isPresenting()) return;
    const bool shown = isShowingInspectorSidebar();
    if (shown && !underDividerDrag()) inspectorWidthToRestore_ = sv->thicknessOfPane(sv->splitViewItems().size() - 1);
    if (w_.viewModel()->isShowingInspectorSidebar() == shown) return;
    w_.viewModel()->setIsShowingInspectorSidebar(shown);
    fnd::NotificationCenter::defaultCenter().post(InspectorIsShowingDidChangeNotification, w_.viewModel());
    setNeedsReloadInspectorsAndSidebars();
}

void ZDWindowInspectorCoordinator::toggleInspectorVisibility() {
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    if (!registry->hasEmbeddedInspectors()) {
        setIsShowingInspectorSidebar(false);
        if (registry->isAnyFloatingInspectorVisible()) registry->hideAllInspectors();
        else registry->showAllInspectors();
        updateInspectorSidebar();
        return;
    }
    setIsShowingInspectorSidebar(!(w_.viewModel() && w_.viewModel()->isShowingInspectorSidebar()));
    if (w_.viewModel() && w_.viewModel()->isShowingInspectorSidebar()) registry->showAllInspectors();
    else registry->hideAllInspectors();
}

void ZDWindowInspectorCoordinator::switchToZDInspector(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    auto* ivc = w_.inspectorViewController();
    ZDTabbedInspector* tabbed = ivc ? ivc->loadedTabbedInspector() : nullptr;
    if (!item) return;
    if (item->representedObject().has_value()) {
        const std::string* id = std::any_cast<std::string>(&item->representedObject());
        if (!id) return;
        auto has = [&](const ZDTabbedInspector* t) {
            const auto& tabs = t->tabIdentifiers();
            return std::find(tabs.begin(), tabs.end(), *id) != tabs.end();
        };
        if (tabbed && has(tabbed)) {
            setIsShowingInspectorSidebar(true);
            tabbed->setSelectedTabIdentifiers({*id}, {});
            ivc->refresh();
            return;
        }
        ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
        for (const auto& controller : registry->controllers())
            if (has(controller->inspector())) {
                registry->showGroup(*controller);
                controller->inspector()->setSelectedTabIdentifiers({*id}, {});
                controller->setNeedsUpdate();
                updateInspectorSidebar();
                return;
            }
        return;
    }
    if (!tabbed) return;
    setIsShowingInspectorSidebar(true);
    tabbed->selectTabAtIndex(static_cast<std::size_t>(std::max(0L, item->tag())));
    ivc->refresh();
}

void ZDWindowInspectorCoordinator::toggleFloatingInspector(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    if (!item) return;
    const auto* controller = std::any_cast<std::shared_ptr<ZDInspectorController>>(&item->representedObject());
    if (!controller || !*controller) return;
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    if ((*controller)->isVisible()) registry->hideGroup(**controller);
    else registry->showGroup(**controller);
    updateInspectorSidebar();
}

// ---- stencils

kit::View* ZDWindowInspectorCoordinator::stencilsToolbarButton() const {
    kit::Toolbar* tb = w_.isWindowLoaded() ? kit::windowToolbar(*w_.window()) : nullptr;
    if (!tb) return nullptr;
    for (kit::ToolbarItem* item : tb->visibleItems())
        if (item->itemIdentifier() == "ShowStencils") return item->view();
    return nullptr;
}

kit::Popover* ZDWindowInspectorCoordinator::currentStencilPopover() const {
    const auto& p = panels().stencilPopover;
    return p && p->isShown() ? p.get() : nullptr;
}

bool ZDWindowInspectorCoordinator::ignoreStencilWindowPopoverMessages() const {
    return panels().ignoreStencilPopoverMessages;
}

void ZDWindowInspectorCoordinator::setIgnoreStencilWindowPopoverMessages(bool on) {
    panels().ignoreStencilPopoverMessages = on;
}

void ZDWindowInspectorCoordinator::toggleStencilWindows(bool popover) {
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    kit::Popover* current = currentStencilPopover();
    if ((popover && !current) || (!popover && !registry->isMainStencilWindowOpen())) {
        registry->openFloatingStencilWindows();
        showStencilsWindow(popover);
        return;
    }
    registry->closeMainFloatingStencilWindow();
    registry->closeFloatingStencilWindows();
    if (current) current->close();
}

void ZDWindowInspectorCoordinator::showStencilsWindow(bool popover) {
    kit::View* anchor = stencilsToolbarButton();
    if (!anchor && w_.isWindowLoaded()) anchor = w_.window()->contentView();
    const draw::Rect anchorRect = anchor ? anchor->bounds() : draw::Rect{};
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    Panels& p = panels();
    if (popover) {
        if (p.ignoreStencilPopoverMessages) return;
        p.ignoreStencilPopoverMessages = true;
        registry->closeStencilBrowserWindow();
        auto browser = std::make_shared<ZDIAllStencils>();
        auto pop = std::make_shared<kit::Popover>();
        pop->setBehavior(kit::PopoverBehavior::Transient);
        pop->setContentViewController(browser);
        pop->setDelegate(browser.get());
        browser->setEnclosingPopover(pop.get());
        p.stencilPopover = pop;
        // The tool bar's button has no view of its own: hang the popover below
        // where the bar shows the item, in the content view.
        draw::Rect at = anchorRect;
        draw::RectEdge edge = draw::RectEdge::MaxY;
        if (!stencilsToolbarButton() && anchor && w_.isWindowLoaded())
            if (kit::Toolbar* tb = kit::windowToolbar(*w_.window()))
                for (kit::ToolbarItem* item : tb->visibleItems())
                    if (item->itemIdentifier() == "ShowStencils")
                        if (auto place = ZDPlaceOfToolbarItem(*tb, *item)) {
                            at = place->rect;
                            edge = place->below;
                        }
        if (anchor && anchor->window()) pop->showRelativeToRect(at, anchor, edge);
        else p.ignoreStencilPopoverMessages = false;  // nowhere to show it
        return;
    }
    draw::Point at{0, 0};
    if (anchor && anchor->window())
        at = anchor->window()->convertRectToScreen(anchor->convertRectToView(anchorRect, nullptr)).origin;
    registry->openStencilBrowserWindowAtPoint(at);
}

void ZDWindowInspectorCoordinator::showStencilsInOutlineSidebar() {
    const bool wasShowing = w_.isShowingOutlineSidebar();
    w_.setIsShowingOutlineSidebar(true);
    auto* cc = w_.canvasController();
    if (!cc) return;
    if (cc->viewType() == 4) {
        if (!wasShowing) return;  // the sidebar just came back, showing the stencils
        ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
        if (registry->hasCachedStencilWindows()) {
            registry->toggleFloatingStencilWindows();
            return;
        }
        // Nothing floating to show or hide: the second press goes back to
        // the list the stencils replaced.
        cc->setViewType(panels().viewTypeBeforeStencils);
        return;
    }
    panels().viewTypeBeforeStencils = cc->viewType();
    cc->setViewType(4);
}

void ZDWindowInspectorCoordinator::showStencilsInInspectorSidebar() {
    setIsShowingInspectorSidebar(true);
    auto* ivc = w_.inspectorViewController();
    ZDTabbedInspector* tabbed = ivc ? ivc->loadedTabbedInspector() : nullptr;
    if (!tabbed) return;
    if (tabbed->isShowingStencilBrowser()) ZDInspectorRegistry::inspectorRegistryForMainWindow()->toggleFloatingStencilWindows();
    else ivc->openStencilBrowser();
}

// ---- inspected objects

void ZDWindowInspectorCoordinator::addInspectedObjects(ZDShownObjectSet& set) {
    set.setShownWindow(ZDShownWindow(&w_, &w_, w_.d_->alive));
    auto* cc = w_.canvasController();
    ZDModel* current = w_.currentModel();
    if (!w_.document() || !cc || !current || !w_.viewModel()) return;
    if (cc->stencilBrowserHasFocus()) {
        // The browser's shapes are no graphics of the drawing: the graphic
        // panes show nothing. The window still shows its canvas, which the
        // canvas and document panes go on showing and editing.
        set.addCanvas(current);
        set.addDocument(w_.document());
        return;
    }
    ZDCanvasOutlineView* outline = cc->canvasOutlineView();
    bool outlineFocused = outline->hasFocus();
    if (outlineFocused && !cc->hasOnlyCanvasSelected()) {
        set.addResponder(cc);
        set.addCanvas(current);
    }
    ZDTool* tool = w_.modeController() ? w_.modeController()->currentTool() : nullptr;
    bool inspecting = tool && tool->isInspecting();
    if (inspecting) set.addGraphics(tool->inspectableGraphics());
    if (current->portfolio() && current->portfolio()->readOnly()) {
        set.addDocument(w_.document());
        return;
    }
    if (!inspecting) {
        if (GraphicView* gv = w_.graphicView(); gv && gv->editorView()) set.addResponder(gv->editorView());
        if (ZDSelection* sel = w_.currentSelection())
            for (auto& k : sel->selectedKnobs()) set.addKnob(k);
        if (outlineFocused)
            for (ZDModel* m : outline->selectedCanvases()) set.addGraphics(w_.viewModel()->selectionForModel(m)->selectedGraphics());
        if (GraphicView* gv = w_.graphicView()) set.addResponder(gv);
        set.addCanvas(current);
        if (ZDSelection* sel = w_.currentSelection()) set.addGraphics(sel->selectedGraphics());
        // The sidebar's selection view listing several canvases shows what
        // is selected on each of them.
        if (ZDSelectionViewController* svc = cc->selectionViewController()) {
            const std::vector<ZDModel*> listed = svc->modelsForSelectionMatrix();
            if (listed.size() >= 2)
                for (ZDModel* m : listed)
                    if (m != current)
                        if (auto other = w_.viewModel()->selectionForModel(m); other && !other->isEmpty())
                            set.addGraphics(other->selectedGraphics());
        }
    } else {
        // The tool's own graphics are inspected; the canvas and document
        // panes still show the canvas the window shows.
        set.addCanvas(current);
    }
    for (ZDModel* m : outline->selectedCanvases()) {
        set.addCanvas(m);
        if (auto& bg = m->canvasBackgroundGraphic()) set.addGraphic(bg);
    }
    set.addDocument(w_.document());
}
