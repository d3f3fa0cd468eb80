#include "control.subproj/AccessibleGraphic.h"

#include <functional>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "kit/Window.h"

AccessibleGraphic::AccessibleGraphic(GraphicView* graphicView, std::shared_ptr<Graphic> graphic)
    : view_(graphicView), graphic_(std::move(graphic)) {}

std::string AccessibleGraphic::accessibilityTitle() const {
    if (!graphic_) return {};
    if (!graphic_->graphicName().empty()) return graphic_->graphicName();
    std::string text = graphic_->displayText();
    return text.empty() ? std::string(graphic_->className()) : text;
}

draw::AttributedString AccessibleGraphic::styledText() const {
    TextArea* t = graphic_ ? graphic_->textArea() : nullptr;
    return t ? t->contents() : draw::AttributedString();
}

std::string AccessibleGraphic::accessibilityValue() const {
    // One text area per graphic here, so no joining is needed.
    return styledText().string();
}

std::size_t AccessibleGraphic::accessibilityVisibleCharacterLength() const { return styledText().length(); }

std::optional<draw::AttributedString> AccessibleGraphic::accessibilityAttributedStringForRange(std::size_t location,
                                                                                             std::size_t length) const {
    draw::AttributedString text = styledText();
    if (location + length > text.length()) return std::nullopt;
    return text.substring({location, length});
}

std::vector<AccessibleGraphic> AccessibleGraphic::accessibilityChildren() const {
    std::vector<AccessibleGraphic> out;
    if (auto* group = dynamic_cast<Group*>(graphic_.get()))
        for (auto& member : group->graphics()) out.emplace_back(view_, member);
    return out;
}

std::optional<AccessibleGraphic> AccessibleGraphic::accessibilityParent() const {
    Group* group = graphic_ ? graphic_->group() : nullptr;
    if (!group) return std::nullopt;
    // The group's shared pointer: found among the canvas's graphics and their members.
    std::shared_ptr<Graphic> found;
    std::function<void(const std::vector<std::shared_ptr<Graphic>>&)> look = [&](const auto& list) {
        for (auto& g : list) {
            if (found) return;
            if (g.get() == group) found = g;
            else if (auto* sub = dynamic_cast<Group*>(g.get())) look(sub->graphics());
        }
    };
    if (ZDModel* m = graphic_->model()) look(m->graphics());
    if (!found) return std::nullopt;
    return AccessibleGraphic(view_, found);
}

draw::Rect AccessibleGraphic::accessibilityFrame() const {
    if (!view_ || !view_->window() || !graphic_) return {};
    draw::Rect inWindow = view_->convertRectToView(graphic_->frame(), nullptr);
    return view_->window()->convertRectToScreen(inWindow);
}

bool AccessibleGraphic::isAccessibilityFocused() const {
    ZDSelection* sel = view_ ? view_->selection() : nullptr;
    return sel && graphic_ && sel->graphicIsSelected(graphic_.get());
}

bool AccessibleGraphic::accessibilityPerformPick() {
    if (ZDSelection* sel = view_ ? view_->selection() : nullptr) {
        sel->clearSelection();
        sel->selectGraphic(graphic_);
    }
    return true;
}

std::size_t AccessibleGraphic::hash() const { return std::hash<const void*>()(graphic_.get()); }

std::vector<AccessibleGraphic> AccessibleGraphic::childrenOfView(GraphicView* view) {
    std::vector<AccessibleGraphic> out;
    if (ZDModel* m = view ? view->graphModel() : nullptr)
        for (auto& g : m->graphics()) out.emplace_back(view, g);
    return out;
}

std::optional<AccessibleGraphic> AccessibleGraphic::hitTest(GraphicView* view, draw::Point screenPoint) {
    if (!view || !view->window() || !view->graphModel()) return std::nullopt;
    draw::Point p = view->convertPointFromView(view->window()->convertPointFromScreen(screenPoint), nullptr);
    for (auto& g : view->graphModel()->graphics())
        if (g->isHitByPoint(p, 0, false)) return AccessibleGraphic(view, g);
    return std::nullopt;
}

std::optional<AccessibleGraphic> AccessibleGraphic::focusedElement(GraphicView* view) {
    ZDSelection* sel = view ? view->selection() : nullptr;
    if (!sel || sel->count() != 1) return std::nullopt;
    return AccessibleGraphic(view, sel->selectedGraphics().front());
}
