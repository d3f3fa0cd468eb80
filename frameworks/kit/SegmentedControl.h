#pragma once
// kit::SegmentedControl: a row of segments with labels, images and tags.
//
// Tracking modes: SelectOne (a click selects one segment, the others
// deselect), SelectAny (a click toggles the segment) and Momentary (the
// segment is selected only while pressed). The action is sent on the release
// inside the pressed segment; selectedSegment() answers it (the last one
// clicked for SelectAny, -1 when none).
//
// Segment menus: a segment with a menu shows it below the segment when the
// press is held (menuDelay), or at once when the control has no action; a
// quick click on such a segment of a control with an action still clicks it.
// Choosing an item performs the item's action; the segment is not clicked.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/Accessibility.h"
#include "kit/Control.h"

namespace draw {
class Image;
}

namespace kit {

enum class SegmentSwitchTracking { SelectOne = 0, SelectAny = 1, Momentary = 2 };

class SegmentedControl : public Control, public AccessibleView {
public:
    explicit SegmentedControl(const draw::Rect& frame = {}, int segmentCount = 0);
    ~SegmentedControl() override;
    // The segments' buttons are laid out anew as the view's size changes.
    void setFrame(const draw::Rect& frame) override;
    void setBounds(const draw::Rect& bounds) override;

    int segmentCount() const { return int(segments_.size()); }
    void setSegmentCount(int n);
    SegmentSwitchTracking trackingMode() const { return mode_; }
    void setTrackingMode(SegmentSwitchTracking m) { mode_ = m; }

    void setLabel(const std::string& label, int segment);
    std::string labelForSegment(int segment) const;
    void setImage(std::shared_ptr<const draw::Image> image, int segment);
    std::shared_ptr<const draw::Image> imageForSegment(int segment) const;
    void setTag(long tag, int segment);
    long tagForSegment(int segment) const;
    using Control::setTag;
    using Control::tag;
    void setToolTip(const std::string& tip, int segment);
    std::string toolTipForSegment(int segment) const;
    void setEnabled(bool on, int segment);
    bool isEnabledForSegment(int segment) const;
    using Control::setEnabled;
    // Segment images shown at their own size in points (a palette of
    // pictures drawn for its buttons); off, the platform's small icon size.
    void setImagesAtNaturalSize(bool on);
    bool imagesAtNaturalSize() const { return naturalImages_; }
    // Width of a segment (0: an equal share of what the fixed ones leave).
    void setWidth(double width, int segment);
    double widthForSegment(int segment) const;

    void setSelected(bool on, int segment);
    bool isSelectedForSegment(int segment) const;
    int selectedSegment() const { return selected_; }
    void setSelectedSegment(int segment);
    bool selectSegmentWithTag(long tag);
    // The segment at a point of the view's coordinates, or -1.
    int segmentAtPoint(draw::Point p) const;
    // The segment's rectangle in the view's coordinates.
    draw::Rect rectForSegment(int segment) const;

    // ---- segment menus
    void setMenu(std::shared_ptr<Menu> menu, int segment);
    Menu* menuForSegment(int segment) const;
    // How long a press is held before the segment's menu shows (seconds).
    double menuDelay() const { return menuDelay_; }
    void setMenuDelay(double seconds) { menuDelay_ = seconds > 0 ? seconds : 0.01; }
    // Shows the segment's menu below it, as the press does; false without a
    // menu. Shown in the tool bar (no kit window), it opens at the pointer.
    bool showMenuForSegment(int segment);
    // The same with the menu's first item at a point in the control's coordinates.
    bool showMenuForSegment(int segment, draw::Point location);
    // Where the last menu shown that way was asked to place its first item (tests).
    std::optional<draw::Point> lastMenuLocation() const { return lastMenuLocation_; }
    // How many segment menus this control has shown (a press that opened one
    // does not also open it on a hold).
    int menusShown() const { return menusShown_; }

    // A press on a segment at a point of the segment's own top-left based
    // coordinates, for a control that acts on the press itself rather than
    // on the release (the tool bar asks it first); true when it took it.
    virtual bool pressSegment(int segment, draw::Point inSegment) {
        (void)segment;
        (void)inSegment;
        return false;
    }

    // As a click on the segment would: selection per tracking mode, then the action.
    void clickSegment(int segment);
    // Clicks the segment at the point.
    void clickAtPoint(draw::Point p) override {
        if (int s = segmentAtPoint(p); s >= 0) clickSegment(s);
    }
    void mouseDown(const Event& e) override;
    // With full keyboard access the control takes the focus: the left and
    // right arrows move it between the enabled segments (the ring surrounds
    // the focused one) and Space clicks the focused segment.
    bool acceptsFirstResponder() const override { return takesKeyboardFocus(); }
    bool becomeFirstResponder() override;
    void keyDown(const Event& e) override;
    int focusedSegment() const { return focused_; }
    draw::Rect focusRingMaskBounds() const override;
    fnd::Value objectValue() const override { return fnd::Value(selected_); }
    void setObjectValue(const fnd::Value& v) override { setSelectedSegment(v.isNumber() ? v.intValue() : -1); }

    // The desktop sees the segments as the control's children (buttons,
    // named by their label or tool tip); pressing one clicks it.
    AccessibilityRole accessibilityRole() const override;
    std::vector<AccessibilityElementRef> accessibilityChildElements() const override;

protected:
    void valueChanged() override;

private:
    struct Segment {
        std::string label, toolTip;
        std::shared_ptr<const draw::Image> image;
        std::shared_ptr<Menu> menu;
        long tag = 0;
        bool enabled = true, selected = false;
        double width = 0;
    };
    void rebuild();
    // Places the buttons of the control's widget at the segments' rectangles.
    void placeSegmentButtons();
    bool valid(int s) const { return s >= 0 && s < segmentCount(); }
    std::vector<Segment> segments_;
    SegmentSwitchTracking mode_ = SegmentSwitchTracking::SelectOne;
    int selected_ = -1;
    double menuDelay_ = 0.5;
    int menusShown_ = 0;
    std::optional<draw::Point> lastMenuLocation_;
    int focused_ = -1;  // the segment Space clicks
    bool naturalImages_ = false;
};

}  // namespace kit
