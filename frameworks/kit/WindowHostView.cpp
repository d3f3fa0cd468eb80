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
    QPointer<QWidget> holder;  // what the owner places: a plain widget, as any control's
    QPointer<QWidget> widget;  // the hosted window's own, inside the holder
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
    // A tool bar lays out and hides (in its overflow) plain widgets; the
    // window's widget, a main window of its own, goes inside one.
    auto* holder = new QWidget();
    holder->setFixedSize(int(size.width), int(size.height));
    holder->setFocusPolicy(Qt::NoFocus);
    widget->setParent(holder);
    widget->move(0, 0);
    widget->show();
    d.widget = widget;
    guard_->holder = holder;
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
    if (!guard_->widget && window_) window_->impl().widget = nullptr;  // Qt deleted it with the holder
    if (QWidget* holder = guard_->holder) {
        // Out of its place first: the bar that shows it lays out without it.
        holder->hide();
        holder->setParent(nullptr);
    }
    window_.reset();
    delete guard_->holder.data();
}

View* WindowHostView::hostedView() const { return window_ ? window_->contentView() : nullptr; }

void* WindowHostView::nativeWidget() const { return guard_->holder.data(); }

}  // namespace kit
