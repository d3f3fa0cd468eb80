/*
 * Answers a screen reader's questions about a canvas by wrapping a graphic and its view in a small
 * element, and reads text, frame, selection and group structure from the live model at each call.
 * The static functions at the end are the way in from a canvas view; from there children and
 * parent build further elements carrying the same view pointer. The text answers share one helper
 * that gathers the graphic's text areas, and the range answers all index the same joined text. The
 * overrides that return shared element references wrap the value-returning versions, so the rules
 * sit in one place.
 */
#include "control.subproj/AccessibleGraphic.h"

#include <functional>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvFoundation/ZFStringJoining.h"
#include "canvas/GraphicView.h"
#include "foundation/Strings.h"
#include "kit/Window.h"

AccessibleGraphic::AccessibleGraphic(GraphicView* graphicView, std::shared_ptr<Graphic> graphic)
    : view_(graphicView), graphic_(std::move(graphic)) {}

std::string AccessibleGraphic::shortHumanReadableDescription(const Graphic& graphic) {
    // The leading :: picks the free function; without it the name would find this static member
    // and call itself without end.
    return ::shortHumanReadableDescription(graphic);
}

std::string AccessibleGraphic::accessibilityTitle() const {
    return graphic_ ? shortHumanReadableDescription(*graphic_) : std::string();
}

namespace {
// Non-owning pointers, used only within the calling method. A null graphic gives an empty list, so
// its value is empty and its character count 0.
std::vector<TextArea*> textAreasOf(const Graphic* g) {
    std::vector<TextArea*> texts;
    if (g) g->addEditableText(texts);
    return texts;
}
}  // namespace

std::string AccessibleGraphic::accessibilityValue() const {
    std::vector<std::string> strings;
    for (TextArea* t : textAreasOf(graphic_.get())) strings.push_back(t->editableContents().string());
    return componentsJoinedByComma(strings);
}

// Joins the text areas with no separator, unlike the value: areas "ab" and "cd" make "abcd",
// length 4. Character positions count in this text, not in the value string.
draw::AttributedString AccessibleGraphic::styledText() const {
    draw::AttributedString text;
    for (TextArea* t : textAreasOf(graphic_.get())) text.append(t->editableContents());
    return text;
}

std::size_t AccessibleGraphic::accessibilityVisibleCharacterLength() const { return styledText().length(); }

std::optional<draw::AttributedString> AccessibleGraphic::accessibilityAttributedStringForRange(std::size_t location,
                                                                                             std::size_t length) const {
    // With 4 units of text, location 3 and length 2 fail because 2 > 4 - 3, while location 4 and
    // length 0 give an empty string, not none. The first test must come first: it keeps the
    // subtraction from wrapping below zero.
    draw::AttributedString text = styledText();
    // Checked without overflow: the range must end within the text.
    if (location > text.length() || length > text.length() - location) return std::nullopt;
    return text.substring({location, length});
}

std::optional<std::string> AccessibleGraphic::accessibilityStringForRange(std::size_t location,
                                                                          std::size_t length) const {
    auto text = accessibilityAttributedStringForRange(location, length);
    if (!text) return std::nullopt;
    return text->string();
}

std::vector<AccessibleGraphic> AccessibleGraphic::accessibilityChildren() const {
    std::vector<AccessibleGraphic> out;
    // The cast gives null for a null graphic as well as for one that is no group, so both have no
    // children.
    if (auto* group = dynamic_cast<Group*>(graphic_.get()))
        for (auto& member : group->graphics()) out.emplace_back(view_, member);
    return out;
}

std::optional<AccessibleGraphic> AccessibleGraphic::accessibilityParent() const {
    Group* group = graphic_ ? graphic_->group() : nullptr;
    // The group is reached by a raw pointer, but an element needs shared ownership; a group that
    // no shared pointer owns counts as no parent.
    std::shared_ptr<Graphic> owner = group ? group->weak_from_this().lock() : nullptr;
    if (!owner) return std::nullopt;
    return AccessibleGraphic(view_, std::move(owner));
}

draw::Rect AccessibleGraphic::accessibilityFrame() const {
    if (!view_ || !view_->window() || !graphic_) return {};
    // A null target view means window coordinates, the step needed before the window can convert
    // to the screen.
    draw::Rect inWindow = view_->convertRectToView(graphic_->frame(), nullptr);
    return view_->window()->convertRectToScreen(inWindow);
}

bool AccessibleGraphic::isAccessibilityFocused() const {
    ZDSelection* sel = view_ ? view_->selection() : nullptr;
    return sel && graphic_ && sel->graphicIsSelected(graphic_.get());
}

// Answers true even when there is no view or selection, so the result does not tell whether the
// selection changed.
bool AccessibleGraphic::accessibilityPerformPick() {
    if (ZDSelection* sel = view_ ? view_->selection() : nullptr) {
        sel->clearSelection();
        sel->selectGraphic(graphic_);
    }
    return true;
}

// Hashes the graphic alone though equality also compares the view: equal elements still hash
// alike, and elements for one graphic in two views merely collide.
std::size_t AccessibleGraphic::hash() const { return std::hash<const void*>()(graphic_.get()); }

std::vector<kit::AccessibilityElementRef> AccessibleGraphic::accessibilityChildElements() const {
    std::vector<kit::AccessibilityElementRef> out;
    for (auto& child : accessibilityChildren()) out.push_back(std::make_shared<AccessibleGraphic>(std::move(child)));
    return out;
}

kit::AccessibilityElementRef AccessibleGraphic::accessibilityParentElement() const {
    auto parent = accessibilityParent();
    return parent ? std::make_shared<AccessibleGraphic>(std::move(*parent)) : nullptr;
}

bool AccessibleGraphic::isAccessibilityValid() const {
    // The graphic's model is tested for null first; otherwise a graphic on no canvas would match a
    // view that shows none.
    return view_ && graphic_ && graphic_->model() && graphic_->model() == view_->graphModel();
}

bool AccessibleGraphic::isAccessibilityEqual(const kit::AccessibilityElement& other) const {
    auto* o = dynamic_cast<const AccessibleGraphic*>(&other);
    return o && *this == *o;
}

// ---- the canvas view's elements

// The elements keep their view by a non-owning pointer, as the view's own
// answers to the desktop do.
std::vector<AccessibleGraphic> AccessibleGraphic::accessibleGraphicsForGraphics(
    const GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics) {
    // The element stores a non-const view pointer, hence the cast here and in the two lookups
    // below.
    std::vector<AccessibleGraphic> out;
    out.reserve(graphics.size());
    for (auto& g : graphics) out.emplace_back(const_cast<GraphicView*>(&view), g);
    return out;
}

std::vector<AccessibleGraphic> AccessibleGraphic::accessibilityChildrenOfView(const GraphicView& view) {
    ZDModel* m = view.graphModel();
    return m ? accessibleGraphicsForGraphics(view, m->graphics()) : std::vector<AccessibleGraphic>{};
}

std::optional<AccessibleGraphic> AccessibleGraphic::accessibilityHitTest(const GraphicView& view,
                                                                         draw::Point screenPoint) {
    if (auto g = view.accessibilityGraphicAtPoint(screenPoint)) return AccessibleGraphic(const_cast<GraphicView*>(&view), g);
    return std::nullopt;
}

std::optional<AccessibleGraphic> AccessibleGraphic::accessibilityFocusedUIElement(const GraphicView& view) {
    if (auto g = view.accessibilityFocusedGraphic()) return AccessibleGraphic(const_cast<GraphicView*>(&view), g);
    return std::nullopt;
}
