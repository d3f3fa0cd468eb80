#pragma once
// The canvas view's Touch Bar under test: the bar made for a canvas view,
// the selection handed to it, the items it makes and the Option key.

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewTouchBar.h"
#include "kit/Event.h"
#include "kit/Slider.h"
#include "kit/TouchBarItems.h"

namespace touchbartest {

class TouchBarDriver {
public:
    // The bar of the canvas view, its undo manager grouping by hand.
    void makeBar(GraphicView* canvasView) {
        view = canvasView;
        um = view->undoManager();
        um->setGroupsByEvent(false);
        bar = std::make_unique<GraphicViewTouchBar>(*view);
    }
    void dropBar() {
        bar.reset();
        view->setPresentationMode(false);
    }
    void select(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        ZDSelection* s = view->selection();
        s->beginSelectionChange();
        s->clearSelection();
        s->selectGraphics(graphics);
        s->endSelectionChange();
        bar->updateTouchBarForSelectionChange();
    }
    std::shared_ptr<Graphic> addLineTo(ZDModel* canvas) {
        auto line = LineGraphic::lineWithPoints({{10, 300}, {120, 340}});
        canvas->addGraphic(line, nullptr);
        return line;
    }
    // The item of an identifier as the shown bar makes it.
    template <class T = kit::TouchBarItem>
    T* item(const std::string& id) {
        auto made = bar->touchBarMakeItemForIdentifier(*bar->currentTouchBar(), id);
        return dynamic_cast<T*>(made.get());
    }
    kit::TouchBarButton* button(const std::string& id) { return dynamic_cast<kit::TouchBarButton*>(item(id)->view()); }
    kit::SliderTouchBarItem* slider(const std::string& popover, const std::string& inner) {
        item(popover);  // the popover makes its slider
        return dynamic_cast<kit::SliderTouchBarItem*>(bar->cachedItem(inner));
    }
    void flags(unsigned modifiers) {
        kit::Event e = kit::Event::other(kit::EventType::FlagsChanged);
        e.modifierFlags = modifiers;
        bar->updateTouchBarForFlagsChange(e);
    }

    GraphicView* view = nullptr;
    fnd::UndoManager* um = nullptr;
    std::unique_ptr<GraphicViewTouchBar> bar;
};

}  // namespace touchbartest
