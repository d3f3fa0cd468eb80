#pragma once
// Accessibility: what views tell the desktop's assistive technologies
// (screen readers, magnifiers, test drivers).
//
// Every view answers a role, a name, a value, states and actions (View's
// accessibility section); kit's controls answer from what they show (a
// button its title, a field the label beside it, a pop-up its selected
// item). A view whose role is Unknown (plain containers) is transparent: its
// accessible descendants show as children of the window's content. A view
// backed by a Qt widget shows as that widget; a view that draws itself shows
// as an object of its own at its place.
//
// Views are not widgets, so a view that presents parts of its drawing as
// separate things (the graphics of a canvas, the cells of a matrix, the rows
// of a table, the items of a pop-up) derives from AccessibleView besides View
// and answers its elements; the desktop sees them as the view's children.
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

enum class AccessibilityRole : int {
    Unknown,     // not shown itself (its accessible descendants are)
    Group,       // a container of other elements
    StaticText,  // text that is read, not edited
    Image,
    Button,
    CheckBox,
    RadioButton,
    PopUpButton,  // a button that picks one of its menu's items
    MenuButton,   // a button that opens a menu of commands
    ComboBox,     // a text field with a list to pick from
    TextField,    // one line of editable text
    TextArea,     // editable text of several lines
    Slider,
    Stepper,  // up and down arrows that step a value
    Dial,     // a round control that picks an angle or a direction
    ColorWell,
    TabGroup,
    Tab,
    List,
    ListItem,
    Outline,
    OutlineItem,
    MenuItem,
    ProgressIndicator,
    DisclosureTriangle,
    Canvas,
};

// The actions the desktop can ask for, as a bit set; the desktop names them
// "Press", "Toggle", "Increase", "Decrease", "ShowMenu" and "SetFocus".
namespace AccessibilityAction {
inline constexpr unsigned Press = 1;
inline constexpr unsigned Toggle = 2;  // check boxes and other on-off buttons
inline constexpr unsigned Increment = 4;
inline constexpr unsigned Decrement = 8;
inline constexpr unsigned ShowMenu = 16;
inline constexpr unsigned Focus = 32;
}  // namespace AccessibilityAction

// States beyond enabled, shown and focused (which kit knows of every view).
struct AccessibilityState {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    bool mixed = false;  // a check box that is neither on nor off
    bool selectable = false;
    bool selected = false;
    bool expandable = false;
    bool expanded = false;
    bool editable = false;
    bool readOnly = false;  // text that can be selected but not changed
};

// A numeric value with its range (sliders, steppers, dials).
struct AccessibilityNumber {
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    double step = 0;  // 0: any value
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
    virtual void accessibilityState(AccessibilityState&) const {}
    // The element's default action, which the desktop calls "press".
    virtual bool accessibilitySupportsPress() const { return false; }
    virtual bool accessibilityPerformPress() { return false; }
    // The actions it supports (AccessibilityAction bits; the press action
    // when it supports it) and performs.
    virtual unsigned accessibilityActions() const;
    virtual bool accessibilityPerformAction(unsigned action);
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

    // The view's own role, name and value are View's (a view whose role is
    // Unknown shows as a group). The top-level elements, in the order the desktop should list them.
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
