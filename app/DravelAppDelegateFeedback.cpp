// The application controller's feedback mail and the preferences window's
// toolbar.

#include <string>

#include "ZorvAppKit/ZAInternetConfig.h"
#include "ZorvAppKit/ZAPreferenceController.h"
#include "app/DravelAppDelegate.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/ZDFeedbackMail.h"
#include "foundation/Log.h"
#include "kit/Application.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "kit/Workspace.h"

void DravelAppDelegate::sendFeedback() {
    // The mail program the desktop hands "mailto" links to, when it names one.
    const std::optional<std::string> mailer =
        ZAInternetConfig::internetConfig().helperApplicationBundleIdentifierForScheme("mailto");
    kit::Window* main = kit::Application::exists() ? kit::Application::shared().mainWindow() : nullptr;
    auto* controller = main ? dynamic_cast<DravelWindowController*>(main->windowController()) : nullptr;
    // Without a known mail program the document window's own feedback sheet asks.
    std::string address, subject;
    getFeedbackAddress(address, subject);
    if (controller && controller->document() && (!mailer || *mailer == ZAAppleMailBundleIdentifier) &&
        controller->respondsTo(kit::Selector("sendFeedback:"))) {
        DravelWindowController::setFeedbackAddress(address, subject);
        controller->sendFeedback(nullptr);
        return;
    }
    fnd::logf("Sending feedback via the '%s' app.", mailer.value_or("").c_str());
    // The mail program answers later; without one the user is told where to write.
    std::vector<std::string> to;
    if (!address.empty()) to.push_back(address);
    kit::Workspace::shared().composeMail(to, subject, "", {}, [address](bool composed) {
        if (!composed) ZDPresentFeedbackMailFailure(address, {});
    });
}

void DravelAppDelegate::showPreferencesPanelAction(kit::Object* sender) {
    ZAPreferenceController::sharedPreferenceController().showPreferencesPanel(sender);
    setPreferenceToolbar();
}

void DravelAppDelegate::restorePreferenceDefaults(kit::Object* sender) {
    if (!ZAPreferenceController::hasSharedPreferenceController()) return;
    ZAPreferenceController& preferences = ZAPreferenceController::sharedPreferenceController();
    if (!preferences.isWindowLoaded() || !preferences.window() || !preferences.window()->isVisible()) return;
    preferences.window()->makeKeyAndOrderFront(nullptr);
    preferences.restoreDefaults(sender);
}

void DravelAppDelegate::setPreferenceToolbar() {
    if (!ZAPreferenceController::hasSharedPreferenceController()) return;
    ZAPreferenceController& preferences = ZAPreferenceController::sharedPreferenceController();
    if (!preferences.isWindowLoaded() || !preferences.window() || !preferences.window()->isVisible()) return;
    kit::Toolbar* toolbar = preferences.toolbar();
    if (!toolbar) return;
    if (!toolbar->itemWithIdentifier(PresentationPreferencesIdentifier)) preferences.resetInterface();
    if (toolbar->selectedItemIdentifier() == PresentationPreferencesIdentifier) {
        // The presentation pane is not the one to come back to: the first pane is shown.
        if (toolbar->items().empty()) return;
        kit::ToolbarItem& first = *toolbar->items().front();
        if (first.action()) {
            kit::Application::shared().sendAction(first.action(), first.target(), &first);
            toolbar->setSelectedItemIdentifier(first.itemIdentifier());
        }
    } else {
        toolbar->setSelectedItemIdentifier(toolbar->selectedItemIdentifier());
    }
}
