/*
 * Shows a picture in a centred QLabel by making a pixmap with just the pixels it will cover on
 * screen. A change of image, scaling, frame, window or backing scale leads to refresh(), which
 * takes the target rectangle from imageRect() and rebuilds the pixmap from the original image, so
 * repeated resizing does not add up losses.
 */
#include "kit/ImageView.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

#include "draw/Image.h"
#include "kit/ControlSupport.h"
#include "kit/Window.h"

namespace kit {

using namespace controls;

ImageView::ImageView(const draw::Rect& frame) : Control(frame) {
    ensureQt();
    auto* w = new QLabel();
    w->setAlignment(Qt::AlignCenter);
    letMouseThrough(w);
    setNativeWidget(w);
}

void ImageView::setImage(std::shared_ptr<const draw::Image> image) {
    image_ = std::move(image);
    refresh();
}
void ImageView::setImageScaling(ImageScaling s) {
    scaling_ = s;
    refresh();
}
void ImageView::setFrame(const draw::Rect& frame) {
    Control::setFrame(frame);
    refresh();
}

draw::Rect ImageView::imageRect() const {
    const draw::Rect& b = bounds();
    if (!image_) return {};
    draw::Size s = image_->size();
    if (s.width <= 0 || s.height <= 0) return {};
    double w = s.width, h = s.height;
    switch (scaling_) {
    case ImageScaling::AxesIndependently: return b;
    case ImageScaling::None: break;
    case ImageScaling::ProportionallyDown:
    case ImageScaling::ProportionallyUpOrDown: {
        // The smaller ratio makes both sides fit. A 400 x 100 image in a 200 x 100 view gives
        // min(0.5, 1) = 0.5, so 200 x 50; a 50 x 50 image there gives 2, which ProportionallyDown
        // caps at 1.
        double f = std::min(b.size.width / w, b.size.height / h);
        if (scaling_ == ImageScaling::ProportionallyDown) f = std::min(f, 1.0);
        w *= f;
        h *= f;
        break;
    }
    }
    return draw::Rect(b.midX() - w / 2, b.midY() - h / 2, w, h);
}

void ImageView::refresh() {
    auto* w = static_cast<QLabel*>(nativeWidget());
    if (!w) return;
    if (!image_) {
        w->clear();
        return;
    }
    draw::Rect r = imageRect();
    // The pixmap has the pixels the image covers on the window's screen: a
    // vector image is made at that size, a bitmap resampled to it.
    const double dpr = window() ? window()->backingScaleFactor() : 1.0;
    const draw::Size size = image_->size();
    const double fit = size.width > 0 ? r.size.width / size.width : 1.0;
    // A 16-point vector image shown 32 points wide at ratio 2 is drawn at scale 4, giving the 64
    // pixels needed.
    QImage q = toQImage(*image_, image_->isVector() && fit > 0 ? dpr * fit : 1.0);
    const int pw = int(std::lround(r.size.width * dpr)), ph = int(std::lround(r.size.height * dpr));
    // Also stretches a vector image whose axes scale differently, since the drawing scale follows
    // the width alone.
    if (!q.isNull() && r.size.width >= 1 && r.size.height >= 1 && (q.width() != pw || q.height() != ph))
        q = q.scaled(pw, ph, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    q.setDevicePixelRatio(dpr);
    w->setPixmap(QPixmap::fromImage(q));
}

void ImageView::viewDidMoveToWindow() {
    Control::viewDidMoveToWindow();
    refresh();
}

void ImageView::viewDidChangeBackingProperties() { refresh(); }

}  // namespace kit
