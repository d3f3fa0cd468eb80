#pragma once
// The tool palette's state: StickyMatrix holds one StickyButton per tool in
// one row and keeps at most one selected. A button is off (not the current
// tool), mixed (current, not sticky) or on (current and sticky). A click
// moves its button's state by the button's sticky behaviour and tells the
// palette's action (the mode controller's selectToolAction). The palette
// stops after the divider unless "ExpandedTools" is on.
//
// ZDToolPaletteView (ZDToolPaletteView.h) shows a matrix in the toolbar
// item "DrawingMode"; the matrix itself has no window and is what the mode
// controller keeps.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "draw/Geometry.h"
#include "kit/Menu.h"  // ControlState

class ZDTool;

// How a button becomes sticky.
enum class StickyBehavior { StickyOnFirstClick = 0, StickyOnSecondClick = 1, NeverSticky = 2 };
// The behaviour of an integer; none outside 0 to 2.
std::optional<StickyBehavior> stickyBehaviorFromInteger(long long value);

class StickyButton {
public:
    explicit StickyButton(ZDTool* tool) : tool_(tool) {}
    ZDTool* tool() const { return tool_; }
    long long stickySelectionBehavior() const { return behavior_; }
    // Mixed is allowed exactly when the behaviour is not 0.
    void setStickySelectionBehavior(long long b) { behavior_ = b; }
    bool allowsMixedState() const { return behavior_ != 0; }
    kit::ControlState state() const { return state_; }
    bool isSticky() const { return state_ == kit::ControlState::On; }
    const draw::Rect& frame() const { return frame_; }
    void setFrame(const draw::Rect& r) { frame_ = r; }
    // The pop-up arrow's rectangle in the button's own (flipped) coordinates.
    draw::Rect popupArrowRect() const;
    double popupInset() const { return frame_.height() < 30 ? 2 : 4; }
    // The state a click moves to (inArrow: the press is in the pop-up arrow).
    kit::ControlState stateAfterClick(bool inArrow) const;

private:
    friend class StickyMatrix;
    ZDTool* tool_;
    long long behavior_ = 1;
    kit::ControlState state_ = kit::ControlState::Off;
    draw::Rect frame_;
};

class StickyMatrix {
public:
    StickyMatrix();
    ~StickyMatrix();

    // The palette's action: sent with the clicked button after its state changed.
    void setAction(std::function<void(StickyButton&)> action) { action_ = std::move(action); }
    // The view that shows the palette (one at a time): told whenever the
    // buttons or their states change, and asked to open a tool's pop-up menu.
    void setPresenter(const void* owner, std::function<void()> changed, std::function<void(StickyButton&)> popup) {
        presenter_ = owner;
        changed_ = std::move(changed);
        popupPresenter_ = std::move(popup);
    }
    void removePresenter(const void* owner) {
        if (owner == presenter_) setPresenter(nullptr, {}, {});
    }

    const std::vector<ZDTool*>& tools() const { return tools_; }
    void setTools(std::vector<ZDTool*> tools);
    const std::vector<std::unique_ptr<StickyButton>>& buttons() const { return buttons_; }
    // Rebuilds the buttons from the tools, keeping the selected tool and its stickiness.
    void reloadButtons();
    // The presenting view draws the buttons again (a tool's picture changed).
    void redisplay() { notifyChanged(); }
    // "Sticky Behavior", mapped to 0..2 (other values give 1).
    static long long stickyPreference();
    static bool canMakeSticky() { return stickyPreference() != 2; }
    static draw::Rect basicButtonFrame() { return {0, 0, 28, 28}; }
    // The row's size.
    draw::Size size() const { return size_; }

    StickyButton* buttonForTool(const ZDTool* tool) const;
    StickyButton* selectedButton() const;
    ZDTool* selectedTool() const;
    bool isSticky() const;
    StickyButton* buttonAtIndex(std::size_t index) const;
    StickyButton* dividerButton() const;
    // Sets a state; on or mixed turns every other button off.
    void setState(StickyButton& button, kit::ControlState state);
    void selectButton(StickyButton* button);
    void selectButtonAtIndex(std::size_t index) { selectButton(buttonAtIndex(index)); }
    void selectTool(const ZDTool* tool, bool makeSticky, bool sendAction);
    void resetSelectedButtonState();
    // A press on a button (pointInButton in its flipped coordinates): the
    // click rule, the action, the pop-up menu.
    void mouseDownOnButton(StickyButton& button, draw::Point pointInButton);
    // The button at a point of the row (flipped, origin top left), or null.
    StickyButton* buttonAtPoint(draw::Point p) const;

private:
    void layout();
    void buttonClicked(StickyButton& button);
    void notifyChanged() {
        if (changed_) changed_();
    }

    std::vector<ZDTool*> tools_;
    std::vector<std::unique_ptr<StickyButton>> buttons_;
    draw::Size size_;
    std::function<void(StickyButton&)> action_;
    std::function<void(StickyButton&)> popupPresenter_;
    std::function<void()> changed_;
    const void* presenter_ = nullptr;
};
