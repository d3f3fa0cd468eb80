#include "gadgets.subproj/ZDModeController.h"

#include <algorithm>

#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDTool.h"

ZDModeController::ZDModeController(DravelWindowController* controller) : controller_(controller) {
    tools_.push_back(std::make_unique<ZDTool>("Selection"));
    tools_.push_back(std::make_unique<ZDTool>("Browse"));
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
        if (!readOnly_ || t->localizedLabel() == "Browse") out.push_back(t.get());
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
    current_ = active.empty() ? nullptr : active.front();
    fnd::NotificationCenter::defaultCenter().post(ZDModeControllerCurrentToolDidChangeNotification, this);
}

ZDTool* ZDModeController::addTool(std::unique_ptr<ZDTool> tool) {
    if (!tool) return nullptr;
    tools_.push_back(std::move(tool));
    return tools_.back().get();
}

void ZDModeController::setCurrentTool(ZDTool* tool) {
    auto active = activeTools();
    if (!tool || tool == current_ || std::find(active.begin(), active.end(), tool) == active.end()) return;
    current_ = tool;
    fnd::NotificationCenter::defaultCenter().post(ZDModeControllerCurrentToolDidChangeNotification, this);
}

void ZDModeController::switchToSelectionMode() {
    ZDTool* t = toolWithLabel("Selection");
    if (!t || readOnly_) t = toolWithLabel("Browse");
    current_ = t;
    fnd::NotificationCenter::defaultCenter().post(ZDModeControllerCurrentToolDidChangeNotification, this);
}

void ZDModeController::switchToActionMode() {
    ZDTool* browse = toolWithLabel("Browse");
    if (current_ && current_ == browse) return;
    current_ = browse ? browse : toolWithLabel("Selection");
    fnd::NotificationCenter::defaultCenter().post(ZDModeControllerCurrentToolDidChangeNotification, this);
}

void ZDModeController::invalidate() {
    invalid_ = true;
    controller_ = nullptr;
}

void ZDModeController::mouseMoved(const kit::Event&) {}

void ZDModeController::setCurrentCursor() {}
