#pragma once
// Private state of DravelWindowController shared by its source files.

#include <memory>
#include <optional>
#include <vector>

#include "control.subproj/DravelWindowController.h"
#include "control.subproj/core/ZDPaneController.h"
#include "foundation/ObserverToken.h"
#include "kit/View.h"

class ZDContainingInspector;

struct DravelWindowController::Impl {
    // Cleared when the controller goes, so delayed blocks that outlive it do nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::vector<fnd::ObserverToken> documentObservers;
    std::vector<fnd::ObserverToken> viewModelObservers;
    std::vector<fnd::ObserverToken> modelObservers;
    std::vector<fnd::ObserverToken> setupObservers;
    ZDSplitView* splitView = nullptr;
    // The ruler bar's panes (see rulerInspector; destroyed where the
    // controller is, which sees the whole class).
    std::unique_ptr<ZDContainingInspector> rulerInspector;
    // Layers whose last-copy question is being asked (sheet open).
    bool removingLayers = false;
    // The selection held in one change while an undo or redo takes
    // selected graphics out (see modelRemovedGraphic), and the notice that
    // ends it.
    std::shared_ptr<ZDSelection> replaySelection;
    fnd::ObserverToken replayEndObserver;
    // Whether a graphic of that selection lies in a group, as of its change count.
    unsigned long replaySelectionCount = 0;
    bool replaySelectionNested = true;
};

namespace kit {
class Toolbar;
class ToolbarItem;
}  // namespace kit

// Where a tool bar shows one of its items, in its window's content view: a
// button in the bar has no kit window of its own, so popovers and menus
// for it hang below this rectangle of the content view.
struct ZDToolbarItemPlace {
    draw::Rect rect;
    kit::View* content = nullptr;
    draw::RectEdge below = draw::RectEdge::MinY;  // the content view's y grows upwards unless it is flipped

    draw::Point bottomLeft() const { return {rect.minX(), below == draw::RectEdge::MaxY ? rect.maxY() : rect.minY()}; }
};
// None when the bar is in no window or does not show the item.
std::optional<ZDToolbarItemPlace> ZDPlaceOfToolbarItem(const kit::Toolbar& toolbar, const kit::ToolbarItem& item);
// The place of the bar's item whose view is the given one; none when no item has it.
std::optional<ZDToolbarItemPlace> ZDPlaceOfToolbarItemView(const kit::Toolbar& toolbar, const kit::View* view);

// The window's content: the split view, filling it.
class ZDTouchBarStrip;

class ZDDocumentContentView : public kit::View {
public:
    explicit ZDDocumentContentView(const draw::Rect& frame);
    void layoutChildren();
    void setFrame(const draw::Rect& frame) override;
    void resizeSubviewsWithOldSize(draw::Size) override { layoutChildren(); }
    kit::View* split = nullptr;
    // The strip under the toolbar, at the top while shown. Its commands are
    // answered here, where the chain of any focused view of the window passes.
    kit::View* strip = nullptr;
    void toggleTouchBarShown(kit::Object* sender);
    void customizeTouchBar(kit::Object* sender);
    bool validateMenuItem(kit::MenuItem& item) override;
    const kit::ActionTable& actionTable() const override;
};

// Rectangles in the stored window information: "{{x, y}, {width, height}}";
// unparsable text reads as the zero rectangle.
draw::Rect ZDRectFromString(std::string_view text);
std::string ZDStringFromRect(const draw::Rect& r);

// The visible frames of the screens windows may be placed on, the primary
// screen's first; none when the desktop does not tell them.
std::vector<draw::Rect> ZDScreenVisibleFrames();
// False where the desktop places every window itself (Wayland): only the
// sizes of windows are restored and cascading only avoids exact overlap.
bool ZDDesktopPositionsWindows();
// The frame a document window was given when it was placed: the next new
// window is cascaded from it as well as from where the window manager then
// put the window (below its title bar, a little off the frame asked for).
void ZDRememberPlacedWindowFrame(const kit::Window& window, const draw::Rect& frame);
// Whether a point (screen coordinates) lies on a screen's visible frame;
// true wherever no screen is known.
bool ZDPointOnSomeScreen(draw::Point p);
// A stored frame made to fit the visible frame of the screen its top-left
// corner lies on (else of the primary screen): a larger size is reduced to
// it and the frame moved inside. Unchanged when it fits or no screen is known.
draw::Rect ZDFrameFittedToScreen(const draw::Rect& frame);
// The smallest size a document window may take: the given minimum, no larger
// than the primary screen's visible frame, so that it never forces the
// window off a small screen.
draw::Size ZDMinimumWindowSizeOnScreen(draw::Size minimum);
