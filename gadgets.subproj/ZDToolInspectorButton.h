#pragma once
// ZDToolInspectorButton: the toolbar's "Tool" button. It sends its action as
// soon as the left mouse button goes down (not on mouse up), so the press
// that opens the tool inspector can go on into it.
//
// ZDToolInspectorViewController: the content of the tool inspector popover:
// the tool it inspects and the canvas it creates graphics on.

#include <memory>
#include <string>

#include "kit/Button.h"
#include "kit/ViewController.h"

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

class ZDToolInspectorViewController : public kit::ViewController {
public:
    static constexpr const char* NibName = "ZDToolInspectorViewController";
    ZDToolInspectorViewController() = default;

    kit::Popover* popover() const { return popover_; }
    void setPopover(kit::Popover* popover) { popover_ = popover; }  // non-owning
    ZDModel* currentModel() const { return model_; }
    void setCurrentModel(ZDModel* model) { model_ = model; }  // non-owning
    ZDTool* theTool() const { return tool_; }
    void setTheTool(ZDTool* tool);  // non-owning
    // Lets the press that opened the popover go on into its controls.
    void trackMouse();

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    kit::Popover* popover_ = nullptr;
    ZDModel* model_ = nullptr;
    ZDTool* tool_ = nullptr;
};
