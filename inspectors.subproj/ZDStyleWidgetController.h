#pragma once
// ZDStyleWidgetController: the style widget, one all-styles chit when every
// selected graphic has the same style throughout and one chit per aspect of
// style they all share (fill, stroke, image, shadow, shape, font, text
// placement, line type, arrowheads), over the style tray with the style
// shelf. It lives in the Styles panel (Window > Style Tray). Clicking a chit
// twice shows its inspectors; dragging one onto graphics applies its styles.
//
// A refresh runs once per run-loop turn however often it is asked for (and
// once, 0.2 s after the last, during a burst of script commands). The
// comparisons run on one worker shared by every widget, over snapshots the
// main thread takes; the results come back to the main thread in request
// order, where the chits are drawn.

#include <functional>
#include <memory>
#include <vector>

#include "foundation/ObserverToken.h"
#include "kit/Responder.h"

class Graphic;
class ZDStyleCell;
namespace fnd {
class OperationQueue;
class Timer;
}
class ZDStyleMatrix;
class ZDStyleShelfMatrix;
namespace kit {
class View;
class Window;
}

class ZDStyleWidgetController : public kit::Responder {
public:
    using Graphics = std::vector<std::shared_ptr<Graphic>>;
    ZDStyleWidgetController();
    ~ZDStyleWidgetController() override;
    static std::unique_ptr<ZDStyleWidgetController> styleWidgetController() {
        return std::make_unique<ZDStyleWidgetController>();
    }

    kit::View* view() const { return root_; }
    ZDStyleMatrix* stylesMatrixView() const { return styles_; }
    ZDStyleMatrix* allStylesMatrixView() const { return allStyles_; }
    ZDStyleShelfMatrix* shelf() const { return shelf_; }

    // The kinds a graphic offers alone, in showing order (the all-styles
    // chit first when it has one).
    static std::vector<unsigned> kindsForGraphic(const Graphic& graphic);

    // A refresh request: now, or 0.2 s after the last script command when
    // one ran less than that ago. Nothing while the widget is not shown.
    void updateGraphics();
    // Schedules one refresh for the next turn (several requests, one refresh).
    void update();
    bool updateQueued() const { return updateQueued_; }
    // Picks the graphics to show: the provider's, else the canvas background.
    void performQueuedUpdate();
    // Recomputes the chits for a list of graphics: plain groups are skipped,
    // a table group after other graphics empties the row; the comparisons
    // are queued on the worker and the chits change when they come back.
    void setGraphics(const Graphics& graphics);
    // Shows the cells: the all-styles chit in the first row, the others in
    // the second, which keeps its length (the cells past the list empty).
    void updateStylesMatrixWithCells(std::vector<std::shared_ptr<ZDStyleCell>> cells);

    // Who answers the selected graphics, and the canvas background shown when
    // nothing is selected; the widget follows selection changes.
    void setGraphicsProvider(std::function<Graphics()> provider);
    void setBackgroundProvider(std::function<std::shared_ptr<Graphic>()> provider);
    // Hands the widget's view to another host instead of the Styles panel
    // (once, before the panel is made; null after). The host keeps the view
    // while the widget lives; the widget then counts as shown while the view
    // is in a visible window and not hidden.
    std::unique_ptr<kit::View> takeView();
    bool isHosted() const { return hosted_; }
    // Shown: refreshes run (the panel or the host's window on screen; tests
    // set it directly).
    bool isShowing() const;
    void setShowingForTesting(bool on) { showingForTesting_ = on; }
    void invalidate();

    // The worker shared by every widget (one classification at a time).
    static fnd::OperationQueue& cellStyleOperationQueue();
    // Classifications queued by this widget so far.
    std::size_t classificationCount() const { return classifications_; }

    // The Styles panel (made on first use) and the menu action that toggles it.
    kit::Window& panel();
    void toggleStyleTray(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;
    static ZDStyleWidgetController& shared();

private:
    std::unique_ptr<kit::View> view_;
    kit::View* root_ = nullptr;
    std::unique_ptr<kit::Window> panel_;
    ZDStyleMatrix* styles_ = nullptr;
    ZDStyleMatrix* allStyles_ = nullptr;
    ZDStyleShelfMatrix* shelf_ = nullptr;
    std::function<Graphics()> provider_;
    std::function<std::shared_ptr<Graphic>()> backgroundProvider_;
    fnd::ObserverToken selectionToken_, viewSelectionToken_;
    std::shared_ptr<fnd::Timer> deferredUpdateTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool updateQueued_ = false;
    bool showingForTesting_ = false;
    bool hosted_ = false;
    std::size_t classifications_ = 0;
};
