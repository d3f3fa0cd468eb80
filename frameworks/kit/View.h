#pragma once
// kit::View: a rectangle of a window that draws itself and handles events.
//
// Geometry. frame() is the view's rectangle in its superview's coordinates;
// bounds() is the same area in the view's own coordinates. A bounds size
// different from the frame size scales the drawing (zoom); a bounds origin
// moves it (scrolling). Views are unflipped (y grows upwards) unless
// isFlipped() answers true. A null view in the convert functions means the
// window's base coordinates.
//
// Views are not Qt widgets: the window paints them with cairo, only the
// dirty part that is visible, so a document view may be far larger than any
// widget (100,000 points at zoom 64). Controls that need a real Qt widget are
// views too: they override nativeWidget() and the window places that widget
// at the view's frame (see NativeHost below).
//
// Ownership: a view owns its subviews (std::unique_ptr); superview() and
// window() are non-owning back pointers.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "kit/Cursor.h"
#include "kit/Responder.h"

namespace draw {
class Context;
}

namespace kit {

class Layer;
class Menu;
class ScrollView;
class ClipView;
class Window;
class View;
class DraggingInfo;
using DragOperation = unsigned;
enum class AccessibilityRole : int;
struct AccessibilityState;
struct AccessibilityNumber;

// Options of a tracking area (a bit set).
namespace TrackingAreaOptions {
inline constexpr unsigned MouseEnteredAndExited = 0x01;
inline constexpr unsigned MouseMoved = 0x02;
inline constexpr unsigned CursorUpdate = 0x04;
inline constexpr unsigned ActiveWhenFirstResponder = 0x10;
inline constexpr unsigned ActiveInKeyWindow = 0x20;
inline constexpr unsigned ActiveInActiveApp = 0x40;
inline constexpr unsigned ActiveAlways = 0x80;
inline constexpr unsigned AssumeInside = 0x100;
inline constexpr unsigned InVisibleRect = 0x200;
inline constexpr unsigned EnabledDuringMouseDrag = 0x400;
}  // namespace TrackingAreaOptions

struct TrackingArea {
    draw::Rect rect;          // in the view's coordinates (ignored with InVisibleRect)
    unsigned options = 0;
    Responder* owner = nullptr;  // non-owning; the view itself when null
    const void* userData = nullptr;
    long number = 0;          // assigned by addTrackingArea
};

class View : public Responder {
public:
    View();
    explicit View(const draw::Rect& frame);
    ~View() override;

    // ---- hierarchy
    View* superview() const { return superview_; }
    Window* window() const { return window_; }
    const std::vector<std::unique_ptr<View>>& subviews() const { return subviews_; }
    // Adds view on top of the other subviews; returns it (still owned by this).
    View* addSubview(std::unique_ptr<View> view);
    template <class T>
    T* addSubview(std::unique_ptr<T> view) { return static_cast<T*>(addSubview(std::unique_ptr<View>(std::move(view)))); }
    // Takes the view out of its superview and hands ownership to the caller.
    std::unique_ptr<View> removeFromSuperview();
    bool isDescendantOf(const View* other) const;
    // The enclosing scroll view, or null.
    ScrollView* enclosingScrollView() const;

    // ---- geometry
    const draw::Rect& frame() const { return frame_; }
    virtual void setFrame(const draw::Rect& frame);
    void setFrameOrigin(draw::Point p);
    void setFrameSize(draw::Size s);
    const draw::Rect& bounds() const { return bounds_; }
    virtual void setBounds(const draw::Rect& bounds);
    void setBoundsOrigin(draw::Point p);
    void setBoundsSize(draw::Size s);
    virtual bool isFlipped() const { return false; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;
    // Frame size changes resize subviews when this is on (off by default).
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    // Width/height follow the superview (for the simple fill layouts kit needs).
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned m) { autoresizingMask_ = m; }
    static constexpr unsigned WidthSizable = 2, HeightSizable = 16;
    virtual void resizeSubviewsWithOldSize(draw::Size oldSize);

    draw::Point convertPointFromView(draw::Point p, const View* view) const;
    draw::Point convertPointToView(draw::Point p, const View* view) const;
    draw::Rect convertRectFromView(const draw::Rect& r, const View* view) const;
    draw::Rect convertRectToView(const draw::Rect& r, const View* view) const;
    draw::Size convertSizeFromView(draw::Size s, const View* view) const;
    draw::Size convertSizeToView(draw::Size s, const View* view) const;

    // The part of bounds not clipped by the superviews (empty when not in a window).
    draw::Rect visibleRect() const;
    // Scrolls the enclosing clip views so that r (view coordinates) shows; true when it moved.
    bool scrollRectToVisible(const draw::Rect& r);
    // How far scrollRectToVisible(r) would move this view's visible area
    // (view coordinates); zero when it would not scroll.
    draw::Point scrollForRectToVisible(const draw::Rect& r) const;
    void scrollPoint(draw::Point p);

    // The deepest visible descendant (or this) containing p, which is given in
    // the superview's coordinates; null when p lies outside.
    virtual View* hitTest(draw::Point pointInSuperview);
    bool mouseInRect(draw::Point p, const draw::Rect& r) const;

    // ---- drawing
    // Draws the part dirty (view coordinates) into context; the window has
    // set up the transform and clipped to the dirty visible area.
    virtual void drawRect(const draw::Rect& dirty, draw::Context& context);
    void setNeedsDisplay(bool flag = true);
    void setNeedsDisplayInRect(const draw::Rect& r);
    // Each rectangle as setNeedsDisplayInRect takes it, the window told once.
    void setNeedsDisplayInRects(const std::vector<draw::Rect>& rects);
    bool needsDisplay() const { return !dirty_.empty(); }
    // Dirty rectangles in view coordinates, coalesced (at most the view's
    // limit, eight unless set: past that the pair whose union grows least is
    // merged; in a list longer than kPairwiseLimit the new one joins its best partner).
    const std::vector<draw::Rect>& dirtyRects() const { return dirty_; }
    // How many rectangles the view keeps before merging the closest pair (8
    // by default). A view whose edits dirty many small scattered places keeps
    // more, and the window then keeps as many when it draws them.
    std::size_t dirtyRectLimit() const { return dirtyLimit_; }
    void setDirtyRectLimit(std::size_t limit) { dirtyLimit_ = limit < 1 ? 1 : limit; }
    // During drawRect: the rectangles (view coordinates) being drawn, whose
    // bounding box is drawRect's dirty rectangle; empty outside drawing.
    const std::vector<draw::Rect>& rectsBeingDrawn() const;
    // During drawRect: whether r meets a rectangle being drawn (true outside
    // drawing), so a view skips what lies only in the dirty box's gaps.
    bool needsToDrawRect(const draw::Rect& r) const;
    // A view in the overlay plane draws (with its subviews) into the window's
    // transparent overlay surface above every view's drawing: its repaints
    // never repaint the views below it, nor theirs it.
    bool drawsInOverlay() const { return drawsInOverlay_; }
    void setDrawsInOverlay(bool on);
    // This view or an ancestor draws in the overlay plane.
    bool isInOverlayPlane() const;
    // Paints now what is dirty (of the whole window).
    void displayIfNeeded();
    virtual bool isOpaque() const { return false; }
    // Called before the view's first drawing in a pass (layout point).
    virtual void viewWillDraw() {}

    // ---- window and hierarchy changes
    virtual void viewWillMoveToWindow(Window*) {}
    virtual void viewDidMoveToWindow() {}
    virtual void viewDidMoveToSuperview() {}
    // The window's backing scale changed: views that keep pixels of their own
    // (cached images, rendered icons) rebuild them at the new scale. The
    // window redraws everything afterwards.
    virtual void viewDidChangeBackingProperties() {}

    // ---- responder
    bool acceptsFirstResponder() const override { return false; }
    // True when a click that activates the window should also reach the view.
    virtual bool acceptsFirstMouse(const struct Event*) const { return false; }
    // Whether a press on the view's background may move its window (a view
    // that does so starts the move itself; kit's views never do).
    virtual bool mouseDownCanMoveWindow() const { return false; }
    // Views pass unhandled events to their superview (then the window).
    Responder* nextResponder() const override;
    virtual Menu* menuForEvent(const struct Event& e);
    Menu* menu() const { return menu_.get(); }
    void setMenu(std::shared_ptr<Menu> m) { menu_ = std::move(m); }
    void rightMouseDown(const struct Event& e) override;

    // ---- the key-view loop (Tab and Shift-Tab walk it; links are non-owning
    // and cleared when a linked view goes away)
    View* nextKeyView() const { return nextKeyView_; }
    void setNextKeyView(View* next);
    // The view whose nextKeyView is this one (the last one linked), or null.
    View* previousKeyView() const;
    // The first view after (before) this one that can become key view: along
    // the links when this view has a next key view, else in the window's
    // automatic loop (geometric order); null when there is none.
    View* nextValidKeyView() const;
    View* previousValidKeyView() const;
    // Accepts first responder and is shown in a window.
    virtual bool canBecomeKeyView() const;
    // Controls that take the focus from the keyboard only (full keyboard
    // access) answer false: a click acts without moving the focus.
    virtual bool acceptsFirstResponderOnMouseDown() const { return acceptsFirstResponder(); }
    // The area (view coordinates) the focus ring surrounds while this view is
    // the key view of the key window; empty (the default): no ring.
    virtual draw::Rect focusRingMaskBounds() const { return {}; }
    // The focus ring's area changed: repaint where it was and where it goes.
    void noteFocusRingMaskChanged();

    // ---- tracking areas, cursors, tool tips
    long addTrackingArea(TrackingArea area);
    void removeTrackingArea(long number);
    const std::vector<TrackingArea>& trackingAreas() const { return trackingAreas_; }
    virtual void updateTrackingAreas() {}

    // Cursor rectangles: resetCursorRects is asked whenever the window
    // invalidates them; it calls addCursorRect.
    virtual void resetCursorRects() {}
    void addCursorRect(const draw::Rect& r, Cursor cursor);
    void discardCursorRects();
    const std::vector<std::pair<draw::Rect, Cursor>>& cursorRects() const { return cursorRects_; }

    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string tip) { toolTip_ = std::move(tip); }
    long addToolTipRect(const draw::Rect& r, std::string tip);
    void removeAllToolTips();
    // The tool tip at p (view coordinates): the rect's, else the view's.
    std::string toolTipAtPoint(draw::Point p) const;

    // ---- layers: an overlay tree composited above the view's drawing
    bool wantsLayer() const { return static_cast<bool>(layer_); }
    void setWantsLayer(bool on);
    Layer* layer() const { return layer_.get(); }
    void setLayer(std::shared_ptr<Layer> layer);

    // ---- drag and drop destination
    void registerForDraggedTypes(std::vector<std::string> types);
    void unregisterDraggedTypes();
    const std::vector<std::string>& registeredDraggedTypes() const { return draggedTypes_; }
    virtual DragOperation draggingEntered(DraggingInfo& info);
    virtual DragOperation draggingUpdated(DraggingInfo& info);
    virtual void draggingExited(DraggingInfo* info);
    virtual bool prepareForDragOperation(DraggingInfo& info);
    virtual bool performDragOperation(DraggingInfo& info);
    virtual void concludeDragOperation(DraggingInfo* info);

    // ---- accessibility (Accessibility.h): what screen readers and other
    // assistive technologies read of the view
    // Unknown (plain views and containers): the view is not shown itself,
    // its subviews are.
    virtual AccessibilityRole accessibilityRole() const;
    // The name given by whoever made the view; it comes before any name the
    // view finds itself.
    const std::string& accessibilityTitle() const { return accessibilityTitle_; }
    void setAccessibilityTitle(std::string title);
    // The name read out: the accessibility title, else what the view shows
    // (controls: their title, the label beside them, their tool tip).
    virtual std::string accessibilityLabel() const;
    // The static text that names the view where it names none itself: a
    // label just left of it on its row, else one just above it; null when
    // there is none.
    const View* accessibilityLabelView() const;
    virtual std::string accessibilityValue() const;
    // A numeric value with its range; false when the view has none.
    virtual bool accessibilityNumber(AccessibilityNumber& number) const;
    // Fills what the view knows beyond enabled, shown and focused.
    virtual void accessibilityState(AccessibilityState& state) const;
    // AccessibilityAction bits, and performing one (as the user's gesture
    // would, sending the action); false when the view did nothing.
    virtual unsigned accessibilityActions() const;
    virtual bool accessibilityPerformAction(unsigned action);
    // Tell the desktop that the name, value or state changed (kit's controls
    // do this themselves).
    void accessibilityPostValueChanged();

    // ---- native widgets (controls backed by a Qt widget)
    // A view backed by a Qt widget answers it (a QWidget*); the window
    // parents it to its content widget and keeps it at the view's frame.
    virtual void* nativeWidget() const { return nullptr; }
    // The part of the view's bounds the native widget covers (all of them
    // unless a view keeps a strip for views of its own, such as a field's
    // stepper arrows, which the widget must not cover or take clicks from).
    virtual draw::Rect nativeWidgetRect() const { return bounds(); }
    // Called when the window (re)places the native widget; the rectangle is
    // in Qt's top-left widget coordinates of the window's content widget.
    virtual void nativeWidgetPlaced(int x, int y, int width, int height);

    // ---- internal (Window, ScrollView)
    void setWindowRecursive(Window* w);
    void clearDirty() { dirty_.clear(); }
    // The window's display pass brackets drawRect with these.
    void beginDrawing(std::vector<draw::Rect> rects) { beingDrawn_ = std::move(rects); drawing_ = true; }
    void endDrawing() { drawing_ = false; beingDrawn_.clear(); }
    // Affine map from this view's coordinates to the superview's.
    draw::AffineTransform transformToSuperview() const;
    // Map to window base coordinates (y up); to the topmost view's superview
    // space when not in a window.
    draw::AffineTransform transformToWindow() const;

protected:
    // Changes the bounds without marking the view dirty (a clip view that
    // moves its drawn pixels itself).
    void setBoundsWithoutDisplay(const draw::Rect& bounds);
    virtual void didAddSubview(View*) {}
    virtual void willRemoveSubview(View*) {}
    void frameChanged(const draw::Rect& old);

private:
    friend class Window;
    View* superview_ = nullptr;
    Window* window_ = nullptr;
    std::vector<std::unique_ptr<View>> subviews_;
    draw::Rect frame_{};
    draw::Rect bounds_{};
    bool boundsScaled_ = false;
    bool hidden_ = false;
    bool drawsInOverlay_ = false;
    std::vector<draw::Rect> beingDrawn_;
    bool drawing_ = false;
    bool autoresizesSubviews_ = true;
    unsigned autoresizingMask_ = 0;
    std::vector<draw::Rect> dirty_;
    std::size_t dirtyLimit_ = 8;
    std::vector<TrackingArea> trackingAreas_;
    long nextTrackingNumber_ = 1;
    std::vector<std::pair<draw::Rect, Cursor>> cursorRects_;
    std::string toolTip_;
    std::string accessibilityTitle_;
    std::vector<std::pair<long, std::pair<draw::Rect, std::string>>> toolTipRects_;
    long nextToolTip_ = 1;
    std::shared_ptr<Layer> layer_;
    std::shared_ptr<Menu> menu_;
    std::vector<std::string> draggedTypes_;
    View* nextKeyView_ = nullptr;
    std::vector<View*> previousKeyViews_;  // the views whose nextKeyView is this one
    void unlinkKeyViews();
};

}  // namespace kit
