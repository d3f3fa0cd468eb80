#pragma once
// The Outline view's commands as menus offer them: the sidebar's context
// menu, the canvas's context menu and Arrange > Outline.

#include <functional>
#include <string>
#include <vector>

#include "kit/Selector.h"

class ZDCanvasSidebar;

struct ZDOutlineCommand {
    const char* action;
    const char* title;
};
// Add Child, Add Sibling, Add Parent, Add Spouse, Add Aunt, New Topic, Indent, Outdent.
const std::vector<ZDOutlineCommand>& outlineCommands();
void performOutlineCommand(ZDCanvasSidebar& controller, const std::string& action);
// Gives canvas views the commands (handed to their window's sidebar) and
// hands each action to `forwardToCanvasView`, with which the windows send it
// to their canvas view whatever has the focus.
void installOutlineModeCommands(const std::function<void(kit::Selector action)>& forwardToCanvasView);
