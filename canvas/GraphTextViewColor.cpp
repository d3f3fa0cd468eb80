// The canvas text editor's answer to the colour panel (changeColor:).

#include "canvas/GraphTextView.h"

#include "foundation/Strings.h"
#include "kit/ColorPanel.h"
#include "kit/ColorWell.h"

namespace {

std::function<bool(const kit::ColorWell&)>& activeWellRule() {
    static std::function<bool(const kit::ColorWell&)> rule;
    return rule;
}

}  // namespace

void GraphTextView::setActiveColorWellTakesTextColor(std::function<bool(const kit::ColorWell&)> rule) {
    activeWellRule() = std::move(rule);
}

void GraphTextView::changeColor(kit::Object* sender) {
    draw::Color color;
    if (auto* panel = dynamic_cast<kit::ColorPanel*>(sender)) color = panel->color();
    else if (auto* well = dynamic_cast<kit::ColorWell*>(sender)) color = well->color();
    else return;
    // A well attached to the panel (a fill or stroke colour, say) keeps the
    // colour to itself unless it edits text colour.
    if (kit::ColorPanel::sharedColorPanelExists()) {
        const kit::ColorWell* active = kit::ColorPanel::shared().attachedColorWell();
        if (active && active->isActive() && !(activeWellRule() && activeWellRule()(*active))) return;
    }
    const draw::Range sel = kit::TextView::selectedRange();
    if (sel.empty()) {
        draw::TextAttributes typing = typingAttributes();
        typing.foregroundColor = color;
        setTypingAttributes(typing);
        return;
    }
    changeAttributesInRanges(
        {sel}, [&color](draw::TextAttributes& a, std::size_t) { a.foregroundColor = color; },
        fnd::localizedString("Set Font Color", "UndoStrings").c_str());
}
