// Window frame autosave: frames kept by name in the user defaults.
#include <cmath>
#include <cstdio>
#include <map>

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "kit/Screen.h"
#include "kit/Window.h"

namespace kit {

void forgetFrameAutosave(Window* window);

namespace {

// Not owned. While null, the standard user defaults are used.
fnd::UserDefaults* gDefaults = nullptr;
fnd::UserDefaults& defaults() { return gDefaults ? *gDefaults : fnd::UserDefaults::standardUserDefaults(); }

std::string key(const std::string& name) { return "ZWindow Frame " + name; }

struct Autosave {
    std::string name;
    fnd::ObserverToken moved, resized;
};

// Keyed by window address, without owning the window. The entry has to be erased when the window
// goes, since its observers use that pointer and a new window could get the same address.
std::map<const Window*, Autosave>& autosaves() {
    static std::map<const Window*, Autosave> m;
    return m;
}

const std::string& emptyName() {
    static const std::string empty;
    return empty;
}

}  // namespace

void forgetFrameAutosave(Window* window) { autosaves().erase(window); }

void Window::setFrameAutosaveDefaults(fnd::UserDefaults* d) { gDefaults = d; }

const std::string& Window::frameAutosaveName() const {
    auto it = autosaves().find(this);
    return it == autosaves().end() ? emptyName() : it->second.name;
}

bool Window::setFrameAutosaveName(const std::string& name) {
    if (name == frameAutosaveName()) return true;
    // A name belongs to one window at a time. A refused name leaves the window's present name and
    // observers as they were.
    for (const auto& [w, a] : autosaves())
        if (w != this && a.name == name && !name.empty()) return false;
    autosaves().erase(this);
    if (name.empty()) return true;
    // The stored frame is applied before the observers are added, so restoring it does not trigger
    // a save. The save at the end then records the frame in use, also when nothing was stored.
    setFrameUsingName(name);
    Autosave a;
    a.name = name;
    auto save = [this](const fnd::Notification&) {
        const std::string& n = frameAutosaveName();
        if (!n.empty()) saveFrameUsingName(n);
    };
    auto& center = fnd::NotificationCenter::defaultCenter();
    a.moved = center.addObserver(WindowDidMoveNotification, this, save);
    a.resized = center.addObserver(WindowDidResizeNotification, this, save);
    autosaves()[this] = std::move(a);
    saveFrameUsingName(name);
    return true;
}

void Window::saveFrameUsingName(const std::string& name) const {
    if (name.empty()) return;
    const draw::Rect f = frame();
    char buf[128];
    // Six significant digits are kept per number, so 1234.567 is stored as 1234.57.
    std::snprintf(buf, sizeof buf, "%g %g %g %g", f.origin.x, f.origin.y, f.size.width, f.size.height);
    defaults().setString(key(name), buf);
}

bool Window::setFrameUsingName(const std::string& name) {
    if (name.empty()) return false;
    const fnd::Value stored = defaults().objectForKey(key(name));
    if (!stored.isString()) return false;
    double x = 0, y = 0, w = 0, h = 0;
    char extra = 0;
    // The extra character catches trailing text: "10 20 300 400" converts four fields and passes,
    // "10 20 300 400 x" converts five and is refused.
    if (std::sscanf(stored.stringValue().c_str(), "%lf %lf %lf %lf %c", &x, &y, &w, &h, &extra) != 4) return false;
    // Written as !(w > 0) so that a NaN size fails too; an infinite one fails the upper limit.
    if (!std::isfinite(x) || !std::isfinite(y) || !(w > 0) || !(h > 0) || w > 1e5 || h > 1e5) return false;
    draw::Rect f{x, y, w, h};
    // A frame left on a screen that is gone is moved onto the main one.
    if (Screen::canPositionWindows()) {
        bool onScreen = false;
        for (const auto& s : Screen::screens()) onScreen = onScreen || draw::intersectsRect(s.frame(), f);
        if (!onScreen) {
            const draw::Rect v = Screen::mainScreenVisibleFrame();
            // Puts the frame at the top left of the visible area, y pointing up: with a visible y
            // of 40 and height of 1000, a frame 600 high gets y 440 and its top at 1040. A taller
            // frame starts at the bottom edge instead.
            f.origin = {v.origin.x, v.origin.y + std::max(0.0, v.size.height - f.size.height)};
        }
    }
    setFrame(f, isVisible());
    return true;
}

// Only the stored value goes; a window still autosaving under this name writes it again on its
// next move or resize.
void Window::removeFrameUsingName(const std::string& name) { defaults().removeObjectForKey(key(name)); }

}  // namespace kit
