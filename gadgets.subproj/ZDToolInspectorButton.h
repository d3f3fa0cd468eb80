#pragma once
// ZDToolInspectorButton: the toolbar's "Tool" button. It sends its action as
// soon as the left mouse button goes down (not on mouse up), so the press
// that opens the tool inspector can go on into it.

#include <memory>
#include <string>

#include "kit/Button.h"
#include "gadgets.subproj/ZDToolInspectorViewController.h"

class ZDModel;
class ZDTool;
namespace kit {
class Popover;
}

class ZDToolInspectorButton : public kit::Button {
public:
    explicit ZDToolInspectorButton(const draw::Rect& frame);
    void mouseDown(const kit::Event& e) override;
};
