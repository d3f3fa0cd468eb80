/*
 * Implements a manual guide's colour, line segments, copying and property list. The guide's own
 * colour is optional, and an unset colour stays distinct from the default that guideColor() gives:
 * it is copied as unset and left out of the property list.
 */
#include <cmath>

#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDGuide.h"
#include "foundation/UndoManager.h"

draw::Color ZDManualGuide::guideColor() { return draw::Color::calibratedRGB(0.0, 0.5, 1.0); }

void ZDManualGuide::setGuideColor(std::optional<draw::Color> color, fnd::UndoManager* undoManager) {
    if (color == color_) return;
    std::optional<draw::Color> old = color_;
    color_ = std::move(color);
    if (!undoManager) return;
    // Undo holds an owned guide weakly; a guide not owned by a shared_ptr
    // must outlive the undo manager's actions.
    std::weak_ptr<ZDGuide> weak = weak_from_this();
    if (!weak.expired()) {
        undoManager->registerUndo(this, [weak, old, undoManager] {
            // The cast is valid because the weak pointer was taken from this ZDManualGuide. The
            // locked pointer keeps the guide alive during the call.
            if (auto self = std::static_pointer_cast<ZDManualGuide>(weak.lock())) self->setGuideColor(old, undoManager);
        });
    } else {
        undoManager->registerUndo(this, [this, old, undoManager] { setGuideColor(old, undoManager); });
    }
}

std::vector<ZDGuideSegment> ZDManualGuide::lines(const draw::Rect& visibleRect) const {
    // The segment spans the visible rectangle along the guide only; the position is not clipped,
    // so a guide outside the rectangle still yields a segment.
    if (vertical_) return {{{position_, visibleRect.minY()}, {position_, visibleRect.maxY()}}};
    return {{{visibleRect.minX(), position_}, {visibleRect.maxX(), position_}}};
}

std::shared_ptr<ZDManualGuide> ZDManualGuide::copy() const {
    auto g = std::make_shared<ZDManualGuide>(position_, vertical_);
    // No undo manager is passed, since giving the new copy its colour is not an edit to be undone.
    g->setGuideColor(color_, nullptr);
    return g;
}

fnd::Value ZDManualGuide::propertyListRepresentation() const {
    fnd::Value plist = fnd::dict({{"Position", position_}, {"Vertical", vertical_}});
    if (color_) plist.set("Color", colorPropertyList(*color_));
    return plist;
}

std::shared_ptr<ZDManualGuide> ZDManualGuide::fromPropertyListRepresentation(const fnd::Value& plist) {
    if (!plist.isDictionary()) return nullptr;
    const fnd::Value& position = plist["Position"];
    if (!position.isNumber() || !std::isfinite(position.realValue())) return nullptr;
    auto g = std::make_shared<ZDManualGuide>(position.realValue(), plist["Vertical"].boolValue(false));
    // Without a "Color" key the colour stays unset, so writing the guide again leaves the key out
    // too.
    if (const fnd::Value* color = plist.find("Color")) g->color_ = colorFromPropertyList(*color, guideColor());
    return g;
}
