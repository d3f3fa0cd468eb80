#include "kit/ImageView.h"

#include <QLabel>

#include <algorithm>

#include "draw/Image.h"
#include "kit/ControlSupport.h"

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
    QImage q = toQImage(*image_);
    if (!q.isNull() && r.size.width >= 1 && r.size.height >= 1)
        q = q.scaled(int(r.size.width), int(r.size.height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    w->setPixmap(QPixmap::fromImage(q));
}

}  // namespace kit
