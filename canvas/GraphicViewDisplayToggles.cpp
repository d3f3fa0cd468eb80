// The View menu's toggles the canvas view answers: the canvas's grid, and the
// document's page breaks and guides.

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Menu.h"

namespace {

// The grid and page breaks are how the drawing is looked at: they are saved
// with it and their switches can be undone, but switching them does not edit
// the document (as with the rulers).
void setShowsGrid(const std::shared_ptr<ZDModel>& model, bool on, fnd::UndoManager* um) {
    GridInfo grid = model->gridInfo();
    if (grid.showsGrid == on) return;
    grid.showsGrid = on;
    model->setGridInfo(grid, nullptr);
    if (um)
        um->registerViewStateUndo(model.get(), [weak = std::weak_ptr<ZDModel>(model), on, um] {
            if (auto m = weak.lock()) setShowsGrid(m, !on, um);
        });
}

using PortfolioGetter = bool (ZDPortfolio::*)() const;
using PortfolioSetter = void (ZDPortfolio::*)(bool, fnd::UndoManager*);

void setPortfolioSwitch(ZDPortfolio* p, PortfolioGetter get, PortfolioSetter set, bool on, fnd::UndoManager* um) {
    if ((p->*get)() == on) return;
    (p->*set)(on, nullptr);
    if (um) um->registerViewStateUndo(p, [p, get, set, on, um] { setPortfolioSwitch(p, get, set, !on, um); });
}

}  // namespace

void GraphicView::showsGridMenuAction(kit::Object*) {
    ZDModel* m = graphModel();
    if (!m || isReadOnly()) return;
    fnd::UndoManager* um = undoManager();
    setShowsGrid(m->shared_from_this(), !m->gridInfo().showsGrid, um);
    // Named as the grid inspector's switch names it.
    if (um) um->setActionName(fnd::localizedString("Show Grid Change", "UndoStrings", nullptr, "Show Grid Change"));
    setNeedsDisplay(true);
}

void GraphicView::togglePageBreaks(kit::Object*) {
    ZDModel* m = graphModel();
    ZDPortfolio* p = m ? m->portfolio() : nullptr;
    if (!p) return;
    fnd::UndoManager* um = undoManager();
    setPortfolioSwitch(p, &ZDPortfolio::pageBreaksVisible, &ZDPortfolio::setPageBreaksVisible, !p->pageBreaksVisible(),
                       um);
    if (um)
        um->setActionName(
            fnd::localizedString("Show Page Breaks Change", "UndoStrings", nullptr, "Show Page Breaks Change"));
    setNeedsDisplay(true);
}

void GraphicView::showGuides(kit::Object*) {
    ZDModel* m = graphModel();
    ZDPortfolio* p = m ? m->portfolio() : nullptr;
    if (!p) return;
    // Showing or hiding guides leaves nothing to undo (so neither does a
    // plain click on a ruler, which toggles them the same way).
    p->setShowGuides(!p->showGuides(), nullptr);
    setNeedsDisplay(true);
}

std::optional<bool> GraphicView::validateDisplayToggle(const kit::UserInterfaceItem& item, kit::MenuItem* menuItem) const {
    const kit::Selector a = item.action();
    ZDModel* m = graphModel();
    ZDPortfolio* p = m ? m->portfolio() : nullptr;
    // All three sit under a heading in the View menu.
    auto answer = [&](bool enabled, bool on) {
        if (menuItem) {
            menuItem->setState(on ? kit::ControlState::On : kit::ControlState::Off);
            menuItem->setIndentationLevel(2);
        }
        return enabled;
    };
    if (a == kit::Selector("showsGridMenuAction:")) return answer(m && !isReadOnly(), m && m->gridInfo().showsGrid);
    if (a == kit::Selector("togglePageBreaks:")) return answer(p != nullptr, p && p->pageBreaksVisible());
    if (a == kit::Selector("showGuides:")) return answer(p != nullptr, p && p->showGuides());
    return std::nullopt;
}
