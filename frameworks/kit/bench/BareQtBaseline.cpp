/*
 * Paints a cairo drawing into a QImage and has Qt copy that image onto a plain widget. A frame
 * sends a mouse move, whose handler runs the moved callback, draws the image again and asks for an
 * update; the explicit repaint then paints before the frame returns. The image keeps its
 * construction size.
 */
#include "kit/bench/BareQtBaseline.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cairo.h>

#include "kit/Window.h"

namespace kit::benchmarking {

namespace {

class Widget : public QWidget {
public:
    Widget(int w, int h, std::function<void(cairo_t*)> draw, std::function<void()> moved)
        : image_(w, h, QImage::Format_ARGB32_Premultiplied), draw_(std::move(draw)), moved_(std::move(moved)) {
        // paintEvent fills the exposed area itself, so Qt need not erase a background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(w, h);
        redraw();
    }
    const QImage& image() const { return image_; }

protected:
    void mouseMoveEvent(QMouseEvent*) override {
        if (moved_) moved_();
        redraw();
        update();
    }
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.drawImage(e->rect(), image_, e->rect());
    }

private:
    void redraw() {
        // The surface borrows the QImage's pixels, so cairo draws straight into image_ with Qt's
        // stride; it is destroyed before redraw returns.
        cairo_surface_t* s = cairo_image_surface_create_for_data(image_.bits(), CAIRO_FORMAT_ARGB32, image_.width(),
                                                                 image_.height(), int(image_.bytesPerLine()));
        cairo_t* cr = cairo_create(s);
        // draw_ must hold a function; only moved_ may be empty.
        draw_(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    QImage image_;
    std::function<void(cairo_t*)> draw_;
    std::function<void()> moved_;
};

}  // namespace

struct BareQtWidget::Impl {
    Widget widget;
    Impl(int w, int h, std::function<void(cairo_t*)> draw, std::function<void()> moved)
        : widget(w, h, std::move(draw), std::move(moved)) {}
};

BareQtWidget::BareQtWidget(int width, int height, std::function<void(cairo_t*)> draw, std::function<void()> moved)
    : impl_(std::make_unique<Impl>(width, height, std::move(draw), std::move(moved))) {
    impl_->widget.show();
    QCoreApplication::processEvents();
    impl_->widget.repaint();
}

BareQtWidget::~BareQtWidget() = default;

void BareQtWidget::frame(double x, double y) {
    // Qt drops moves with no button held unless the widget tracks the mouse, which is not turned
    // on here, so the left button is reported as down.
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&impl_->widget, &e);
    impl_->widget.repaint();
}

int BareQtWidget::width() const { return impl_->widget.image().width(); }
int BareQtWidget::height() const { return impl_->widget.image().height(); }
const std::uint32_t* BareQtWidget::row(int y) const {
    return reinterpret_cast<const std::uint32_t*>(impl_->widget.image().constScanLine(y));
}

void repaintWindowContent(kit::Window& window) {
    auto* main = static_cast<QMainWindow*>(window.nativeWindow());
    // Does nothing without a native window or central widget; repaint paints at once, where update
    // would only queue.
    if (QWidget* content = main ? main->centralWidget() : nullptr) content->repaint();
}

}  // namespace kit::benchmarking
