#pragma once
// kit::Scroller: an overlay scroll bar of a scroll view.
//
// Overlay style: the scroller lies over the edge of the clip view without
// taking room from it, and shows only while the user scrolls (wheel and
// touchpad scrolling, a drag of its knob) and for a moment after
// (HideDelay seconds on the run loop's clock); hidden, it neither draws nor
// takes clicks. While shown, a drag of the knob scrolls with the pointer and
// a click beside the knob scrolls by a page towards it.
//
// Values: doubleValue is the knob's position from 0 (left, or top) to 1
// (right, or bottom); knobProportion the visible share of the document (1 or
// more: nothing to scroll, no knob). The scroll view keeps them up to date.

#include <memory>

#include "kit/View.h"

namespace fnd {
class Timer;
}

namespace kit {

class ScrollView;

enum class ScrollerOrientation { Horizontal = 0, Vertical = 1 };

class Scroller : public View {
public:
    Scroller(ScrollView* scrollView, ScrollerOrientation orientation);
    ~Scroller() override;

    ScrollerOrientation orientation() const { return orientation_; }
    double doubleValue() const { return value_; }
    void setDoubleValue(double v);
    double knobProportion() const { return proportion_; }
    void setKnobProportion(double p);
    // The knob in the scroller's coordinates (empty when there is nothing to scroll).
    draw::Rect rectForKnob() const;

    // Shows the scroller now and hides it HideDelay seconds later (unless shown again).
    void flash();
    bool isShown() const { return !isHidden(); }
    // Legacy style: the scroller stays shown beside the clip view.
    bool staysShown() const { return staysShown_; }
    void setStaysShown(bool on);

    static constexpr double Thickness = 11;
    static constexpr double MinimumKnobLength = 18;
    static constexpr double HideDelay = 1.0;

    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const Event& e) override;

private:
    // Position along the track, from the left or the top, of a point in the scroller's coordinates.
    double along(draw::Point p) const;
    double trackLength() const;
    ScrollView* scrollView_;
    ScrollerOrientation orientation_;
    double value_ = 0, proportion_ = 1;
    bool tracking_ = false;
    bool staysShown_ = false;
    std::shared_ptr<fnd::Timer> hideTimer_;
};

}  // namespace kit
