#pragma once
// A canvas view of its own driven by the real tools: the canvas host of the
// tests below the window, with a window's tool modes made for the fake
// document window and handed to its view model, so presses, drags and keys
// go through the current tool as in a document window.

#include <memory>
#include <string>

#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "support/CanvasHost.h"

namespace canvashost {

class ToolCanvasHostTest : public CanvasHostTest {
protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        toolModes = std::make_shared<ZDModeController>(&host);
        toolModes->setViewModel(&host.model);
        useToolModes(toolModes);
        toolModes->switchToSelectionMode();
        display();
    }
    void TearDown() override {
        if (toolModes) toolModes->setViewModel(nullptr);
        CanvasHostTest::TearDown();
    }
    ZDModeController* modes() const { return toolModes.get(); }
    std::string toolLabel() const {
        return modes()->currentTool() ? modes()->currentTool()->localizedLabel() : "";
    }

    std::shared_ptr<ZDModeController> toolModes;

    // Wires the view's tool-palette services to these tools, as a document
    // window does: favourites of the tool that draws a graphic, a mode menu
    // item's tool made current, a graphic made the line tool's prototype.
    void useToolServices() {
        GraphicView::WindowServices services = gv->windowServices();
        ZDModeController* mc = modes();
        services.addToFavorites = [mc](const std::shared_ptr<Graphic>& graphic) {
            if (graphic && !mc->favoritesEntryTitleForGraphic(graphic).empty()) mc->addGraphicToFavorites(*graphic);
        };
        services.favoritesEntryTitle = [mc](const std::shared_ptr<Graphic>& graphic) {
            return mc->favoritesEntryTitleForGraphic(graphic);
        };
        services.chooseTool = [mc](kit::MenuItem* item) { mc->selectToolByMenuItem(item); };
        services.useAsLineToolPrototype = [mc](std::shared_ptr<Graphic> prototype) {
            auto* tool = dynamic_cast<ZDGraphicTool*>(mc->toolWithLabel("Line"));
            if (!tool) return;
            tool->setPrototype(std::move(prototype));
            mc->setCurrentTool(tool, true);
        };
        gv->setWindowServices(std::move(services));
    }
};

// The same with the canvas area of a document window (see WithDocumentCanvasArea).
using WindowAreaToolCanvasHostTest = WithDocumentCanvasArea<ToolCanvasHostTest>;

}  // namespace canvashost
