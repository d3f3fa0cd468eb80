/*
 * Describes the displays in coordinates whose origin is the bottom left of the primary screen with
 * y growing upwards, converted from Qt's top-left ones. The queries ask Qt afresh on each call,
 * except where a list set for testing takes their place. In both cases the first screen of the
 * list is the main one.
 */
#include "kit/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <optional>

#include "kit/QtBridge.h"
#include "kit/TestHooks.h"

namespace kit {

namespace {

std::optional<std::vector<Screen>>& screensForTesting() {
    static std::optional<std::vector<Screen>> screens;
    return screens;
}

// Qt's rectangles are top-left based: flip within the primary screen's height.
draw::Rect fromQt(const QRect& r, double primaryHeight) {
    // On a primary screen 1080 high, a 100 high rectangle at Qt's y 0 lands at 980. A 1080 high
    // screen directly below the primary lands at -1080.
    return draw::Rect(r.x(), primaryHeight - r.y() - r.height(), r.width(), r.height());
}

Screen screenFromQt(QScreen* s) {
    QScreen* primary = QGuiApplication::primaryScreen();
    // Every screen is flipped by the primary's height, so all of them share one coordinate space.
    const double h = primary ? primary->geometry().height() : s->geometry().height();
    Screen out(s->name().toStdString(), fromQt(s->geometry(), h), fromQt(s->availableGeometry(), h),
               s->devicePixelRatio());
    out.setWidthInMillimeters(s->physicalSize().width());
    return out;
}

}  // namespace

std::vector<Screen> Screen::screens() {
    if (screensForTesting()) return *screensForTesting();
    qtbridge::ensureQtApplication();
    std::vector<Screen> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary goes first, because screenForRect falls back to the first element.
    if (primary) out.push_back(screenFromQt(primary));
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) out.push_back(screenFromQt(s));
    return out;
}

Screen Screen::mainScreen() {
    // front() is valid because setScreensForTesting never stores an empty list.
    if (screensForTesting()) return screensForTesting()->front();
    qtbridge::ensureQtApplication();
    if (QScreen* s = QGuiApplication::primaryScreen()) return screenFromQt(s);
    draw::Rect g = qtbridge::primaryScreenGeometry();
    draw::Rect f(0, 0, g.size.width, g.size.height);
    return Screen("", f, f, 1);
}

Screen Screen::screenForRect(const draw::Rect& r) {
    const std::vector<Screen> all = screens();
    if (all.empty()) return mainScreen();
    const Screen* best = &all.front();
    double bestArea = 0;
    for (const Screen& s : all) {
        const draw::Rect in = draw::intersectionRect(s.frame(), r);
        const double area = in.isEmpty() ? 0 : in.size.width * in.size.height;
        // Strictly greater, so equal overlaps keep the earlier screen and a rectangle touching
        // none gets the first.
        if (area > bestArea) {
            bestArea = area;
            best = &s;
        }
    }
    return *best;
}

draw::Rect Screen::mainScreenFrame() {
    draw::Rect g = qtbridge::primaryScreenGeometry();
    return draw::Rect(0, 0, g.size.width, g.size.height);
}

draw::Rect Screen::mainScreenVisibleFrame() {
    if (screensForTesting()) return screensForTesting()->front().visibleFrame();
    qtbridge::ensureQtApplication();
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return mainScreenFrame();
    QRect all = s->geometry(), avail = s->availableGeometry();
    // Qt's rectangles are top-left based: flip within the screen's height.
    double h = all.height();
    // With a 30 high bar at the top of a 1080 high screen, y is 1080 - 30 - 1050 = 0.
    return draw::Rect(avail.x() - all.x(), h - (avail.y() - all.y()) - avail.height(), avail.width(), avail.height());
}

bool Screen::canPositionWindows() {
    qtbridge::ensureQtApplication();
    // Wayland does not let clients place their own top-level windows.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void testing::setScreensForTesting(const std::vector<draw::Rect>& visibleFrames) {
    // An empty list returns to the real screens.
    if (visibleFrames.empty()) {
        screensForTesting().reset();
        return;
    }
    std::vector<Screen> screens;
    for (const draw::Rect& f : visibleFrames) screens.emplace_back("Test", f, f, 1);
    screensForTesting() = std::move(screens);
}

}  // namespace kit
