#pragma once
// kit::Popover: a small frameless window of content shown next to a
// rectangle of a view, on a preferred edge (the opposite edge when the
// preferred one leaves the screen).
//
// On the desktop the popover is a frameless pop-up window whose transient
// parent is the positioning view's window: a bubble with a border and a
// shadow, and an arrow from the bubble's edge that points at the positioning
// rectangle. A transient popover is a Qt pop-up: the desktop places it
// relative to its parent (also where programs cannot place windows, as on
// Wayland) and closes it at a press outside it (Qt hands the pop-up every
// press while it shows; that press goes no further), and it takes the keys
// while it shows: Escape closes it. The other behaviours show as tool-tip
// windows that leave the keys and clicks to the host window.
//
// Behaviours: ApplicationDefined closes only when told; Transient closes at
// a click in any other window (seen by kit's event dispatch: the click is
// still delivered) or when the application resigns active; Semitransient
// closes at a click in the window of the positioning view. The delegate may
// refuse a close that the behaviour asks for (popoverShouldClose); close()
// always closes. Notifications on the default centre, the popover as object:
// "PopoverWillShowNotification", "PopoverDidShowNotification",
// "PopoverWillCloseNotification", "PopoverDidCloseNotification".
//
// The content is the content view controller's view, moved into the
// popover's window while shown and handed back to the controller on close.

#include <memory>

#include "draw/Geometry.h"
#include "kit/Responder.h"

namespace kit {

class View;
class ViewController;
class Window;
class Popover;

inline constexpr const char* PopoverWillShowNotification = "PopoverWillShowNotification";
inline constexpr const char* PopoverDidShowNotification = "PopoverDidShowNotification";
inline constexpr const char* PopoverWillCloseNotification = "PopoverWillCloseNotification";
inline constexpr const char* PopoverDidCloseNotification = "PopoverDidCloseNotification";

enum class PopoverBehavior { ApplicationDefined = 0, Transient = 1, Semitransient = 2 };

class PopoverDelegate {
public:
    virtual ~PopoverDelegate() = default;
    virtual bool popoverShouldClose(Popover&) { return true; }
    virtual void popoverWillShow(Popover&) {}
    virtual void popoverDidShow(Popover&) {}
    virtual void popoverWillClose(Popover&) {}
    virtual void popoverDidClose(Popover&) {}
};

class Popover : public Responder {
public:
    Popover();
    ~Popover() override;

    PopoverDelegate* delegate() const { return delegate_; }
    void setDelegate(PopoverDelegate* d) { delegate_ = d; }  // non-owning
    PopoverBehavior behavior() const { return behavior_; }
    void setBehavior(PopoverBehavior b) { behavior_ = b; }
    bool animates() const { return animates_; }
    void setAnimates(bool on) { animates_ = on; }

    ViewController* contentViewController() const { return controller_.get(); }
    void setContentViewController(std::shared_ptr<ViewController> vc);
    // A content view without a controller of its own (one is made for it).
    void setContentView(std::unique_ptr<View> view);
    // The content size (the content view's frame size unless set).
    draw::Size contentSize() const;
    void setContentSize(draw::Size s) { contentSize_ = s; }

    // rect is in view's coordinates; edge is one of view's edges (MinY is the
    // bottom of an unflipped view, the top of a flipped one).
    void showRelativeToRect(const draw::Rect& rect, View* ofView, draw::RectEdge preferredEdge);
    bool isShown() const { return shown_; }
    // Closes when the delegate agrees.
    void performClose(Object* sender = nullptr);
    void close();

    // The frameless window while shown (null otherwise).
    Window* popoverWindow() const { return window_.get(); }
    View* positioningView() const { return positioningView_; }
    draw::Rect positioningRect() const { return positioningRect_; }
    // The edge used at the last show (after flipping to fit the screen).
    draw::RectEdge shownEdge() const { return shownEdge_; }
    // Where the parts of the shown popover lie, in screen coordinates: the
    // bubble (the content and its border, without the shadow) and the tip of
    // the arrow, on the bubble's side that faces the positioning rectangle.
    draw::Rect bubbleFrame() const { return bubble_; }
    draw::Point arrowTip() const { return arrowTip_; }

    // ---- internal: kit's event dispatch and activation
    void eventDispatched(const struct Event& e);
    void applicationResignedActive();

    const ActionTable& actionTable() const override;

private:
    std::shared_ptr<ViewController> controller_;
    PopoverDelegate* delegate_ = nullptr;
    PopoverBehavior behavior_ = PopoverBehavior::ApplicationDefined;
    bool animates_ = true, shown_ = false;
    draw::Size contentSize_{};
    std::unique_ptr<Window> window_;
    View* positioningView_ = nullptr;
    Window* positioningWindow_ = nullptr;
    draw::Rect positioningRect_;
    draw::RectEdge shownEdge_ = draw::RectEdge::MaxY;
    draw::Rect bubble_;
    draw::Point arrowTip_;
    struct WindowCloser;
    std::unique_ptr<WindowCloser> closer_;
};

}  // namespace kit
