#include "kit/DialogSupport.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <set>
#include <cstdio>
#include <vector>

#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Control.h"
#include "kit/Event.h"
#include "kit/PopUpButton.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "kit/WindowKinds.h"
#include "kit/QtBridge.h"
#include "kit/TestHooks.h"
#include "kit/WindowPlacementX11.h"

namespace kit::dialogs {

namespace {
// Counts up for the life of the process and is not reset, so a test must compare it with the value
// it read before.
int unanswered = 0;
}

// The static is made on first use and handed out by reference, so the setter in kit::testing and
// the dialog that asks see the same function. It is empty until a test sets it; check it before
// calling.
std::function<long(const Alert&)>& alertResponder() {
    static std::function<long(const Alert&)> f;
    return f;
}
std::function<std::optional<std::vector<std::string>>(const OpenPanel&)>& openPanelResponder() {
    static std::function<std::optional<std::vector<std::string>>(const OpenPanel&)> f;
    return f;
}
std::function<std::optional<std::string>(const SavePanel&)>& savePanelResponder() {
    static std::function<std::optional<std::string>(const SavePanel&)> f;
    return f;
}

bool mustNotShowDialogs() { return qtbridge::isHeadless(); }

// Only logs and counts. The caller still has to give the Cancel answer the message speaks of.
void reportUnanswered(const char* kind, const std::string& description) {
    ++unanswered;
    std::fprintf(stderr, "kit: %s \"%s\" shown while running headless with no test responder; answering Cancel\n",
                 kind, description.c_str());
}

namespace {
// While its dialog shows, the floating panels float no more: in the window
// manager's layer above the ordinary windows, whichever window was raised
// last comes first, so a click on a panel would bring it over the dialog (and
// over the buttons that answer it). The panels stay over the document
// windows, under the dialog, until it goes.
class PanelsUnderDialog : public QObject {
public:
    PanelsUnderDialog(QWidget* dialog, const QString& name) : QObject(dialog) { setObjectName(name); }
    ~PanelsUnderDialog() override { floatAgain(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) sink();
        else if (e->type() == QEvent::Hide) floatAgain();
        return false;
    }

private:
    void sink() {
        for (Window* w : Application::shared().windows()) {
            if (!w->isVisible() || w->level() < WindowLevel::Floating || w->level() >= WindowLevel::PopUpMenu) continue;
            auto* widget = static_cast<QWidget*>(w->nativeWindow());
            QWindow* handle = widget ? widget->windowHandle() : nullptr;
            if (!handle || !(handle->flags() & Qt::WindowStaysOnTopHint)) continue;  // sunk by another dialog
            // Stacked by itself: Qt marks a utility window as transient for
            // the whole program, and the window manager then restacks it with
            // the program's windows, under the one it belonged over.
            x11::dropTransientFor(handle->winId());
            handle->setFlags(handle->flags() & ~Qt::WindowStaysOnTopHint);
            sunk_.emplace_back(handle);
        }
        // The ordinary windows' layer may take a panel at its bottom, under
        // the document windows: it comes up again once the dialog is mapped.
        QTimer::singleShot(0, this, [this] {
            for (auto& handle : sunk_)
                if (handle && handle->isVisible()) handle->raise();
        });
    }
    void floatAgain() {
        for (auto& handle : sunk_)
            if (handle) handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
        sunk_.clear();
    }
    std::vector<QPointer<QWindow>> sunk_;
};
}  // namespace

void keepAboveFloatingPanels(void* dialogWidget) {
    auto* widget = static_cast<QWidget*>(dialogWidget);
    if (!widget) return;
    bool panelShows = false;
    for (Window* w : Application::shared().windows())
        if (w->isVisible() && w->level() >= WindowLevel::Floating && w->level() < WindowLevel::PopUpMenu)
            panelShows = true;
    // In the same layer as the panels, and shown after them: on top. A widget
    // shown again (a sheet's window) loses the hint once no panel shows; the
    // flags change only when they must, since new flags hide a shown widget.
    if (bool(widget->windowFlags() & Qt::WindowStaysOnTopHint) != panelShows)
        widget->setWindowFlag(Qt::WindowStaysOnTopHint, panelShows);
    // Once for each dialog.
    static const QString watchName = QStringLiteral("kitPanelsUnder");
    if (widget->findChild<QObject*>(watchName, Qt::FindDirectChildrenOnly)) return;
    widget->installEventFilter(new PanelsUnderDialog(widget, watchName));
}

// Compares addresses and does not dereference window, so a pointer kept across a dialog can be
// asked about even if its window has gone.
bool windowIsAlive(const Window* window) {
    if (!window) return false;
    const auto& ws = Application::shared().windows();
    return std::find(ws.begin(), ws.end(), window) != ws.end();
}

void later(std::function<void()> fn) { performLater(std::move(fn)); }

// The sheet, modal and level tests are not redundant with isDocumentWindow: for a window with a
// controller that function looks only at the document, so a document's window attached as a sheet
// would pass it.
bool carriesMenuBar(const Window& window) {
    const unsigned style = window.styleMask();
    return (style & WindowStyle::Titled) && !(style & (WindowStyle::DocModal | WindowStyle::UtilityWindow)) &&
           !window.sheetParent() && window.level() < WindowLevel::Floating &&  // nor floating panels
           isDocumentWindow(window);                                           // nor any other panel
}

// A panel that has a sheet attached is left alone, as is a hidden one. The answer is true as soon
// as performClose has been called, whatever the window then does with it.
bool closePanelForEscape(Window& window) {
    const unsigned style = window.styleMask();
    if (!(style & WindowStyle::Titled) || !(style & WindowStyle::Closable) || (style & WindowStyle::DocModal) ||
        window.sheetParent() || window.attachedSheet() || isDocumentWindow(window) || !window.isVisible())
        return false;
    window.performClose(nullptr);
    return true;
}

namespace {

// Holds the native widgets of a view's controls while a dialog shows them.
// Controls that kit tracks let the mouse through to a kit window and take
// no focus of their own there; a dialog is no kit window, so here the host
// gives them the presses over them and the keys they are focused for.
class ControlHost : public QWidget {
public:
    using QWidget::QWidget;
    // The hosted widgets are children of this host by now, and ~QWidget deletes its children. They
    // must be detached here, or the view's controls would lose their native widgets. The lists
    // hold QPointers because a control may have gone while the dialog was up.
    ~ControlHost() override {
        // Back in a kit window, kit takes the control's keys again.
        for (auto& keys : keyFilters_) delete keys.data();
        // Undoes the change made in host(), so that the widget takes no focus of its own once it
        // is back in a kit window.
        for (auto& [w, policy] : focusPolicies_)
            if (w) w->setFocusPolicy(policy);
        for (auto& w : hosted_)
            if (w) {
                // Hidden before it is detached, since a widget without a parent is a top-level
                // window.
                w->hide();
                w->setParent(nullptr);
            }
    }
    std::vector<QPointer<QWidget>> hosted_;
    // The pop-up buttons among them: a press here opens their menu.
    std::vector<std::pair<QPointer<QWidget>, PopUpButton*>> popUps_;
    // The other buttons (check boxes, radio buttons, push buttons): a
    // click here, pressed and released on the same one, clicks it.
    std::vector<std::pair<QPointer<QWidget>, Button*>> buttons_;
    // The other controls kit tracks (sliders, steppers, segments, wells):
    // a press here is theirs, followed as kit follows it in a window.
    std::vector<std::pair<QPointer<QWidget>, Control*>> tracked_;

    // Sorts a placed widget into the list that decides how its presses are handled. The order of
    // the casts matters: a view that is a pop-up goes to popUps_ even if it is a Button too. A
    // view that fits no list returns early and keeps Qt's own mouse and key handling, as a text
    // widget needs.
    void host(QWidget* w, View& view) {
        hosted_.push_back(w);
        auto* control = dynamic_cast<Control*>(&view);
        if (auto* popUp = dynamic_cast<PopUpButton*>(&view)) popUps_.emplace_back(w, popUp);
        else if (auto* button = dynamic_cast<Button*>(&view)) buttons_.emplace_back(w, button);
        else if (control && w->testAttribute(Qt::WA_TransparentForMouseEvents)) tracked_.emplace_back(w, control);
        else return;
        // Tab reaches it, and its keys go to it.
        if (w->focusPolicy() == Qt::NoFocus) {
            // TabFocus alone does not take focus on a click; focus() does that for presses the
            // host handles.
            focusPolicies_.emplace_back(w, w->focusPolicy());
            w->setFocusPolicy(Qt::TabFocus);
            // The filter is a child of the widget and dies with it, which is why keyFilters_ holds
            // QPointers.
            auto* keys = new ControlKeys(w, control);
            w->installEventFilter(keys);
            keyFilters_.push_back(keys);
        }
    }

protected:
    // The first match in hosting order wins. Geometry is relative to the parent, so a widget moved
    // out of this host must be skipped. isHidden() is asked rather than isVisible(), so controls
    // are also found in a host that has not been shown itself.
    template <class T>
    static T* controlAt(const std::vector<std::pair<QPointer<QWidget>, T*>>& list, const QWidget* host, QPoint at) {
        for (auto& [w, control] : list)
            if (w && w->parentWidget() == host && !w->isHidden() && w->geometry().contains(at)) return control;
        return nullptr;
    }
    static void focus(Control* control) {
        if (auto* w = static_cast<QWidget*>(control->nativeWidget()); w && w->focusPolicy() != Qt::NoFocus)
            w->setFocus(Qt::MouseFocusReason);
    }
    // A kit mouse event at a point of the host, in the coordinates the
    // control's tree converts from (its root's, as a window's).
    Event kitMouse(EventType type, QMouseEvent* e, Control& control) const {
        // Example: a control at y 40 in the host with bounds from 0 to 20, pressed at y 45, gives
        // in.y() 5. A flipped control gets local y 5, an unflipped one 20 - 5 = 15.
        const QPoint at = e->position().toPoint();
        auto* w = static_cast<QWidget*>(control.nativeWidget());
        const draw::Rect b = control.bounds();
        const QPoint in = w ? at - w->geometry().topLeft() : at;
        const draw::Point local(b.minX() + in.x(), control.isFlipped() ? b.minY() + in.y() : b.maxY() - in.y());
        return Event::mouse(type, control.convertPointToView(local, nullptr), nullptr,
                            qtbridge::eventModifierFlags(int(e->modifiers())));
    }
    // A handled press returns without calling the base class, so the event stays accepted, the
    // dialog behind does not get it, and Qt sends the following moves and the release to this
    // host.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            const QPoint at = e->position().toPoint();
            if (PopUpButton* popUp = controlAt(popUps_, this, at)) {
                focus(popUp);
                popUp->mouseDown(Event::mouse(EventType::LeftMouseDown, {}, nullptr));
                return;
            }
            pressed_ = controlAt(buttons_, this, at);
            if (pressed_) {
                focus(pressed_);
                return;
            }
            if (Control* control = controlAt(tracked_, this, at)) {
                focus(control);
                // Its tracking takes the drags and the release from kit's
                // queue, where this host puts them meanwhile.
                tracking_ = control;
                // tracking_ must be set before this call, because the moves and the release that
                // arrive while mouseDown runs are posted for the control it names. It is cleared
                // afterwards so that later events take the normal path.
                control->mouseDown(kitMouse(EventType::LeftMouseDown, e, *control));
                tracking_ = nullptr;
                return;
            }
        }
        QWidget::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (tracking_ && (e->buttons() & Qt::LeftButton)) {
            Application::shared().postEvent(kitMouse(EventType::LeftMouseDragged, e, *tracking_));
            return;
        }
        QWidget::mouseMoveEvent(e);
    }
    // While a control is tracked, the release is posted for its loop and pressed_ is left
    // untouched. Otherwise the release ends a button press.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && tracking_) {
            Application::shared().postEvent(kitMouse(EventType::LeftMouseUp, e, *tracking_));
            return;
        }
        Button* pressed = pressed_;
        // Cleared before the click, since performClick may run an action that brings further
        // events here.
        pressed_ = nullptr;
        if (e->button() == Qt::LeftButton && pressed) {
            // Released elsewhere, the press is dropped without a click. The pointer is compared
            // before it is used, so a button whose widget has gone in the meantime is not touched.
            if (pressed == controlAt(buttons_, this, e->position().toPoint()) && pressed->isEnabled())
                pressed->performClick(nullptr);
            return;
        }
        QWidget::mouseReleaseEvent(e);
    }

private:
    // The keys of a focused control that kit tracks go to its keyDown (Space
    // clicks a button, arrows move a slider or open a pop-up); Tab, Return
    // and Escape stay the dialog's.
    class ControlKeys : public QObject {
    public:
        ControlKeys(QObject* parent, Control* control) : QObject(parent), control_(control) {}
        // Returning true keeps the key from the Qt widget. Releases are swallowed too, so the
        // widget does not see half of a key stroke; only presses reach keyDown.
        bool eventFilter(QObject* obj, QEvent* ev) override {
            if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::KeyRelease) return QObject::eventFilter(obj, ev);
            auto* k = static_cast<QKeyEvent*>(ev);
            switch (k->key()) {
            case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
                return QObject::eventFilter(obj, ev);
            default: break;
            }
            if (ev->type() == QEvent::KeyPress) control_->keyDown(qtbridge::keyEventFromQt(k, nullptr));
            return true;
        }

    private:
        // Not owned. The filter is a child of the control's native widget, and the host deletes it
        // when it lets the widget go.
        Control* control_;
    };

    Button* pressed_ = nullptr;
    Control* tracking_ = nullptr;
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> focusPolicies_;
    std::vector<QPointer<QObject>> keyFilters_;
};

// Walks the tree and makes each native widget a direct child of the host, however deep its view
// is, so the frames are converted to root's coordinates first. A hidden view hides its whole
// subtree.
void placeControls(View& root, View& view, ControlHost& host) {
    const draw::Rect bounds = root.bounds();
    for (const auto& sub : view.subviews()) {
        if (sub->isHidden()) continue;
        if (void* native = sub->nativeWidget()) {
            const draw::Rect r = view.convertRectToView(sub->frame(), &root);
            // Qt counts y downwards. In an unflipped root 100 high, a frame from y 10 to 30 lands
            // at top 100 - 30 = 70.
            const double top = root.isFlipped() ? r.minY() - bounds.minY() : bounds.maxY() - r.maxY();
            auto* w = static_cast<QWidget*>(native);
            w->setParent(&host);
            w->setGeometry(int(r.minX() - bounds.minX()), int(top), int(r.size.width), int(r.size.height));
            // Needed because setParent leaves a widget hidden.
            w->show();
            host.host(w, *sub);
        }
        placeControls(root, *sub, host);
    }
}

}  // namespace

// The answer belongs to parent, as Qt children do, or to the caller, who frees it with
// destroyHost. The view must outlive the host, which keeps bare pointers to its controls.
void* hostViewControls(View& view, void* parent) {
    auto* host = new ControlHost(static_cast<QWidget*>(parent));
    host->setObjectName(QStringLiteral("accessoryView"));
    const draw::Size size = view.frame().size;
    host->setMinimumSize(int(size.width), int(size.height));
    if (view.subviews().empty() && view.nativeWidget()) {
        // A lone control as the accessory (a name field) is hosted itself.
        auto* w = static_cast<QWidget*>(view.nativeWidget());
        w->setParent(host);
        w->setGeometry(0, 0, int(size.width), int(size.height));
        w->show();
        host->host(w, view);
        return host;
    }
    // Visits only the subviews of the view, which is why a lone control is handled apart above.
    placeControls(view, view, *host);
    return host;
}

// A widget that is not a ControlHost gives an empty list, and controls that have since moved to
// another parent are left out.
std::vector<draw::Rect> hostedControlFrames(void* host) {
    std::vector<draw::Rect> out;
    auto* h = dynamic_cast<ControlHost*>(static_cast<QWidget*>(host));
    if (!h) return out;
    for (const auto& w : h->hosted_)
        if (w && w->parentWidget() == h) out.push_back({double(w->x()), double(w->y()), double(w->width()), double(w->height())});
    return out;
}

// sendEvent delivers at once, so any tracking or menu the press starts has run when this returns.
void pressHost(void* host, draw::Point at) {
    auto* h = static_cast<QWidget*>(host);
    const QPointF local(at.x, at.y);
    QMouseEvent down(QEvent::MouseButtonPress, local, h->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(h, &down);
}

void clickHost(void* host, draw::Point at) {
    auto* h = static_cast<QWidget*>(host);
    const QPointF local(at.x, at.y);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The buttons argument is the state after the event, so the release carries no button.
        QMouseEvent e(type, local, h->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(h, &e);
    }
}

// QWidget's destructor is virtual, so the host's own runs and gives the controls back first.
void destroyHost(void* host) { delete static_cast<QWidget*>(host); }

namespace {

// Depth first, in subview order, a view before its children. A disabled button is passed over and
// the search goes on.
Button* findButton(View& v, const std::function<bool(Button&)>& matches) {
    if (v.isHidden()) return nullptr;
    if (auto* b = dynamic_cast<Button*>(&v); b && b->isEnabled() && matches(*b)) return b;
    for (const auto& sub : v.subviews())
        if (Button* found = findButton(*sub, matches)) return found;
    return nullptr;
}

}  // namespace

// Two passes, so a button with the Escape key wins over one titled "Cancel" that comes earlier in
// the tree.
bool pressCancelButton(Window& window) {
    if (!(window.styleMask() & WindowStyle::DocModal) && !window.sheetParent()) return false;
    View* content = window.contentView();
    if (!content) return false;
    Button* b = findButton(*content, [](Button& b) { return b.keyEquivalent() == "\x1b"; });
    if (!b) b = findButton(*content, [](Button& b) { return b.title() == "Cancel"; });
    if (!b) return false;
    b->performClick(nullptr);
    return true;
}

// Examples: Save, Cancel, Don't Save gives 1; a lone OK gives 0; Revert, Keep gives -1.
int alertEscapeButtonIndex(const std::vector<std::string>& titles) {
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (titles[i] == "Cancel") return int(i);
    if (titles.size() == 1 && titles[0] == "Cancel") return 0;
    // Without Cancel, an alert that tells something is dismissed as its OK does.
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (titles[i] == "OK") return int(i);
    return -1;
}

}  // namespace kit::dialogs

namespace kit {

namespace {
// The set is not destroyed at exit, so a static destructor may still use it. It holds bare
// addresses: an entry must be erased before its window goes, or a later window at the same address
// would count as a panel.
std::set<const Window*>& panels() {
    static auto* p = new std::set<const Window*>;
    return *p;
}
}  // namespace

// A window controller settles the question alone; the panel set and the style are looked at only
// without one.
bool isDocumentWindow(const Window& window) {
    if (WindowController* controller = window.windowController()) return controller->document() != nullptr;
    if (panels().count(&window)) return false;
    const unsigned style = window.styleMask();
    return (style & WindowStyle::Titled) && !(style & (WindowStyle::DocModal | WindowStyle::UtilityWindow)) &&
           !window.isSheet() && window.level() < WindowLevel::Floating;
}

void setWindowIsPanel(Window& window, bool panel) {
    if (panel) panels().insert(&window);
    else panels().erase(&window);
}

// fn does not run inside this call, so what it captures must still be valid in a later turn.
void performLater(std::function<void()> fn) {
    fnd::RunLoop::main().performOnNextTurn(std::move(fn), fnd::CommonModes);
}

}  // namespace kit

namespace kit::testing {

// An empty function removes the responder.
void setAlertResponder(std::function<long(const Alert&)> responder) {
    dialogs::alertResponder() = std::move(responder);
}
void setOpenPanelResponder(std::function<std::optional<std::vector<std::string>>(const OpenPanel&)> responder) {
    dialogs::openPanelResponder() = std::move(responder);
}
void setSavePanelResponder(std::function<std::optional<std::string>(const SavePanel&)> responder) {
    dialogs::savePanelResponder() = std::move(responder);
}
int unansweredDialogCount() { return dialogs::unanswered; }

}  // namespace kit::testing
