// Manual guides dragged on the canvas or pulled out of a ruler. The guide
// follows the pointer's interesting point with a position tip and a line in
// the other ruler; a guide left outside the visible area is removed. A plain
// click on a ruler only toggles whether guides show. Each drag records one
// named step at the end.

#include <cmath>
#include <utility>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuideList.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "ZorvAppKit/ZATrackingLoop.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Cursor.h"
#include "kit/Event.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

std::string withValue(std::string format, const std::string& value) {
    if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
    return format;
}

void nameStep(fnd::UndoManager* undo, const char* name) {
    if (undo) undo->setActionName(fnd::localizedString(name, "UndoStrings", nullptr, name));
}

}  // namespace

void GraphicViewDirectEditing::dragGuide(const std::shared_ptr<ZDManualGuide>& guide, const kit::Event& e, bool fromRuler) {
    ZDModel* m = view_.graphModel();
    if (!m || !guide || !view_.window()) return;
    const std::shared_ptr<ZDModel> keepCanvas = m->shared_from_this();
    const bool vertical = guide->isVertical();
    const double startPosition = guide->position();
    auto visibleRange = [&] {
        const draw::Rect v = view_.visibleRect();
        return vertical ? std::pair{v.minX(), v.maxX()} : std::pair{v.minY(), v.maxY()};
    };
    auto [min, max] = visibleRange();
    bool outside = startPosition < min || startPosition > max;
    // No step has placed the guide yet (so a first step to 0 still moves it).
    double lastPosition = std::nan("");
    double lastRulerLine = -1;
    int stillSteps = 0;
    bool cursorPushed = false;
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    const std::string format = fnd::localizedString(vertical ? "x: %@" : "y: %@");

    // The ruler across the guide: the horizontal one shows a vertical guide.
    auto shownRuler = [&]() -> kit::RulerView* {
        kit::ScrollView* sv = view_.enclosingScrollView();
        if (!sv || !sv->rulersVisible()) return nullptr;
        return vertical ? sv->horizontalRulerView() : sv->verticalRulerView();
    };
    auto moveRulerLine = [&](double to) {
        kit::RulerView* ruler = shownRuler();
        if (!ruler || to == lastRulerLine) return;
        ruler->moveRulerlineFromLocation(lastRulerLine, to);
        lastRulerLine = to;
    };
    // The tip measures from the ruler origin, in the canvas's units.
    auto showTip = [&](double position, bool forEditing) {
        const double origin = vertical ? m->rulerOrigin().x : m->rulerOrigin().y;
        const double value = position - origin;
        const std::shared_ptr<ZDScale>& scale = m->displayScale();
        const std::string text = scale ? scale->unitStringForValue(value, view_.smallestInterestingDistance(), forEditing)
                                       : std::to_string(value);
        tip.showText(withValue(format, text));
        tip.setOwner(&view_);
    };

    auto step = [&](draw::Point pointInView) {
        if (view_.graphModel() != m) return;
        if (ZDPortfolio* portfolio = m->portfolio(); portfolio && !portfolio->showGuides())
            portfolio->setShowGuides(true, nullptr);
        view_.setNeedsDisplay(true);
        if (!cursorPushed) {
            (vertical ? view_.verticalGuideCursor() : view_.horizontalGuideCursor()).push();
            cursorPushed = true;
        }
        std::tie(min, max) = visibleRange();
        if (!outside) showTip(guide->position(), true);
        const draw::Point interesting = view_.nearestInterestingPoint(pointInView);
        const double c = vertical ? interesting.x : interesting.y;
        if (c != lastPosition) {
            outside = c < min || c > max;
            m->guideList()->moveGuide(guide, c, nullptr);
            if (outside) {
                tip.hideMouseTipForOwner(&view_);
                moveRulerLine(-1);
            } else {
                showTip(c, false);
                if (kit::RulerView* ruler = shownRuler()) {
                    const draw::Point inRuler = view_.convertPointToView(interesting, ruler);
                    moveRulerLine(vertical ? inRuler.x : inRuler.y);
                }
            }
            view_.setNeedsDisplay(true);
            lastPosition = c;
            stillSteps = 0;
        } else if (stillSteps++ >= 3) {
            // Held still: the tip comes back in the form that parses back.
            if (!outside) showTip(c, true);
            stillSteps = 0;
        }
    };

    bool clickOnRuler = false;
    // Periodic events keep stepping while the pointer rests, so the tip
    // is refreshed then too.
    ZATrackingLoop::trackMouse(
        view_, e, 5.0, [&](const kit::Event&, draw::Point p) { step(p); },
        [&](const kit::Event&, draw::Point p, bool moved) {
            if (moved) step(p);  // the release lands where it is
            clickOnRuler = !moved && fromRuler;
        },
        0.1);

    if (clickOnRuler && view_.graphModel() == m) {
        view_.showGuides(nullptr);  // as View ▸ Guides does
        view_.setNeedsDisplay(true);
    }
    tip.hideMouseTipForOwner(&view_);
    moveRulerLine(-1);
    if (cursorPushed) kit::Cursor::pop();

    // The list goes back to how it was without undo; then the one recorded change.
    fnd::UndoManager* undo = view_.undoManager();
    const double endPosition = guide->position();
    const bool keep = !outside && !clickOnRuler;
    if (fromRuler) {
        if (vertical) m->removeVerticalGuide(guide, nullptr);
        else m->removeHorizontalGuide(guide, nullptr);
        if (keep && view_.graphModel() == m) {
            if (vertical) m->addVerticalGuide(guide, undo);
            else m->addHorizontalGuide(guide, undo);
            nameStep(undo, "Add Guide");
        }
    } else {
        m->guideList()->moveGuide(guide, startPosition, nullptr);
        if (view_.graphModel() == m && !keep) {
            if (vertical) m->removeVerticalGuide(guide, undo);
            else m->removeHorizontalGuide(guide, undo);
            nameStep(undo, "Delete Guide");
        } else if (view_.graphModel() == m && endPosition != startPosition) {
            m->guideList()->moveGuide(guide, endPosition, undo);
            nameStep(undo, "Move Guide");
        }
    }
    view_.setNeedsDisplay(true);
}

bool GraphicViewDirectEditing::dragNewGuideFromRuler(bool vertical, const kit::Event& e) {
    ZDModel* m = view_.graphModel();
    if (!m || view_.isReadOnly() || !view_.window()) return false;
    // The new guide starts where the ruler was clicked; the drag adds it for
    // good (or not at all, for a plain click).
    const draw::Point p = view_.convertPointFromView(e.locationInWindow, nullptr);
    auto guide = std::make_shared<ZDManualGuide>(vertical ? p.x : p.y, vertical);
    if (vertical) m->addVerticalGuide(guide, nullptr);
    else m->addHorizontalGuide(guide, nullptr);
    dragGuide(guide, e, true);
    return true;
}
