// Accessibility on Qt. A control's widget gets an interface that answers
// from the control (its role, name, value, states and actions), and its
// elements as children when it has any. The content widget of each window
// gets an interface whose children are its native widgets and then the views
// that draw themselves and have a role; each such view's interface lists the
// view's elements, each element's interface its child elements. View and
// element interfaces are not QObjects: they are registered with Qt's
// accessibility cache by id and kept per view, one per distinct element, so
// elements made afresh map to the same object.

#include "kit/Accessibility.h"

#include <QAccessible>
#include <QAction>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "foundation/RunLoop.h"
#include "kit/AccessibilityBridge.h"
#include "kit/AccessibilityTesting.h"
#include "kit/Application.h"
#include "kit/QtBridge.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace kit {

AccessibilityElement::~AccessibilityElement() = default;

std::optional<std::string> AccessibilityElement::accessibilityStringForRange(std::size_t, std::size_t) const {
    return std::nullopt;
}

AccessibilityElementRef AccessibleView::accessibilityHitTestElement(draw::Point) const { return nullptr; }

namespace {

namespace A = AccessibilityAction;

// The desktop objects of one view's elements.
struct ElementObjects {
    const View* view = nullptr;  // the view that presents them
    std::unordered_multimap<std::size_t, QAccessible::Id> elements;  // by the element's hash
    // The view's top-level elements, asked once per turn of Qt's loop (an
    // assistive technology lists children one index at a time) or after the
    // view reported a change.
    std::vector<AccessibilityElementRef> children;
    bool childrenKnown = false;
};

// Never destroyed: views may outlive the static destructors' order.
std::unordered_map<const AccessibleView*, ElementObjects>& elementRegistry() {
    static auto* r = new std::unordered_map<const AccessibleView*, ElementObjects>;
    return *r;
}
// The objects of views that draw themselves.
std::unordered_map<const View*, QAccessible::Id>& viewObjects() {
    static auto* r = new std::unordered_map<const View*, QAccessible::Id>;
    return *r;
}
// The widgets that show views, and back.
std::unordered_map<const QObject*, View*>& nativeViews() {
    static auto* r = new std::unordered_map<const QObject*, View*>;
    return *r;
}
std::unordered_map<const View*, const QObject*>& widgetsOfViews() {
    static auto* r = new std::unordered_map<const View*, const QObject*>;
    return *r;
}
class WidgetInterface;
// The interfaces made for controls' widgets, by widget.
std::unordered_map<const QObject*, WidgetInterface*>& widgetInterfaces() {
    static auto* r = new std::unordered_map<const QObject*, WidgetInterface*>;
    return *r;
}
// Views the desktop has objects of (a deferred action checks its view is still one).
std::unordered_set<const View*>& liveViews() {
    static auto* r = new std::unordered_set<const View*>;
    return *r;
}

bool recording = false;
std::vector<accessibility::testing::Event>& recorded() {
    static auto* r = new std::vector<accessibility::testing::Event>;
    return *r;
}

bool qtAlive() { return QCoreApplication::instance() != nullptr; }
bool desktopListens() { return recording || (qtAlive() && QAccessible::isActive()); }

View* viewOf(const AccessibleView* av) { return const_cast<View*>(dynamic_cast<const View*>(av)); }
AccessibleView* elementsOf(const View* v) { return const_cast<AccessibleView*>(dynamic_cast<const AccessibleView*>(v)); }

// Screen coordinates (bottom left, y up) to Qt's global pixels (top left) and back.
double screenHeight() { return qtbridge::primaryScreenGeometry().size.height; }
QRect toQt(const draw::Rect& r) {
    if (r.isEmpty()) return {};
    const double h = screenHeight();
    return QRect(int(std::lround(r.origin.x)), int(std::lround(h - r.maxY())), int(std::lround(r.size.width)),
                 int(std::lround(r.size.height)));
}
draw::Point fromQt(int x, int y) { return {x + 0.5, screenHeight() - y - 0.5}; }

QAccessible::Role toQtRole(AccessibilityRole role) {
    using R = AccessibilityRole;
    switch (role) {
    case R::Group: return QAccessible::Grouping;
    case R::StaticText: return QAccessible::StaticText;
    case R::Image: return QAccessible::Graphic;
    case R::Button: return QAccessible::Button;
    case R::CheckBox: return QAccessible::CheckBox;
    case R::RadioButton: return QAccessible::RadioButton;
    case R::PopUpButton: return QAccessible::ComboBox;
    case R::MenuButton: return QAccessible::ButtonMenu;
    case R::ComboBox: return QAccessible::ComboBox;
    case R::TextField: return QAccessible::EditableText;
    case R::TextArea: return QAccessible::EditableText;
    case R::Slider: return QAccessible::Slider;
    case R::Stepper: return QAccessible::SpinBox;
    case R::Dial: return QAccessible::Dial;
    case R::ColorWell: return QAccessible::ColorChooser;
    case R::TabGroup: return QAccessible::PageTabList;
    case R::Tab: return QAccessible::PageTab;
    case R::List: return QAccessible::List;
    case R::ListItem: return QAccessible::ListItem;
    case R::Outline: return QAccessible::Tree;
    case R::OutlineItem: return QAccessible::TreeItem;
    case R::MenuItem: return QAccessible::MenuItem;
    case R::ProgressIndicator: return QAccessible::ProgressBar;
    case R::DisclosureTriangle: return QAccessible::Button;
    case R::Canvas: return QAccessible::Canvas;
    case R::Unknown: break;
    }
    return QAccessible::NoRole;
}

// A group or container that nothing names is only layout: the desktop is
// shown a filler, which needs no name, where a nameless panel would be read
// out as an unlabelled control.
QAccessible::Role shownRole(const View& v, bool named) {
    const AccessibilityRole r = v.accessibilityRole();
    if (r == AccessibilityRole::Unknown || r == AccessibilityRole::Group)
        return named ? QAccessible::Grouping : QAccessible::Client;
    return toQtRole(r);
}

bool isTextRole(AccessibilityRole r) {
    return r == AccessibilityRole::TextField || r == AccessibilityRole::TextArea || r == AccessibilityRole::ComboBox ||
           r == AccessibilityRole::StaticText;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The desktop's names of the actions, in a fixed order.
const std::vector<std::pair<unsigned, QString>>& actionTable() {
    static const std::vector<std::pair<unsigned, QString>> t = {
        {A::Press, QAccessibleActionInterface::pressAction()},
        {A::Toggle, QAccessibleActionInterface::toggleAction()},
        {A::Increment, QAccessibleActionInterface::increaseAction()},
        {A::Decrement, QAccessibleActionInterface::decreaseAction()},
        {A::ShowMenu, QAccessibleActionInterface::showMenuAction()},
        {A::Focus, QAccessibleActionInterface::setFocusAction()},
    };
    return t;
}
QStringList actionNamesOf(unsigned bits) {
    QStringList out;
    for (const auto& [bit, name] : actionTable())
        if (bits & bit) out << name;
    return out;
}
unsigned actionNamed(const QString& name) {
    for (const auto& [bit, n] : actionTable())
        if (n == name) return bit;
    return 0;
}

void mergeState(const AccessibilityState& a, QAccessible::State& s) {
    if (!a.enabled) s.disabled = true;
    if (a.checkable) s.checkable = true;
    if (a.checked) s.checked = true;
    if (a.mixed) s.checkStateMixed = true;
    if (a.selectable) s.selectable = true;
    if (a.selected) s.selected = true;
    if (a.expandable) {
        s.expandable = true;
        s.expanded = a.expanded;
        s.collapsed = !a.expanded;
    }
    if (a.editable) s.editable = true;
    if (a.readOnly) s.readOnly = true;
}

void post(QAccessibleEvent& ev) {
    QAccessibleInterface* iface = ev.accessibleInterface();
    if (!iface) return;
    if (recording) {
        const char* name = QAccessible::staticMetaObject
                               .enumerator(QAccessible::staticMetaObject.indexOfEnumerator("Event"))
                               .valueToKey(ev.type());
        recorded().push_back({name ? name : std::to_string(int(ev.type())), QAccessible::uniqueId(iface)});
    }
    if (!qtAlive() || !QAccessible::isActive()) return;
    QAccessible::updateAccessibility(&ev);
}
void post(QAccessibleInterface* iface, QAccessible::Event type) {
    if (!iface) return;
    QAccessibleEvent ev(iface, type);
    post(ev);
}

QAccessibleInterface* interfaceOfView(View* v);
QAccessibleInterface* interfaceForElement(AccessibleView* av, const AccessibilityElementRef& e);

ElementObjects& objectsOf(AccessibleView* av) {
    ElementObjects& objects = elementRegistry()[av];
    if (!objects.view) {
        objects.view = viewOf(av);
        if (objects.view) liveViews().insert(objects.view);
    }
    return objects;
}

const std::vector<AccessibilityElementRef>& childrenOf(AccessibleView* av) {
    ElementObjects& objects = objectsOf(av);
    if (!objects.childrenKnown) {
        objects.children = av->accessibilityChildElements();
        objects.childrenKnown = true;
        qtbridge::callSoon([av] {
            auto it = elementRegistry().find(av);
            if (it == elementRegistry().end()) return;
            it->second.children.clear();
            it->second.childrenKnown = false;
        });
    }
    return objects.children;
}

// The interface of the content widget of the view's window.
QAccessibleInterface* contentInterfaceOf(const View* v) {
    Window* w = v ? v->window() : nullptr;
    void* widget = w ? w->nativeWindow() : nullptr;
    if (!widget) return nullptr;
    return QAccessible::queryAccessibleInterface(static_cast<QWidget*>(qtbridge::contentWidget(widget)));
}

// ---- what a view's object answers, whether it is a widget or drawn by kit

QString viewText(View* v, QAccessible::Text t) {
    if (!v) return {};
    switch (t) {
    case QAccessible::Name: return qs(v->accessibilityLabel());
    case QAccessible::Value: return qs(v->accessibilityValue());
    case QAccessible::Description: {
        // The tool tip, when it is not already the name.
        const std::string& tip = v->toolTip();
        return tip.empty() || tip == v->accessibilityLabel() ? QString() : qs(tip);
    }
    default: return {};
    }
}

// Text the user reads, not edits: the parts of the text interface that
// change or locate text do nothing.
class ReadOnlyText : public QAccessibleTextInterface {
public:
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
};

// The value and text interfaces of a view's object: the number of sliders
// and steppers, the text of fields, labels and text views (read only; the
// user types into them).
class ViewValueAndText : public QAccessibleValueInterface, public ReadOnlyText {
public:
    virtual View* answeringView() const = 0;
    virtual QLineEdit* lineEdit() const { return nullptr; }

    bool hasNumber() const {
        AccessibilityNumber n;
        View* v = answeringView();
        return v && v->accessibilityNumber(n);
    }
    // Fields, labels and text views; a pop-up's text is its selected item's title.
    bool hasText() const {
        View* v = answeringView();
        return lineEdit() || (v && (isTextRole(v->accessibilityRole()) ||
                                    v->accessibilityRole() == AccessibilityRole::PopUpButton));
    }

    // Value.
    QVariant currentValue() const override { return number().value; }
    void setCurrentValue(const QVariant& value) override {
        View* v = answeringView();
        AccessibilityNumber n;
        if (!v || !v->accessibilityNumber(n) || !value.canConvert<double>()) return;
        // As the user would: step towards the value.
        const double wanted = std::clamp(value.toDouble(), n.minimum, n.maximum);
        const unsigned action = wanted > n.value ? A::Increment : wanted < n.value ? A::Decrement : 0;
        if (!action) return;
        accessibility::performSoon(v, [v, action, wanted] {
            for (int guard = 0; guard < 10000; ++guard) {
                AccessibilityNumber now;
                if (!v->accessibilityNumber(now)) return;
                if (action == A::Increment ? now.value >= wanted : now.value <= wanted) return;
                if (!v->accessibilityPerformAction(action)) return;
                AccessibilityNumber after;
                if (!v->accessibilityNumber(after) || after.value == now.value) return;
            }
        });
    }
    QVariant maximumValue() const override { return number().maximum; }
    QVariant minimumValue() const override { return number().minimum; }
    QVariant minimumStepSize() const override { return number().step; }

    // Text.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (QLineEdit* e = lineEdit(); e && index == 0 && e->hasSelectedText()) {
            *start = e->selectionStart();
            *end = e->selectionEnd();
        }
    }
    int selectionCount() const override {
        QLineEdit* e = lineEdit();
        return e && e->hasSelectedText() ? 1 : 0;
    }
    int cursorPosition() const override {
        QLineEdit* e = lineEdit();
        return e ? e->cursorPosition() : 0;
    }
    QString text(int start, int end) const override {
        const QString all = wholeText();
        if (start < 0 || end < start || start > all.size()) return {};
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(wholeText().size()); }

private:
    AccessibilityNumber number() const {
        AccessibilityNumber n;
        if (View* v = answeringView()) v->accessibilityNumber(n);
        return n;
    }
    QString wholeText() const {
        if (QLineEdit* e = lineEdit()) return e->text();
        View* v = answeringView();
        if (!v) return {};
        // A label's text is its name; a field's its value.
        return v->accessibilityRole() == AccessibilityRole::StaticText && v->accessibilityValue().empty()
                   ? qs(v->accessibilityLabel())
                   : qs(v->accessibilityValue());
    }
};

void performViewAction(View* v, const QString& name) {
    const unsigned action = actionNamed(name);
    if (!v || !(v->accessibilityActions() & action)) return;
    accessibility::performSoon(v, [v, action] { v->accessibilityPerformAction(action); });
}

// ---- elements

class ElementInterface : public QAccessibleInterface,
                         public QAccessibleActionInterface,
                         public ReadOnlyText {
public:
    ElementInterface(AccessibleView* owner, AccessibilityElementRef element)
        : owner_(owner), element_(std::move(element)) {}

    const AccessibilityElementRef& element() const { return element_; }
    AccessibleView* owner() const { return owner_; }
    void detach() { owner_ = nullptr; }

    bool isValid() const override { return owner_ && element_->isAccessibilityValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* p = owner_ ? interfaceOfView(viewOf(owner_)) : nullptr;
        return p ? p->window() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        if (!owner_) return nullptr;
        if (AccessibilityElementRef p = element_->accessibilityParentElement()) return interfaceForElement(owner_, p);
        return interfaceOfView(viewOf(owner_));
    }
    int childCount() const override { return isValid() ? int(element_->accessibilityChildElements().size()) : 0; }
    QAccessibleInterface* child(int index) const override {
        if (!isValid() || index < 0) return nullptr;
        auto kids = element_->accessibilityChildElements();
        return index < int(kids.size()) ? interfaceForElement(owner_, kids[std::size_t(index)]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        auto* other = dynamic_cast<const ElementInterface*>(iface);
        if (!isValid() || !other) return -1;
        auto kids = element_->accessibilityChildElements();
        for (std::size_t i = 0; i < kids.size(); ++i)
            if (kids[i]->isAccessibilityEqual(*other->element_)) return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!isValid()) return nullptr;
        for (auto& kid : element_->accessibilityChildElements())
            if (toQt(kid->accessibilityFrame()).contains(x, y)) return interfaceForElement(owner_, kid);
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        switch (t) {
        case QAccessible::Name: return qs(element_->accessibilityTitle());
        case QAccessible::Value: return qs(element_->accessibilityValue());
        case QAccessible::Description: return qs(element_->accessibilityDescription());
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? toQt(element_->accessibilityFrame()) : QRect(); }
    QAccessible::Role role() const override { return toQtRole(element_->accessibilityRole()); }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        AccessibilityState a;
        element_->accessibilityState(a);
        mergeState(a, s);
        s.focusable = element_->accessibilitySupportsPress();
        s.focused = element_->isAccessibilityFocused();
        if (toQt(element_->accessibilityFrame()).isEmpty()) s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        // Only elements that are text have the text interface (a button's name is no text).
        if (t == QAccessible::TextInterface && isTextRole(element_->accessibilityRole()))
            return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    // Actions.
    QStringList actionNames() const override { return isValid() ? actionNamesOf(element_->accessibilityActions()) : QStringList(); }
    void doAction(const QString& action) override {
        const unsigned a = actionNamed(action);
        if (isValid() && (element_->accessibilityActions() & a)) element_->accessibilityPerformAction(a);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Text (read only, no caret, no selection).
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    int cursorPosition() const override { return 0; }
    QString text(int start, int end) const override {
        if (!isValid() || start < 0 || end < start) return {};
        auto s = element_->accessibilityStringForRange(std::size_t(start), std::size_t(end - start));
        return s ? qs(*s) : QString();
    }
    int characterCount() const override { return isValid() ? int(element_->accessibilityCharacterCount()) : 0; }

private:
    AccessibleView* owner_;  // non-owning; cleared when the view drops its objects
    AccessibilityElementRef element_;
};

// The element children of a view's object (its AccessibleView elements), shared
// by the widget and the drawn view interfaces.
int elementCount(View* v) {
    AccessibleView* av = elementsOf(v);
    return av ? int(childrenOf(av).size()) : 0;
}
QAccessibleInterface* elementAt(View* v, int index) {
    AccessibleView* av = elementsOf(v);
    if (!av || index < 0) return nullptr;
    const auto& kids = childrenOf(av);
    return index < int(kids.size()) ? interfaceForElement(av, kids[std::size_t(index)]) : nullptr;
}
int indexOfElement(View* v, const QAccessibleInterface* iface) {
    AccessibleView* av = elementsOf(v);
    auto* other = dynamic_cast<const ElementInterface*>(iface);
    if (!av || !other || other->owner() != av) return -1;
    const auto& kids = childrenOf(av);
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (kids[i]->isAccessibilityEqual(*other->element())) return int(i);
    return -1;
}
// The top-level element that holds the element under the point.
QAccessibleInterface* elementAtPoint(View* v, int x, int y) {
    AccessibleView* av = elementsOf(v);
    if (!av) return nullptr;
    AccessibilityElementRef e = av->accessibilityHitTestElement(fromQt(x, y));
    if (!e) {
        for (const auto& kid : childrenOf(av))
            if (toQt(kid->accessibilityFrame()).contains(x, y)) return interfaceForElement(av, kid);
        return nullptr;
    }
    while (AccessibilityElementRef p = e->accessibilityParentElement()) e = p;
    return interfaceForElement(av, e);
}
QAccessibleInterface* focusedElement(View* v) {
    AccessibleView* av = elementsOf(v);
    AccessibilityElementRef e = av ? av->accessibilityFocusedElement() : nullptr;
    return e ? interfaceForElement(av, e) : nullptr;
}

// ---- a control's widget

class WidgetInterface : public QAccessibleWidget, public ViewValueAndText {
public:
    WidgetInterface(QWidget* w, View* view) : QAccessibleWidget(w), view_(view), key_(w) {
        widgetInterfaces()[key_] = this;
    }
    ~WidgetInterface() override {
        auto it = widgetInterfaces().find(key_);
        if (it != widgetInterfaces().end() && it->second == this) widgetInterfaces().erase(it);
    }
    void detach() { view_ = nullptr; }
    View* answeringView() const override { return view_; }
    QLineEdit* lineEdit() const override { return qobject_cast<QLineEdit*>(widget()); }

    bool isValid() const override { return view_ && QAccessibleWidget::isValid(); }
    QAccessible::Role role() const override {
        if (!view_ || view_->accessibilityRole() == AccessibilityRole::Unknown) return QAccessibleWidget::role();
        return shownRole(*view_, !text(QAccessible::Name).isEmpty());
    }
    QString text(QAccessible::Text t) const override {
        QString s = viewText(view_, t);
        // The name a holder gave the widget (a tool bar its item's label).
        if (s.isEmpty() && t == QAccessible::Name) s = widget()->accessibleName();
        return s;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (!view_) return s;
        AccessibilityState a;
        view_->accessibilityState(a);
        mergeState(a, s);
        s.focusable = s.focusable || (view_->accessibilityActions() & A::Focus);
        if (Window* w = view_->window(); w && w->firstResponder() == view_) s.focused = true;
        return s;
    }
    // The control's elements, not the widgets Qt made it of.
    int childCount() const override { return elementCount(view_); }
    QAccessibleInterface* child(int index) const override { return elementAt(view_, index); }
    int indexOfChild(const QAccessibleInterface* iface) const override { return indexOfElement(view_, iface); }
    QAccessibleInterface* childAt(int x, int y) const override { return elementAtPoint(view_, x, y); }
    QAccessibleInterface* focusChild() const override { return focusedElement(view_); }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        if (t == QAccessible::ValueInterface && hasNumber()) return static_cast<QAccessibleValueInterface*>(this);
        if (t == QAccessible::TextInterface && hasText()) return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override {
        return view_ ? actionNamesOf(view_->accessibilityActions()) : QStringList();
    }
    void doAction(const QString& action) override { performViewAction(view_, action); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    View* view_;  // non-owning; cleared when the view goes
    const QObject* key_;
};

// ---- a view that draws itself

class ViewInterface : public QAccessibleInterface, public QAccessibleActionInterface, public ViewValueAndText {
public:
    explicit ViewInterface(View* v) : v_(v) {}
    void detach() { v_ = nullptr; }
    View* answeringView() const override { return v_; }

    bool isValid() const override { return v_ && v_->window(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* p = parent();
        return p ? p->window() : nullptr;
    }
    QAccessibleInterface* parent() const override { return contentInterfaceOf(v_); }
    int childCount() const override { return isValid() ? elementCount(v_) : 0; }
    QAccessibleInterface* child(int index) const override { return isValid() ? elementAt(v_, index) : nullptr; }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        return isValid() ? indexOfElement(v_, iface) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override { return isValid() ? elementAtPoint(v_, x, y) : nullptr; }
    QAccessibleInterface* focusChild() const override { return isValid() ? focusedElement(v_) : nullptr; }
    QString text(QAccessible::Text t) const override { return isValid() ? viewText(v_, t) : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        draw::Rect inWindow = v_->convertRectToView(v_->visibleRect(), nullptr);
        return toQt(v_->window()->convertRectToScreen(inWindow));
    }
    QAccessible::Role role() const override {
        return v_ ? shownRole(*v_, !v_->accessibilityLabel().empty()) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        AccessibilityState a;
        v_->accessibilityState(a);
        mergeState(a, s);
        s.focusable = v_->acceptsFirstResponder();
        s.focused = v_->window()->firstResponder() == v_;
        if (v_->isHiddenOrHasHiddenAncestor() || v_->visibleRect().isEmpty()) s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        if (t == QAccessible::ValueInterface && hasNumber()) return static_cast<QAccessibleValueInterface*>(this);
        if (t == QAccessible::TextInterface && hasText()) return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override {
        return isValid() ? actionNamesOf(v_->accessibilityActions()) : QStringList();
    }
    void doAction(const QString& action) override {
        if (isValid()) performViewAction(v_, action);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    View* v_;  // non-owning; cleared when the view goes
};

// The views of a window the desktop sees as objects of their own besides its
// widgets, in the order of its view tree: views that draw themselves and have
// a role or elements (widgets are Qt's children of the content). The list is
// flat, as the widgets are: a view inside another (the text editor over the
// canvas) comes after it.
void collectViews(View* v, std::vector<View*>& out) {
    if (!v || v->isHidden()) return;
    if (!v->nativeWidget() && (elementsOf(v) || v->accessibilityRole() != AccessibilityRole::Unknown)) out.push_back(v);
    for (auto& sub : v->subviews()) collectViews(sub.get(), out);
}

class ContentInterface : public QAccessibleWidget {
public:
    ContentInterface(QWidget* w, Window* window) : QAccessibleWidget(w, QAccessible::Client), window_(window) {}

    std::vector<View*> views() const {
        std::vector<View*> out;
        if (window_ && widget() && window_->nativeWindow()) collectViews(window_->contentView(), out);
        return out;
    }
    int childCount() const override { return QAccessibleWidget::childCount() + int(views().size()); }
    QAccessibleInterface* child(int index) const override {
        const int natives = QAccessibleWidget::childCount();
        if (index < natives) return QAccessibleWidget::child(index);
        auto v = views();
        return index - natives < int(v.size()) ? interfaceOfView(v[std::size_t(index - natives)]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        int i = QAccessibleWidget::indexOfChild(iface);
        if (i >= 0) return i;
        auto v = views();
        for (std::size_t k = 0; k < v.size(); ++k)
            if (interfaceOfView(v[k]) == iface) return QAccessibleWidget::childCount() + int(k);
        return -1;
    }
    // Native widgets lie above the views they sit in, so they are tried first.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0, n = childCount(); i < n; ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->isValid() && !c->state().invisible && c->rect().contains(x, y)) return c;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        Responder* first = window_ ? window_->firstResponder() : nullptr;
        for (View* v : views())
            if (v == first) {
                QAccessibleInterface* vi = interfaceOfView(v);
                QAccessibleInterface* inner = vi->focusChild();
                return inner ? inner : vi;
            }
        return QAccessibleWidget::focusChild();
    }

private:
    Window* window_;  // non-owning; the window outlives its widget
};

QAccessibleInterface* interfaceOfView(View* v) {
    if (!v) return nullptr;
    if (void* w = v->nativeWidget()) return QAccessible::queryAccessibleInterface(static_cast<QWidget*>(w));
    QAccessible::Id& id = viewObjects()[v];
    if (QAccessibleInterface* iface = id ? QAccessible::accessibleInterface(id) : nullptr) return iface;
    auto* iface = new ViewInterface(v);
    id = QAccessible::registerAccessibleInterface(iface);
    liveViews().insert(v);
    return iface;
}

QAccessibleInterface* interfaceForElement(AccessibleView* av, const AccessibilityElementRef& e) {
    if (!av || !e) return nullptr;
    ElementObjects& objects = objectsOf(av);
    const std::size_t hash = e->accessibilityHash();
    auto range = objects.elements.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (auto* iface = dynamic_cast<ElementInterface*>(QAccessible::accessibleInterface(it->second)))
            if (iface->element()->isAccessibilityEqual(*e)) return iface;
    auto* iface = new ElementInterface(av, e);
    objects.elements.emplace(hash, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

// A button the tool bar made for an item without a view of its own: the
// desktop's press or toggle triggers the item's action (on the next turn, as
// a click does), where Qt's own toggle would only flip the button's check.
class ToolbarButtonInterface : public QAccessibleWidget {
public:
    explicit ToolbarButtonInterface(QToolButton* b) : QAccessibleWidget(b) {}
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
    QAction* action() const { return button()->defaultAction(); }
    QAccessible::Role role() const override {
        return action() && action()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }
    QString text(QAccessible::Text t) const override {
        QAction* a = action();
        if (!a) return QAccessibleWidget::text(t);
        if (t == QAccessible::Name) return a->text();
        if (t == QAccessible::Description) return a->toolTip() == a->text() ? QString() : a->toolTip();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (QAction* a = action(); a && a->isCheckable()) {
            s.checkable = true;
            s.checked = a->isChecked();
        }
        return s;
    }
    QStringList actionNames() const override {
        QAction* a = action();
        if (!a || !a->isEnabled()) return {};
        return a->isCheckable() ? QStringList{pressAction(), toggleAction()} : QStringList{pressAction()};
    }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name)) return;
        QPointer<QAction> a = action();
        fnd::RunLoop::main().performOnNextTurn([a] {
            if (a && a->isEnabled()) a->trigger();
        });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Whether the window takes every input meant for the windows it blocks: a
// sheet blocks its window, a window-modal or application-modal widget what
// the window system holds behind it, and the window of a modal session the
// whole application.
bool blocksOthers(const QWidget* widget, Window* window) {
    if (widget && widget->windowModality() != Qt::NonModal) return true;
    if (!window) return false;
    return window->isSheet() || (Application::exists() && Application::shared().modalWindow() == window);
}

// A kit window as the desktop sees it: a frame, or, while it blocks other
// windows (a sheet, a modal panel), a modal dialog, so that a screen reader
// says so and keeps its user in it.
class WindowInterface : public QAccessibleWidget {
public:
    WindowInterface(QWidget* w, Window* window) : QAccessibleWidget(w, QAccessible::Window), window_(window) {}
    bool modal() const { return blocksOthers(widget(), window_); }
    QAccessible::Role role() const override { return modal() ? QAccessible::Dialog : QAccessible::Window; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (modal()) s.modal = true;
        return s;
    }

private:
    Window* window_;  // non-owning; the window outlives its widget
};

// Qt's own dialogs (file, print and page set-up panels) say when they are modal.
class DialogInterface : public QAccessibleWidget {
public:
    explicit DialogInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::Dialog) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (blocksOthers(widget(), nullptr)) s.modal = true;
        return s;
    }
};

QString comboBoxName(QComboBox* combo);
QAccessibleInterface* labelledComboBoxInterface(QComboBox* combo);

// The application's windows as the desktop lists them. Qt leaves every
// pop-up window out, as its menus are reached through the menu bar or
// announced as they show; a popover is a pop-up window too, but nothing else
// leads to it, so the pop-up windows of kit's own windows that show are
// listed after the others.
class ApplicationInterface : public QAccessibleApplication {
public:
    static QObjectList windows() {
        QObjectList list, popUps;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->type() == Qt::Desktop) continue;
            const bool popUp = w->type() == Qt::Popup;
            if (popUp && !(w->isVisible() && isKitWindow(w))) continue;
            if (QAccessibleInterface* root = w->accessibleRoot())
                if (root->object()) (popUp ? popUps : list).append(root->object());
        }
        return list + popUps;
    }
    static bool isKitWindow(QWindow* w) {
        QAccessibleInterface* root = w->accessibleRoot();
        return root && root->object() && qtbridge::windowOfWindowWidget(root->object());
    }
    int childCount() const override { return int(windows().size()); }
    QAccessibleInterface* child(int index) const override {
        const QObjectList list = windows();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        return iface && iface->object() ? int(windows().indexOf(iface->object())) : -1;
    }
};

QAccessibleInterface* factory(const QString& key, QObject* object) {
    if (object && object == QCoreApplication::instance() && qobject_cast<QApplication*>(object))
        return new ApplicationInterface;
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* b = qobject_cast<QToolButton*>(object); b && b->defaultAction() && qobject_cast<QToolBar*>(b->parentWidget()))
        return new ToolbarButtonInterface(b);
    if (auto it = nativeViews().find(object); it != nativeViews().end()) {
        liveViews().insert(it->second);
        return new WidgetInterface(widget, it->second);
    }
    // Qt's own combo boxes (the file panels') go by the labels before them.
    if (auto* combo = qobject_cast<QComboBox*>(object))
        if (QAccessibleInterface* iface = labelledComboBoxInterface(combo)) return iface;
    // A dialog's row of buttons is only layout (the buttons have names).
    if (auto* box = qobject_cast<QDialogButtonBox*>(object); box && box->accessibleName().isEmpty())
        return new QAccessibleWidget(box, QAccessible::Client);
    if (key == QLatin1String("QWidget"))
        if (Window* w = qtbridge::windowOfContentWidget(object)) return new ContentInterface(widget, w);
    if (Window* w = qtbridge::windowOfWindowWidget(object)) return new WindowInterface(widget, w);
    // Reached once the dialog's own classes have none (a message box has its own).
    if (key == QLatin1String("QDialog") && widget->isWindow()) return new DialogInterface(widget);
    return nullptr;
}

void dropElementObjects(ElementObjects& objects) {
    if (!qtAlive()) return;
    for (auto& [hash, id] : objects.elements) {
        (void)hash;
        if (auto* iface = dynamic_cast<ElementInterface*>(QAccessible::accessibleInterface(id))) iface->detach();
        QAccessible::deleteAccessibleInterface(id);
    }
}

}  // namespace

AccessibleView::~AccessibleView() {
    auto it = elementRegistry().find(this);
    if (it == elementRegistry().end()) return;
    ElementObjects objects = std::move(it->second);
    elementRegistry().erase(it);
    dropElementObjects(objects);
}

void AccessibleView::accessibilityPostFocusChanged() {
    if (!desktopListens()) return;
    View* v = viewOf(this);
    if (!v || !v->window() || !v->window()->nativeWindow()) return;
    if (AccessibilityElementRef e = accessibilityFocusedElement()) post(interfaceForElement(this, e), QAccessible::Focus);
    else if (v->window()->firstResponder() == v) post(interfaceOfView(v), QAccessible::Focus);
}

void AccessibleView::accessibilityPostChildrenChanged() {
    auto it = elementRegistry().find(this);
    if (it != elementRegistry().end()) {
        it->second.children.clear();
        it->second.childrenKnown = false;
        auto& elements = it->second.elements;
        for (auto e = elements.begin(); e != elements.end();) {
            auto* iface = qtAlive() ? dynamic_cast<ElementInterface*>(QAccessible::accessibleInterface(e->second)) : nullptr;
            if (iface && iface->isValid()) {
                ++e;
                continue;
            }
            if (iface) {
                post(iface, QAccessible::ObjectDestroyed);
                iface->detach();
                QAccessible::deleteAccessibleInterface(e->second);
            }
            e = elements.erase(e);
        }
    }
    if (!desktopListens()) return;
    View* v = viewOf(this);
    if (v && v->window() && v->window()->nativeWindow()) post(interfaceOfView(v), QAccessible::ObjectReorder);
}

void View::accessibilityPostValueChanged() {
    if (!desktopListens()) return;
    // Only objects the desktop may know: a widget's, or one it has been shown.
    if (!nativeWidget() && !liveViews().count(this)) return;
    if (!window() || !window()->nativeWindow()) return;
    QAccessibleInterface* iface = interfaceOfView(this);
    if (!iface) return;
    AccessibilityNumber n;
    QAccessibleValueChangeEvent value(iface, accessibilityNumber(n) ? QVariant(n.value) : QVariant(qs(accessibilityValue())));
    post(value);
    QAccessible::State changed;
    changed.checked = true;
    changed.checkStateMixed = true;
    QAccessibleStateChangeEvent state(iface, changed);
    post(state);
}

void accessibility::postNameChanged(View* v) {
    if (!v || !desktopListens()) return;
    if (!v->nativeWidget() && !liveViews().count(v)) return;
    if (!v->window() || !v->window()->nativeWindow()) return;
    post(interfaceOfView(v), QAccessible::NameChanged);
}

draw::Rect accessibility::screenRect(const View& v, const draw::Rect& r) {
    if (r.isEmpty()) return {};
    if (Window* w = v.window()) return w->convertRectToScreen(v.convertRectToView(r, nullptr));
    auto* widget = static_cast<QWidget*>(v.nativeWidget());
    const draw::Rect b = v.bounds();
    if (!widget || !widget->isVisible() || b.isEmpty()) return {};
    // The view's bounds stretched over the widget, then the widget's place on the screen.
    const double sx = widget->width() / b.size.width, sy = widget->height() / b.size.height;
    const double left = (r.minX() - b.minX()) * sx;
    const double top = v.isFlipped() ? (r.minY() - b.minY()) * sy : (b.maxY() - r.maxY()) * sy;
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    const double h = r.size.height * sy;
    return {origin.x() + left, screenHeight() - (origin.y() + top) - h, r.size.width * sx, h};
}

namespace {

// What a combo box is called: its own name, the name kit gives the control it
// shows, or the label it is the buddy of (the file panels' "Files of type:").
// Qt's own name for a combo box is the entry it shows, which names no list.
QString comboBoxName(QComboBox* combo) {
    if (!combo->accessibleName().isEmpty()) return combo->accessibleName();
    if (nativeViews().count(combo))
        if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(combo)) return i->text(QAccessible::Name);
    for (QLabel* label : combo->window()->findChildren<QLabel*>())
        if (label->buddy() == combo) {
            QString text = label->text().remove(QLatin1Char('&')).trimmed();
            if (text.endsWith(QLatin1Char(':'))) text.chop(1);
            return text.trimmed();
        }
    return {};
}

// A combo box of Qt's own. On this desktop Qt names a combo box by the entry
// it shows, which a screen reader then reads with no word of what it
// chooses: it is named by its label here (by its entry when it has none),
// its entry being its value; its list and its field are its children, as Qt has them, and
// its press opens or closes the list.
class LabelledComboBox : public QAccessibleWidget, public ReadOnlyText {
public:
    explicit LabelledComboBox(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox) {}
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
    // Its text is the entry it shows, as a kit pop-up's is its chosen item's title.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    int cursorPosition() const override { return 0; }
    QString text(int start, int end) const override {
        const QString all = text(QAccessible::Value);
        if (start < 0 || end < start || start > all.size()) return {};
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(text(QAccessible::Value).size()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = comboBoxName(combo());
            return name.isEmpty() ? text(QAccessible::Value) : name;
        }
        if (t == QAccessible::Value)
            return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return combo()->isEditable() && combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable() && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        if (!iface || !iface->object()) return -1;
        if (iface->object() == combo()->view()) return 0;
        if (combo()->lineEdit() && iface->object() == combo()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const bool open = combo()->view() && combo()->view()->isVisible();
        s.expandable = true;
        s.expanded = open;
        s.collapsed = !open;
        if (combo()->isEditable()) s.editable = true;
        return s;
    }
    QStringList actionNames() const override {
        return combo()->isEnabled() ? QStringList{pressAction(), showMenuAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name)) return;
        if (combo()->view() && combo()->view()->isVisible()) combo()->hidePopup();
        else combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Its label may be given after Qt first asks (the file panels make theirs
// buddies after the dialog made its widgets): the name is read as asked.
QAccessibleInterface* labelledComboBoxInterface(QComboBox* combo) { return combo ? new LabelledComboBox(combo) : nullptr; }

// The list a combo box pops up is a window of its own, which Qt leaves
// without a name: a screen reader meets a bare list. It is named after its
// combo box as it shows, every time (the combo box may have been renamed).
class ChoiceListNames : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show || !object->isWidgetType()) return false;
        auto* shown = static_cast<QWidget*>(object);
        if (!shown->isWindow()) return false;
        auto* combo = qobject_cast<QComboBox*>(shown->parentWidget());
        if (!combo) return false;
        QAbstractItemView* list = combo->view();
        if (!list || list->window() != shown) return false;
        const QString name = comboBoxName(combo);
        if (!name.isEmpty() && list->accessibleName() != name) list->setAccessibleName(name);
        return false;
    }
};

}  // namespace

void accessibility::installQtBridge() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
    // The application object owns the filter and deletes it as it ends.
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new ChoiceListNames(app));
}

void accessibility::noteNativeWidget(View* view, void* widget) {
    auto& byView = widgetsOfViews();
    if (auto it = byView.find(view); it != byView.end()) {
        if (auto i = widgetInterfaces().find(it->second); i != widgetInterfaces().end()) i->second->detach();
        nativeViews().erase(it->second);
        byView.erase(it);
    }
    if (!widget) return;
    auto* w = static_cast<QObject*>(widget);
    nativeViews()[w] = view;
    byView[view] = w;
    // A widget Qt deletes first (with its window) leaves no entry behind.
    QObject::connect(w, &QObject::destroyed, [w] {
        auto it = nativeViews().find(w);
        if (it == nativeViews().end()) return;
        widgetsOfViews().erase(it->second);
        nativeViews().erase(it);
    });
}

void accessibility::forgetView(View* view) {
    if (!liveViews().erase(view) && !widgetsOfViews().count(view)) return;
    if (widgetsOfViews().count(view)) noteNativeWidget(view, nullptr);
    if (auto it = viewObjects().find(view); it != viewObjects().end()) {
        const QAccessible::Id id = it->second;
        viewObjects().erase(it);
        if (qtAlive())
            if (auto* iface = dynamic_cast<ViewInterface*>(QAccessible::accessibleInterface(id))) {
                iface->detach();
                QAccessible::deleteAccessibleInterface(id);
            }
    }
}

void accessibility::performSoon(const View* view, std::function<void()> fn) {
    fnd::RunLoop::main().performOnNextTurn([view, fn = std::move(fn)] {
        if (liveViews().count(view)) fn();
    });
}

// ---- testing

namespace accessibility::testing {

namespace {
QAccessibleInterface* get(ObjectId id) { return id ? QAccessible::accessibleInterface(id) : nullptr; }
ObjectId idOf(QAccessibleInterface* iface) { return iface ? QAccessible::uniqueId(iface) : 0; }
}  // namespace

ObjectId windowContent(Window& window) {
    void* w = window.nativeWindow();
    if (!w) return 0;
    return idOf(QAccessible::queryAccessibleInterface(static_cast<QWidget*>(qtbridge::contentWidget(w))));
}

ObjectId windowObject(Window& window) {
    void* w = window.nativeWindow();
    return w ? idOf(QAccessible::queryAccessibleInterface(static_cast<QWidget*>(w))) : 0;
}

ObjectId viewObject(View& view) { return idOf(interfaceOfView(&view)); }

ObjectId showChoiceList(ObjectId comboBox) {
    QAccessibleInterface* i = get(comboBox);
    auto* combo = i ? qobject_cast<QComboBox*>(i->object()) : nullptr;
    if (!combo) return 0;
    combo->showPopup();
    QCoreApplication::processEvents();
    return combo->view()->isVisible() ? idOf(QAccessible::queryAccessibleInterface(combo->view())) : 0;
}

std::vector<ObjectId> topLevelObjects() {
    std::vector<ObjectId> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) out.push_back(idOf(QAccessible::queryAccessibleInterface(w)));
    return out;
}

ObjectId applicationObject() { return idOf(QAccessible::queryAccessibleInterface(qApp)); }

namespace {
QPointer<QDialog>& qtDialog() {
    static QPointer<QDialog> d;
    return d;
}
QComboBox* comboOf(ObjectId o) {
    QAccessibleInterface* i = get(o);
    return i ? qobject_cast<QComboBox*>(i->object()) : nullptr;
}
}  // namespace

ObjectId showQtDialogWithComboBox(const std::string& label, const std::vector<std::string>& choices) {
    closeQtDialog();
    auto* dialog = new QDialog;
    qtDialog() = dialog;
    auto* combo = new QComboBox(dialog);
    for (const auto& c : choices) combo->addItem(QString::fromStdString(c));
    combo->move(120, 10);
    if (!label.empty()) {
        auto* l = new QLabel(QString::fromStdString(label), dialog);
        l->move(10, 10);
        l->setBuddy(combo);
    }
    dialog->resize(400, 120);
    dialog->show();
    QCoreApplication::processEvents();
    return idOf(QAccessible::queryAccessibleInterface(combo));
}

void chooseQtComboBoxEntry(ObjectId o, int index) {
    if (QComboBox* c = comboOf(o)) c->setCurrentIndex(index);
}

bool isQtComboBoxListShown(ObjectId o) {
    QComboBox* c = comboOf(o);
    return c && c->view() && c->view()->isVisible();
}

ObjectId showQtDialog(bool applicationModal) {
    closeQtDialog();
    auto* dialog = new QDialog;
    qtDialog() = dialog;
    dialog->setWindowModality(applicationModal ? Qt::ApplicationModal : Qt::NonModal);
    dialog->resize(300, 100);
    dialog->show();
    QCoreApplication::processEvents();
    return idOf(QAccessible::queryAccessibleInterface(dialog));
}

void closeQtDialog() {
    if (QDialog* d = qtDialog()) {
        d->hide();
        delete d;
    }
}

bool isValid(ObjectId o) {
    QAccessibleInterface* i = get(o);
    return i && i->isValid();
}
int childCount(ObjectId o) { return get(o) ? get(o)->childCount() : 0; }
ObjectId child(ObjectId o, int index) { return get(o) ? idOf(get(o)->child(index)) : 0; }
ObjectId parent(ObjectId o) { return get(o) ? idOf(get(o)->parent()) : 0; }
int indexOfChild(ObjectId o, ObjectId c) { return get(o) && get(c) ? get(o)->indexOfChild(get(c)) : -1; }
ObjectId childAt(ObjectId o, draw::Point p) {
    return get(o) ? idOf(get(o)->childAt(int(std::floor(p.x)), int(std::floor(p.y)))) : 0;
}
ObjectId focusChild(ObjectId o) { return get(o) ? idOf(get(o)->focusChild()) : 0; }

std::string role(ObjectId o) {
    if (!get(o)) return {};
    const QMetaEnum roles = QAccessible::staticMetaObject.enumerator(QAccessible::staticMetaObject.indexOfEnumerator("Role"));
    const char* key = roles.valueToKey(get(o)->role());
    return key ? key : std::to_string(int(get(o)->role()));
}
std::string name(ObjectId o) { return get(o) ? get(o)->text(QAccessible::Name).toStdString() : std::string(); }
std::string value(ObjectId o) { return get(o) ? get(o)->text(QAccessible::Value).toStdString() : std::string(); }
std::string description(ObjectId o) {
    return get(o) ? get(o)->text(QAccessible::Description).toStdString() : std::string();
}
draw::Rect rect(ObjectId o) {
    if (!get(o)) return {};
    QRect r = get(o)->rect();
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}
bool isFocused(ObjectId o) { return get(o) && get(o)->state().focused; }
bool isFocusable(ObjectId o) { return get(o) && get(o)->state().focusable; }

std::vector<std::string> states(ObjectId o) {
    std::vector<std::string> out;
    QAccessibleInterface* i = get(o);
    if (!i) return out;
    const QAccessible::State s = i->state();
    const std::pair<bool, const char*> all[] = {
        {bool(s.invisible), "invisible"},   {bool(s.disabled), "disabled"},     {bool(s.focusable), "focusable"},
        {bool(s.focused), "focused"},       {bool(s.checkable), "checkable"},   {bool(s.checked), "checked"},
        {bool(s.checkStateMixed), "mixed"}, {bool(s.selectable), "selectable"}, {bool(s.selected), "selected"},
        {bool(s.expandable), "expandable"}, {bool(s.expanded), "expanded"},     {bool(s.collapsed), "collapsed"},
        {bool(s.editable), "editable"},     {bool(s.readOnly), "readOnly"},     {bool(s.modal), "modal"},
    };
    for (const auto& [on, name] : all)
        if (on) out.push_back(name);
    return out;
}
bool hasState(ObjectId o, const std::string& state) {
    auto all = states(o);
    return std::find(all.begin(), all.end(), state) != all.end();
}

bool numericValue(ObjectId o, double& value, double& minimum, double& maximum) {
    QAccessibleValueInterface* v = get(o) ? get(o)->valueInterface() : nullptr;
    if (!v) return false;
    value = v->currentValue().toDouble();
    minimum = v->minimumValue().toDouble();
    maximum = v->maximumValue().toDouble();
    return true;
}

std::vector<std::string> actionNames(ObjectId o) {
    std::vector<std::string> out;
    if (QAccessibleActionInterface* a = get(o) ? get(o)->actionInterface() : nullptr)
        for (const QString& n : a->actionNames()) out.push_back(n.toStdString());
    return out;
}
void doAction(ObjectId o, const std::string& action) {
    if (QAccessibleActionInterface* a = get(o) ? get(o)->actionInterface() : nullptr)
        a->doAction(QString::fromStdString(action));
}

int characterCount(ObjectId o) {
    QAccessibleTextInterface* t = get(o) ? get(o)->textInterface() : nullptr;
    return t ? t->characterCount() : -1;
}
std::string text(ObjectId o, int start, int end) {
    QAccessibleTextInterface* t = get(o) ? get(o)->textInterface() : nullptr;
    return t ? t->text(start, end).toStdString() : std::string();
}

void recordEvents(bool on) {
    recording = on;
    recorded().clear();
}
std::vector<Event> takeRecordedEvents() {
    std::vector<Event> out;
    out.swap(recorded());
    return out;
}

}  // namespace accessibility::testing

}  // namespace kit
