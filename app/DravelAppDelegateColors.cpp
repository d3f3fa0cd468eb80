// The application controller and the shared colour panel: showing it, its
// opacity controls from launch on, and redisplaying the windows when the
// desktop's colours change.

#include <optional>

#include "ZorvAppKit/ZAWindowCascade.h"
#include "app/DravelAppDelegate.h"
#include "foundation/NotificationCenter.h"
#include "kit/Application.h"
#include "kit/ColorPanel.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

namespace {

// New windows cascade clear of the colour panel while it shows (once the
// cascade is told to avoid it).
const bool gColorPanelFrameInstalled = [] {
    ZAWindowCascade::setColorPanelFrameProvider([]() -> std::optional<draw::Rect> {
        if (!kit::ColorPanel::isSharedColorPanelVisible()) return std::nullopt;
        return kit::ColorPanel::shared().frame();
    });
    return true;
}();

}  // namespace

// Asked for by its command, the panel takes the keyboard (Escape then closes
// it); a colour well showing it leaves the keys where they are.
void DravelAppDelegate::showColorPanelAction(kit::Object*) {
    kit::ColorPanel& panel = kit::ColorPanel::shared();
    panel.orderFrontPanel();
    panel.makeKeyWindow();
}

bool DravelAppDelegate::isColorPanelVisible() { return kit::ColorPanel::isSharedColorPanelVisible(); }

void DravelAppDelegate::letColorPanelShowAlpha() { kit::ColorPanel::setSharedShowsAlpha(true); }

void DravelAppDelegate::observeSystemColors() {
    preferenceTokens_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kit::SystemColorsDidChangeNotification, nullptr,
        [this](const fnd::Notification& n) { systemColorsChanged(n); }));
}

// Every window draws again with the new colours, the backmost first.
void DravelAppDelegate::systemColorsChanged(const fnd::Notification&) {
    if (!kit::Application::exists()) return;
    const std::vector<kit::Window*> windows = kit::Application::shared().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it) (*it)->setViewsNeedDisplay(true);
}
