// What views and kit's controls answer assistive technologies: roles, names,
// values, states and actions, and the elements of the controls that hold
// several things (segments, pop-up items, matrix cells, table rows). The Qt
// side that shows them to the desktop is Accessibility.cpp.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <typeinfo>

#include "draw/Color.h"
#include "foundation/Strings.h"
#include "kit/Accessibility.h"
#include "kit/AccessibilityBridge.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/ColorWell.h"
#include "kit/ComboBox.h"
#include "kit/ContextButton.h"
#include "kit/Control.h"
#include "kit/ImageView.h"
#include "kit/Matrix.h"
#include "kit/Menu.h"
#include "kit/OutlineView.h"
#include "kit/PopUpButton.h"
#include "kit/ProgressIndicator.h"
#include "kit/ScrollView.h"
#include "kit/SegmentedControl.h"
#include "kit/ShortcutRecorder.h"
#include "kit/Slider.h"
#include "kit/Stepper.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/TextView.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WrappingLabel.h"

namespace kit {

namespace {

namespace A = AccessibilityAction;

// A rectangle of the view (its own coordinates) on the screen; empty off screen.
draw::Rect onScreen(const View& v, const draw::Rect& r) { return accessibility::screenRect(v, r); }

// Strips trailing spaces, colons and newlines in whatever order they come, so "Width: " gives
// "Width". Leading characters stay, and a text made only of these characters becomes empty, which
// callers then treat as no name.
std::string withoutColon(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == ':' || s.back() == '\n')) s.pop_back();
    return s;
}

// Roles for which Control::accessibilityLabel tries the tool tip and the main menu's command
// before a label beside the control. PopUpButton is not among them: a pop-up is named like a
// field, by its label first.
bool isButtonRole(AccessibilityRole r) {
    switch (r) {
    case AccessibilityRole::Button:
    case AccessibilityRole::CheckBox:
    case AccessibilityRole::RadioButton:
    case AccessibilityRole::MenuButton:
    case AccessibilityRole::ColorWell:
    case AccessibilityRole::DisclosureTriangle: return true;
    default: return false;
    }
}

// Controls whose name another label would take for itself: a label names the
// first of them after it on its row, not one further on.
bool takesALabel(const View& v) {
    // Hidden controls claim nothing, so a label can pass over them to the next visible control.
    // Check boxes, radio buttons and push buttons are left out as well, so they do not block a
    // label on its way to a field.
    switch (v.accessibilityRole()) {
    case AccessibilityRole::TextField:
    case AccessibilityRole::TextArea:
    case AccessibilityRole::PopUpButton:
    case AccessibilityRole::ComboBox:
    case AccessibilityRole::Slider:
    case AccessibilityRole::Dial:
    case AccessibilityRole::ColorWell: return !v.isHidden();
    // Only a Group that is also a Control claims a label; any other view that answers Group leaves
    // the label to its neighbours.
    case AccessibilityRole::Group: return !v.isHidden() && dynamic_cast<const Control*>(&v);  // segments, cells
    default: return false;
    }
}

// A static text that can name a control: a label that is not itself named by another.
bool isNamingLabel(const View& v) {
    // A selectable text shows a value rather than a caption, so it names nothing. A Button gets
    // this far only when its own role is StaticText, that is, borderless, titled and without an
    // action. Labels with empty text are refused, since they would win the search and then give no
    // name.
    if (v.isHidden() || v.accessibilityRole() != AccessibilityRole::StaticText) return false;
    if (auto* f = dynamic_cast<const TextField*>(&v)) return !f->isSelectable() && !f->stringValue().empty();
    if (auto* l = dynamic_cast<const WrappingLabel*>(&v)) return !l->stringValue().empty();
    if (auto* b = dynamic_cast<const Button*>(&v)) return !b->title().empty();
    return false;
}

// The title of the main menu's item that sends the action (the command a
// picture-only button stands for), or empty.
std::string menuTitleForAction(const Menu& menu, Selector action, long tag, bool matchTag) {
    // Searches depth first in menu order, and the first item that fits wins. An item with a
    // submenu is only a way in and is never matched itself. With matchTag false the tag is
    // ignored, which Control::accessibilityLabel uses as its second try.
    for (const auto& item : menu.items()) {
        if (item->submenu()) {
            std::string t = menuTitleForAction(*item->submenu(), action, tag, matchTag);
            if (!t.empty()) return t;
        } else if (!item->isSeparatorItem() && item->action() == action && (!matchTag || item->tag() == tag)) {
            return item->title();
        }
    }
    return {};
}

// Off is the fallback, so a state other than On and Mixed reads as "off".
std::string checkValue(ControlState s) {
    return s == ControlState::On ? "on" : s == ControlState::Mixed ? "mixed" : "off";
}

// With %g at most six significant digits are kept and trailing zeros go: 3.0 reads "3", 0.25 reads
// "0.25", and 1234567 reads "1.23457e+06".
std::string formatNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The base of the elements that stand for one part of a view, by index.
template <class V>
class Part : public AccessibilityElement {
public:
    // The const_cast is needed because elements are made inside const questions such as
    // accessibilityChildElements, while a press later has to change the view.
    Part(const V* view, long index) : view_(const_cast<V*>(view)), index_(index) {}
    bool isAccessibilityEqual(const AccessibilityElement& other) const override {
        // Compares the exact type, the view and the index, not the content. After an insertion,
        // index 3 therefore stands for whatever is now at place 3. The typeid test keeps apart two
        // element classes that share the same Part<V> base.
        auto* p = dynamic_cast<const Part*>(&other);
        return p && typeid(*p) == typeid(*this) && p->view_ == view_ && p->index_ == index_;
    }
    // Hashes the index alone. Equal parts have equal indexes, so the hash agrees with
    // isAccessibilityEqual; parts of different views may collide, and the equality test then
    // separates them.
    std::size_t accessibilityHash() const override { return std::size_t(index_); }
    long index() const { return index_; }

protected:
    // Runs the part's action on the next turn of the loop (it may open a
    // menu or a modal window), unless the view went away meanwhile.
    bool soon(std::function<void(V&)> fn) {
        // The lambda takes the view pointer by value and not this, because the element is made on
        // demand and may be gone by the next turn. For the same reason callers copy index_ into a
        // local before they build fn.
        V* v = view_;
        accessibility::performSoon(v, [v, fn = std::move(fn)] { fn(*v); });
        // True means that the action was scheduled. Its outcome is not known yet, and the action
        // does not run at all if the view goes first.
        return true;
    }
    V* view_;  // non-owning; the view drops its elements when it goes
    // What it counts is up to the subclass: a menu item, a segment, a table row, or a matrix cell
    // counted row by row.
    long index_;
};

}  // namespace

// ---- View

AccessibilityRole View::accessibilityRole() const { return AccessibilityRole::Unknown; }

// Setting the same title again posts nothing, so a view may call this on every update without
// flooding the desktop with name changes.
void View::setAccessibilityTitle(std::string title) {
    if (title == accessibilityTitle_) return;
    accessibilityTitle_ = std::move(title);
    accessibility::postNameChanged(this);
}

namespace {
// Declared ahead of its definition because View::accessibilityLabel uses it, while its body needs
// the label search helpers that come later.
std::string nameOfPlainContainer(const View& v);
}

// The explicit title wins over everything. What follows depends on the role, and each step is
// tried only when the one before has nothing to offer. Control, TextField and WrappingLabel have
// their own versions.
std::string View::accessibilityLabel() const {
    if (!accessibilityTitle_.empty()) return accessibilityTitle_;
    // A list or a text drawn by the view (in a scroll view, as they usually
    // are), and a control a view draws itself (a dial, a slider, a well), is
    // named by the label beside it or above it, else by its tool tip.
    switch (accessibilityRole()) {
    case AccessibilityRole::List:
    case AccessibilityRole::Outline:
    case AccessibilityRole::TextArea: {
        const View* l = accessibilityLabelView();
        // The search looks only at siblings of the view. A list inside a scroll view has the label
        // beside the scroll view, not beside itself, so the search is repeated from there.
        if (!l)
            if (const ScrollView* s = enclosingScrollView()) l = s->accessibilityLabelView();
        if (l) return withoutColon(l->accessibilityLabel());
        if (!toolTip().empty()) return toolTip();
        return nameOfPlainContainer(*this);
    }
    // These roles do not look for a label. A static text is what names others, so asking a label
    // for its name here ends at its tool tip and does not start another search.
    case AccessibilityRole::Unknown:
    case AccessibilityRole::Group:
    case AccessibilityRole::StaticText: break;
    default: {
        if (const View* l = accessibilityLabelView()) return withoutColon(l->accessibilityLabel());
        if (!toolTip().empty()) return toolTip();
        return nameOfPlainContainer(*this);
    }
    }
    return toolTip();
}
std::string View::accessibilityValue() const { return {}; }
bool View::accessibilityNumber(AccessibilityNumber&) const { return false; }
void View::accessibilityState(AccessibilityState&) const {}

// Focus is the one action a plain view can offer. Subclasses add their own bits to it or replace
// it.
unsigned View::accessibilityActions() const { return acceptsFirstResponder() ? A::Focus : 0; }

bool View::accessibilityPerformAction(unsigned action) {
    // An action must be exactly Focus, and the view needs a window to take the focus in. The
    // answer is the window's, so a refused change of first responder is reported as a failure.
    if (action != A::Focus || !window() || !acceptsFirstResponder()) return false;
    return window()->makeFirstResponder(this);
}

namespace {

// Compared in the window's coordinates (the root's outside a window; y up),
// whatever the superview's flipping.
draw::Rect inWindow(const View& v) { return v.convertRectToView(v.bounds(), nullptr); }

// The sibling of the view that fits, nearest first: fit answers how far a
// sibling is, or nothing when it does not fit.
template <class Fit>
const View* nearestSibling(const View& v, Fit fit) {
    // Returns null for a view without a superview or when no sibling fits. Hidden siblings are
    // skipped before fit is asked, so a fit function need not check for them.
    const View* sup = v.superview();
    if (!sup) return nullptr;
    const View* best = nullptr;
    double bestGap = 0;
    for (const auto& s : sup->subviews()) {
        if (s.get() == &v || s->isHidden()) continue;
        const std::optional<double> gap = fit(*s);
        // bestGap has a meaning only once best is set, hence the test of best first. The strict
        // comparison leaves a tie with the sibling that comes first among the subviews.
        if (gap && (!best || *gap < bestGap)) {
            best = s.get();
            bestGap = *gap;
        }
    }
    return best;
}

// The label just left of the view on its row, with no other labelled control
// between them.
const View* labelLeftOf(const View& v) {
    // Compared in the root's coordinates, so a view a dialog hosts outside any
    // window (an alert's accessory) finds its labels as well.
    const View* sup = v.superview();
    if (!sup) return nullptr;
    const draw::Rect me = inWindow(v);
    std::vector<draw::Rect> claimants;  // controls between a label and this one would take it
    for (const auto& s : sup->subviews())
        if (s.get() != &v && takesALabel(*s)) claimants.push_back(inWindow(*s));
    auto blocked = [&](const draw::Rect& label) {
        for (const draw::Rect& c : claimants)
            if (c.minX() >= label.maxX() - 1 && c.maxX() <= me.minX() + 1 && std::abs(c.midY() - me.midY()) < me.size.height)
                return true;
        return false;
    };
    // A label beside a tall control but not level with it, with another control
    // just under it, flush with its left edge, names that other control.
    auto headsAnother = [&](const draw::Rect& label) {
        if (std::abs(label.midY() - me.midY()) <= label.size.height / 2) return false;
        for (const auto& s : sup->subviews()) {
            if (s.get() == &v || !takesALabel(*s)) continue;
            const draw::Rect c = inWindow(*s);
            const double below = label.minY() - c.maxY();
            if (below >= -2 && below <= 8 && std::abs(c.minX() - label.minX()) <= 4) return true;
        }
        return false;
    };
    return nearestSibling(v, [&](const View& s) -> std::optional<double> {
        if (!isNamingLabel(s)) return std::nullopt;
        const draw::Rect r = inWindow(s);
        if (headsAnother(r)) return std::nullopt;
        const double gap = me.minX() - r.maxX();
        const bool sameRow = std::abs(r.midY() - me.midY()) <= std::max(me.size.height, r.size.height) / 2;
        // A label's frame may reach under the control it names, but it starts
        // left of it (its text is at its left).
        const bool under = r.minX() <= me.minX() - 8 && r.maxX() < me.maxX();
        if (!sameRow || gap > 160 || (gap < -8 && !under) || blocked(r)) return std::nullopt;
        return std::abs(gap);
    });
}

// The label just above the view, over its left part, that names no control
// on its own row.
const View* labelAbove(const View& v) {
    const View* sup = v.superview();
    if (!sup) return nullptr;
    const draw::Rect me = inWindow(v);
    auto claimed = [&](const View* label) {
        for (const auto& s : sup->subviews())
            if (s.get() != &v && takesALabel(*s) && labelLeftOf(*s) == label) return true;
        return false;
    };
    return nearestSibling(v, [&](const View& s) -> std::optional<double> {
        if (!isNamingLabel(s)) return std::nullopt;
        const draw::Rect r = inWindow(s);
        const double gap = r.minY() - me.maxY();
        const bool over = r.minX() < me.maxX() && r.maxX() > me.minX() - 4 && r.minX() >= me.minX() - 24;
        if (!over || gap < -2 || gap > 24 || claimed(&s)) return std::nullopt;
        return gap;
    });
}

// Accepts null, so the result of a label search can be passed straight in; no label and a label
// without a name both give an empty string.
std::string nameOf(const View* label) { return label ? withoutColon(label->accessibilityLabel()) : std::string(); }

// A control in a table's cell (a row's editing field among them) goes by the
// title of the cell's column; in a column without one, by the table's name.
std::string columnTitleOf(const View& v) {
    for (const View* p = v.superview(); p; p = p->superview())
        if (auto* table = dynamic_cast<const TableView*>(p)) {
            const draw::Rect r = v.convertRectToView(v.bounds(), table);
            const long c = table->columnAtPoint({r.midX(), r.midY()});
            std::string title =
                c >= 0 && c < long(table->tableColumns().size()) ? table->tableColumns()[std::size_t(c)].title : std::string();
            return title.empty() ? table->accessibilityLabel() : title;
        }
    return {};
}

// A control alone in a plain container (a tray, a box drawn around it) goes
// by the container's name: the one its owner gave it, else its label.
std::string nameOfPlainContainer(const View& v) {
    // Only a direct superview with the role Unknown counts. Scroll views are excluded here;
    // View::accessibilityLabel searches beside them by itself.
    const View* box = v.superview();
    if (!box || box->accessibilityRole() != AccessibilityRole::Unknown || dynamic_cast<const ScrollView*>(box))
        return {};
    // The count takes in the view itself, so 1 means that it is alone. Hidden siblings and plain
    // views that show no role do not count, which lets a box hold decoration beside its control.
    int shown = 0;
    for (const auto& s : box->subviews())
        if (!s->isHidden() && s->accessibilityRole() != AccessibilityRole::Unknown) ++shown;
    if (shown != 1) return {};
    if (!box->accessibilityTitle().empty()) return box->accessibilityTitle();
    // The container is searched from as if it were the control, so a label beside or above the box
    // names what is inside it.
    return nameOf(box->accessibilityLabelView());
}

// The control just left of the view on its row (touching it) whose value the
// view shows, steps or picks: a slider's value field, a field's stepper, a
// field's list of standard values.
const View* partnerLeftOf(const View& v) {
    // Frames are compared without conversion, because both views are siblings and share the
    // superview's coordinates.
    const AccessibilityRole mine = v.accessibilityRole();
    const draw::Rect me = v.frame();
    return nearestSibling(v, [&](const View& s) -> std::optional<double> {
        const AccessibilityRole r = s.accessibilityRole();
        // The pairs run one way: a stepper, pop-up or combo box leans on a text field, and a text
        // field on a slider. A slider has no partner, so a name asked for along slider, field and
        // stepper passes at most two steps and ends.
        const bool partner = ((mine == AccessibilityRole::Stepper || mine == AccessibilityRole::PopUpButton ||
                               mine == AccessibilityRole::ComboBox) &&
                              r == AccessibilityRole::TextField) ||
                             (mine == AccessibilityRole::TextField && r == AccessibilityRole::Slider);
        if (!partner) return std::nullopt;
        const draw::Rect f = s.frame();
        const double gap = me.minX() - f.maxX();
        // The two must nearly touch. A slider that ends at 200 and a field that starts at 206 have
        // gap 6 and pair up; a field that starts at 212 has gap 12 and does not.
        if (gap < -1 || gap > 8 || std::abs(f.midY() - me.midY()) > me.size.height / 2) return std::nullopt;
        return gap;
    });
}

// Whether a title has no letter and no figure: only punctuation, arrows,
// mathematical and technical signs, shapes and pictographs.
bool isOnlySymbols(const std::string& title) {
    for (std::size_t i = 0; i < title.size();) {
        const auto c = static_cast<unsigned char>(title[i]);
        char32_t cp = c;
        std::size_t n = 1;
        if (c >= 0xF0) cp = c & 0x07, n = 4;
        else if (c >= 0xE0) cp = c & 0x0F, n = 3;
        else if (c >= 0xC0) cp = c & 0x1F, n = 2;
        for (std::size_t k = 1; k < n && i + k < title.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(title[i + k]) & 0x3F);
        i += n;
        if (cp < 0x80) {
            if (std::isalnum(static_cast<int>(cp))) return false;
        } else if (cp < 0x2000 || (cp >= 0x2C00 && cp < 0x1F000)) {
            return false;  // letters and figures of every script (and ½)
        }
    }
    return true;
}

// A plus or a minus beside a slider or a field steps it: it goes by the
// step, as a stepper's arrows do ("Increase Width").
std::string stepNameOf(const View& button, const std::string& title) {
    const bool up = title == "+";
    if (!up && title != "-" && title != "\u2212") return {};
    const draw::Rect me = inWindow(button);
    const View* stepped = nearestSibling(button, [&](const View& s) -> std::optional<double> {
        const AccessibilityRole r = s.accessibilityRole();
        if (r != AccessibilityRole::Slider && r != AccessibilityRole::TextField && r != AccessibilityRole::Stepper)
            return std::nullopt;
        const draw::Rect f = inWindow(s);
        if (std::abs(f.midY() - me.midY()) > me.size.height / 2) return std::nullopt;
        const double gap = f.minX() >= me.maxX() ? f.minX() - me.maxX() : me.minX() - f.maxX();
        if (gap < -1 || gap > 32) return std::nullopt;
        return gap;
    });
    if (!stepped) return {};
    const std::string name = stepped->accessibilityLabel();
    return name.empty() ? std::string() : (up ? "Increase " : "Decrease ") + name;
}

}  // namespace

const View* View::accessibilityLabelView() const {
    // A label on the same row beats one above, even when the one above is nearer. Null when
    // neither fits or the view is in no window.
    const View* l = labelLeftOf(*this);
    return l ? l : labelAbove(*this);
}

// ---- Control


std::string Control::accessibilityLabel() const {
    if (!accessibilityTitle().empty()) return accessibilityTitle();
    std::string name = accessibilityShownTitle();
    if (!name.empty() && isButtonRole(accessibilityRole()) && isOnlySymbols(name)) {
        // A symbol read out says nothing of what the button does.
        if (!toolTip().empty()) return toolTip();
        std::string step = stepNameOf(*this, name);
        if (!step.empty()) return step;
        // Elsewhere a plus adds an entry and a minus removes one (under a list).
        if (name == "+") return "Add";
        if (name == "-" || name == "\u2212") return "Remove";
    }
    if (!name.empty()) return name;
    if (isButtonRole(accessibilityRole())) {
        if (!toolTip().empty()) return toolTip();
        if (action()) {
            Menu* menu = Application::shared().mainMenu();
            std::string t = menu ? menuTitleForAction(*menu, action(), tag(), true) : std::string();
            if (t.empty() && menu) t = menuTitleForAction(*menu, action(), tag(), false);
            if (!t.empty()) return withoutColon(t);
        }
        return nameOf(accessibilityLabelView());
    }
    name = nameOf(labelLeftOf(*this));
    if (name.empty()) name = toolTip();
    if (name.empty()) name = nameOf(labelAbove(*this));
    // A slider's value field and a field's stepper go by their partner's name.
    if (name.empty())
        if (const View* partner = partnerLeftOf(*this)) name = partner->accessibilityLabel();
    if (name.empty()) name = columnTitleOf(*this);
    if (name.empty()) name = nameOfPlainContainer(*this);
    // A pop-up nothing names goes by the item it shows, as the desktop's own do.
    if (name.empty() && accessibilityRole() == AccessibilityRole::PopUpButton) name = accessibilityValue();
    return name;
}

// Sets only enabled and leaves the other fields as they came, so an override calls this first and
// then adds its own.
void Control::accessibilityState(AccessibilityState& state) const { state.enabled = isEnabled(); }

unsigned Control::accessibilityActions() const {
    return isEnabled() && acceptsFirstResponder() ? unsigned(A::Focus) : 0u;
}

bool Control::accessibilityPerformAction(unsigned action) {
    // Checked here because View's version knows nothing of enabled and would let a disabled
    // control take the focus.
    if (!isEnabled()) return false;
    return View::accessibilityPerformAction(action);
}

// ---- Button

AccessibilityRole Button::accessibilityRole() const {
    // PushOnPushOff and Toggle buttons keep the role Button; that they can be on or off shows in
    // the checkable state instead.
    switch (buttonType()) {
    case ButtonType::Switch: return AccessibilityRole::CheckBox;
    case ButtonType::Radio: return AccessibilityRole::RadioButton;
    case ButtonType::MomentaryPushIn:
        // A flat title that does nothing is a label (the title of a field beside it).
        if (!isBordered() && !action() && !title().empty()) return AccessibilityRole::StaticText;
        return AccessibilityRole::Button;
    default: return AccessibilityRole::Button;
    }
}

std::string Button::accessibilityShownTitle() const { return title(); }

// Takes checkable from accessibilityState, so the list of on-off button types is kept in one
// place. A button that cannot be on or off has no value.
std::string Button::accessibilityValue() const {
    AccessibilityState s;
    accessibilityState(s);
    return s.checkable ? checkValue(state()) : std::string();
}

void Button::accessibilityState(AccessibilityState& s) const {
    Control::accessibilityState(s);
    const ButtonType t = buttonType();
    s.checkable = t == ButtonType::Switch || t == ButtonType::Radio || t == ButtonType::PushOnPushOff ||
                  t == ButtonType::Toggle;
    // Both flags depend on checkable, so a momentary button never reports checked, whatever its
    // state() says. At most one of the two is true.
    s.checked = s.checkable && state() == ControlState::On;
    s.mixed = s.checkable && state() == ControlState::Mixed;
}

unsigned Button::accessibilityActions() const {
    // A button that serves as a label has the role StaticText and must not be offered as something
    // to press.
    if (!isEnabled() || accessibilityRole() == AccessibilityRole::StaticText) return 0;
    AccessibilityState s;
    accessibilityState(s);
    return A::Press | (s.checkable ? A::Toggle : 0u) | Control::accessibilityActions();
}

bool Button::accessibilityPerformAction(unsigned action) {
    if (!isEnabled()) return false;
    // Press and Toggle lead to the same click. Neither asks for a particular state; the click
    // decides what comes next, as it does for the mouse.
    if (action == A::Press || action == A::Toggle) {
        performClick(this);
        return true;
    }
    return Control::accessibilityPerformAction(action);
}

AccessibilityRole ContextButton::accessibilityRole() const { return AccessibilityRole::MenuButton; }
unsigned ContextButton::accessibilityActions() const {
    return isEnabled() ? (A::Press | A::ShowMenu | Control::accessibilityActions()) : 0u;
}

// ---- PopUpButton

namespace {

// The index counts all the items of the button's menu, separators and hidden ones included, so it
// can be handed to itemAtIndex and chooseItemAtIndex unchanged.
class PopUpItem : public Part<PopUpButton> {
public:
    using Part::Part;
    // Looked up anew for every question, since the menu may have changed since the element was
    // made. The other methods therefore test for null, and a null item makes the element invalid.
    MenuItem* item() const { return view_->itemAtIndex(index_); }
    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::MenuItem; }
    std::string accessibilityTitle() const override { return item() ? item()->title() : std::string(); }
    draw::Rect accessibilityFrame() const override { return {}; }  // inside the closed menu
    void accessibilityState(AccessibilityState& s) const override {
        MenuItem* i = item();
        s.enabled = i && i->isEnabled();
        s.checkable = true;
        s.checked = i && i->state() == ControlState::On;
        s.mixed = i && i->state() == ControlState::Mixed;
        s.selectable = true;
        // In a pull-down the items are commands and none counts as the current choice, so selected
        // stays false there.
        s.selected = !view_->pullsDown() && view_->indexOfSelectedItem() == index_;
    }
    bool isAccessibilityValid() const override { return item() != nullptr; }
    bool accessibilitySupportsPress() const override { return item() && item()->isEnabled() && view_->isEnabled(); }
    bool accessibilityPerformPress() override {
        if (!accessibilitySupportsPress()) return false;
        // Copied because the lambda outlives this call and may outlive the element.
        const long i = index_;
        return soon([i](PopUpButton& b) { b.chooseItemAtIndex(i); });
    }
};

}  // namespace

AccessibilityRole PopUpButton::accessibilityRole() const {
    return pullsDown() ? AccessibilityRole::MenuButton : AccessibilityRole::PopUpButton;
}

// A pull-down has no choice to report. For a pop-up this is also the last resort for its name in
// Control::accessibilityLabel.
std::string PopUpButton::accessibilityValue() const { return pullsDown() ? std::string() : titleOfSelectedItem(); }

// A pull-down shows a fixed title (its first item), which names it.
std::string PopUpButton::accessibilityShownTitle() const { return pullsDown() ? title() : std::string(); }

unsigned PopUpButton::accessibilityActions() const {
    return isEnabled() ? (A::Press | A::ShowMenu | Control::accessibilityActions()) : 0u;
}

bool PopUpButton::accessibilityPerformAction(unsigned action) {
    if (!isEnabled()) return false;
    // Press and ShowMenu both open the menu; anything else, such as Focus, goes to Control.
    if (action != A::Press && action != A::ShowMenu) return Control::accessibilityPerformAction(action);
    // The mouse event made below needs the window and a point in its coordinates, so a button in
    // no window reports failure.
    if (!window()) return false;
    // The menu opens over the button, as for a press at its corner.
    Event at = Event::mouse(EventType::LeftMouseDown, convertPointToView(bounds().origin, nullptr), window());
    showMenu(at);
    return true;
}

// Separators and hidden items are skipped but the numbering is not closed up: "Small", a separator
// and "Large" give elements with the indexes 0 and 2.
std::vector<AccessibilityElementRef> PopUpButton::accessibilityChildElements() const {
    std::vector<AccessibilityElementRef> out;
    // A pull-down's first item is its title, not a choice.
    for (long i = pullsDown() ? 1 : 0; i < long(numberOfItems()); ++i) {
        MenuItem* item = itemAtIndex(i);
        if (item->isSeparatorItem() || item->isHidden()) continue;
        out.push_back(std::make_shared<PopUpItem>(this, i));
    }
    return out;
}

// ---- ComboBox, TextField

AccessibilityRole ComboBox::accessibilityRole() const { return AccessibilityRole::ComboBox; }
unsigned ComboBox::accessibilityActions() const {
    // ShowMenu is offered only when there is something to list, the same condition
    // accessibilityPerformAction tests.
    return TextField::accessibilityActions() | (isEnabled() && numberOfItems() ? unsigned(A::ShowMenu) : 0u);
}
bool ComboBox::accessibilityPerformAction(unsigned action) {
    if (action != A::ShowMenu) return TextField::accessibilityPerformAction(action);
    if (!isEnabled() || !numberOfItems()) return false;
    // popUpList answers the picked index; a negative one leaves the text as it is. The action
    // still succeeds then, because the list was shown.
    const long picked = popUpList();
    if (picked >= 0) selectItemAtIndex(picked);
    return true;
}

AccessibilityRole TextField::accessibilityRole() const {
    // The role follows isEditable alone, so a field changes between TextField and StaticText at
    // run time, and with it whether it takes a label or can be one.
    return isEditable() ? AccessibilityRole::TextField : AccessibilityRole::StaticText;
}

std::string TextField::accessibilityLabel() const {
    if (!accessibilityTitle().empty()) return accessibilityTitle();
    // A label is named by what it says.
    if (!isSelectable()) return stringValue();
    std::string name = Control::accessibilityLabel();
    // The placeholder is the last resort, used when no title, label, tool tip, partner, column or
    // container gave a name.
    return name.empty() ? placeholderString() : name;
}

std::string TextField::accessibilityValue() const { return stringValue(); }

// A selectable text that cannot be edited is readOnly; a plain label is neither editable nor
// readOnly.
void TextField::accessibilityState(AccessibilityState& s) const {
    Control::accessibilityState(s);
    s.editable = isEditable();
    s.readOnly = !isEditable() && isSelectable();
}

unsigned TextField::accessibilityActions() const {
    // Goes by isSelectable in place of acceptsFirstResponder, so read-only text that can be
    // selected may be focused but a label may not. accessibilityPerformAction repeats these
    // conditions; change them together.
    return isEnabled() && isSelectable() && window() ? unsigned(A::Focus) : 0u;
}

bool TextField::accessibilityPerformAction(unsigned action) {
    if (action != A::Focus || !isEnabled() || !isSelectable() || !window()) return false;
    return window()->makeFirstResponder(this);
}

// ---- Slider, Stepper

AccessibilityRole Slider::accessibilityRole() const { return AccessibilityRole::Slider; }
std::string Slider::accessibilityValue() const { return formatNumber(doubleValue()); }
bool Slider::accessibilityNumber(AccessibilityNumber& n) const {
    n.value = doubleValue();
    n.minimum = minValue();
    n.maximum = maxValue();
    // A step is given only when the slider stops at its marks. With 5 marks from 0 to 100 it is
    // 100 / 4 = 25. The test for more than one mark also prevents a division by zero.
    n.step = allowsTickMarkValuesOnly() && numberOfTickMarks() > 1 ? (maxValue() - minValue()) / (numberOfTickMarks() - 1)
                                                                  : 0;
    // True tells the caller that n was filled in; View's version answers false for views without a
    // numeric value.
    return true;
}
unsigned Slider::accessibilityActions() const {
    return isEnabled() ? (A::Increment | A::Decrement | Control::accessibilityActions()) : 0u;
}
bool Slider::accessibilityPerformAction(unsigned action) {
    if (!isEnabled()) return false;
    if (action != A::Increment && action != A::Decrement) return Control::accessibilityPerformAction(action);
    // One step, as the arrow keys take it.
    if (action == A::Increment) moveRight(this);
    else moveLeft(this);
    // Answered for every step taken, without checking whether the value moved.
    return true;
}

AccessibilityRole Stepper::accessibilityRole() const { return AccessibilityRole::Stepper; }
std::string Stepper::accessibilityValue() const { return formatNumber(doubleValue()); }
bool Stepper::accessibilityNumber(AccessibilityNumber& n) const {
    n.value = doubleValue();
    n.minimum = minValue();
    n.maximum = maxValue();
    // Always the stepper's own increment, unlike the slider, whose step is 0 when it moves freely.
    n.step = increment();
    return true;
}
unsigned Stepper::accessibilityActions() const {
    return isEnabled() ? (A::Increment | A::Decrement | Control::accessibilityActions()) : 0u;
}
bool Stepper::accessibilityPerformAction(unsigned action) {
    if (!isEnabled()) return false;
    if (action != A::Increment && action != A::Decrement) return Control::accessibilityPerformAction(action);
    // The action is sent after the step, so that whoever receives it reads the new value.
    step(action == A::Increment ? 1 : -1);
    sendAction();
    return true;
}

// ---- ColorWell

AccessibilityRole ColorWell::accessibilityRole() const { return AccessibilityRole::ColorWell; }
// Reads as hexadecimal red, green and blue, followed by the opacity when it is below 1. Red 1,
// green 0.5, blue 0 gives "#FF8000", since 127.5 rounds to 128 (80); at alpha 0.5 it is "#FF8000
// 50%".
std::string ColorWell::accessibilityValue() const {
    const draw::Color& c = color();
    char buf[64];
    // Clamped first, because a component outside 0 to 1 would not fit the two digits it is printed
    // in.
    auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    if (c.alpha() < 1)
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X %d%%", byte(c.red()), byte(c.green()), byte(c.blue()),
                      int(std::lround(c.alpha() * 100)));
    else
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.red()), byte(c.green()), byte(c.blue()));
    return buf;
}
unsigned ColorWell::accessibilityActions() const {
    return isEnabled() ? (A::Press | Control::accessibilityActions()) : 0u;
}

// ---- SegmentedControl

namespace {

class SegmentElement : public Part<SegmentedControl> {
public:
    using Part::Part;
    int s() const { return int(index_); }
    AccessibilityRole accessibilityRole() const override {
        // The tracking mode is asked each time, so the same segment changes role when the mode
        // changes. Only momentary segments go on to the test below.
        switch (view_->trackingMode()) {
        case SegmentSwitchTracking::SelectOne: return AccessibilityRole::RadioButton;
        case SegmentSwitchTracking::SelectAny: return AccessibilityRole::CheckBox;
        case SegmentSwitchTracking::Momentary: break;
        }
        // Without an action of the control, a momentary segment with a menu can only open that
        // menu. accessibilityPerformAction uses the same test to decide what a press does.
        return view_->menuForSegment(s()) && !view_->action() ? AccessibilityRole::MenuButton : AccessibilityRole::Button;
    }
    std::string accessibilityTitle() const override {
        std::string t = view_->labelForSegment(s());
        if (t.empty()) t = view_->toolTipForSegment(s());
        return t;
    }
    std::string accessibilityDescription() const override {
        // The tool tip is given only when a label supplies the title. Without a label it already
        // is the title and would be read twice.
        return view_->labelForSegment(s()).empty() ? std::string() : view_->toolTipForSegment(s());
    }
    draw::Rect accessibilityFrame() const override { return onScreen(*view_, view_->rectForSegment(s())); }
    void accessibilityState(AccessibilityState& st) const override {
        st.enabled = view_->isEnabled() && view_->isEnabledForSegment(s());
        st.checkable = view_->trackingMode() != SegmentSwitchTracking::Momentary;
        // A momentary segment is never reported as checked, even if the control marks it as
        // selected.
        st.checked = st.checkable && view_->isSelectedForSegment(s());
    }
    bool isAccessibilityValid() const override { return s() < view_->segmentCount(); }
    bool isAccessibilityFocused() const override {
        // The control is the first responder, never the segment, so the focus is the pair of a
        // focused control and its focused segment.
        return view_->window() && view_->window()->firstResponder() == view_ && view_->focusedSegment() == s();
    }
    unsigned accessibilityActions() const override {
        if (!view_->isEnabled() || !view_->isEnabledForSegment(s())) return 0;
        return A::Press | (view_->menuForSegment(s()) ? unsigned(A::ShowMenu) : 0u);
    }
    bool accessibilitySupportsPress() const override { return accessibilityActions() & A::Press; }
    bool accessibilityPerformPress() override { return accessibilityPerformAction(A::Press); }
    bool accessibilityPerformAction(unsigned action) override {
        // Tests the offered bits, which covers disabled segments and a ShowMenu for a segment
        // without a menu in one go.
        if (!(accessibilityActions() & action)) return false;
        const int seg = s();
        // A segment whose menu is its only use opens it, as its press does.
        if (action == A::ShowMenu || (view_->menuForSegment(seg) && !view_->action()))
            return soon([seg](SegmentedControl& c) { c.showMenuForSegment(seg); });
        return soon([seg](SegmentedControl& c) { c.clickSegment(seg); });
    }
};

}  // namespace

AccessibilityRole SegmentedControl::accessibilityRole() const { return AccessibilityRole::Group; }

std::vector<AccessibilityElementRef> SegmentedControl::accessibilityChildElements() const {
    std::vector<AccessibilityElementRef> out;
    for (int i = 0; i < segmentCount(); ++i) out.push_back(std::make_shared<SegmentElement>(this, i));
    return out;
}

// ---- Matrix

namespace {

class MatrixCell : public Part<Matrix> {
public:
    // Cells are numbered row by row: in a matrix of 3 columns, row 1, column 2 is 1 * 3 + 2 = 5.
    MatrixCell(const Matrix* m, int row, int column) : Part(m, long(row) * m->numberOfColumns() + column) {}
    // Undoes the numbering with the present number of columns: with 3 columns, 5 / 3 is row 1 and
    // 5 % 3 is column 2. If the number of columns changes, the same index means another place. The
    // test avoids dividing by zero once the matrix is empty.
    int row() const { return view_->numberOfColumns() ? int(index_ / view_->numberOfColumns()) : 0; }
    int column() const { return view_->numberOfColumns() ? int(index_ % view_->numberOfColumns()) : 0; }
    ButtonCell* cell() const { return view_->cellAtRow(row(), column()); }
    AccessibilityRole accessibilityRole() const override {
        // Matrix itself answers only List or Group, so this serves views derived from it that
        // answer TabGroup. It comes first, so that a row of tabs in Radio mode shows as tabs and
        // not as radio buttons.
        if (view_->accessibilityRole() == AccessibilityRole::TabGroup) return AccessibilityRole::Tab;
        if (view_->mode() == MatrixMode::List) return AccessibilityRole::ListItem;
        ButtonCell* c = cell();
        if (view_->mode() == MatrixMode::Radio || (c && c->buttonType() == ButtonType::Radio))
            return AccessibilityRole::RadioButton;
        if (c && c->buttonType() == ButtonType::Switch) return AccessibilityRole::CheckBox;
        return AccessibilityRole::Button;
    }
    std::string accessibilityTitle() const override { return view_->accessibilityTitleOfCell(row(), column()); }
    draw::Rect accessibilityFrame() const override { return onScreen(*view_, view_->cellFrameAtRow(row(), column())); }
    void accessibilityState(AccessibilityState& s) const override {
        ButtonCell* c = cell();
        s.enabled = view_->isEnabled() && c && c->isEnabled();
        // Tabs, list items and radio buttons are selected when on; other cells checked.
        const bool listLike = view_->mode() == MatrixMode::List || view_->mode() == MatrixMode::Radio ||
                              view_->accessibilityRole() == AccessibilityRole::TabGroup;
        s.selectable = listLike;
        // The list-like cells are left out, as their being on is reported as selected.
        s.checkable = !listLike && c &&
                      (c->buttonType() == ButtonType::Switch || c->buttonType() == ButtonType::Radio ||
                       c->buttonType() == ButtonType::PushOnPushOff || c->buttonType() == ButtonType::Toggle);
        const bool on = c && c->state() == ControlState::On;
        if (listLike) s.selected = on;
        // Cells of a Radio matrix are not checkable here but report both selected and checked when
        // on. The next line takes checked away again for tabs, which may run in Radio mode.
        s.checked = (s.checkable || view_->mode() == MatrixMode::Radio) && on;
        if (view_->accessibilityRole() == AccessibilityRole::TabGroup) s.checked = false;
        s.mixed = s.checkable && c && c->state() == ControlState::Mixed;
    }
    // Both tests matter: the place may hold no cell, or the matrix may have shrunk below the index
    // since the element was made.
    bool isAccessibilityValid() const override { return cell() != nullptr && index_ < long(view_->cells().size()); }
    bool isAccessibilityFocused() const override {
        return view_->window() && view_->window()->firstResponder() == view_ && view_->keyCell() == cell();
    }
    bool accessibilitySupportsPress() const override { return view_->isEnabled() && cell() && cell()->isEnabled(); }
    bool accessibilityPerformPress() override {
        if (!accessibilitySupportsPress()) return false;
        const int r = row(), c = column();
        // Goes by row and column and not by the cell pointer, since the cells may be replaced
        // before the next turn.
        return soon([r, c](Matrix& m) { m.accessibilityPressCell(r, c); });
    }
};

}  // namespace

AccessibilityRole Matrix::accessibilityRole() const {
    return mode() == MatrixMode::List ? AccessibilityRole::List : AccessibilityRole::Group;
}

std::vector<AccessibilityElementRef> Matrix::accessibilityChildElements() const {
    std::vector<AccessibilityElementRef> out;
    for (int r = 0; r < numberOfRows(); ++r)
        for (int c = 0; c < numberOfColumns(); ++c)
            if (cellAtRow(r, c) && !cellAtRow(r, c)->isTransparent())
                out.push_back(std::make_shared<MatrixCell>(this, r, c));
    return out;
}

void Matrix::accessibilityPressCell(int row, int column) { clickCellAtRow(row, column); }

std::string Matrix::accessibilityTitleOfCell(int row, int column) const {
    ButtonCell* c = cellAtRow(row, column);
    if (!c) return {};
    if (!c->title().empty()) return c->title();
    const draw::Rect f = cellFrameAtRow(row, column);
    // Matrix tool tips are found by position, so the cell's middle is used as the point to ask
    // for.
    std::string t = toolTipAtPoint({f.midX(), f.midY()});
    if (!t.empty()) return t;
    // A cell that shows only a picture goes by the matrix's name, and its place when it is one of several.
    t = accessibilityLabel();
    if (t.empty() || cells().size() < 2) return t;
    // The place counts from 1 across the rows. With 3 columns, the cell at row 1, column 0 of a
    // matrix named "Anchor" is "Anchor 4".
    return t + " " + std::to_string(long(row) * numberOfColumns() + column + 1);
}

// ---- TableView, OutlineView

namespace {

class RowElement : public Part<TableView> {
public:
    using Part::Part;
    AccessibilityRole accessibilityRole() const override {
        return view_->accessibilityRole() == AccessibilityRole::Outline ? AccessibilityRole::OutlineItem
                                                                        : AccessibilityRole::ListItem;
    }
    std::string accessibilityTitle() const override { return view_->accessibilityTitleOfRow(index_); }
    draw::Rect accessibilityFrame() const override {
        // Cut to the part of the table that shows, so a row scrolled partly out reports only its
        // visible strip and not an area covered by other views.
        draw::Rect r = draw::intersectionRect(view_->rectOfRow(index_), view_->visibleRect());
        return onScreen(*view_, r);
    }
    void accessibilityState(AccessibilityState& s) const override {
        s.selectable = true;
        s.selected = view_->selectedRowIndexes().contains(index_);
        // Called last, so the view can add to the state of a row; OutlineView fills in expandable
        // and expanded, and TableView adds nothing.
        view_->accessibilityStateOfRow(index_, s);
    }
    bool isAccessibilityValid() const override { return index_ < view_->numberOfRows(); }
    bool isAccessibilityFocused() const override {
        // With several rows selected, only the one selectedRow answers has the focus, while each
        // of them reports selected.
        return view_->window() && view_->window()->firstResponder() == view_ && view_->selectedRow() == index_;
    }
    unsigned accessibilityActions() const override {
        AccessibilityState s;
        accessibilityState(s);
        // Toggle depends on the expandable state, so it appears only on outline rows that can
        // open; a plain table's rows offer just Press.
        return A::Press | (s.expandable ? unsigned(A::Toggle) : 0u);
    }
    bool accessibilitySupportsPress() const override { return true; }
    bool accessibilityPerformPress() override {
        const long r = index_;
        // A press selects the row and brings it into view. The set holds this row alone.
        return soon([r](TableView& t) {
            IndexSet rows;
            rows.insert(r);
            t.selectRowIndexes(rows, false);
            t.scrollRowToVisible(r);
        });
    }
    bool accessibilityPerformAction(unsigned action) override {
        if (action == A::Press) return accessibilityPerformPress();
        if (action != A::Toggle || !(accessibilityActions() & A::Toggle)) return false;
        const long r = index_;
        // Runs on the next turn, by which time the rows may have moved, so accessibilityToggleRow
        // looks the item up and tests it again.
        return soon([r](TableView& t) { t.accessibilityToggleRow(r); });
    }
};

// The text a view of a cell shows: its own, else that of its subviews.
void cellText(View& v, std::string& out) {
    // Leaves out the whole subtree, as a hidden view's subviews do not show either.
    if (v.isHidden()) return;
    std::string t;
    if (auto* cell = dynamic_cast<TableCellView*>(&v)) t = cell->stringValue();
    else if (v.accessibilityRole() == AccessibilityRole::StaticText || v.accessibilityRole() == AccessibilityRole::TextField)
        t = v.accessibilityValue();
    // The separator goes in only between texts. Since out is shared by the whole walk and by all
    // columns of a row, cells showing "Notes" and "12 KB" read "Notes, 12 KB".
    if (!t.empty()) {
        if (!out.empty()) out += ", ";
        out += t;
    }
    for (auto& s : v.subviews()) cellText(*s, out);
}

}  // namespace

AccessibilityRole TableView::accessibilityRole() const { return AccessibilityRole::List; }

// A table that no label or title names goes by its columns' titles, as its
// header shows them.
std::string TableView::accessibilityLabel() const {
    std::string name = View::accessibilityLabel();
    if (!name.empty()) return name;
    for (const TableColumn& c : tableColumns()) {
        if (c.title.empty()) continue;
        if (!name.empty()) name += ", ";
        name += c.title;
    }
    return name;
}

// Makes an element for each row, scrolled out of view or not. Rows out of view are listed with an
// empty frame.
std::vector<AccessibilityElementRef> TableView::accessibilityChildElements() const {
    std::vector<AccessibilityElementRef> out;
    const long n = numberOfRows();
    // The clamp matters because a negative count turned into size_t would ask for an enormous
    // reservation.
    out.reserve(std::size_t(std::max(0L, n)));
    for (long r = 0; r < n; ++r) out.push_back(std::make_shared<RowElement>(this, r));
    return out;
}

AccessibilityElementRef TableView::accessibilityFocusedElement() const {
    // Follows the selection alone; whether the table itself has the focus is tested in
    // RowElement::isAccessibilityFocused. No selection or a stale row gives null.
    const long r = selectedRow();
    return r >= 0 && r < numberOfRows() ? std::make_shared<RowElement>(this, r) : nullptr;
}

std::string TableView::accessibilityTitleOfRow(long row) {
    if (row < 0 || row >= numberOfRows()) return {};
    std::string t = typeSelectStringForRow(row);
    if (!t.empty()) return t;
    for (long c = 0; c < long(tableColumns().size()); ++c)
        if (View* v = viewAtColumn(c, row, false)) cellText(*v, t);
    // A row that shows no text yet (its fields empty, only buttons) goes by its place.
    if (t.empty()) t = fnd::localizedString("Row") + " " + std::to_string(row + 1);
    return t;
}

// A plain table has nothing to add to what RowElement already set.
void TableView::accessibilityStateOfRow(long, AccessibilityState&) {}

AccessibilityRole OutlineView::accessibilityRole() const { return AccessibilityRole::Outline; }

void OutlineView::accessibilityStateOfRow(long row, AccessibilityState& s) {
    OutlineItem item = itemAtRow(row);
    // Items that cannot open keep expandable false, and so RowElement offers no Toggle for them.
    if (!item || !isExpandable(item)) return;
    s.expandable = true;
    s.expanded = isItemExpanded(item);
}

void OutlineView::accessibilityToggleRow(long row) {
    OutlineItem item = itemAtRow(row);
    if (!item || !isExpandable(item)) return;
    // The present state is read here, when the toggle runs, and not when the desktop asked for it.
    if (isItemExpanded(item)) collapseItem(item);
    else expandItem(item);
}

// ---- ImageView, WrappingLabel, ProgressIndicator, ShortcutRecorder, TextView

AccessibilityRole ImageView::accessibilityRole() const { return AccessibilityRole::Image; }

AccessibilityRole WrappingLabel::accessibilityRole() const { return AccessibilityRole::StaticText; }
// A title given by the owner replaces the text as the name; otherwise the label is named by what
// it says.
std::string WrappingLabel::accessibilityLabel() const {
    return accessibilityTitle().empty() ? stringValue() : accessibilityTitle();
}

AccessibilityRole ProgressIndicator::accessibilityRole() const { return AccessibilityRole::ProgressIndicator; }
std::string ProgressIndicator::accessibilityValue() const {
    // An indeterminate bar has no percentage, and an empty or reversed range would divide by zero
    // or give a senseless figure.
    if (isIndeterminate() || maxValue() <= minValue()) return {};
    // The value counts from the minimum: 30 in a range from 20 to 60 is 10 / 40, read as "25%".
    return std::to_string(int(std::lround((doubleValue() - minValue()) / (maxValue() - minValue()) * 100))) + "%";
}
bool ProgressIndicator::accessibilityNumber(AccessibilityNumber& n) const {
    if (isIndeterminate()) return false;
    n.value = doubleValue();
    n.minimum = minValue();
    n.maximum = maxValue();
    // step is left as the caller passed it, 0 by default, since a progress bar cannot be stepped.
    return true;
}

AccessibilityRole ShortcutRecorder::accessibilityRole() const { return AccessibilityRole::Button; }
std::string ShortcutRecorder::accessibilityValue() const { return displayedText(); }
unsigned ShortcutRecorder::accessibilityActions() const {
    return isEnabled() ? (A::Press | Control::accessibilityActions()) : 0u;
}
bool ShortcutRecorder::accessibilityPerformAction(unsigned action) {
    if (!isEnabled()) return false;
    // Answers what beginRecording answers, so a recorder that does not start reports failure.
    if (action == A::Press) return beginRecording();
    return Control::accessibilityPerformAction(action);
}

AccessibilityRole TextView::accessibilityRole() const {
    return isEditable() ? AccessibilityRole::TextArea : AccessibilityRole::StaticText;
}
std::string TextView::accessibilityValue() const { return string(); }
// Leaves enabled as it came, and otherwise follows the same rule as TextField: selectable but not
// editable is readOnly.
void TextView::accessibilityState(AccessibilityState& s) const {
    s.editable = isEditable();
    s.readOnly = !isEditable() && isSelectable();
}
// The same conditions as in accessibilityPerformAction, so Focus is offered only when it can be
// tried.
unsigned TextView::accessibilityActions() const { return isSelectable() && window() ? unsigned(A::Focus) : 0u; }
bool TextView::accessibilityPerformAction(unsigned action) {
    if (action != A::Focus || !isSelectable() || !window()) return false;
    return window()->makeFirstResponder(this);
}

// ---- elements

unsigned AccessibilityElement::accessibilityActions() const { return accessibilitySupportsPress() ? A::Press : 0u; }
// Used by elements that override only the press pair, such as pop-up items and matrix cells. An
// action other than exactly Press fails, and support is tested again because it may have ended
// since the desktop listed the actions.
bool AccessibilityElement::accessibilityPerformAction(unsigned action) {
    return action == A::Press && accessibilitySupportsPress() && accessibilityPerformPress();
}

}  // namespace kit
