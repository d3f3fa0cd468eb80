#pragma once
// Automatic layout of one document window's current canvas as it changes,
// and the window's layout commands, owned by the window's controller.

#include <functional>
#include <memory>

#include "foundation/ObserverToken.h"

class DravelWindowController;
class LayoutManager;
class ZDModel;
namespace fnd {
struct Notification;
class Timer;
}

// A layout started by the window's automatic layout.
struct ZDAutomaticLayoutRun {
    virtual ~ZDAutomaticLayoutRun() = default;
    virtual void stopLayout() = 0;
};

class ZDWindowLayoutCommands {
public:
    explicit ZDWindowLayoutCommands(DravelWindowController& window) : w_(window) {}

    // The layout engine: lays the canvas out and answers the running layout
    // (held weakly; cancelModalLayout stops it). The canvas's LayoutManager
    // unless another is set (null sets it back).
    using AutomaticLayoutStarter = std::function<std::shared_ptr<ZDAutomaticLayoutRun>(ZDModel&)>;
    static void setAutomaticLayoutStarter(AutomaticLayoutStarter starter);

    // Handlers of the current canvas's notifications.
    void modelChanged(const fnd::Notification& n);
    void modelStructureChanged(const fnd::Notification& n);
    // Graphics added to or removed from the current canvas lay it out when
    // automatic layout is on (the first call after a canvas change only
    // remembers its graphics).
    void graphicsListChanged(const fnd::Notification& n);

    void layoutCurrentModel();
    void delayedLayoutCurrentModel();
    bool hasPendingAutomaticLayout() const;
    // Drops the queued and delayed requests and stops a running layout.
    void cancelQueuedLayout();

    void cancelModalLayout();
    // Lays out the current canvas, or its selected graphics, now (one undo step "Layout").
    void autoLayout();
    void autoLayoutSelection();
    // Turns the current canvas's automatic layout on or off (undoable).
    void toggleAutomaticLayout();
    // Switches the layout's slide of graphics to their new places on or off
    // (the animation-type preference; not part of the document).
    void toggleLayoutAnimation();
    // The layout manager of the last layout this window started (null when
    // none or when it is gone).
    std::shared_ptr<LayoutManager> currentLayoutManager() const;

private:
    void queueLayoutOfCurrentModel();

    DravelWindowController& w_;
    std::shared_ptr<fnd::Timer> delayed_;
    std::weak_ptr<ZDAutomaticLayoutRun> current_;
    // The canvas whose list of graphics was last seen, and its generation.
    const ZDModel* seenModel_ = nullptr;
    unsigned long seenGeneration_ = 0;
    // A request that found a layout of the canvas on its way waits for it.
    fnd::ObserverToken waitingForLayout_;
};
