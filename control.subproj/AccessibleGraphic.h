#pragma once
// AccessibleGraphic: the accessibility element that stands for one graphic
// in one canvas view: its role, title, text, frame on the screen, children
// (the members of a group) and parent, focus (selected) and pick (select it).
// Elements are made on demand; two for the same graphic in the same view are
// equal. They keep their canvas view by a non-owning pointer (the view makes
// them and outlives the question) and their graphic by a shared one.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/AttributedString.h"
#include "draw/Geometry.h"

class Graphic;
class GraphicView;

inline constexpr const char* AccessibilityStaticTextRole = "AXStaticText";

class AccessibleGraphic {
public:
    AccessibleGraphic(GraphicView* graphicView, std::shared_ptr<Graphic> graphic);

    GraphicView* graphicView() const { return view_; }
    const std::shared_ptr<Graphic>& graphic() const { return graphic_; }

    bool isAccessibilityElement() const { return true; }
    std::string accessibilityRole() const { return AccessibilityStaticTextRole; }
    std::string accessibilityTitle() const;
    std::string accessibilityValue() const;
    // None when the range ends past the styled text.
    std::optional<draw::AttributedString> accessibilityAttributedStringForRange(std::size_t location,
                                                                               std::size_t length) const;
    // From 0, the length of the styled text (UTF-16 units).
    std::size_t accessibilityVisibleCharacterLength() const;
    std::vector<AccessibleGraphic> accessibilityChildren() const;
    // The element of the enclosing group; none when the parent is the canvas view.
    std::optional<AccessibleGraphic> accessibilityParent() const;
    // Screen coordinates; zero when the view is in no window.
    draw::Rect accessibilityFrame() const;
    bool isAccessibilityFocused() const;
    bool accessibilityPerformPick();

    bool operator==(const AccessibleGraphic& o) const { return view_ == o.view_ && graphic_ == o.graphic_; }
    std::size_t hash() const;

    // The elements of a canvas view: one per top-level graphic of its canvas,
    // front first; the one under a screen point; the only selected one.
    static std::vector<AccessibleGraphic> childrenOfView(GraphicView* view);
    static std::optional<AccessibleGraphic> hitTest(GraphicView* view, draw::Point screenPoint);
    static std::optional<AccessibleGraphic> focusedElement(GraphicView* view);

private:
    draw::AttributedString styledText() const;
    GraphicView* view_;
    std::shared_ptr<Graphic> graphic_;
};
