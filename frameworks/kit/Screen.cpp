#include "kit/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "kit/QtBridge.h"

namespace kit {

draw::Rect Screen::mainScreenFrame() {
    draw::Rect g = qtbridge::primaryScreenGeometry();
    return draw::Rect(0, 0, g.size.width, g.size.height);
}

draw::Rect Screen::mainScreenVisibleFrame() {
    qtbridge::ensureQtApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return mainScreenFrame();
    QRect all = s->geometry(), avail = s->availableGeometry();
    // Qt's rectangles are top-left based: flip within the screen's height.
    double h = all.height();
    return draw::Rect(avail.x() - all.x(), h - (avail.y() - all.y()) - avail.height(), avail.width(), avail.height());
}

bool Screen::canPositionWindows() {
    qtbridge::ensureQtApplication();
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace kit
