/*
 * Produces bitmaps at a requested size and scale from one of three sources: a desktop theme icon,
 * a drawing callback or SVG data. Rendering tries the theme first when allowed, falls back to the
 * image's own source, and then recolours the pixels for a tint or a dark background. Sizes are in
 * points until a canvas is made, and all pixel work is on premultiplied ARGB, where colour
 * channels are already multiplied by alpha. A null result means that nothing could be drawn.
 */
#include "kit/Image.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "kit/ControlSupport.h"
#include "kit/ImageQt.h"

namespace kit {

namespace {

// 16 points at scale 1.5 give 24 pixels; a size that rounds to 0 still gets one pixel, so a canvas
// is never empty.
int pixels(double points, double scale) { return std::max(1, int(std::lround(points * scale))); }

std::shared_ptr<const draw::Image> fromQImage(const QImage& source, double scale) {
    if (source.isNull()) return nullptr;
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The resolution carries the scale, so the size in points is kept: 32 pixels at scale 2 are
    // marked 144 dpi, which is 16 points.
    auto r = draw::Image::fromBitmap(img.width(), img.height(), int(img.bytesPerLine()), img.constBits(),
                                     72.0 * scale, 72.0 * scale, true);
    return r ? r.value() : nullptr;
}

// Every painted pixel takes the tint, weighted by its coverage.
std::shared_ptr<const draw::Image> tinted(const draw::Image& image, const draw::Color& tint) {
    draw::BitmapView bm = image.bitmap();
    if (!bm.isValid()) return nullptr;
    double r, g, b, a;
    tint.getRGBA(r, g, b, a);
    std::vector<std::uint8_t> out(std::size_t(bm.stride) * std::size_t(bm.height));
    for (int y = 0; y < bm.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.data() + std::size_t(y) * std::size_t(bm.stride));
        for (int x = 0; x < bm.width; ++x) {
            // Only the source's alpha counts, its colours are ignored. A pixel of alpha 128 under
            // a tint of alpha 0.5 gets a cover of about 0.25, hence alpha 64, and the tint's
            // channels are multiplied by the same cover to stay premultiplied.
            double cover = double(bm.premultipliedAt(x, y) >> 24) / 255.0 * a;
            auto c = [&](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * cover * 255.0)); };
            row[x] = (std::uint32_t(std::lround(cover * 255.0)) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
        }
    }
    auto res = draw::Image::fromBitmap(bm.width, bm.height, bm.stride, out.data(), image.dpiX(), image.dpiY(), true);
    return res ? res.value() : nullptr;
}

// Neutral dark pixels (black and greys below the middle) become their light
// counterpart, so line art stays visible on a dark background; coloured
// pixels and alpha stay.
std::shared_ptr<const draw::Image> withLightInk(const draw::Image& image) {
    draw::BitmapView bm = image.bitmap();
    if (!bm.isValid()) return nullptr;
    std::vector<std::uint8_t> out(std::size_t(bm.stride) * std::size_t(bm.height));
    for (int y = 0; y < bm.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.data() + std::size_t(y) * std::size_t(bm.stride));
        for (int x = 0; x < bm.width; ++x) {
            const std::uint32_t px = bm.premultipliedAt(x, y);
            const double a = double(px >> 24) / 255.0;
            // Leaves out fully transparent pixels, which would divide by zero below.
            if (a <= 0) {
                row[x] = 0;
                continue;
            }
            // Dividing by alpha recovers the pixel's own colour, so a faint edge pixel is judged
            // by its hue and not by its coverage.
            double r = double((px >> 16) & 0xff) / 255.0 / a, g = double((px >> 8) & 0xff) / 255.0 / a,
                   b = double(px & 0xff) / 255.0 / a;
            const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
            // A small spread between the channels means grey, and a low maximum means dark; a
            // pixel must be both to change.
            if (hi - lo < 0.12 && hi < 0.55) {
                // Reverses the order of the greys in a narrower range: black (0) becomes 0.92 and
                // a grey of 0.5 becomes 0.67, so differences in shade survive.
                const double v = 0.92 - (r + g + b) / 3 * 0.5;
                r = g = b = v;
            }
            auto c = [&](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * a * 255.0)); };
            row[x] = (px & 0xff000000u) | (c(r) << 16) | (c(g) << 8) | c(b);
        }
    }
    auto res = draw::Image::fromBitmap(bm.width, bm.height, bm.stride, out.data(), image.dpiX(), image.dpiY(), true);
    return res ? res.value() : nullptr;
}

}  // namespace

namespace images {

std::shared_ptr<const draw::Image> themeIcon(const std::string& iconName, draw::Size size, double scale) {
    controls::ensureQt();
    // Null tells render() to fall back to the image's own drawing.
    if (iconName.empty() || !QIcon::hasThemeIcon(controls::qs(iconName))) return nullptr;
    QIcon icon = QIcon::fromTheme(controls::qs(iconName));
    const int w = pixels(size.width, scale), h = pixels(size.height, scale);
    QPixmap pm = icon.pixmap(QSize(w, h));
    if (pm.isNull()) return nullptr;
    // A theme without this size gives a smaller pixmap: centre it, scaled to fit.
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the canvas is read.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Proportions are kept: a 16 by 16 pixmap on a 32 by 24 canvas is drawn 24 by 24, starting
        // at x = 4.
        QSize fit = pm.size().scaled(w, h, Qt::KeepAspectRatio);
        p.drawPixmap(QRect((w - fit.width()) / 2, (h - fit.height()) / 2, fit.width(), fit.height()), pm);
    }
    return fromQImage(canvas, scale);
}

QImage toQImageAtScale(const draw::Image& image) {
    draw::BitmapView bm = image.bitmap();
    if (!bm.isValid()) return {};
    QImage q(bm.data, bm.width, bm.height, bm.stride, QImage::Format_ARGB32_Premultiplied);
    // The QImage above merely wraps the bitmap's memory; the deep copy lets the result outlive the
    // image.
    return q.copy();
}

}  // namespace images

std::shared_ptr<Image> Image::fromSVG(std::string name, fnd::Bytes svg, draw::Size size) {
    auto img = std::shared_ptr<Image>(new Image());
    img->name_ = std::move(name);
    img->svg_ = std::move(svg);
    // If either side is missing, both come from the SVG's own default size. Data that cannot be
    // parsed leaves a negative size, which renderOwn() refuses.
    if (size.width <= 0 || size.height <= 0) {
        controls::ensureQt();
        QSvgRenderer r(QByteArray(reinterpret_cast<const char*>(img->svg_.data()), qsizetype(img->svg_.size())));
        QSizeF s = r.isValid() ? r.defaultSize() : QSizeF();
        size = draw::Size(s.width(), s.height());
    }
    img->size_ = size;
    return img;
}

std::shared_ptr<Image> Image::fromDrawing(std::string name, draw::Size size, Drawing drawing) {
    auto img = std::shared_ptr<Image>(new Image());
    img->name_ = std::move(name);
    img->size_ = size;
    img->drawing_ = std::move(drawing);
    return img;
}

bool Image::isValid() const {
    // A drawing cannot be tested without running it, so a positive size is enough; SVG data is
    // parsed on each call.
    if (drawing_) return size_.width > 0 && size_.height > 0;
    if (svg_.empty()) return false;
    controls::ensureQt();
    QSvgRenderer r(QByteArray(reinterpret_cast<const char*>(svg_.data()), qsizetype(svg_.size())));
    return r.isValid();
}

std::shared_ptr<const draw::Image> Image::renderOwn(draw::Size size, double scale) const {
    if (size.width <= 0 || size.height <= 0) size = size_;
    // Written as !(scale > 0) so that NaN is refused too.
    if (size.width <= 0 || size.height <= 0 || !(scale > 0)) return nullptr;
    if (drawing_) {
        draw::BitmapOptions o;
        o.scale = scale;
        o.drawingToScreen = true;
        auto target = draw::BitmapTarget::createWithPixels(pixels(size.width, scale), pixels(size.height, scale), o);
        if (!target) return nullptr;
        // The callback works in points while the target is sized in pixels: 16 points at scale 2
        // draw into 32 pixels.
        drawing_(target.value()->context(), draw::Rect(0, 0, size.width, size.height));
        auto img = target.value()->makeImage();
        return img ? img.value() : nullptr;
    }
    if (svg_.empty()) return nullptr;
    controls::ensureQt();
    QSvgRenderer r(QByteArray(reinterpret_cast<const char*>(svg_.data()), qsizetype(svg_.size())));
    if (!r.isValid()) return nullptr;
    QImage canvas(pixels(size.width, scale), pixels(size.height, scale), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        // The SVG is stretched over the whole canvas, whatever its own proportions.
        r.render(&p, QRectF(0, 0, canvas.width(), canvas.height()));
    }
    return fromQImage(canvas, scale);
}

std::shared_ptr<const draw::Image> Image::render(const RenderOptions& options) const {
    draw::Size size = options.size.width > 0 && options.size.height > 0 ? options.size : size_;
    std::shared_ptr<const draw::Image> out;
    // The theme's icon has its own colours: a tint asks for our template drawing.
    if (options.useTheme && !options.tint && !themeName_.empty()) out = images::themeIcon(themeName_, size, options.scale);
    if (!out) {
        out = renderOwn(size, options.scale);
        // Applies to the image's own drawing, not to a theme icon. It is skipped under a tint,
        // which replaces every colour anyway.
        if (out && options.lightInk && !options.tint) out = withLightInk(*out);
    }
    if (out && options.tint) out = tinted(*out, *options.tint);
    return out;
}

}  // namespace kit
