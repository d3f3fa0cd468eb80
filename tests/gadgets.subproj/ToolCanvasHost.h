#pragma once
// A canvas view of its own driven by the real tools: the canvas host of the
// tests below the window, with a window's tool modes made for the fake
// document window and handed to its view model, so presses, drags and keys
// go through the current tool as in a document window.

#include <memory>
#include <string>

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
};

}  // namespace canvashost
