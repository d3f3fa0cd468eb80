/*
 * Finds a place for a new window by stepping a frame down and to the right until it clears the
 * others. The frames to avoid come from the caller and from the registered data sources, and count
 * only by their top-left corners; the font and color panels count by their whole area. The panel
 * frame providers are shared by the process, while the choice to avoid a panel belongs to each
 * cascade object.
 */
#include "ZorvAppKit/ZAWindowCascade.h"

#include <algorithm>
#include <cmath>

#include "kit/Screen.h"
#include "kit/Window.h"

namespace {
std::function<std::optional<draw::Rect>()>& fontPanel() {
    static std::function<std::optional<draw::Rect>()> f;
    return f;
}
std::function<std::optional<draw::Rect>()>& colorPanel() {
    static std::function<std::optional<draw::Rect>()> f;
    return f;
}
constexpr double kSlop = 10;  // a top-left corner this close to another counts as covering it
}  // namespace

ZAWindowCascade& ZAWindowCascade::sharedInstance() {
    static ZAWindowCascade c;
    return c;
}

void ZAWindowCascade::addDataSource(ZAWindowCascadeDataSource* s) {
    // Null and repeated sources are ignored. Only the pointer is kept, so a source must be removed
    // before it is destroyed.
    if (s && std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void ZAWindowCascade::removeDataSource(ZAWindowCascadeDataSource* s) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}
void ZAWindowCascade::avoidFontPanel() { avoidFont_ = true; }
void ZAWindowCascade::avoidColorPanel() { avoidColor_ = true; }
void ZAWindowCascade::setFontPanelFrameProvider(std::function<std::optional<draw::Rect>()> p) { fontPanel() = std::move(p); }
void ZAWindowCascade::setColorPanelFrameProvider(std::function<std::optional<draw::Rect>()> p) { colorPanel() = std::move(p); }

draw::Rect ZAWindowCascade::screenFrame() const { return screen_ ? *screen_ : kit::Screen::mainScreenVisibleFrame(); }

draw::Rect ZAWindowCascade::nextWindowFrameFromStartingFrame(const draw::Rect& start,
                                                             const std::vector<kit::Window*>& windows) {
    std::vector<draw::Rect> frames;
    for (kit::Window* w : windows)
        if (w && w->isVisible()) frames.push_back(w->frame());
    return nextWindowFrameFromStartingFrame(start, std::move(frames));
}

draw::Rect ZAWindowCascade::nextWindowFrameFromStartingFrame(const draw::Rect& start, std::vector<draw::Rect> avoid) {
    for (auto* s : sources_) {
        auto more = s->windowFramesToAvoidForWindowCascade(*this);
        avoid.insert(avoid.end(), more.begin(), more.end());
    }
    // Panels are avoided whole: the frame must not overlap them at all.
    std::vector<draw::Rect> panels;
    if (avoidFont_ && fontPanel())
        if (auto r = fontPanel()()) panels.push_back(*r);
    if (avoidColor_ && colorPanel())
        if (auto r = colorPanel()()) panels.push_back(*r);

    const draw::Rect screen = screenFrame();
    draw::Rect f = start;
    // Shrinking to the screen first keeps the lower bound of each clamp below from exceeding its
    // upper bound, which std::clamp requires.
    f.size.width = std::min(f.size.width, screen.size.width);
    f.size.height = std::min(f.size.height, screen.size.height);
    auto onScreen = [&](draw::Rect r) {
        r.origin.x = std::clamp(r.origin.x, screen.minX(), screen.maxX() - r.size.width);
        r.origin.y = std::clamp(r.origin.y, screen.minY(), screen.maxY() - r.size.height);
        return r;
    };
    // The top edge is maxY, as y grows upward. Both distances must be under 10 to block: corners
    // at (100, 700) and (105, 695) clash, but (110, 690) is free of the first.
    auto clear = [&](const draw::Rect& r) {
        for (auto& a : avoid)
            if (std::abs(a.minX() - r.minX()) < kSlop && std::abs(a.maxY() - r.maxY()) < kSlop) return false;
        for (auto& p : panels)
            if (draw::intersectsRect(p, r)) return false;
        return true;
    };
    f = onScreen(f);
    draw::Rect candidate = f;
    int column = 0;
    // The limit ends the search when stepping neither finds a free place nor runs off the right
    // edge, as with a step_ of 0.
    for (int tries = 0; tries < 500; ++tries) {
        if (clear(candidate)) return candidate;
        draw::Rect next = draw::offsetRect(candidate, step_, -step_);
        if (next.minY() < screen.minY() || next.maxX() > screen.maxX()) {
            // Start again at the top of the screen, one column to the right.
            ++column;
            // With a step_ of 20 the first restart is 40 to the right of the screen's left edge
            // and the second 80.
            next = draw::Rect(screen.minX() + column * step_ * 2, screen.maxY() - f.size.height, f.size.width, f.size.height);
            if (next.maxX() > screen.maxX()) break;
        }
        candidate = next;
    }
    return f;  // nowhere clear: the starting frame, on screen
}
