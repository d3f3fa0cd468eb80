#pragma once
// The tool palette and the tool keys as the tools' tests press them: a click
// on a tool's palette button, and a key held or let go in a window.

#include <gtest/gtest.h>

#include <string>

#include "gadgets.subproj/StickyMatrix.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace toolpalette {

// A press on the palette button of the tool with the label.
inline void clickButton(ZDModeController& modes, const char* label) {
    StickyButton* b = modes.matrixView().buttonForTool(modes.toolWithLabel(label));
    ASSERT_NE(b, nullptr) << label;
    modes.matrixView().mouseDownOnButton(*b, {14, 14});
}

// The key going down (or up) in the window, handled at once.
inline void postKey(kit::EventType type, const std::string& k, kit::Window* window) {
    kit::Application& app = kit::Application::shared();
    app.postEvent(kit::Event::key(type, k, k, 0, 0, false, window));
    app.processEvents();
}

}  // namespace toolpalette
