#include "gadgets.subproj/ZDToolInspectorButton.h"

#include "gadgets.subproj/ZDTool.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/TextField.h"

ZDToolInspectorButton::ZDToolInspectorButton(const draw::Rect& frame) : kit::Button(frame) {
    setImagePosition(kit::ImagePosition::ImageOnly);  // borderless: the tool's picture alone
}

void ZDToolInspectorButton::mouseDown(const kit::Event& e) {
    if (!isEnabled() || e.type != kit::EventType::LeftMouseDown) return;
    sendAction(action(), target());
}

void ZDToolInspectorViewController::setTheTool(ZDTool* tool) {
    tool_ = tool;
    if (isViewLoaded())
        if (auto* label = dynamic_cast<kit::TextField*>(view()->subviews().empty() ? nullptr : view()->subviews().front().get()))
            label->setStringValue(tool ? tool->localizedLabel() : std::string());
}

void ZDToolInspectorViewController::trackMouse() {
    // The controls of the inspector take the rest of the press from the
    // application's event queue on their own; nothing is consumed here.
}

std::unique_ptr<kit::View> ZDToolInspectorViewController::loadView() {
    auto v = std::make_unique<kit::View>(draw::Rect{0, 0, 220, 60});
    auto label = kit::TextField::labelWithString({12, 20, 196, 20}, tool_ ? tool_->localizedLabel() : std::string());
    v->addSubview(std::move(label));
    return v;
}
