/*
 * Keeps two ordered lists of shared guides and makes edits reversible by registering the opposite
 * edit: insert registers erase, erase registers insert at the old index, and a move or colour
 * change registers itself with the old value. The opposite runs through the same methods with the
 * same undo manager, so it registers its own opposite in turn. An edit that would change nothing
 * returns before it registers or notifies. The nearest-guide queries only read the lists and
 * answer with a fresh ZDPositionGuide.
 */
#include "DravelShapes/ZDGuideList.h"

#include <algorithm>
#include <cmath>

#include "foundation/UndoManager.h"

ZDGuideList::GuideVector ZDGuideList::allGuides() const {
    GuideVector all = horizontal_;
    all.insert(all.end(), vertical_.begin(), vertical_.end());
    return all;
}

void ZDGuideList::registerUndo(fnd::UndoManager* um, std::function<void(ZDGuideList&)> action) {
    if (!um) return;
    std::weak_ptr<ZDGuideList> weak = weak_from_this();
    // The list's address serves only as the target; the closure reaches the list through the weak
    // pointer, so an action run after the list is gone does nothing.
    um->registerUndo(this, [weak, action] {
        if (auto self = weak.lock()) action(*self);
    });
}

void ZDGuideList::insert(bool vertical, std::shared_ptr<ZDManualGuide> guide, std::size_t index,
                         fnd::UndoManager* um) {
    if (!guide) return;
    GuideVector& list = vertical ? vertical_ : horizontal_;
    // Identity decides, not position: two different guides at the same position can both be in the
    // list.
    if (std::find(list.begin(), list.end(), guide) != list.end()) return;
    guide->setIsVertical(vertical);
    // The index is capped at the current size, since the list may have become shorter after an
    // undo action recorded it: index 5 in a list of 3 appends.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), guide);
    registerUndo(um, [vertical, guide, um](ZDGuideList& self) { self.erase(vertical, guide, um); });
    notify();
}

void ZDGuideList::erase(bool vertical, const std::shared_ptr<ZDManualGuide>& guide, fnd::UndoManager* um) {
    GuideVector& list = vertical ? vertical_ : horizontal_;
    auto it = std::find(list.begin(), list.end(), guide);
    if (it == list.end()) return;
    std::size_t index = static_cast<std::size_t>(it - list.begin());
    // The argument may refer to the very element being erased, as when a caller passes
    // horizontalGuides()[0]; after the erase it would no longer name this guide. The copy is taken
    // first, and the undo action captures it, which also keeps the removed guide alive.
    std::shared_ptr<ZDManualGuide> kept = *it;
    list.erase(it);
    registerUndo(um, [vertical, kept, index, um](ZDGuideList& self) { self.insert(vertical, kept, index, um); });
    notify();
}

void ZDGuideList::addHorizontalGuide(std::shared_ptr<ZDManualGuide> guide, fnd::UndoManager* undoManager) {
    // The current size as index puts the new guide last.
    insert(false, std::move(guide), horizontal_.size(), undoManager);
}

void ZDGuideList::addVerticalGuide(std::shared_ptr<ZDManualGuide> guide, fnd::UndoManager* undoManager) {
    insert(true, std::move(guide), vertical_.size(), undoManager);
}

void ZDGuideList::removeHorizontalGuide(const std::shared_ptr<ZDManualGuide>& guide, fnd::UndoManager* undoManager) {
    erase(false, guide, undoManager);
}

void ZDGuideList::removeVerticalGuide(const std::shared_ptr<ZDManualGuide>& guide, fnd::UndoManager* undoManager) {
    erase(true, guide, undoManager);
}

void ZDGuideList::moveGuide(const std::shared_ptr<ZDManualGuide>& guide, double position,
                            fnd::UndoManager* undoManager) {
    // NaN and infinite positions are refused, and a move to the present position leaves no undo
    // action behind.
    if (!guide || !std::isfinite(position) || guide->position() == position) return;
    double old = guide->position();
    guide->setPosition(position);
    // Moving from 10 to 25 registers a move to 10; when that runs, it registers a move to 25.
    registerUndo(undoManager, [guide, old, undoManager](ZDGuideList& self) { self.moveGuide(guide, old, undoManager); });
    notify();
}

void ZDGuideList::setGuideColor(const std::shared_ptr<ZDManualGuide>& guide, std::optional<draw::Color> color,
                                fnd::UndoManager* undoManager) {
    if (!guide || guide->ownColor() == color) return;
    std::optional<draw::Color> old = guide->ownColor();
    // The guide gets no undo manager because the list registers its own action below. Passing it
    // on would record the change twice, and the guide's own action would not call the list's
    // change handler.
    guide->setGuideColor(std::move(color), nullptr);
    registerUndo(undoManager, [guide, old, undoManager](ZDGuideList& self) { self.setGuideColor(guide, old, undoManager); });
    notify();
}

namespace {

struct Candidate {
    double position;
    double distance;
};

// Makes one pass over the guides, then over the canvas lines that are switched on, keeping the
// closest. The flag vertical chooses the axis: x values and a horizontal delta when true, y values
// and a vertical delta when false.
std::shared_ptr<ZDPositionGuide> nearGuide(const ZDGuideList::GuideVector& guides, double at, bool vertical,
                                           const std::optional<draw::Rect>& proposedFrame, double closerThan,
                                           const std::optional<draw::Rect>& canvas, bool low, bool middle,
                                           bool high) {
    std::optional<Candidate> best;
    std::shared_ptr<ZDManualGuide> bestGuide;
    auto consider = [&](double position, const std::shared_ptr<ZDManualGuide>& g) {
        double d = std::fabs(position - at);
        if (!(d < closerThan) && !(d == 0 && closerThan == 0)) return;
        // Only a strictly smaller distance replaces the best, so on a tie the first one considered
        // wins: a manual guide before a canvas line, and an earlier guide before a later one.
        if (!best || d < best->distance) {
            best = Candidate{position, d};
            bestGuide = g;
        }
    };
    for (const auto& g : guides) consider(g->position(), g);
    if (canvas) {
        draw::Rect c = canvas->standardized();
        // The null guide marks a canvas line. When such a line wins, it also clears bestGuide, so
        // no manual guide's colour is carried into the result.
        if (low) consider(vertical ? c.minX() : c.minY(), nullptr);
        if (middle) consider(vertical ? c.midX() : c.midY(), nullptr);
        if (high) consider(vertical ? c.maxX() : c.maxY(), nullptr);
    }
    if (!best) return nullptr;
    auto guide = std::make_shared<ZDPositionGuide>();
    guide->setIsVertical(vertical);
    guide->setPosition(best->position);
    // The delta is signed: for a guide at 100 and a request at 97 it is 3, and adding it to the
    // request lands on the guide.
    double delta = best->position - at;
    guide->setDelta(vertical ? draw::Point{delta, 0} : draw::Point{0, delta});
    if (proposedFrame) guide->setMovingFrame(*proposedFrame);
    if (bestGuide) guide->setColor(bestGuide->ownColor());
    return guide;
}

}  // namespace

std::shared_ptr<ZDPositionGuide> ZDGuideList::verticalGuideNearPosition(double x,
                                                                        const std::optional<draw::Rect>& proposedFrame,
                                                                        double closerThan,
                                                                        const std::optional<draw::Rect>& canvasRect,
                                                                        bool canvasLeft, bool canvasMiddle,
                                                                        bool canvasRight) const {
    return nearGuide(vertical_, x, true, proposedFrame, closerThan, canvasRect, canvasLeft, canvasMiddle, canvasRight);
}

std::shared_ptr<ZDPositionGuide> ZDGuideList::horizontalGuideNearPosition(double y,
                                                                          const std::optional<draw::Rect>& proposedFrame,
                                                                          double closerThan,
                                                                          const std::optional<draw::Rect>& canvasRect,
                                                                          bool canvasTop, bool canvasMiddle,
                                                                          bool canvasBottom) const {
    return nearGuide(horizontal_, y, false, proposedFrame, closerThan, canvasRect, canvasTop, canvasMiddle,
                     canvasBottom);
}

fnd::Value ZDGuideList::propertyListRepresentation() const {
    fnd::Array h, v;
    for (const auto& g : horizontal_) h.push_back(g->propertyListRepresentation());
    for (const auto& g : vertical_) v.push_back(g->propertyListRepresentation());
    return fnd::dict({{"Horizontal", fnd::Value(std::move(h))}, {"Vertical", fnd::Value(std::move(v))}});
}

void ZDGuideList::setFromPropertyList(const fnd::Value& plist) {
    horizontal_.clear();
    vertical_.clear();
    for (bool vertical : {false, true}) {
        for (const fnd::Value& item : plist[vertical ? "Vertical" : "Horizontal"].arrayValue()) {
            auto g = ZDManualGuide::fromPropertyListRepresentation(item);
            if (!g) continue;
            // The list an entry is found under decides its orientation and overrides the entry's
            // own "Vertical" value.
            g->setIsVertical(vertical);
            (vertical ? vertical_ : horizontal_).push_back(g);
        }
    }
    // The handler is called once, after both lists have been filled.
    notify();
}
