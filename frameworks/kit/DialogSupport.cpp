#include "kit/DialogSupport.h"

#include <QCoreApplication>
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
#include "kit/PopUpButton.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "kit/WindowKinds.h"
#include "kit/QtBridge.h"
#include "kit/TestHooks.h"

namespace kit::dialogs {

namespace {
int unanswered = 0;
}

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

void reportUnanswered(const char* kind, const std::string& description) {
    ++unanswered;
    std::fprintf(stderr, "kit: %s \"%s\" shown while running headless with no test responder; answering Cancel\n",
                 kind, description.c_str());
}

bool windowIsAlive(const Window* window) {
    if (!window) return false;
    const auto& ws = Application::shared().windows();
    return std::find(ws.begin(), ws.end(), window) != ws.end();
}

void later(std::function<void()> fn) { performLater(std::move(fn)); }

bool carriesMenuBar(const Window& window) {
    const unsigned style = window.styleMask();
    return (style & WindowStyle::Titled) && !(style & (WindowStyle::DocModal | WindowStyle::UtilityWindow)) &&
           !window.sheetParent() && window.level() < WindowLevel::Floating &&  // nor floating panels
           isDocumentWindow(window);                                           // nor any other panel
}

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
class ControlHost : public QWidget {
public:
    using QWidget::QWidget;
    ~ControlHost() override {
        for (auto& w : hosted_)
            if (w) {
                w->hide();
                w->setParent(nullptr);
            }
    }
    std::vector<QPointer<QWidget>> hosted_;
    // The pop-up buttons among them: their widgets let the mouse through to
    // a kit window, which a dialog is not, so a press here opens their menu.
    std::vector<std::pair<QPointer<QWidget>, PopUpButton*>> popUps_;
    // The other buttons (check boxes, radio buttons, push buttons) let the
    // mouse through too: a click here, pressed and released on the same
    // one, clicks it.
    std::vector<std::pair<QPointer<QWidget>, Button*>> buttons_;

protected:
    template <class T>
    static T* controlAt(const std::vector<std::pair<QPointer<QWidget>, T*>>& list, const QWidget* host, QPoint at) {
        for (auto& [w, control] : list)
            if (w && w->parentWidget() == host && !w->isHidden() && w->geometry().contains(at)) return control;
        return nullptr;
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            const QPoint at = e->position().toPoint();
            if (PopUpButton* popUp = controlAt(popUps_, this, at)) {
                popUp->mouseDown(Event::mouse(EventType::LeftMouseDown, {}, nullptr));
                return;
            }
            pressed_ = controlAt(buttons_, this, at);
            if (pressed_) return;
        }
        QWidget::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        Button* pressed = pressed_;
        pressed_ = nullptr;
        if (e->button() == Qt::LeftButton && pressed) {
            if (pressed == controlAt(buttons_, this, e->position().toPoint()) && pressed->isEnabled())
                pressed->performClick(nullptr);
            return;
        }
        QWidget::mouseReleaseEvent(e);
    }

private:
    Button* pressed_ = nullptr;
};

void placeControls(View& root, View& view, ControlHost& host) {
    const draw::Rect bounds = root.bounds();
    for (const auto& sub : view.subviews()) {
        if (sub->isHidden()) continue;
        if (void* native = sub->nativeWidget()) {
            const draw::Rect r = view.convertRectToView(sub->frame(), &root);
            const double top = root.isFlipped() ? r.minY() - bounds.minY() : bounds.maxY() - r.maxY();
            auto* w = static_cast<QWidget*>(native);
            w->setParent(&host);
            w->setGeometry(int(r.minX() - bounds.minX()), int(top), int(r.size.width), int(r.size.height));
            w->show();
            host.hosted_.push_back(w);
            if (auto* popUp = dynamic_cast<PopUpButton*>(sub.get())) host.popUps_.emplace_back(w, popUp);
            else if (auto* button = dynamic_cast<Button*>(sub.get())) host.buttons_.emplace_back(w, button);
        }
        placeControls(root, *sub, host);
    }
}

}  // namespace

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
        host->hosted_.push_back(w);
        if (auto* popUp = dynamic_cast<PopUpButton*>(&view)) host->popUps_.emplace_back(w, popUp);
        return host;
    }
    placeControls(view, view, *host);
    return host;
}

std::vector<draw::Rect> hostedControlFrames(void* host) {
    std::vector<draw::Rect> out;
    auto* h = dynamic_cast<ControlHost*>(static_cast<QWidget*>(host));
    if (!h) return out;
    for (const auto& w : h->hosted_)
        if (w && w->parentWidget() == h) out.push_back({double(w->x()), double(w->y()), double(w->width()), double(w->height())});
    return out;
}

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
        QMouseEvent e(type, local, h->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(h, &e);
    }
}

void destroyHost(void* host) { delete static_cast<QWidget*>(host); }

namespace {

Button* findButton(View& v, const std::function<bool(Button&)>& matches) {
    if (v.isHidden()) return nullptr;
    if (auto* b = dynamic_cast<Button*>(&v); b && b->isEnabled() && matches(*b)) return b;
    for (const auto& sub : v.subviews())
        if (Button* found = findButton(*sub, matches)) return found;
    return nullptr;
}

}  // namespace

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
std::set<const Window*>& panels() {
    static auto* p = new std::set<const Window*>;
    return *p;
}
}  // namespace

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

void performLater(std::function<void()> fn) {
    fnd::RunLoop::main().performOnNextTurn(std::move(fn), fnd::CommonModes);
}

}  // namespace kit

namespace kit::testing {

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
