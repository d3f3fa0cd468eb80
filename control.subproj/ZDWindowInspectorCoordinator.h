#pragma once
// The inspectors of one document window, owned by its controller: the
// coalesced updates of the inspector sidebar, the ruler inspector and the
// floating inspectors with what the window shows, the inspector sidebar
// shown and hidden, the floating inspector groups, and where the stencils
// show (a popover at the toolbar's stencils button, floating stencil
// windows, a tab of the inspector sidebar, or the canvas sidebar).

#include <cstddef>
#include <memory>
#include <vector>

class DravelWindowController;
class Graphic;
class ZDShownObjectSet;
class ZFScheduledEvent;
namespace fnd {
struct Notification;
class Timer;
}
namespace kit {
class Object;
class Popover;
class View;
}

class ZDWindowInspectorCoordinator {
public:
    explicit ZDWindowInspectorCoordinator(DravelWindowController& window);
    ~ZDWindowInspectorCoordinator();

    // ---- coalesced inspector updates
    void updateInspectorSidebar();
    // The same after graphics changed in these ways (their change codes):
    // with the same objects inspected, only the panes such changes can
    // alter read them again.
    void updateInspectorSidebarForGraphicChanges(int changeCodes);
    void cancelUpdateInspectorSidebar();
    // inStages: the sidebar's panes read one a turn, after any queued input
    // (ZDTabbedInspector::inspectSetInStages); the others at once.
    void performUpdateInspectorSidebar(bool inStages = false);
    bool enqueuedInspectorUpdate() const { return enqueuedInspectorUpdate_; }
    // From this many selected graphics the queued update waits until the
    // display pass has drawn the canvas, then runs once no change came for
    // PanesFollowingDelay seconds (the changes meanwhile join it), the
    // sidebar's panes in stages; smaller selections update the panes in the
    // display pass itself.
    static constexpr std::size_t PanesFollowTheCanvasCount = 1000;
    static constexpr double PanesFollowingDelay = 0.1;
    bool panesFollowTheCanvas() const { return followingTimer_ != nullptr; }
    // During a drag (the event being handled is a mouse drag) the panes read
    // the changes at most once every DragPanesInterval seconds: a change
    // sooner after their last update waits until then, or until the drag ends
    // (the first event that is not a drag, or the first turn out of the
    // drag's loop), whichever comes first. A pointer that rests in the drag
    // brings them up to date by the end of the interval.
    static constexpr double DragPanesInterval = 0.1;
    bool panesHeldForDrag() const { return dragHoldTimer_ != nullptr; }
    int inspectorUpdateCount() const { return inspectorUpdates_; }
    // The inspector update, then the style matrices and the Touch Bar.
    void setNeedsReloadInspectorsAndSidebars();
    void updateStyleMatrix();
    // Tells the Touch Bar strip of a selection it has not been told of yet
    // (another view, canvas or list of selected graphics); true when it did.
    bool updateTouchBarStripForSelection();
    // Adds the window's inspected objects to set, in the inspectors' order.
    void addInspectedObjects(ZDShownObjectSet& set);

    // ---- notifications of the model and the tools
    void graphicsChanged(const fnd::Notification& n);
    // The graphic whose text is being edited had its gathered changes applied.
    void accumulatedGraphicsChange(const fnd::Notification& n);
    void toolsChanged(const fnd::Notification& n);
    // The stencil browser taking the focus leaves nothing of the document to
    // inspect; leaving it, the selection is inspected again.
    void firstResponderChanged();

    // ---- the inspector sidebar and the floating inspectors
    bool isShowingInspectorSidebar() const;
    void setIsShowingInspectorSidebar(bool on);
    // Moves divider 1 (collapses the inspector pane) to match the view model's flag.
    void handleInspectorSidebarShowingChange();
    // The inspector pane was collapsed or opened by the split view itself (a
    // drag of its divider): the view model's flag follows, so the next
    // request to show or hide acts at once.
    void inspectorPaneDidResize();
    void toggleInspectorVisibility();
    // Shows the inspector tab the item names (its represented object), or
    // the tab at the item's tag.
    void switchToZDInspector(kit::Object* sender);
    // Hides the item's floating inspector group when visible, else shows it.
    void toggleFloatingInspector(kit::Object* sender);

    // ---- stencils
    // The view of the visible toolbar item "ShowStencils", or none.
    kit::View* stencilsToolbarButton() const;
    // popover true: the stencils popover; false: the floating stencil windows.
    void toggleStencilWindows(bool popover);
    void showStencilsWindow(bool popover);
    void showStencilsInOutlineSidebar();
    void showStencilsInInspectorSidebar();
    // The stencils popover while it is shown (kept alive here until it closed).
    kit::Popover* currentStencilPopover() const;
    bool ignoreStencilWindowPopoverMessages() const;
    void setIgnoreStencilWindowPopoverMessages(bool on);

private:
    void followDisplay();
    // True when this change waits for the drag's next update (see DragPanesInterval).
    bool holdForDrag();
    void releaseDragHold();
    // The panes shown empty their graphics until the update reads the
    // selection, when it is another than the one they show.
    void emptyPanesUntilUpdated(const std::vector<std::shared_ptr<Graphic>>& selected);
    void refreshSidebarAfterStages();
    struct Panels;
    Panels& panels() const;

    DravelWindowController& w_;
    bool enqueuedInspectorUpdate_ = false;
    // The kinds of change the queued update is for (0: not known, all).
    int pendingInspectorChanges_ = 0;
    int inspectorUpdates_ = 0;
    std::shared_ptr<ZFScheduledEvent> coalescedInspectorUpdateEvent_;
    std::shared_ptr<fnd::Timer> followingTimer_;  // the panes' update after a large selection's display
    std::shared_ptr<fnd::Timer> dragHoldTimer_;   // the panes' next update during a drag
    double lastUpdateAt_ = -1;                    // the run loop's time of the last update (-1: none)
    // The inspector pane's width when it was last at rest (not under a
    // divider drag), which Show Inspectors gives it back; 0 until known.
    double inspectorWidthToRestore_ = 0;
    bool stencilBrowserInspected_ = false;  // what the inspectors were last told of the focus
    // The selection the Touch Bar strip was last told of: the canvas view,
    // its canvas and the selected graphics. Reloads that change none of them
    // (a graphic edited through the strip itself) leave the bar as it is.
    bool stripSelectionKnown_ = false;
    const void* stripView_ = nullptr;
    const void* stripModel_ = nullptr;
    std::vector<std::weak_ptr<Graphic>> stripSelection_;
    mutable std::shared_ptr<Panels> panels_;
};
