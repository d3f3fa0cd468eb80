#include "gadgets.subproj/ZDModeController.h"

#include <algorithm>

#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDBrowseTool.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDHandTool.h"
#include "kit/Event.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

ZDModeController::ZDModeController(DravelWindowController* controller) : controller_(controller) {
    tools_.push_back(std::make_unique<ZDSelectionTool>());
    tools_.push_back(std::make_unique<ZDBrowseTool>());
    tools_.push_back(std::make_unique<ZDShapeTool>());
    tools_.push_back(std::make_unique<ZDLineTool>());
    tools_.push_back(std::make_unique<ZDTextTool>());
    tools_.push_back(std::make_unique<ZDBezierTool>());
    tools_.push_back(std::make_unique<ZDBezierPointsTool>());
    tools_.push_back(std::make_unique<ZDHandTool>());
    current_ = tools_.front().get();
}

ZDModeController::~ZDModeController() = default;

void ZDModeController::setReadOnly(bool on) {
    if (on == readOnly_) return;
    readOnly_ = on;
    activeToolsChanged();
}

std::vector<ZDTool*> ZDModeController::activeTools() const {
    std::vector<ZDTool*> out;
    for (auto& t : tools_)
        if (!readOnly_ || t->isReadOnly()) out.push_back(t.get());  // browse and hand
    return out;
}

ZDTool* ZDModeController::toolWithLabel(const std::string& label) const {
    for (auto& t : tools_)
        if (t->localizedLabel() == label) return t.get();
    return nullptr;
}

void ZDModeController::activeToolsChanged() {
    auto active = activeTools();
    for (auto* t : active)
        if (t == current_) return;
    ZDTool* previous = current_;
    current_ = active.empty() ? nullptr : active.front();
    selectedToolDidChange(previous);
}

ZDTool* ZDModeController::addTool(std::unique_ptr<ZDTool> tool) {
    if (!tool) return nullptr;
    tools_.push_back(std::move(tool));
    return tools_.back().get();
}

void ZDModeController::setCurrentTool(ZDTool* tool) {
    auto active = activeTools();
    if (!tool || tool == current_ || std::find(active.begin(), active.end(), tool) == active.end()) return;
    ZDTool* previous = current_;
    current_ = tool;
    selectedToolDidChange(previous);
}

void ZDModeController::switchToSelectionMode() {
    ZDTool* t = toolWithLabel("Selection");
    if (!t || readOnly_) t = toolWithLabel("Browse");
    ZDTool* previous = current_;
    current_ = t;
    selectedToolDidChange(previous);
}

void ZDModeController::switchToActionMode() {
    ZDTool* browse = toolWithLabel("Browse");
    if (current_ && current_ == browse) return;
    ZDTool* previous = current_;
    current_ = browse ? browse : toolWithLabel("Selection");
    selectedToolDidChange(previous);
}

void ZDModeController::selectedToolDidChange(ZDTool* previous) {
    if (previous != current_) last_ = previous;
    if (GraphicView* gv = graphicView(); gv && previous != current_) {
        if (previous) previous->resignActiveToolInView(*gv);
        if (current_) current_->becomeActiveToolInView(*gv);
    }
    setCurrentCursor();
    fnd::NotificationCenter::defaultCenter().post(ZDModeControllerCurrentToolDidChangeNotification, this);
}

void ZDModeController::invalidate() {
    invalid_ = true;
    controller_ = nullptr;
}

GraphicView* ZDModeController::graphicView() const {
    if (!controller_ || !controller_->isWindowLoaded()) return nullptr;
    return controller_->graphicView();
}

bool ZDModeController::mouseDown(const kit::Event& event, GraphicView& view) {
    if (!current_) return true;  // no usable tool: the press does nothing
    if (controller_) controller_->closePopover();
    if (heldKey_) pressedWhileHeld_ = true;
    ZDTool* tool = current_;
    const bool handled = tool->mouseDown(event, view);
    // A tool that is not sticky gives way after its gesture (not while its hot key is held).
    if (!sticky_ && !heldKey_ && current_ == tool && !tool->isSelectionTool() && tool->localizedLabel() != "Browse" &&
        !tool->isPointsTool())
        switchToSelectionMode();
    return handled;
}

ZDTool* ZDModeController::toolForHotKey(char32_t key) const {
    switch (key) {
    case 'v': return toolWithLabel("Selection");
    case 's': return toolWithLabel("Shape");
    case 'c': return toolWithLabel("Line");
    case 't': return toolWithLabel("Text");
    case 'e': return toolWithLabel("Pen");
    case 'f': return toolWithLabel("Point Editor");
    case ' ': return toolWithLabel("Hand");
    default: return nullptr;
    }
}

bool ZDModeController::handleKeyDown(const kit::Event& event) {
    if (event.isARepeat) return heldKey_ != 0 && event.firstCharacterIgnoringModifiers() == heldKey_;
    if (event.has(kit::EventModifierFlags::Control) || event.has(kit::EventModifierFlags::Option) ||
        event.has(kit::EventModifierFlags::Command))
        return false;
    char32_t c = event.firstCharacterIgnoringModifiers();
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    ZDTool* tool = toolForHotKey(c);
    auto active = activeTools();
    if (!tool || std::find(active.begin(), active.end(), tool) == active.end()) return false;
    heldKey_ = c;
    heldPrevious_ = current_;
    pressedWhileHeld_ = false;
    setCurrentTool(tool);
    return true;
}

bool ZDModeController::handleKeyUp(const kit::Event& event) {
    char32_t c = event.firstCharacterIgnoringModifiers();
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    if (!heldKey_ || c != heldKey_) return false;
    heldKey_ = 0;
    // Held through a press: the tool was temporary.
    if (pressedWhileHeld_ && heldPrevious_) setCurrentTool(heldPrevious_);
    pressedWhileHeld_ = false;
    heldPrevious_ = nullptr;
    return true;
}

void ZDModeController::otherMouseDown(const kit::Event& event) {
    // The extra button drags the canvas whatever the tool.
    GraphicView* gv = graphicView();
    if (auto* hand = dynamic_cast<ZDHandTool*>(toolWithLabel("Hand")); hand && gv) hand->otherMouseDown(event, *gv);
}

void ZDModeController::flagsChanged(const kit::Event&) {}

void ZDModeController::mouseMoved(const kit::Event& event) {
    GraphicView* gv = graphicView();
    if (gv && current_ && current_->acceptsMouseMovedEvents()) current_->mouseMoved(event, *gv);
}

void ZDModeController::setCurrentCursor() {
    GraphicView* gv = graphicView();
    if (!gv || !current_) return;
    const kit::Cursor cursor = current_->cursorForGraphicView(*gv);
    if (kit::ScrollView* sv = gv->enclosingScrollView(); sv && !(sv->documentCursor() == cursor))
        sv->setDocumentCursor(cursor);
    cursor.set();
}
