#pragma once
// Accessibility: what views tell the desktop's assistive technologies
// (screen readers, magnifiers, test drivers).
//
// Views are not widgets, so a view that presents parts of its drawing as
// separate things (the graphics of a canvas) derives from AccessibleView
// besides View and answers its elements. kit shows such a view to the desktop
// as a child of its window's content, and the view's elements as the view's
// children; a view that is not an AccessibleView is transparent (its
// accessible descendants show as children of the content).
//
// Elements are values made on demand: a view may make them afresh for every
// question. Two equal elements (isAccessibilityEqual, accessibilityHash) stand
// for the same thing, so the desktop sees one object per thing. kit keeps that
// object while the element stays valid (isAccessibilityValid) and drops it
// when the view reports a change of its elements or goes away.
//
// Frames and points are in screen coordinates (origin at the bottom left of
// the primary screen, y up), as everywhere in kit. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"

namespace kit {

class View;

enum class AccessibilityRole {
    Unknown,
    Group,       // a container of other elements
    StaticText,  // text that is read, not edited
    Image,
    Button,
};

class AccessibilityElement {
public:
    virtual ~AccessibilityElement();

    virtual AccessibilityRole accessibilityRole() const = 0;
    // The name read out first (the label).
    virtual std::string accessibilityTitle() const { return {}; }
    virtual std::string accessibilityDescription() const { return {}; }
    virtual std::string accessibilityValue() const { return {}; }
    // The element's text, in UTF-16 units: its length, and the text of a
    // range, none when the range runs past the end.
    virtual std::size_t accessibilityCharacterCount() const { return 0; }
    virtual std::optional<std::string> accessibilityStringForRange(std::size_t location, std::size_t length) const;
    // In screen coordinates; empty when the element is not on a screen.
    virtual draw::Rect accessibilityFrame() const = 0;
    virtual std::vector<std::shared_ptr<AccessibilityElement>> accessibilityChildElements() const { return {}; }
    // The enclosing element; null when it is the view that presents the element.
    virtual std::shared_ptr<AccessibilityElement> accessibilityParentElement() const { return nullptr; }
    virtual bool isAccessibilityFocused() const { return false; }
    // The element's default action, which the desktop calls "press".
    virtual bool accessibilitySupportsPress() const { return false; }
    virtual bool accessibilityPerformPress() { return false; }
    // False once the element no longer stands for something its view shows.
    virtual bool isAccessibilityValid() const { return true; }

    virtual bool isAccessibilityEqual(const AccessibilityElement& other) const = 0;
    virtual std::size_t accessibilityHash() const = 0;
};

using AccessibilityElementRef = std::shared_ptr<AccessibilityElement>;

class AccessibleView {
public:
    AccessibleView() = default;
    AccessibleView(const AccessibleView&) = delete;
    AccessibleView& operator=(const AccessibleView&) = delete;
    // Drops the desktop's objects of the view and of its elements.
    virtual ~AccessibleView();

    virtual AccessibilityRole accessibilityViewRole() const { return AccessibilityRole::Group; }
    virtual std::string accessibilityViewTitle() const { return {}; }
    // The top-level elements, in the order the desktop should list them.
    // kit asks once per turn of the event loop, and again after the view
    // reported a change of its elements.
    virtual std::vector<AccessibilityElementRef> accessibilityChildElements() const = 0;
    // The element under a point; null when it is the view itself.
    virtual AccessibilityElementRef accessibilityHitTestElement(draw::Point screenPoint) const;
    // The element that has the focus; null when none has.
    virtual AccessibilityElementRef accessibilityFocusedElement() const { return nullptr; }

    // Tell the desktop that the focused element changed, or that the set of
    // elements changed (elements no longer valid are dropped here).
    void accessibilityPostFocusChanged();
    void accessibilityPostChildrenChanged();
};

}  // namespace kit
