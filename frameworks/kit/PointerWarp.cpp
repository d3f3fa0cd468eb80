/*
 * Notes every requested point, then on X11 converts it to Qt's coordinates and moves the cursor
 * there.
 */
#include "kit/PointerWarp.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace kit {

namespace {
std::vector<draw::Point>& recorded() {
    static std::vector<draw::Point> points;
    return points;
}
}  // namespace

void warpPointer(draw::Point p) {
    recorded().push_back(p);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;  // Wayland and offscreen refuse it
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const double height = screen->geometry().height();
    // Qt counts y down from the top: on a screen 1080 high, y = 80 becomes 1000. The casts drop
    // fractions.
    QCursor::setPos(screen, QPoint(static_cast<int>(p.x), static_cast<int>(height - p.y)));
}

const std::vector<draw::Point>& warpedPointerLocations() { return recorded(); }
void clearWarpedPointerLocations() { recorded().clear(); }

}  // namespace kit
