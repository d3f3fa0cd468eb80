// The window's backing store on Qt: the cairo surface is made at the widget's
// device pixel ratio and handed to Qt as an image of that ratio, so Qt copies
// it pixel for pixel and never scales it.

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <cairo.h>

#include "draw/Image.h"
#include "kit/QtBridge.h"

namespace kit::qtbridge {

namespace {
QImage imageOf(cairo_surface_t* surface) {
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    QImage img(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
               cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(sx);
    return img;
}
}  // namespace

void paintBackingStore(QWidget* widget, const QRegion& region, cairo_surface_t* surface, cairo_surface_t* overlay) {
    QPainter p(widget);
    const QImage views = imageOf(surface);
    // The overlay plane (transparent where nothing floats) over the views' drawing.
    const bool withOverlay = overlay && cairo_image_surface_get_width(overlay) == cairo_image_surface_get_width(surface) &&
                             cairo_image_surface_get_height(overlay) == cairo_image_surface_get_height(surface);
    const QImage floating = withOverlay ? imageOf(overlay) : QImage();
    // Drawn whole at the origin: at a fractional ratio a source rectangle of
    // the dirty part would start between pixels and be resampled; the clip
    // keeps the copy to the region. One rectangle of the region at a time:
    // under a clip of one rectangle Qt copies and blends the rows directly,
    // where a clip of several has it cut every row into spans and hand them
    // to its thread pool, the main thread waking the workers and waiting for
    // them at every pass. The region's rectangles do not overlap, so the
    // overlay is blended once a pixel either way.
    for (const QRect& r : region) {
        p.setClipRect(r);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(QPointF(0, 0), views);
        if (withOverlay) p.drawImage(QPointF(0, 0), floating);
    }
}

std::shared_ptr<const draw::Image> grabShownContent(void* windowWidget) {
    auto* content = static_cast<QWidget*>(contentWidget(windowWidget));
    if (!content || !content->screen()) return nullptr;
    const QPoint at = content->mapTo(content->window(), QPoint(0, 0));
    const QPixmap pm = content->screen()->grabWindow(content->window()->winId(), at.x(), at.y(), content->width(),
                                                     content->height());
    if (pm.isNull()) return nullptr;
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double dpi = 72 * pm.devicePixelRatio();
    auto r = draw::Image::fromBitmap(img.width(), img.height(), int(img.bytesPerLine()), img.constBits(), dpi, dpi);
    return r ? r.value() : nullptr;
}

bool isBackingScaleChange(const QEvent* e) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    if (e->type() == QEvent::DevicePixelRatioChange) return true;
#endif
    return e->type() == QEvent::ScreenChangeInternal;
}

double widgetBackingScale(void* windowWidget) {
    auto* content = static_cast<QWidget*>(contentWidget(windowWidget));
    return content ? content->devicePixelRatioF() : 1.0;
}

std::shared_ptr<const draw::Image> grabContentWidget(void* windowWidget) {
    auto* content = static_cast<QWidget*>(contentWidget(windowWidget));
    if (!content) return nullptr;
    const QPixmap pm = content->grab();
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double dpi = 72 * pm.devicePixelRatio();
    auto r = draw::Image::fromBitmap(img.width(), img.height(), int(img.bytesPerLine()), img.constBits(), dpi, dpi);
    return r ? r.value() : nullptr;
}

}  // namespace kit::qtbridge
