#pragma once
// AccessibleGraphic: the accessibility element that stands for one graphic
// in one canvas view: a static text whose title is the graphic's short
// description and whose value is the text of its text areas; its frame on
// the screen, its children (the members of a group) and parent (the group,
// else the canvas view), focus (selected) and pick (select only it).
//
// Elements are made on demand and not kept; two for the same graphic in the
// same view are equal and hash alike. They keep their canvas view by a
// non-owning pointer (the view makes them, and kit drops the ones it keeps
// when the view goes away) and their graphic by a shared one.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/AttributedString.h"
#include "draw/Geometry.h"
#include "kit/Accessibility.h"

class Graphic;
class GraphicView;

class AccessibleGraphic : public kit::AccessibilityElement {
public:
    AccessibleGraphic(GraphicView* graphicView, std::shared_ptr<Graphic> graphic);

    GraphicView* graphicView() const { return view_; }
    const std::shared_ptr<Graphic>& graphic() const { return graphic_; }

    bool isAccessibilityElement() const { return true; }
    kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::StaticText; }
    std::string accessibilityTitle() const override;
    std::string accessibilityValue() const override;
    // Part of the styled text; none when the range ends past its end.
    std::optional<draw::AttributedString> accessibilityAttributedStringForRange(std::size_t location,
                                                                               std::size_t length) const;
    // From 0, the length of the whole styled text (UTF-16 units).
    std::size_t accessibilityVisibleCharacterLength() const;
    // The members of a group, in order; none for other graphics.
    std::vector<AccessibleGraphic> accessibilityChildren() const;
    // The element of the enclosing group; none when the parent is the canvas view.
    std::optional<AccessibleGraphic> accessibilityParent() const;
    // Screen coordinates; zero when the view is in no window.
    draw::Rect accessibilityFrame() const override;
    bool isAccessibilityFocused() const override;
    bool accessibilityPerformPick();

    bool operator==(const AccessibleGraphic& o) const { return view_ == o.view_ && graphic_ == o.graphic_; }
    std::size_t hash() const;

    // The same answers for the desktop.
    std::size_t accessibilityCharacterCount() const override { return accessibilityVisibleCharacterLength(); }
    std::optional<std::string> accessibilityStringForRange(std::size_t location, std::size_t length) const override;
    std::vector<kit::AccessibilityElementRef> accessibilityChildElements() const override;
    kit::AccessibilityElementRef accessibilityParentElement() const override;
    bool accessibilitySupportsPress() const override { return true; }
    bool accessibilityPerformPress() override { return accessibilityPerformPick(); }
    bool isAccessibilityValid() const override;
    bool isAccessibilityEqual(const kit::AccessibilityElement& other) const override;
    std::size_t accessibilityHash() const override { return hash(); }

    // The graphic's short readable description: the name of its kind.
    static std::string shortHumanReadableDescription(const Graphic& graphic);

    // ---- the elements of a canvas view
    // One new element per graphic, in the view.
    static std::vector<AccessibleGraphic> accessibleGraphicsForGraphics(
        const GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics);
    // One per top-level graphic of the canvas the view shows, front first.
    static std::vector<AccessibleGraphic> accessibilityChildrenOfView(const GraphicView& view);
    // The element of the graphic under a screen point; none for the view itself.
    static std::optional<AccessibleGraphic> accessibilityHitTest(const GraphicView& view, draw::Point screenPoint);
    // The element of the only selected graphic; none otherwise.
    static std::optional<AccessibleGraphic> accessibilityFocusedUIElement(const GraphicView& view);

private:
    draw::AttributedString styledText() const;
    GraphicView* view_;
    std::shared_ptr<Graphic> graphic_;
};
