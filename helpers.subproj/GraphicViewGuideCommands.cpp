// The guide commands: the document's guide switches, a new guide at a free
// place of the visible area, and clearing the canvas's guides.
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuidePlacement.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"

namespace canvascommands {

namespace {

// Null when the view has no canvas or the canvas has no portfolio, so the switch commands need one
// test and then do nothing.
ZDPortfolio* portfolioOf(GraphicView& view) {
    ZDModel* m = view.graphModel();
    return m ? m->portfolio() : nullptr;
}

// Works along one axis: a vertical guide gets an x searched from the visible area's left edge over
// its width, a horizontal one a y from the top over its height.
void newGuide(GraphicView& view, bool vertical) {
    ZDModel* m = view.graphModel();
    if (!m) return;
    const draw::Rect visible = view.visibleRect();
    // Hidden guides are switched on first, or the new guide would not show. This switch is given
    // no undo manager, so undoing the new guide leaves guides shown.
    if (ZDPortfolio* p = m->portfolio(); p && !p->showGuides()) p->setShowGuides(true, nullptr);
    const double at = vertical ? freeGuidePosition(*m, true, visible.minX(), visible.size.width)
                               : freeGuidePosition(*m, false, visible.minY(), visible.size.height);
    auto guide = std::make_shared<ZDManualGuide>(at, vertical);
    // The guide is made outside the step; the lambda returns true because adding it is a change in
    // either direction.
    asOneStep(view, vertical ? "New Vertical Guide" : "New Horizontal Guide", [&] {
        if (vertical) m->addVerticalGuide(guide, view.undoManager());
        else m->addHorizontalGuide(guide, view.undoManager());
        return true;
    });
    view.setNeedsDisplay(true);
}

}  // namespace

void registerGuideCommands() {
    GraphicView::registerCommand("newHorizontalGuide:", [](GraphicView& v, kit::Object*) { newGuide(v, false); });
    GraphicView::registerCommand("newVerticalGuide:", [](GraphicView& v, kit::Object*) { newGuide(v, true); });
    GraphicView::registerCommand("clearGuides:", [](GraphicView& v, kit::Object*) {
        ZDModel* m = v.graphModel();
        if (!m) return;
        asOneStep(v, "Clear Guides", [&] {
            bool any = false;
            // The loop empties its own copy of the list, so removing guides from the canvas cannot
            // disturb it. With two horizontal guides and no vertical one, the first loop runs
            // twice and sets any; with no guides at all the step reports that nothing changed.
            for (auto list = m->horizontalGuides(); !list.empty(); list.pop_back(), any = true)
                m->removeHorizontalGuide(list.back(), v.undoManager());
            for (auto list = m->verticalGuides(); !list.empty(); list.pop_back(), any = true)
                m->removeVerticalGuide(list.back(), v.undoManager());
            return any;
        });
        v.setNeedsDisplay(true);
    });
    GraphicView::registerCommand("lockGuides:", [](GraphicView& v, kit::Object*) {
        if (ZDPortfolio* p = portfolioOf(v)) p->setGuidesLocked(!p->guidesLocked(), v.undoManager());
    });
    GraphicView::registerCommand("toggleSmartGuides:", [](GraphicView& v, kit::Object*) {
        if (ZDPortfolio* p = portfolioOf(v)) p->setSmartGuidesEnabled(!p->smartGuidesEnabled(), v.undoManager());
    });
    GraphicView::registerCommand("toggleDistanceGuides:", [](GraphicView& v, kit::Object*) {
        if (ZDPortfolio* p = portfolioOf(v)) p->setDistanceGuidesEnabled(!p->distanceGuidesEnabled(), v.undoManager());
    });
    GraphicView::registerCommand("toggleSmartAndDistanceGuides:", [](GraphicView& v, kit::Object*) {
        // Both switches are read before either is written. Smart on and distance off gives off for
        // both; the next call then turns both on.
        ZDPortfolio* p = portfolioOf(v);
        if (!p) return;
        // Both off: both on; otherwise both off.
        const bool on = !p->smartGuidesEnabled() && !p->distanceGuidesEnabled();
        p->setSmartGuidesEnabled(on, v.undoManager());
        p->setDistanceGuidesEnabled(on, v.undoManager());
    });
}

}  // namespace canvascommands
