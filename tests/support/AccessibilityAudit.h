#pragma once
// What a screen reader would miss in a window: controls it is shown without
// a name or a role, and views a user can work with that it is not shown at
// all. Each finding is one line naming the object (its path, role and place),
// so a failing test lists every one of them.

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "kit/Accessibility.h"
#include "kit/AccessibilityTesting.h"
#include "kit/Control.h"
#include "kit/TableView.h"
#include "kit/View.h"

namespace testsupport {

namespace ax = kit::accessibility::testing;

// The roles (Qt's names) of things a user acts on.
inline bool isInteractiveRole(const std::string& role) {
    static const std::set<std::string> roles = {
        "Button",    "CheckBox",   "RadioButton", "ComboBox",    "EditableText", "Slider",         "SpinBox",
        "Dial",      "ColorChooser", "PageTab",   "PageTabList", "List",         "ListItem",       "Tree",
        "TreeItem",  "Table",      "Cell",        "ButtonMenu",  "ButtonDropDown", "ButtonDropGrid", "MenuItem",
        "HotkeyField", "Link",     "ScrollBar",   "Canvas",      "ProgressBar"};
    return roles.count(role) > 0;
}

// The roles a screen reader reads out as a control or a region of its own,
// so that without a name they are read as "panel" and no more: the groups
// (shown as panels) and tool bars. A container that is only layout is shown
// as a filler ("Client"), which needs no name.
inline bool needsAName(const std::string& role) {
    return isInteractiveRole(role) || role == "Grouping" || role == "Pane" || role == "ToolBar";
}

// Whether a name has no letter and no figure (a button's "?" or "+"): read
// out, it says nothing of what the control does.
inline bool isOnlySymbols(const std::string& name) {
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        char32_t cp = c;
        std::size_t n = 1;
        if (c >= 0xF0) cp = c & 0x07, n = 4;
        else if (c >= 0xE0) cp = c & 0x0F, n = 3;
        else if (c >= 0xC0) cp = c & 0x1F, n = 2;
        for (std::size_t k = 1; k < n && i + k < name.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
        i += n;
        if (cp < 0x80 ? std::isalnum(static_cast<int>(cp)) != 0 : (cp < 0x2000 || (cp >= 0x2C00 && cp < 0x1F000)))
            return false;
    }
    return true;
}

// Walks the objects under root as the desktop sees them; shown objects that
// need a name and have none, and shown objects without a role, are findings.
// Hidden objects are skipped with what they hold.
inline void auditObjects(ax::ObjectId object, const std::string& path, std::set<std::string>& findings, int depth = 0) {
    if (!object || depth > 40 || !ax::isValid(object) || ax::hasState(object, "invisible")) return;
    const std::string role = ax::role(object);
    const std::string name = ax::name(object);
    const draw::Rect r = ax::rect(object);
    const std::string here = path + " > " + role + (name.empty() ? "" : " '" + name + "'");
    auto place = [&] {
        return " at (" + std::to_string(int(r.origin.x)) + ", " + std::to_string(int(r.origin.y)) + " " +
               std::to_string(int(r.size.width)) + "x" + std::to_string(int(r.size.height)) + ")";
    };
    if (role == "NoRole") findings.insert(here + ": no role" + place());
    else if (needsAName(role) && name.empty()) findings.insert(here + ": no name" + place());
    else if (role == "Button" && isOnlySymbols(name)) findings.insert(here + ": named only by a symbol" + place());
    for (int i = 0, n = ax::childCount(object); i < n; ++i) auditObjects(ax::child(object, i), here, findings, depth + 1);
}

// The visible views under root that a user works with (controls, views that
// take the keyboard and views that take clicks) but that have no role, so the
// desktop never shows them, or that kit can name nothing. The cells of a
// table's rows are the rows' business (the desktop sees rows), but for the
// controls in them. holderName is the name a holder gives the view (a tool
// bar item's label).
inline void auditViews(const kit::View& view, std::set<std::string>& findings, const std::string& holderName = {},
                       bool inRows = false) {
    if (view.isHiddenOrHasHiddenAncestor() || (view.window() && view.visibleRect().isEmpty())) return;
    const bool control = dynamic_cast<const kit::Control*>(&view) != nullptr;
    const bool interactive =
        control || (!inRows && (view.acceptsFirstResponder() || view.acceptsFirstMouse(nullptr)));
    const kit::AccessibilityRole role = view.accessibilityRole();
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status);
    std::string what = status == 0 && demangled ? demangled : typeid(view).name();
    std::free(demangled);
    const std::string name = view.accessibilityLabel().empty() ? holderName : view.accessibilityLabel();
    what += " '" + name + "'";
    if (interactive) {
        if (role == kit::AccessibilityRole::Unknown) {
            findings.insert(what + ": no role");
        } else if (name.empty()) {
            switch (role) {
            case kit::AccessibilityRole::StaticText:
            case kit::AccessibilityRole::Image:
            case kit::AccessibilityRole::Group:
            case kit::AccessibilityRole::ProgressIndicator: break;  // nothing to act on, or named by their parts
            default: findings.insert(what + ": no name"); break;
            }
        }
    }
    const bool rows = inRows || dynamic_cast<const kit::TableView*>(&view) != nullptr;
    for (const auto& sub : view.subviews()) auditViews(*sub, findings, {}, rows);
}

inline std::string joined(const std::set<std::string>& findings) {
    std::string out;
    for (const auto& f : findings) out += "  " + f + "\n";
    return out;
}

}  // namespace testsupport
