// The View menu's toggles the canvas view answers: the canvas's grid, and the
// document's page breaks and guides.

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "kit/Menu.h"

void GraphicView::showsGridMenuAction(kit::Object*) {
    ZDModel* m = graphModel();
    if (!m || isReadOnly()) return;
    GridInfo grid = m->gridInfo();
    grid.showsGrid = !grid.showsGrid;
    m->setGridInfo(grid, undoManager());
    setNeedsDisplay(true);
}

void GraphicView::togglePageBreaks(kit::Object*) {
    ZDModel* m = graphModel();
    ZDPortfolio* p = m ? m->portfolio() : nullptr;
    if (!p) return;
    p->setPageBreaksVisible(!p->pageBreaksVisible(), undoManager());
    setNeedsDisplay(true);
}

void GraphicView::showGuides(kit::Object*) {
    ZDModel* m = graphModel();
    ZDPortfolio* p = m ? m->portfolio() : nullptr;
    if (!p) return;
    p->setShowGuides(!p->showGuides(), undoManager());
    setNeedsDisplay(true);
}

std::optional<bool> GraphicView::validateDisplayToggle(const kit::UserInterfaceItem& item, kit::MenuItem* menuItem) const {
    const kit::Selector a = item.action();
    ZDModel* m = graphModel();
    ZDPortfolio* p = m ? m->portfolio() : nullptr;
    auto answer = [&](bool enabled, bool on) {
        if (menuItem) menuItem->setState(on ? kit::ControlState::On : kit::ControlState::Off);
        return enabled;
    };
    if (a == kit::Selector("showsGridMenuAction:")) return answer(m && !isReadOnly(), m && m->gridInfo().showsGrid);
    if (a == kit::Selector("togglePageBreaks:")) return answer(p != nullptr, p && p->pageBreaksVisible());
    if (a == kit::Selector("showGuides:")) return answer(p != nullptr, p && p->showGuides());
    return std::nullopt;
}
