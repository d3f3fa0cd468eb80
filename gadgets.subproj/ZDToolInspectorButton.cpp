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
