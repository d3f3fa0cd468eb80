// Accessibility on Qt: the content widget of each window gets an interface
// whose children are its native widgets and then the window's accessible
// views; each view's interface lists the view's elements, each element's
// interface its child elements. View and element interfaces are not QObjects:
// they are registered with Qt's accessibility cache by id and kept per view,
// one per distinct element, so elements made afresh map to the same object.

#include "kit/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaEnum>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "kit/AccessibilityBridge.h"
#include "kit/AccessibilityTesting.h"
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

class ElementInterface;

// The desktop objects of one accessible view.
struct ViewObjects {
    QAccessible::Id view = 0;
    std::unordered_multimap<std::size_t, QAccessible::Id> elements;  // by the element's hash
    // The view's top-level elements, asked once per turn of Qt's loop (an
    // assistive technology lists children one index at a time) or after the
    // view reported a change.
    std::vector<AccessibilityElementRef> children;
    bool childrenKnown = false;
};

// Never destroyed: views may outlive the static destructors' order.
std::unordered_map<const AccessibleView*, ViewObjects>& registry() {
    static auto* r = new std::unordered_map<const AccessibleView*, ViewObjects>;
    return *r;
}

bool recording = false;
std::vector<accessibility::testing::Event>& recorded() {
    static auto* r = new std::vector<accessibility::testing::Event>;
    return *r;
}

View* viewOf(const AccessibleView* av) { return const_cast<View*>(dynamic_cast<const View*>(av)); }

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
    switch (role) {
    case AccessibilityRole::Group: return QAccessible::Grouping;
    case AccessibilityRole::StaticText: return QAccessible::StaticText;
    case AccessibilityRole::Image: return QAccessible::Graphic;
    case AccessibilityRole::Button: return QAccessible::Button;
    case AccessibilityRole::Unknown: break;
    }
    return QAccessible::NoRole;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

void post(QAccessibleInterface* iface, QAccessible::Event type) {
    if (!iface) return;
    if (recording) {
        const char* name = QAccessible::staticMetaObject
                               .enumerator(QAccessible::staticMetaObject.indexOfEnumerator("Event"))
                               .valueToKey(type);
        recorded().push_back({name ? name : std::to_string(int(type)), QAccessible::uniqueId(iface)});
    }
    if (!QAccessible::isActive()) return;
    QAccessibleEvent ev(iface, type);
    QAccessible::updateAccessibility(&ev);
}

QAccessibleInterface* interfaceForView(AccessibleView* av);

const std::vector<AccessibilityElementRef>& childrenOf(AccessibleView* av) {
    ViewObjects& objects = registry()[av];
    if (!objects.childrenKnown) {
        objects.children = av->accessibilityChildElements();
        objects.childrenKnown = true;
        qtbridge::callSoon([av] {
            auto it = registry().find(av);
            if (it == registry().end()) return;
            it->second.children.clear();
            it->second.childrenKnown = false;
        });
    }
    return objects.children;
}
QAccessibleInterface* interfaceForElement(AccessibleView* av, const AccessibilityElementRef& e);

// The interface of the content widget of the view's window.
QAccessibleInterface* contentInterfaceOf(const View* v) {
    Window* w = v ? v->window() : nullptr;
    void* widget = w ? w->nativeWindow() : nullptr;
    if (!widget) return nullptr;
    return QAccessible::queryAccessibleInterface(static_cast<QWidget*>(qtbridge::contentWidget(widget)));
}

class ElementInterface : public QAccessibleInterface,
                         public QAccessibleActionInterface,
                         public QAccessibleTextInterface {
public:
    ElementInterface(AccessibleView* owner, AccessibilityElementRef element)
        : owner_(owner), element_(std::move(element)) {}

    const AccessibilityElementRef& element() const { return element_; }
    AccessibleView* owner() const { return owner_; }
    void detach() { owner_ = nullptr; }

    bool isValid() const override { return owner_ && element_->isAccessibilityValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* p = owner_ ? interfaceForView(owner_) : nullptr;
        return p ? p->window() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        if (!owner_) return nullptr;
        if (AccessibilityElementRef p = element_->accessibilityParentElement()) return interfaceForElement(owner_, p);
        return interfaceForView(owner_);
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
        s.focusable = element_->accessibilitySupportsPress();
        s.focused = element_->isAccessibilityFocused();
        if (toQt(element_->accessibilityFrame()).isEmpty()) s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    // Actions.
    QStringList actionNames() const override {
        if (isValid() && element_->accessibilitySupportsPress()) return {pressAction()};
        return {};
    }
    void doAction(const QString& action) override {
        if (isValid() && action == pressAction() && element_->accessibilitySupportsPress())
            element_->accessibilityPerformPress();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Text (read only, no caret, no selection).
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        if (!isValid() || start < 0 || end < start) return {};
        auto s = element_->accessibilityStringForRange(std::size_t(start), std::size_t(end - start));
        return s ? qs(*s) : QString();
    }
    int characterCount() const override { return isValid() ? int(element_->accessibilityCharacterCount()) : 0; }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    AccessibleView* owner_;  // non-owning; cleared when the view drops its objects
    AccessibilityElementRef element_;
};

class ViewInterface : public QAccessibleInterface {
public:
    explicit ViewInterface(AccessibleView* av) : av_(av) {}
    void detach() { av_ = nullptr; }

    View* view() const { return av_ ? viewOf(av_) : nullptr; }
    bool isValid() const override { return view() && view()->window(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* p = parent();
        return p ? p->window() : nullptr;
    }
    QAccessibleInterface* parent() const override { return contentInterfaceOf(view()); }
    int childCount() const override { return isValid() ? int(childrenOf(av_).size()) : 0; }
    QAccessibleInterface* child(int index) const override {
        if (!isValid() || index < 0) return nullptr;
        const auto& kids = childrenOf(av_);
        return index < int(kids.size()) ? interfaceForElement(av_, kids[std::size_t(index)]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        auto* other = dynamic_cast<const ElementInterface*>(iface);
        if (!isValid() || !other || other->owner() != av_) return -1;
        const auto& kids = childrenOf(av_);
        for (std::size_t i = 0; i < kids.size(); ++i)
            if (kids[i]->isAccessibilityEqual(*other->element())) return int(i);
        return -1;
    }
    // The top-level element that holds the element under the point.
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!isValid()) return nullptr;
        AccessibilityElementRef e = av_->accessibilityHitTestElement(fromQt(x, y));
        if (!e) return nullptr;
        while (AccessibilityElementRef p = e->accessibilityParentElement()) e = p;
        return interfaceForElement(av_, e);
    }
    QAccessibleInterface* focusChild() const override {
        if (!isValid()) return nullptr;
        AccessibilityElementRef e = av_->accessibilityFocusedElement();
        return e ? interfaceForElement(av_, e) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        return isValid() && t == QAccessible::Name ? qs(av_->accessibilityViewTitle()) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        View* v = view();
        if (!isValid()) return {};
        draw::Rect inWindow = v->convertRectToView(v->visibleRect(), nullptr);
        return toQt(v->window()->convertRectToScreen(inWindow));
    }
    QAccessible::Role role() const override {
        return av_ ? toQtRole(av_->accessibilityViewRole()) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        View* v = view();
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = v->acceptsFirstResponder();
        s.focused = v->window()->firstResponder() == v;
        if (v->isHiddenOrHasHiddenAncestor() || v->visibleRect().isEmpty()) s.invisible = true;
        return s;
    }

private:
    AccessibleView* av_;  // non-owning; cleared when the view goes away
};

// The accessible views of a window, in the order of its view tree; the
// descendants of an accessible view are its own business.
void collectViews(View* v, std::vector<AccessibleView*>& out) {
    if (!v || v->isHidden()) return;
    if (auto* av = dynamic_cast<AccessibleView*>(v)) {
        out.push_back(av);
        return;
    }
    for (auto& sub : v->subviews()) collectViews(sub.get(), out);
}

class ContentInterface : public QAccessibleWidget {
public:
    ContentInterface(QWidget* w, Window* window) : QAccessibleWidget(w, QAccessible::Client), window_(window) {}

    std::vector<AccessibleView*> views() const {
        std::vector<AccessibleView*> out;
        if (window_ && widget() && window_->nativeWindow()) collectViews(window_->contentView(), out);
        return out;
    }
    int childCount() const override { return QAccessibleWidget::childCount() + int(views().size()); }
    QAccessibleInterface* child(int index) const override {
        const int natives = QAccessibleWidget::childCount();
        if (index < natives) return QAccessibleWidget::child(index);
        auto v = views();
        return index - natives < int(v.size()) ? interfaceForView(v[std::size_t(index - natives)]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* iface) const override {
        int i = QAccessibleWidget::indexOfChild(iface);
        if (i >= 0) return i;
        auto v = views();
        for (std::size_t k = 0; k < v.size(); ++k)
            if (interfaceForView(v[k]) == iface) return QAccessibleWidget::childCount() + int(k);
        return -1;
    }
    // Native widgets lie above the views they sit in, so they are tried first.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0, n = childCount(); i < n; ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->isValid() && c->rect().contains(x, y)) return c;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        Responder* first = window_ ? window_->firstResponder() : nullptr;
        for (AccessibleView* av : views())
            if (viewOf(av) == first) {
                QAccessibleInterface* vi = interfaceForView(av);
                QAccessibleInterface* inner = vi->focusChild();
                return inner ? inner : vi;
            }
        return QAccessibleWidget::focusChild();
    }

private:
    Window* window_;  // non-owning; the window outlives its widget
};

QAccessibleInterface* interfaceForView(AccessibleView* av) {
    if (!av) return nullptr;
    ViewObjects& objects = registry()[av];
    if (QAccessibleInterface* iface = objects.view ? QAccessible::accessibleInterface(objects.view) : nullptr)
        return iface;
    auto* iface = new ViewInterface(av);
    objects.view = QAccessible::registerAccessibleInterface(iface);
    return iface;
}

QAccessibleInterface* interfaceForElement(AccessibleView* av, const AccessibilityElementRef& e) {
    if (!av || !e) return nullptr;
    ViewObjects& objects = registry()[av];
    const std::size_t hash = e->accessibilityHash();
    auto range = objects.elements.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (auto* iface = dynamic_cast<ElementInterface*>(QAccessible::accessibleInterface(it->second)))
            if (iface->element()->isAccessibilityEqual(*e)) return iface;
    auto* iface = new ElementInterface(av, e);
    objects.elements.emplace(hash, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

QAccessibleInterface* contentFactory(const QString& key, QObject* object) {
    if (key != QLatin1String("QWidget") || !object || !object->isWidgetType()) return nullptr;
    if (Window* w = qtbridge::windowOfContentWidget(object)) return new ContentInterface(static_cast<QWidget*>(object), w);
    return nullptr;
}

bool desktopListens() { return recording || QAccessible::isActive(); }

}  // namespace

AccessibleView::~AccessibleView() {
    auto it = registry().find(this);
    if (it == registry().end()) return;
    ViewObjects objects = std::move(it->second);
    registry().erase(it);
    for (auto& [hash, id] : objects.elements) {
        (void)hash;
        if (auto* iface = dynamic_cast<ElementInterface*>(QAccessible::accessibleInterface(id))) iface->detach();
        QAccessible::deleteAccessibleInterface(id);
    }
    if (auto* iface = dynamic_cast<ViewInterface*>(QAccessible::accessibleInterface(objects.view))) {
        iface->detach();
        QAccessible::deleteAccessibleInterface(objects.view);
    }
}

void AccessibleView::accessibilityPostFocusChanged() {
    if (!desktopListens()) return;
    View* v = viewOf(this);
    if (!v || !v->window() || !v->window()->nativeWindow()) return;
    if (AccessibilityElementRef e = accessibilityFocusedElement()) post(interfaceForElement(this, e), QAccessible::Focus);
    else if (v->window()->firstResponder() == v) post(interfaceForView(this), QAccessible::Focus);
}

void AccessibleView::accessibilityPostChildrenChanged() {
    auto it = registry().find(this);
    if (it != registry().end()) {
        it->second.children.clear();
        it->second.childrenKnown = false;
        auto& elements = it->second.elements;
        for (auto e = elements.begin(); e != elements.end();) {
            auto* iface = dynamic_cast<ElementInterface*>(QAccessible::accessibleInterface(e->second));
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
    if (v && v->window() && v->window()->nativeWindow()) post(interfaceForView(this), QAccessible::ObjectReorder);
}

void accessibility::installQtBridge() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(contentFactory);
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
