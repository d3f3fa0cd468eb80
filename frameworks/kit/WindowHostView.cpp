#include "kit/WindowHostView.h"

#include <QPointer>
#include <QWidget>

#include "kit/QtBridge.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"

namespace kit {

// Qt deletes the widget with whatever it was put in (a tool bar going with
// its window); the hosted window must not delete it again.
struct WindowHostView::Guard {
    QPointer<QWidget> widget;
    QMetaObject::Connection gone;
};

WindowHostView::WindowHostView(std::unique_ptr<View> content)
    : View(draw::Rect{{0, 0}, content ? content->frame().size : draw::Size{}}), guard_(std::make_unique<Guard>()) {
    const draw::Size size = frame().size;
    window_ = std::make_unique<Window>(draw::Rect{{0, 0}, size}, WindowStyle::Borderless);
    Window::Impl& d = window_->impl();
    d.embedded = true;
    if (content) {
        content->setFrameOrigin({0, 0});
        window_->setContentView(std::move(content));
    }
    auto* widget = static_cast<QWidget*>(qtbridge::createEmbeddedWindowWidget(window_.get(), int(size.width),
                                                                              int(size.height)));
    d.widget = widget;
    guard_->widget = widget;
    Window::Impl* impl = &d;
    guard_->gone = QObject::connect(widget, &QObject::destroyed, [impl] {
        impl->widget = nullptr;
        impl->visible = false;
    });
    d.visible = true;
    d.placeNativeWidgets();
    if (View* root = window_->contentView()) root->setNeedsDisplay(true);
}

WindowHostView::~WindowHostView() {
    QObject::disconnect(guard_->gone);
    if (QWidget* w = guard_->widget) {
        // Out of its place first: the bar that shows it lays out without it.
        w->hide();
        w->setParent(nullptr);
    } else if (window_) {
        window_->impl().widget = nullptr;
    }
    window_.reset();
}

View* WindowHostView::hostedView() const { return window_ ? window_->contentView() : nullptr; }

void* WindowHostView::nativeWidget() const { return guard_->widget.data(); }

}  // namespace kit
