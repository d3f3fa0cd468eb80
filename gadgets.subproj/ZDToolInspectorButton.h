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
    // Shows the tool's style picture centred over a small triangle that
    // points down to the popover; none shows nothing. The picture made is
    // kept until another style picture comes.
    void setToolImage(std::shared_ptr<const draw::Image> picture);
    const std::shared_ptr<const draw::Image>& toolImage() const { return toolImage_; }

private:
    std::shared_ptr<const draw::Image> toolImage_;
};
