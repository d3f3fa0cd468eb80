/*
 * Converts strings, colours and pictures between kit's and Qt's types, and sets up Qt widgets and
 * menu actions for the controls. Pictures pass through toQImage, which yields a null image on
 * failure, and toQIcon builds its pixmaps from that. Menu states use Qt's check mark where it
 * suffices and a painted icon where it does not.
 */
#include "kit/ControlSupport.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <algorithm>

#include "draw/Color.h"
#include "draw/Image.h"
#include "kit/Menu.h"

namespace kit::controls {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

QColor toQColor(const draw::Color& c) {
    double r, g, b, a;
    c.getRGBA(r, g, b, a);
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

draw::Color fromQColor(const QColor& c) {
    return draw::Color::calibratedRGB(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

QImage toQImage(const draw::Image& image, double scale) {
    auto bm = image.bitmap();
    std::shared_ptr<const draw::Image> raster;
    if (!bm.isValid()) {
        auto r = image.rasterize(scale > 0 ? scale : 1.0);
        if (!r) return {};
        raster = r.value();
        bm = raster->bitmap();
        if (!bm.isValid()) return {};
    }
    // This QImage only borrows the pixels, which may belong to the local raster; the deep copy
    // must be made before raster goes out of scope.
    QImage q(bm.data, bm.width, bm.height, bm.stride, QImage::Format_ARGB32_Premultiplied);
    return q.copy();
}

QIcon toQIcon(const std::shared_ptr<const draw::Image>& image) {
    if (!image) return {};
    if (!image->isVector()) return QIcon(QPixmap::fromImage(toQImage(*image)));
    QIcon icon;
    for (double scale : {1.0, 1.5, 2.0, 3.0}) {
        QImage q = toQImage(*image, scale);
        // A scale that fails to rasterise is left out; if all four fail, the icon is empty.
        if (q.isNull()) continue;
        q.setDevicePixelRatio(scale);
        icon.addPixmap(QPixmap::fromImage(q));
    }
    return icon;
}

void letMouseThrough(QWidget* w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    w->setFocusPolicy(Qt::NoFocus);
}

namespace {

// Qt's actions know checked and unchecked only: the mixed state is a dash
// drawn where the check mark goes.
QIcon dashIcon() {
    const QColor ink = QApplication::palette().color(QPalette::Active, QPalette::Text);
    QIcon icon;
    for (int side : {16, 32}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // At side 16 the dash is 8 by 2 pixels at (4, 7); at side 32 it is 16 by 4 at (8, 14).
        const int w = side / 2, h = std::max(2, side / 8);
        p.fillRect((side - w) / 2, (side - h) / 2, w, h, ink);
        // Painting must end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace

void showMenuItemState(QAction* action, ControlState state) {
    action->setCheckable(state == ControlState::On);
    action->setChecked(state == ControlState::On);
    if (state == ControlState::Mixed) {
        action->setIcon(dashIcon());
        action->setIconVisibleInMenu(true);
    } else if (action->property("zdDash").toBool()) {
        action->setIcon(QIcon());
    }
    // Remembers that the icon is the dash, so a later On or Off clears it, while an action that
    // was never mixed keeps its own icon.
    action->setProperty("zdDash", state == ControlState::Mixed);
}

}  // namespace kit::controls
