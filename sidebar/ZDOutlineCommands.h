#pragma once
// The Outline view's commands as menus offer them: the sidebar's context
// menu, the canvas's context menu and Arrange > Outline.

#include <string>
#include <vector>

class ZDCanvasController;

struct ZDOutlineCommand {
    const char* action;
    const char* title;
};
// Add Child, Add Sibling, Add Parent, Add Spouse, Add Aunt, New Topic, Indent, Outdent.
const std::vector<ZDOutlineCommand>& outlineCommands();
void performOutlineCommand(ZDCanvasController& controller, const std::string& action);
// Gives canvas views the commands (handed to their window's sidebar) and
// lets windows send them to their canvas view whatever has the focus.
void installOutlineModeCommands();
