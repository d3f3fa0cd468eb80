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
#include "kit/Responder.h"
#include "support/CanvasHost.h"
#include "support/OnRealLoop.h"

namespace canvashost {

class ToolCanvasHostTest : public CanvasHostTest {
protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        toolModes = std::make_shared<ZDModeController>(&host);
        toolModes->setViewModel(&host.model);
        useToolModes(toolModes);
        toolModes->switchToSelectionMode();
        // Pointer moves end their way up the responder chain at the
        // window's tool modes, as in a document window.
        pointerMoves.modes = toolModes.get();
        window()->setAcceptsMouseMovedEvents(true);
        window()->setNextResponder(&pointerMoves);
        gv->setWindowServices(toolServices());
        display();
    }
    void TearDown() override {
        window()->setNextResponder(nullptr);
        if (toolModes) toolModes->setViewModel(nullptr);
        CanvasHostTest::TearDown();
    }
    ZDModeController* modes() const { return toolModes.get(); }
    std::string toolLabel() const {
        return modes()->currentTool() ? modes()->currentTool()->localizedLabel() : "";
    }

    std::shared_ptr<ZDModeController> toolModes;

    // ---- used by the tools' tests
    // What follows the window in the responder chain: a moving pointer goes
    // to the tool modes, as the document window hands it on.
    struct PointerMoves : kit::Responder {
        ZDModeController* modes = nullptr;
        void mouseMoved(const kit::Event& e) override {
            if (modes) modes->mouseMoved(e);
        }
    } pointerMoves;
    // What the canvas view's commands ask of the tool palette, wired to the
    // tool modes as the window's canvas pane wires them.
    GraphicView::WindowServices toolServices() {
        GraphicView::WindowServices services;
        ZDModeController* mc = toolModes.get();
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
        return services;
    }
};

// The same with the canvas area of a document window (see WithDocumentCanvasArea).
using WindowAreaToolCanvasHostTest = WithDocumentCanvasArea<ToolCanvasHostTest>;

// The tool host on the real event loop and clock, stopped by an alarm
// should a test hang.
using ToolCanvasRealLoopTest = testsupport::OnRealLoop<ToolCanvasHostTest>;

}  // namespace canvashost
