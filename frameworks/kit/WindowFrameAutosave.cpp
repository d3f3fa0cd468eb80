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
    fnd::ObserverToken moved, resized, becameKey, willClose;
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
    for (const auto& [w, a] : autosaves())
        if (w != this && a.name == name && !name.empty()) return false;
    autosaves().erase(this);
    if (name.empty()) return true;
    setFrameUsingName(name);
    Autosave a;
    a.name = name;
    // Only a frame the user has seen is kept: a window laid out but never
    // shown may still be at a size it never takes on screen.
    auto save = [this](const fnd::Notification&) {
        const std::string& n = frameAutosaveName();
        if (!n.empty() && isVisible()) saveFrameUsingName(n);
    };
    auto& center = fnd::NotificationCenter::defaultCenter();
    a.moved = center.addObserver(WindowDidMoveNotification, this, save);
    a.resized = center.addObserver(WindowDidResizeNotification, this, save);
    a.becameKey = center.addObserver(WindowDidBecomeKeyNotification, this, save);
    a.willClose = center.addObserver(WindowWillCloseNotification, this, save);
    autosaves()[this] = std::move(a);
    if (isVisible()) saveFrameUsingName(name);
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
    if (std::sscanf(stored.stringValue().c_str(), "%lf %lf %lf %lf %c", &x, &y, &w, &h, &extra) != 4) return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !(w > 0) || !(h > 0) || w > 1e5 || h > 1e5) return false;
    draw::Rect f{x, y, w, h};
    // A window the user cannot resize keeps the size its layout gives it;
    // any other is never made smaller than its minimum.
    const draw::Rect own = frame();
    if (!(styleMask() & WindowStyle::Resizable)) {
        f.origin.y += f.size.height - own.size.height;  // the top edge stays where it was kept
        f.size = own.size;
    }
    f.size.width = std::max(f.size.width, minSize().width);
    f.size.height = std::max(f.size.height, minSize().height);
    // The frame comes back wholly on a screen: the one holding most of it,
    // or the main one for a frame left on a screen that is gone.
    if (Screen::canPositionWindows()) {
        bool onScreen = false;
        for (const auto& s : Screen::screens()) onScreen = onScreen || draw::intersectsRect(s.frame(), f);
        draw::Rect v = onScreen ? Screen::screenForRect(f).visibleFrame() : Screen::mainScreenVisibleFrame();
        if (v.isEmpty()) v = Screen::mainScreenVisibleFrame();
        if (!v.isEmpty()) {
            if (!onScreen) f.origin = {v.origin.x, v.origin.y + std::max(0.0, v.size.height - f.size.height)};
            if (f.maxX() > v.maxX()) f.origin.x = v.maxX() - f.size.width;
            if (f.minX() < v.minX()) f.origin.x = v.minX();
            // Its bottom inside, then its top, so the title bar always shows.
            if (f.minY() < v.minY()) f.origin.y = v.minY();
            if (f.maxY() > v.maxY()) f.origin.y = v.maxY() - f.size.height;
        }
    }
    setFrame(f, isVisible());
    return true;
}

// Only the stored value goes; a window still autosaving under this name writes it again on its
// next move or resize.
void Window::removeFrameUsingName(const std::string& name) { defaults().removeObjectForKey(key(name)); }

}  // namespace kit
