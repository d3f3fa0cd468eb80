// Image cursors: a picture with a hot spot, and its Qt cursor at a screen's scale.
#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "draw/Image.h"
#include "kit/ControlSupport.h"
#include "kit/Cursor.h"
#include "kit/CursorQt.h"
#include "kit/CursorTesting.h"
#include "kit/ImageQt.h"
#include "kit/ImageRegistry.h"

namespace kit {

// Immutable once built, so copies of a cursor share it. The public constructor fills image and
// leaves name empty; named() fills name and leaves image null, and imageAtScale picks its path by
// that.
struct Cursor::ImageSource {
    std::string name;                        // a registry image, or empty
    std::shared_ptr<const draw::Image> image;  // else this picture
    draw::Point hotSpot;
    draw::Size size;
};

Cursor::Cursor(std::shared_ptr<const draw::Image> image, draw::Point hotSpot, draw::Size size) : kind_(Kind::Image) {
    // A null picture gives a plain arrow without a source, so isImageCursor answers false.
    if (!image) {
        kind_ = Kind::Arrow;
        return;
    }
    // One side that is not positive replaces the whole size: 32 by 0 becomes the picture's own
    // size. This has to read image before the next line moves it away.
    if (size.width <= 0 || size.height <= 0) size = image->size();
    image_ = std::make_shared<ImageSource>(ImageSource{{}, std::move(image), hotSpot, size});
}

Cursor Cursor::named(const std::string& imageName, draw::Point hotSpot, draw::Size size) {
    auto img = ImageRegistry::shared().imageNamed(imageName);
    if (!img) return Cursor::arrow();  // an unknown image keeps the pointer usable
    Cursor c(Kind::Image);
    if (size.width <= 0 || size.height <= 0) size = img->size();
    c.image_ = std::make_shared<ImageSource>(ImageSource{imageName, nullptr, hotSpot, size});
    return c;
}

bool Cursor::operator==(const Cursor& o) const {
    if (kind_ != o.kind_) return false;
    // Standard shapes have no source, so two of the same kind are equal here; a cursor with a
    // source never equals one without.
    if (!image_ || !o.image_) return image_ == o.image_;
    const ImageSource &a = *image_, &b = *o.image_;
    return a.name == b.name && a.image == b.image && a.hotSpot == b.hotSpot && a.size == b.size;
}

draw::Point Cursor::hotSpot() const { return image_ ? image_->hotSpot : draw::Point(); }
draw::Size Cursor::size() const { return image_ ? image_->size : draw::Size(); }
const std::string& Cursor::imageName() const {
    static const std::string none;
    return image_ ? image_->name : none;
}

std::shared_ptr<const draw::Image> Cursor::imageAtScale(double scale) const {
    // Written as a negation so that a NaN scale is refused along with zero and negative ones.
    if (!image_ || !(scale > 0)) return nullptr;
    if (!image_->name.empty()) {
        Image::RenderOptions o;
        o.size = image_->size;
        o.scale = scale;
        o.useTheme = false;
        return ImageRegistry::shared().render(image_->name, o);
    }
    // A picture of another size is drawn to the cursor's size at the scale.
    const draw::Image& src = *image_->image;
    const int w = std::max(1, int(std::lround(image_->size.width * scale)));
    const int h = std::max(1, int(std::lround(image_->size.height * scale)));
    // A bitmap that already has the exact pixel size is shared as it is, without resampling.
    if (src.isBitmap() && src.pixelWidth() == w && src.pixelHeight() == h) return image_->image;
    // The larger of the two ratios gives both axes enough pixels. A vector picture of 100 by 50
    // points shown at 20 by 20 with scale 2 has ratios 0.2 and 0.4, so it is rasterised at 0.8 to
    // about 80 by 40 pixels and then squeezed to 40 by 40. The 1e-9 floor avoids dividing by a
    // zero side.
    auto raster = src.rasterize(scale * std::max(image_->size.width / std::max(1e-9, src.size().width),
                                                 image_->size.height / std::max(1e-9, src.size().height)));
    if (!raster) return nullptr;
    QImage q = images::toQImageAtScale(*raster.value());
    if (q.isNull()) return nullptr;
    q = q.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto out = draw::Image::fromBitmap(q.width(), q.height(), int(q.bytesPerLine()), q.constBits(), 72 * scale,
                                       72 * scale, true);
    return out ? out.value() : nullptr;
}

draw::Point Cursor::hotSpotAtScale(double scale) const {
    if (!image_) return {};
    const double w = image_->size.width * scale, h = image_->size.height * scale;
    // The last pixel is the limit: a hot spot at x 16 of a 16 point wide cursor gives 32 at scale
    // 2 and is held at 31. The inner max keeps the upper bound from falling below zero when the
    // picture is narrower than a pixel, since std::clamp requires ordered bounds.
    return draw::Point(std::clamp(image_->hotSpot.x * scale, 0.0, std::max(0.0, w - 1)),
                       std::clamp(image_->hotSpot.y * scale, 0.0, std::max(0.0, h - 1)));
}

namespace cursors {

// Assigns out only after every step has succeeded, so a caller can keep a fallback cursor in it.
bool toQCursor(const Cursor& cursor, double scale, QCursor& out) {
    if (!cursor.isImageCursor()) return false;
    if (!(scale > 0)) scale = 1;
    auto img = cursor.imageAtScale(scale);
    if (!img) return false;
    QPixmap pm = QPixmap::fromImage(images::toQImageAtScale(*img));
    if (pm.isNull()) return false;
    // Qt takes the hot spot in device-independent pixels of a pixmap with a
    // device pixel ratio, and converts for the screen.
    pm.setDevicePixelRatio(scale);
    // Clamped in pixels first, then divided back to points: a hot spot at 5 points is 10 pixels at
    // scale 2 and reaches Qt as 5.
    draw::Point hot = cursor.hotSpotAtScale(scale);
    out = QCursor(pm, int(std::lround(hot.x / scale)), int(std::lround(hot.y / scale)));
    return true;
}

namespace testing {

QtCursorInfo qtCursorInfo(const Cursor& cursor, double scale) {
    // QPixmap and QCursor need Qt's application object, so it has to exist before they are used.
    controls::ensureQt();
    QtCursorInfo info;
    QCursor qc;
    // On failure the defaults are returned, with isBitmap false.
    if (!cursors::toQCursor(cursor, scale, qc)) return info;
    QPixmap pm = qc.pixmap();
    info.isBitmap = qc.shape() == Qt::BitmapCursor && !pm.isNull();
    info.pixelWidth = pm.width();
    info.pixelHeight = pm.height();
    info.devicePixelRatio = pm.devicePixelRatio();
    // Qt reports the hot spot in device-independent pixels; multiplying by the ratio turns 5 at
    // ratio 2 back into pixel 10.
    info.hotX = int(std::lround(qc.hotSpot().x() * pm.devicePixelRatio()));
    info.hotY = int(std::lround(qc.hotSpot().y() * pm.devicePixelRatio()));
    return info;
}

}  // namespace testing

}  // namespace cursors

}  // namespace kit
