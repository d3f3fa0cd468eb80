/*
 * Keeps the palette's selection in the buttons' own states: the selected tool is the one whose
 * button is not Off, and no separate field holds it. A press goes through mouseDownOnButton, which
 * asks stateAfterClick for the next state, while code selects through selectTool; both end in
 * setState, which turns the other buttons off and notifies the presenter. reloadButtons replaces
 * the button objects, so a StickyButton pointer kept across it or setTools dangles.
 */
#include "gadgets.subproj/StickyMatrix.h"

#include <algorithm>

#include "ZorvBase/ZBAssertions.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDTool.h"
#include "gadgets.subproj/ZDToolManager.h"

std::optional<StickyBehavior> stickyBehaviorFromInteger(long long value) {
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<StickyBehavior>(value);
}

// The bottom right corner, as y grows downwards: a 28 by 28 button has an inset of 2, so the arrow
// starts at 28 - 6 - 2 = 20 both ways.
draw::Rect StickyButton::popupArrowRect() const {
    const double inset = popupInset();
    return {frame_.width() - 6 - inset, frame_.height() - 6 - inset, 6, 6};
}

kit::ControlState StickyButton::stateAfterClick(bool inArrow) const {
    using S = kit::ControlState;
    switch (behavior_) {
    case 0: return state_ == S::Off ? S::On : state_;
    case 1:
        if (state_ == S::Off) return S::Mixed;
        // A press in the arrow of the current tool opens its menu, so it must not make the tool
        // sticky as well.
        if (state_ == S::Mixed) return inArrow ? S::Mixed : S::On;
        return S::On;
    case 2: return state_ == S::Off ? S::Mixed : state_;
    default: return state_;
    }
}

StickyMatrix::StickyMatrix() = default;
StickyMatrix::~StickyMatrix() = default;

long long StickyMatrix::stickyPreference() {
    const long long v = fnd::UserDefaults::standardUserDefaults().integerForKey(StickyBehaviorPreferenceKey);
    // A stored value of 7, say, is read as 1.
    return stickyBehaviorFromInteger(v) ? v : 1;
}

void StickyMatrix::setTools(std::vector<ZDTool*> tools) {
    tools_ = std::move(tools);
    reloadButtons();
}

void StickyMatrix::reloadButtons() {
    const bool expanded = fnd::UserDefaults::standardUserDefaults().boolForKey(ExpandedToolsPreferenceKey);
    const long long pref = stickyPreference();
    // The selection and its stickiness live in the old buttons, so both are read before those are
    // replaced.
    ZDTool* selected = selectedTool();
    const bool wasSticky = isSticky();
    std::vector<std::unique_ptr<StickyButton>> fresh;
    for (ZDTool* tool : tools_) {
        auto b = std::make_unique<StickyButton>(tool);
        // The point editor, like the selection tool, is sticky on one click.
        const bool always = tool->alwaysSticky() || tool->isPointsTool();
        // With 0 a click goes from Off straight to On, whatever the preference.
        b->setStickySelectionBehavior(always ? 0 : pref);
        const bool divider = tool->isDivider();
        fresh.push_back(std::move(b));
        // The break follows the push, so the divider itself stays as the last button of a
        // collapsed palette.
        if (divider && !expanded) break;
    }
    buttons_ = std::move(fresh);
    layout();
    // The new buttons start Off. The selection is restored without the action, since the tool has
    // not changed; a tool now hidden behind the divider leaves nothing selected.
    if (selected && buttonForTool(selected)) selectTool(selected, wasSticky, false);
    notifyChanged();
}

void StickyMatrix::layout() {
    double right = 0, height = 0;
    for (auto& b : buttons_) {
        draw::Rect f = basicButtonFrame();
        if (b->tool()->isDivider()) {
            // Narrow, centred in the row.
            f = {0, (28 - 20) / 2.0, 12, 20};
        }
        // Two points go before each button: two tools and a divider span 2 to 30, 32 to 60 and 62
        // to 74, which gives a row of 74 by 28.
        f.origin.x = right + 2;
        b->setFrame(f);
        right = f.maxX();
        height = std::max(height, f.maxY());
    }
    size_ = {right, height};
}

StickyButton* StickyMatrix::buttonForTool(const ZDTool* tool) const {
    for (auto& b : buttons_)
        if (b->tool() == tool) return b.get();
    return nullptr;
}

StickyButton* StickyMatrix::selectedButton() const {
    for (auto& b : buttons_)
        if (b->state() != kit::ControlState::Off) return b.get();
    return nullptr;
}

ZDTool* StickyMatrix::selectedTool() const {
    StickyButton* b = selectedButton();
    return b ? b->tool() : nullptr;
}

bool StickyMatrix::isSticky() const {
    StickyButton* b = selectedButton();
    return b && b->isSticky();
}

StickyButton* StickyMatrix::buttonAtIndex(std::size_t index) const {
    if (index >= buttons_.size()) {
        NOTREACHED();
        return nullptr;
    }
    return buttons_[index].get();
}

StickyButton* StickyMatrix::dividerButton() const {
    for (auto& b : buttons_)
        if (b->tool()->isDivider()) return b.get();
    return nullptr;
}

void StickyMatrix::setState(StickyButton& button, kit::ControlState state) {
    button.state_ = state;
    // Turning a button off leaves the others alone, so the row may end with none selected.
    if (state != kit::ControlState::Off)
        for (auto& b : buttons_)
            if (b.get() != &button) b->state_ = kit::ControlState::Off;
    notifyChanged();
}

void StickyMatrix::selectButton(StickyButton* button) {
    if (!button) return;
    using S = kit::ControlState;
    S next = S::Mixed;
    // Selecting the current tool again makes it sticky. This goes by the preference, not by the
    // button's own behaviour as a click does.
    if (canMakeSticky()) next = button->state() == S::Off ? S::Mixed : S::On;
    setState(*button, next);
}

void StickyMatrix::selectTool(const ZDTool* tool, bool makeSticky, bool sendAction) {
    StickyButton* b = buttonForTool(tool);
    // A tool without a button clears the selection, and the action is not sent even if asked for.
    if (!b) {
        resetSelectedButtonState();
        return;
    }
    selectButton(b);
    if (makeSticky && canMakeSticky()) setState(*b, kit::ControlState::On);
    if (sendAction) buttonClicked(*b);
}

void StickyMatrix::resetSelectedButtonState() {
    for (auto& b : buttons_) b->state_ = kit::ControlState::Off;
    notifyChanged();
}

void StickyMatrix::mouseDownOnButton(StickyButton& button, draw::Point p) {
    const bool inArrow = button.tool()->hasPopup() && draw::pointInRect(p, button.popupArrowRect());
    const kit::ControlState s = button.state();
    const kit::ControlState n = button.stateAfterClick(inArrow);
    // The action is sent only on a change of state. It must leave the buttons in place, because
    // the pop-up below still uses this one.
    if (n != s) {
        setState(button, n);
        buttonClicked(button);
    }
    if (inArrow && popupPresenter_) popupPresenter_(button);
}

StickyButton* StickyMatrix::buttonAtPoint(draw::Point p) const {
    for (auto& b : buttons_)
        if (draw::pointInRect(p, b->frame())) return b.get();
    return nullptr;
}

void StickyMatrix::buttonClicked(StickyButton& button) {
    if (dynamic_cast<ZDGraphicTool*>(button.tool())) button.tool()->inspectStyle();
    if (action_) action_(button);
}
