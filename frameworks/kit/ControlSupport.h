#pragma once
// Internal: Qt helpers of the controls (only kit's .cpp files include this).

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

#include "draw/Color.h"
#include "draw/Image.h"

namespace kit::controls {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }

inline QColor toQColor(const draw::Color& c) {
    double r, g, b, a;
    c.getRGBA(r, g, b, a);
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}
inline draw::Color fromQColor(const QColor& c) {
    return draw::Color::calibratedRGB(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

// The image's pixels as a Qt image (a copy; a PDF page is rasterised at 1x).
inline QImage toQImage(const draw::Image& image) {
    auto bm = image.bitmap();
    std::shared_ptr<const draw::Image> raster;
    if (!bm.isValid()) {
        auto r = image.rasterize(1.0);
        if (!r) return {};
        raster = r.value();
        bm = raster->bitmap();
        if (!bm.isValid()) return {};
    }
    QImage q(bm.data, bm.width, bm.height, bm.stride, QImage::Format_ARGB32_Premultiplied);
    return q.copy();
}
inline QIcon toQIcon(const std::shared_ptr<const draw::Image>& image) {
    if (!image) return {};
    return QIcon(QPixmap::fromImage(toQImage(*image)));
}

// Makes Qt's application object when needed, then the widget.
void ensureQt();

// Native widgets of controls that kit tracks itself (buttons, sliders,
// steppers, segmented controls) let the mouse through to the window's content
// widget, so the press arrives as a kit event and is tracked from the queue.
inline void letMouseThrough(QWidget* w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    w->setFocusPolicy(Qt::NoFocus);
}

}  // namespace kit::controls
