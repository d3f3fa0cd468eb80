#pragma once
// kit::ScrollView and kit::ClipView: a scrolled, magnifiable window onto a
// document view.
//
// The clip view is the scroll view's content view; its bounds origin is the
// scroll position and its bounds size (frame size / magnification) the zoom.
// The document view is virtual: it may be far larger than any widget; only
// the part inside the clip view is ever drawn.

#include <memory>
#include <optional>

#include "kit/Cursor.h"
#include "kit/View.h"

namespace kit {

class RulerView;
class Scroller;
enum class ScrollerOrientation;

// Notifications posted on the default centre with the scroll view as object.
inline constexpr const char* ScrollViewWillStartLiveScrollNotification = "ScrollViewWillStartLiveScrollNotification";
inline constexpr const char* ScrollViewDidLiveScrollNotification = "ScrollViewDidLiveScrollNotification";
inline constexpr const char* ScrollViewDidEndLiveScrollNotification = "ScrollViewDidEndLiveScrollNotification";
inline constexpr const char* ScrollViewWillStartLiveMagnifyNotification = "ScrollViewWillStartLiveMagnifyNotification";
inline constexpr const char* ScrollViewDidEndLiveMagnifyNotification = "ScrollViewDidEndLiveMagnifyNotification";
// Posted with the clip view as object whenever its bounds change.
inline constexpr const char* ViewBoundsDidChangeNotification = "ViewBoundsDidChangeNotification";

class ClipView : public View {
public:
    using View::View;
    View* documentView() const;
    void setDocumentView(std::unique_ptr<View> view);
    // The bounds origin kept inside the document view's frame.
    draw::Point constrainBoundsOrigin(draw::Point proposed) const;
    void scrollToPoint(draw::Point newOrigin);
    bool isFlipped() const override;
    void setBounds(const draw::Rect& bounds) override;
    draw::Rect documentVisibleRect() const;
};

class ScrollView : public View {
public:
    explicit ScrollView(const draw::Rect& frame);

    ClipView* contentView() const { return clip_; }
    View* documentView() const { return clip_->documentView(); }
    void setDocumentView(std::unique_ptr<View> view);
    draw::Size contentSize() const;
    draw::Rect documentVisibleRect() const { return clip_->documentVisibleRect(); }

    // Overlay scrollers (see Scroller.h): over the clip view's bottom and
    // right edges, shown while the user scrolls.
    bool hasHorizontalScroller() const { return hasH_; }
    void setHasHorizontalScroller(bool on);
    bool hasVerticalScroller() const { return hasV_; }
    void setHasVerticalScroller(bool on);
    Scroller* horizontalScroller() const { return hScroller_; }
    Scroller* verticalScroller() const { return vScroller_; }
    // Shows the scrollers for a moment.
    void flashScrollers();
    // Overlay (the default): the scrollers lie over the clip view and show
    // while the user scrolls. Legacy: they stay shown beside it.
    enum : long { ScrollerStyleLegacy = 0, ScrollerStyleOverlay = 1 };
    long scrollerStyle() const { return scrollerStyle_; }
    void setScrollerStyle(long style);
    // What remains visible of a page scrolled by the scrollers (points).
    double pageScroll() const { return pageScroll_; }
    void setPageScroll(double p) { pageScroll_ = p; }
    // Called by the scrollers: scroll to a knob position (0..1), by a page
    // (direction -1 towards the left or top, 1 the other way), and the live
    // scroll of a knob drag.
    void scrollToScrollerValue(ScrollerOrientation orientation, double value);
    void scrollPageFromScroller(ScrollerOrientation orientation, int direction);
    void beginScrollerTracking();
    void endScrollerTracking();

    // Magnification: document points to clip view points.
    double magnification() const;
    void setMagnification(double m);
    // Keeps centerPoint (document view coordinates) at the same place on screen.
    void setMagnification(double m, draw::Point centerPoint);
    double minMagnification() const { return minMag_; }
    void setMinMagnification(double m) { minMag_ = m; }
    double maxMagnification() const { return maxMag_; }
    void setMaxMagnification(double m) { maxMag_ = m; }
    bool allowsMagnification() const { return allowsMag_; }
    void setAllowsMagnification(bool on) { allowsMag_ = on; }
    double lineScroll() const { return lineScroll_; }
    void setLineScroll(double l) { lineScroll_ = l; }

    // ---- rulers
    // Rulers sit beside the clip view: the horizontal one above it, the
    // vertical one to its left, each as thick as its requiredThickness. A
    // ruler shows when the scroll view has it and rulers are visible; asking
    // for one makes a RulerView when none is set.
    bool hasHorizontalRuler() const { return hasHRuler_; }
    void setHasHorizontalRuler(bool on);
    bool hasVerticalRuler() const { return hasVRuler_; }
    void setHasVerticalRuler(bool on);
    RulerView* horizontalRulerView() const { return hRuler_; }
    void setHorizontalRulerView(std::unique_ptr<RulerView> ruler);
    RulerView* verticalRulerView() const { return vRuler_; }
    void setVerticalRulerView(std::unique_ptr<RulerView> ruler);
    bool rulersVisible() const { return rulersVisible_; }
    void setRulersVisible(bool on);
    // The clip view scrolled or zoomed: the rulers redraw to follow it.
    void reflectScrolledClipView(ClipView* clip);

    // The view in the corner where the two rulers meet (owned; null removes
    // it); it shows while both rulers do.
    View* cornerView() const { return corner_; }
    void setCornerView(std::unique_ptr<View> view);

    // The pointer over the visible part of the document; unset, the document
    // view's own cursor rectangles decide.
    std::optional<Cursor> documentCursor() const { return documentCursor_; }
    void setDocumentCursor(std::optional<Cursor> cursor);
    void resetCursorRects() override;

    // Lays out the clip view, the rulers and the corner view in the bounds.
    virtual void tile();
    void setFrame(const draw::Rect& frame) override;
    void scrollWheel(const struct Event& e) override;
    void magnify(const struct Event& e) override;

private:
    ClipView* clip_ = nullptr;
    bool hasH_ = false, hasV_ = false, allowsMag_ = false;
    long scrollerStyle_ = ScrollerStyleOverlay;
    double minMag_ = 0.25, maxMag_ = 4, lineScroll_ = 10;
    bool liveScrolling_ = false;
    bool hasHRuler_ = false, hasVRuler_ = false, rulersVisible_ = false;
    RulerView* hRuler_ = nullptr;  // owned as subviews
    RulerView* vRuler_ = nullptr;
    Scroller* hScroller_ = nullptr;  // owned as subviews
    Scroller* vScroller_ = nullptr;
    View* corner_ = nullptr;  // owned as a subview
    std::optional<Cursor> documentCursor_;
    double pageScroll_ = 10;
    void updateScrollers();
};

}  // namespace kit
