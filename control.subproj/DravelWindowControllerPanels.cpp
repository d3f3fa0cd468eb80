// Inspector updates, the inspector sidebar and the floating inspectors, and
// where the stencils show: a popover at the toolbar's stencils button,
// floating stencil windows, a tab of the inspector sidebar, or the canvas
// sidebar.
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
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/RunLoop.h"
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
#include "stencils/ZDIAllStencils.h"

// State of the window's panels kept out of the shared header.
struct DravelWindowController::Panels {
    // The stencils popover and its content, kept while the popover shows.
    std::shared_ptr<kit::Popover> stencilPopover;
    // Set while a popover is on its way in or out; showStencilsWindow opens no stencils popover as
    // long as it is true.
    bool ignoreStencilPopoverMessages = false;
    // Held in Panels itself, because the callbacks use a bare pointer to it and must not outlast
    // it.
    std::vector<fnd::ObserverToken> popoverObservers;
    // The canvas sidebar's view before it showed the stencils.
    int viewTypeBeforeStencils = 0;
};

// Built on first use, even from const queries, so popover notifications posted before that have no
// effect on the flag.
DravelWindowController::Panels& DravelWindowController::panels() const {
    if (!panels_) {
        panels_ = std::make_shared<Panels>();
        // Every popover's will-close and did-show/did-close steer the flag
        // that keeps a second stencils popover from opening meanwhile.
        auto& center = fnd::NotificationCenter::defaultCenter();
        // The callbacks capture a bare pointer: a shared one would make Panels own, through its
        // tokens, a reference to itself, and it would never be freed.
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
                // Another popover's closing just clears the flag. For the stencils popover the
                // member is emptied at once, so currentStencilPopover stops reporting it before
                // the object itself is released.
                if (p->stencilPopover && n.object == p->stencilPopover.get()) {
                    // Released on the next turn: the popover is still sending this.
                    std::shared_ptr<kit::Popover> closed = std::move(p->stencilPopover);
                    fnd::RunLoop::main().performOnNextTurn([closed] {});
                }
            }));
    }
    return *panels_;
}

// ---- coalesced inspector updates

void DravelWindowController::updateInspectorSidebar() { updateInspectorSidebarForGraphicChanges(~0); }

void DravelWindowController::updateInspectorSidebarForGraphicChanges(int changeCodes) {
    pendingInspectorChanges_ |= changeCodes;
    if (ZDSelection* sel = currentSelection(); sel && sel->doingSelectionChange()) return;
    if (!document()) return;
    cancelUpdateInspectorSidebar();
    std::weak_ptr<bool> alive = d_->alive;
    if (isScriptCommandRunning()) {
        coalescedInspectorUpdateEvent_ = ZFScheduler::mainScheduler().scheduleAfterDelay(
            ScriptInspectorUpdateDelay, [this, alive] {
                if (alive.lock()) performUpdateInspectorSidebar();
            });
        return;
    }
    if (enqueuedInspectorUpdate_) return;
    enqueuedInspectorUpdate_ = true;
    fnd::RunLoop::main().performBeforeNextDisplay([this, alive] {
        if (!alive.lock()) return;
        performUpdateInspectorSidebar();
        enqueuedInspectorUpdate_ = false;
    });
}

// Drops the delayed script update; a pass already queued for the next display still runs.
void DravelWindowController::cancelUpdateInspectorSidebar() {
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
bool DravelWindowController::updateTouchBarStripForSelection() {
    ZDTouchBarStrip* strip = ZDTouchBarStrip::of(*this);
    if (!strip) return false;
    GraphicView* gv = graphicView();
    ZDModel* model = gv ? gv->graphModel() : nullptr;
    ZDSelection* sel = gv ? gv->selection() : nullptr;
    static const std::vector<std::shared_ptr<Graphic>> none;
    const auto& graphics = sel ? sel->selectedGraphics() : none;
    Impl& d = *d_;
    bool same = d.stripSelectionKnown && d.stripView == gv && d.stripModel == model &&
                d.stripSelection.size() == graphics.size();
    for (std::size_t i = 0; same && i < graphics.size(); ++i) same = d.stripSelection[i].lock() == graphics[i];
    if (same) return false;
    d.stripSelectionKnown = true;
    d.stripView = gv;
    d.stripModel = model;
    d.stripSelection.assign(graphics.begin(), graphics.end());
    strip->windowSelectionDidChange();
    return true;
}

void DravelWindowController::performUpdateInspectorSidebar() {
    coalescedInspectorUpdateEvent_.reset();
    const int changeCodes = pendingInspectorChanges_ ? pendingInspectorChanges_ : ~0;
    pendingInspectorChanges_ = 0;
    updateTouchBarStripForSelection();
    auto shared = std::make_shared<ZDShownObjectSet>();
    ZDShownObjectSet& set = *shared;
    // Even an empty set tells the panes which window they show.
    set.setShownWindow(ZDShownWindow(this, this, d_->alive));
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    const auto& floating = registry->controllers();
    // The floating inspectors show the main window's selection: a window
    // behind updates its own sidebar only, whatever made it update (its
    // document changed by a script, a workspace switch reaching every window).
    kit::Window* main = kit::Application::shared().mainWindow();
    const bool feedsFloating = !main || (isWindowLoaded() && window() == main);
    const bool rulerInWindow = isRulerInspectorShown();
    if (document() && viewModel_ &&
        (isShowingInspectorSidebar() || rulerInWindow || (feedsFloating && !floating.empty()))) {
        ++inspectorUpdates_;
        addInspectedObjects(set);
        auto* ivc = inspectorViewController();
        if (ZDTabbedInspector* tabbed = ivc ? ivc->loadedTabbedInspector() : nullptr) {
            if (tabbed->isShowingStencilBrowser()) ivc->openStencilBrowser();
            else if (!tabbed->inspectSet(shared)) tabbed->setNeedsUpdate(changeCodes);  // the same objects: their values may have changed
            ivc->refresh();
        }
    }
    if (document() && rulerInWindow) updateRulerInspectorsForGraphics(set);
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
    if (viewModel_) updateFontPanel();
}

void DravelWindowController::setNeedsReloadInspectorsAndSidebars() {
    // The inspector update is merged with others and comes later, while the style matrices are
    // updated right away.
    updateInspectorSidebar();
    updateStyleMatrix();
}

void DravelWindowController::updateStyleMatrix() {
    // Styles show in up to three places, and each of them may be missing.
    if (auto* gvc = graphicViewController()) gvc->updateStyleMatrix();
    if (auto* ivc = inspectorViewController()) ivc->updateStyleMatrix();
    if (toolbarStyleWidget_) toolbarStyleWidget_->updateGraphics();
}

// ---- notifications of the model and the tools

void DravelWindowController::graphicsChanged(const fnd::Notification& n) {
    // A notice without its code may have changed anything.
    const long long code = n.info(ChangeCodeKey).isNull() ? ~0LL : n.info(ChangeCodeKey).integerValue();
    updateInspectorSidebarForGraphicChanges(code ? static_cast<int>(code) : ~0);
    // Only a change that reaches the current canvas can change its size;
    // while text is edited the editor is redrawn to follow its graphic.
    GraphicView* gv = graphicView();
    if (ZDModel* current = gv ? gv->graphModel() : nullptr; current && !GraphicsDidChangeNotificationAffectsModel(n, current))
        return;
    if (gv && gv->editorView()) gv->updateEditorView();
    else shouldCheckCanvasSize();
}

void DravelWindowController::accumulatedGraphicsChange(const fnd::Notification& n) {
    GraphicView* gv = graphicView();
    const Graphic* editing = gv ? gv->editingGraphic() : nullptr;
    // Follows just the graphic being edited, and only if it is a solid one; changes of other
    // graphics are ignored.
    if (editing && n.object == editing && editing->isSolidGraphic()) gv->updateEditorView();
}

void DravelWindowController::toolsChanged(const fnd::Notification&) {
    // Windows other than the main one ignore tool changes. The loaded check comes first so that
    // window() is not asked before there is one.
    if (!isWindowLoaded() || !window()->isMainWindow()) return;
    setNeedsReloadInspectorsAndSidebars();
    if (kit::Toolbar* tb = kit::windowToolbar(*window())) tb->validateVisibleItems();
}

// ---- the canvas sidebar

namespace {
// The canvas sidebar's item, found by its controller's class; -1 when none.
long canvasSidebarItem(ZDSplitView* sv) {
    // Callers must test for a negative result before converting it to an index, since -1 would
    // become a huge unsigned number.
    if (!sv) return -1;
    const auto& items = sv->splitViewItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (dynamic_cast<ZDCanvasController*>(items[i].viewController.get())) return static_cast<long>(i);
    return -1;
}
}  // namespace

bool DravelWindowController::isShowingOutlineSidebar() const {
    // A missing split view also gives -1, so the test of i below keeps sv from being used when it
    // is null.
    ZDSplitView* sv = splitView();
    long i = canvasSidebarItem(sv);
    // Without a canvas sidebar it counts as shown.
    return i < 0 || !sv->splitViewItems()[static_cast<std::size_t>(i)].collapsed;
}

void DravelWindowController::setIsShowingOutlineSidebar(bool on) {
    ZDSplitView* sv = splitView();
    // Collapsing keeps the pane's width, so showing it again restores the
    // width it had when it was hidden.
    if (long i = canvasSidebarItem(sv); i >= 0) sv->setItemCollapsed(static_cast<std::size_t>(i), !on);
    // The canvas view is not told of the new size while presenting.
    if (!isPresenting())
        if (auto* gvc = graphicViewController()) gvc->updateForResize();
}

// ---- the inspector sidebar

bool DravelWindowController::isShowingInspectorSidebar() const {
    // The inspector is the last pane, but only when there are more than two: with two panes the
    // answer is false, with three the pane at index 2 decides.
    auto* sv = splitView();
    return sv && !sv->splitViewItems().empty() && sv->splitViewItems().size() > 2 &&
           !sv->splitViewItems().back().collapsed;
}

void DravelWindowController::setIsShowingInspectorSidebar(bool on) {
    // The view model holds the wanted state and the split view the actual one. This sets the
    // first, and handleInspectorSidebarShowingChange then makes the second follow.
    if (!viewModel_) return;
    const bool shownNow = isShowingInspectorSidebar();
    // The flag already says so while the pane is collapsed: nothing to do.
    if (viewModel_->isShowingInspectorSidebar() == on && !shownNow) return;
    // The notification goes out only when the flag really changes. With an equal flag we get here
    // just if the pane is open: flag false and pane still showing, for instance, collapses it
    // without a notification.
    if (viewModel_->isShowingInspectorSidebar() != on) {
        viewModel_->setIsShowingInspectorSidebar(on);
        fnd::NotificationCenter::defaultCenter().post(InspectorIsShowingDidChangeNotification, viewModel_.get());
    }
    handleInspectorSidebarShowingChange();
}

namespace {

// A divider is being dragged while a press of the left button, its drags and
// its release are handled: the widths on the way are no width to come back to.
bool underDividerDrag() {
    // A resize outside the handling of a user action is not a drag, whatever the current event is.
    if (!kit::Application::exists() || !kit::internal::isDispatchingUserAction()) return false;
    const kit::Event* e = kit::Application::shared().currentEvent();
    // The event doesn't say what was pressed, so a click elsewhere that resizes the pane counts as
    // a drag too.
    return e && (e->type == kit::EventType::LeftMouseDown || e->type == kit::EventType::LeftMouseDragged ||
                 e->type == kit::EventType::LeftMouseUp);
}

}  // namespace

void DravelWindowController::handleInspectorSidebarShowingChange() {
    if (auto* sv = splitView(); sv && sv->splitViewItems().size() > 2) {
        const std::size_t last = sv->splitViewItems().size() - 1;
        const bool show = viewModel_ && viewModel_->isShowingInspectorSidebar();
        // Must come before the pane collapses, as it then has no shown width to read. The flag
        // says hidden while the pane is still open, so this happens once per closing.
        if (!show && isShowingInspectorSidebar()) d_->inspectorWidthToRestore = sv->thicknessOfPane(last);
        // Back at its width from before it was dragged or toggled closed (the
        // split view would give it the width of the drag's last step), never
        // narrower than a new window gives it.
        const double width = std::max(d_->inspectorWidthToRestore, double(InspectorSidebarWidth));
        // The width was worked out above, before the pane moves, so a resize reported during the
        // move can't alter it. The thickness is set after expanding, to override the width the
        // split view chooses.
        sv->setItemCollapsed(last, !show);
        if (show) sv->setItemThickness(last, width);
    }
    if (!isPresenting())
        if (auto* gvc = graphicViewController()) gvc->updateForResize();
    // This reload may wait until the next display, whereas the refresh below is immediate.
    setNeedsReloadInspectorsAndSidebars();
    if (auto* ivc = inspectorViewController()) ivc->refresh();
}

void DravelWindowController::inspectorPaneDidResize() {
    auto* sv = splitView();
    // The reverse direction: here the pane has moved, for example by dragging its divider, and the
    // flag follows it. Resizes while presenting are ignored, so they change neither the flag nor
    // the remembered width.
    if (!viewModel_ || !sv || sv->splitViewItems().size() <= 2 || isPresenting()) return;
    const bool shown = isShowingInspectorSidebar();
    if (shown && !underDividerDrag()) d_->inspectorWidthToRestore = sv->thicknessOfPane(sv->splitViewItems().size() - 1);
    // Ends the round trip: setIsShowingInspectorSidebar changes the flag before it moves the pane,
    // so a resize coming from there finds both equal and posts nothing more.
    if (viewModel_->isShowingInspectorSidebar() == shown) return;
    viewModel_->setIsShowingInspectorSidebar(shown);
    fnd::NotificationCenter::defaultCenter().post(InspectorIsShowingDidChangeNotification, viewModel_.get());
    setNeedsReloadInspectorsAndSidebars();
}

void DravelWindowController::toggleInspectorVisibility(kit::Object*) {
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    // With no inspectors in the window the command works on the floating ones as a whole: if one
    // of three is visible all are hidden, and if none is, all are shown.
    if (!registry->hasEmbeddedInspectors()) {
        setIsShowingInspectorSidebar(false);
        if (registry->isAnyFloatingInspectorVisible()) registry->hideAllInspectors();
        else registry->showAllInspectors();
        updateInspectorSidebar();
        return;
    }
    setIsShowingInspectorSidebar(!(viewModel_ && viewModel_->isShowingInspectorSidebar()));
    // The flag is read again because the call above does nothing without a view model; the
    // floating inspectors follow the state that resulted, not the one asked for.
    if (viewModel_ && viewModel_->isShowingInspectorSidebar()) registry->showAllInspectors();
    else registry->hideAllInspectors();
}

void DravelWindowController::switchToZDInspector(kit::Object* sender) {
    // The menu item names its tab either by an identifier in its represented object or, lacking
    // that, by its tag as an index into the sidebar's tabs.
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    auto* ivc = inspectorViewController();
    ZDTabbedInspector* tabbed = ivc ? ivc->loadedTabbedInspector() : nullptr;
    if (!item) return;
    if (item->representedObject().has_value()) {
        // The pointer form of any_cast gives null for another type, and the command then does
        // nothing instead of throwing.
        const std::string* id = std::any_cast<std::string>(&item->representedObject());
        if (!id) return;
        auto has = [&](const ZDTabbedInspector* t) {
            const auto& tabs = t->tabIdentifiers();
            return std::find(tabs.begin(), tabs.end(), *id) != tabs.end();
        };
        // The sidebar's own tabs take precedence; floating inspectors are searched only when it
        // has no such tab.
        if (tabbed && has(tabbed)) {
            setIsShowingInspectorSidebar(true);
            tabbed->setSelectedTabIdentifiers({*id}, {});
            ivc->refresh();
            return;
        }
        ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
        // The first floating inspector with the tab is used, and its whole group is shown.
        for (const auto& controller : registry->controllers())
            if (has(controller->inspector())) {
                registry->showGroup(*controller);
                controller->inspector()->setSelectedTabIdentifiers({*id}, {});
                controller->setNeedsUpdate();
                updateInspectorSidebar();
                return;
            }
        // An unknown identifier ends here: the tag is not tried as a substitute.
        return;
    }
    if (!tabbed) return;
    setIsShowingInspectorSidebar(true);
    // A negative tag is raised to 0 before the unsigned conversion: -1 selects the first tab, 2
    // the third.
    tabbed->selectTabAtIndex(static_cast<std::size_t>(std::max(0L, item->tag())));
    ivc->refresh();
}

void DravelWindowController::toggleFloatingInspector(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    if (!item) return;
    const auto* controller = std::any_cast<std::shared_ptr<ZDInspectorController>>(&item->representedObject());
    // Covers both an object of another type, which gives a null pointer, and a stored shared
    // pointer that is empty.
    if (!controller || !*controller) return;
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    // One controller's visibility decides, but the whole group it belongs to is shown or hidden.
    if ((*controller)->isVisible()) registry->hideGroup(**controller);
    else registry->showGroup(**controller);
    updateInspectorSidebar();
}

// ---- stencils

kit::View* DravelWindowController::stencilsToolbarButton() const {
    // The cast is needed to reach the window from a const method; nothing is changed through it.
    auto* self = const_cast<DravelWindowController*>(this);
    kit::Toolbar* tb = self->isWindowLoaded() ? kit::windowToolbar(*self->window()) : nullptr;
    if (!tb) return nullptr;
    // Only visible items are searched, so a button not shown in the bar gives null, as does an
    // item without a view. Callers then fall back on the content view.
    for (kit::ToolbarItem* item : tb->visibleItems())
        if (item->itemIdentifier() == "ShowStencils") return item->view();
    return nullptr;
}

kit::Popover* DravelWindowController::currentStencilPopover() const {
    // The pointer may be set while the popover isn't on screen, for instance when there was
    // nowhere to show it; that counts as no popover.
    const auto& p = panels().stencilPopover;
    return p && p->isShown() ? p.get() : nullptr;
}

bool DravelWindowController::ignoreStencilWindowPopoverMessages() const {
    return panels().ignoreStencilPopoverMessages;
}

void DravelWindowController::setIgnoreStencilWindowPopoverMessages(bool on) {
    panels().ignoreStencilPopoverMessages = on;
}

void DravelWindowController::toggleStencilWindows(bool popover) {
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    kit::Popover* current = currentStencilPopover();
    // Each form looks at its own state to decide on opening: a popover request at the popover, a
    // window request at the main stencil window. Closing, by contrast, takes down the windows and
    // the popover together.
    if ((popover && !current) || (!popover && !registry->isMainStencilWindowOpen())) {
        registry->openFloatingStencilWindows();
        showStencilsWindow(popover);
        return;
    }
    registry->closeMainFloatingStencilWindow();
    registry->closeFloatingStencilWindows();
    if (current) current->close();
}

void DravelWindowController::showStencilsWindow(bool popover) {
    kit::View* anchor = stencilsToolbarButton();
    // Without a view for the button, the content view stands in as the anchor, for the popover and
    // for the window alike.
    if (!anchor && isWindowLoaded()) anchor = window()->contentView();
    const draw::Rect anchorRect = anchor ? anchor->bounds() : draw::Rect{};
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    Panels& p = panels();
    if (popover) {
        // A popover is still closing or opening: the same click that dismisses a transient popover
        // could otherwise open it again.
        if (p.ignoreStencilPopoverMessages) return;
        // Set before showing, and cleared by the did-show observer or, if there is nowhere to show
        // the popover, at the end of this branch.
        p.ignoreStencilPopoverMessages = true;
        // The stencils move into the popover, so the browser window doesn't stay open beside it.
        registry->closeStencilBrowserWindow();
        auto browser = std::make_shared<ZDIAllStencils>();
        auto pop = std::make_shared<kit::Popover>();
        pop->setBehavior(kit::PopoverBehavior::Transient);
        pop->setContentViewController(browser);
        pop->setDelegate(browser.get());
        browser->setEnclosingPopover(pop.get());
        // Keeps the popover alive after this method returns; the local pointer alone would free
        // it. The did-close observer lets go of it.
        p.stencilPopover = pop;
        // The tool bar's button has no view of its own: hang the popover below
        // where the bar shows the item, in the content view.
        draw::Rect at = anchorRect;
        draw::RectEdge edge = draw::RectEdge::MaxY;
        // Needed only when the content view is the anchor. If the bar can't tell the item's place,
        // the popover hangs at the content view's bounds.
        if (!stencilsToolbarButton() && anchor && isWindowLoaded())
            if (kit::Toolbar* tb = kit::windowToolbar(*window()))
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
    // Converts from the anchor to its window, then to the screen. Without an anchor in a window
    // the point stays (0, 0).
    if (anchor && anchor->window())
        at = anchor->window()->convertRectToScreen(anchor->convertRectToView(anchorRect, nullptr)).origin;
    registry->openStencilBrowserWindowAtPoint(at);
}

void DravelWindowController::showStencilsInOutlineSidebar() {
    // Read before the sidebar is opened, to tell a press that brings it back from one made while
    // it was already visible.
    const bool wasShowing = isShowingOutlineSidebar();
    setIsShowingOutlineSidebar(true);
    auto* cc = canvasController();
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
    // Remembered before switching, for the second press: from view 1 the first press shows view 4
    // and the next returns to 1. A sidebar that began on the stencils has nothing recorded and
    // goes back to 0.
    panels().viewTypeBeforeStencils = cc->viewType();
    cc->setViewType(4);
}

void DravelWindowController::showStencilsInInspectorSidebar() {
    setIsShowingInspectorSidebar(true);
    auto* ivc = inspectorViewController();
    ZDTabbedInspector* tabbed = ivc ? ivc->loadedTabbedInspector() : nullptr;
    if (!tabbed) return;
    // If the stencils tab is already selected, the command turns to the floating stencil windows
    // and shows or hides those.
    if (tabbed->isShowingStencilBrowser()) ZDInspectorRegistry::inspectorRegistryForMainWindow()->toggleFloatingStencilWindows();
    else ivc->openStencilBrowser();
}

// ---- layer icons, style pasteboard, zoom of the selected canvases

void DravelWindowController::layerIconsDidChange(kit::Object* sender) {
    auto* control = dynamic_cast<kit::SegmentedControl*>(sender);
    // The segments stand for visible, printable and locked, in that order; a control with fewer
    // than three is ignored.
    if (!control || control->segmentCount() < 3) return;
    layerIconsDidChange({control->isSelectedForSegment(0), control->isSelectedForSegment(1),
                         control->isSelectedForSegment(2)});
}

void DravelWindowController::layerIconsDidChange(const std::vector<bool>& cells) {
    GraphicView* gv = graphicView();
    ZDLayer* layer = gv ? gv->activeLayer() : nullptr;
    // Checked again because this overload can be called directly with a list of any length. Cells
    // beyond the third are ignored.
    if (!layer || cells.size() < 3) return;
    layer->setIsVisible(cells[0], nullptr);
    layer->setIsPrintable(cells[1], nullptr);
    layer->setIsLocked(cells[2], nullptr);
}

bool DravelWindowController::pasteStyleEnabled() {
    // Looks only at the types on offer, so the style data itself isn't read just to enable a
    // command.
    auto types = kit::Pasteboard::general().types();
    return std::find(types.begin(), types.end(), GraphicStyleType) != types.end();
}

void DravelWindowController::zoomChanged(GraphicViewController* source) {
    auto* cc = canvasController();
    if (!cc || !source || !source->viewModel()) return;
    auto selected = cc->canvasOutlineView()->selectedCanvases();
    // With fewer than two canvases selected there is no other one to pass the zoom on to.
    if (selected.size() < 2) return;
    DravelViewModel* vm = source->viewModel();
    const double zoom = vm->zoomLevel();
    // The current canvas already has this zoom and is skipped: with three selected, the current
    // one among them, two are set.
    for (ZDModel* m : selected)
        if (m != vm->currentModel().get()) vm->setZoomLevel(zoom, m);
}
