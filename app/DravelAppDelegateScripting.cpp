/*
 * Connects JavaScript automation to the application's documents. The load action calls install()
 * at start-up, which hands callbacks to the scripting classes and the application delegate and
 * then loads the user's plug-ins. A script from a URL arrives through the registered runner: the
 * front document's environment is looked up, a temporary environment is built for the same
 * portfolio, and the script runs there. The functions keep no state of their own, so what they set
 * up lives in the classes they call.
 */
#include "app/DravelAppDelegateScripting.h"

#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "ZorvBase/ZBLoadAction.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationSupport.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/Bundle.h"
#include "kit/Alert.h"

namespace {

// The keys are the English texts themselves, so the user still gets a readable message when there
// is no main bundle.
std::string localized(const char* key) {
    auto bundle = fnd::Bundle::mainBundle();
    return bundle ? bundle->localizedString(key, key) : key;
}

ZB_LOAD_ACTION("installJavaScriptAutomation") { DravelAppDelegateScripting::install(); }

}  // namespace

void DravelAppDelegateScripting::install() {
    ZDScriptingEnvironment::setScriptingContextCreator(&makeScriptingContextForPortfolio);
    // The result of runRemoteScript is dropped here, so the alert it shows is the only report of a
    // failure.
    DravelAppDelegate::setRemoteScriptRunner([](const std::string& script, const std::string& sender) {
        runRemoteScript(script, sender);
    });
    // A running script counts as a script command: the windows defer their
    // redraws and inspector updates until it is over.
    ZDScriptingContext::setRunObserver([](bool running) {
        // The flag changes before the note, so whatever the note sets off already sees the new
        // running state.
        DravelWindowController::setScriptCommandRunning(running);
        DravelWindowController::noteScriptCommand();
    });
    // Comes last, so the context creator and the run observer are in place before any plug-in is
    // loaded.
    ZDJavaScriptPlugIns::shared().loadPlugInsInFolder(plugInsFolder());
}

std::string DravelAppDelegateScripting::plugInsFolder() { return zd::applicationSupportFolder() + "/Plug-Ins"; }

std::shared_ptr<ZDScriptingContext> DravelAppDelegateScripting::makeScriptingContextForPortfolio(
    const std::shared_ptr<ZDPortfolio>& portfolio) {
    return ZDScriptingContext::makeContextWithPortfolio(portfolio);
}

std::shared_ptr<ZDScriptingContext> DravelAppDelegateScripting::menuControllerDocumentationContext() {
    return ZDScriptingContext::makeContextWithPortfolio(nullptr);
}

void DravelAppDelegateScripting::menuControllerDidPerformAction(const std::optional<fnd::Error>& error) {
    // An empty error means the action succeeded, and nothing is shown.
    if (error) kit::DocumentController::shared().presentError(*error);
}

std::shared_ptr<ZDScriptingEnvironment> DravelAppDelegateScripting::defaultScriptingEnvironmentForRemoteScript() {
    if (!ZDScriptingEnvironment::enabled()) return nullptr;
    ZDDocumentController* documents = ZDDocumentController::sharedController();
    // With no document in front, or one of another class, the cast gives null and the caller gets
    // no environment.
    auto* front = documents ? dynamic_cast<ZDDravelDocument*>(documents->topmostDocument()) : nullptr;
    return front ? front->scriptingEnvironment() : nullptr;
}

std::shared_ptr<ZDScriptingEnvironment> DravelAppDelegateScripting::temporaryEnvironmentForExternalScript(
    const std::shared_ptr<ZDScriptingEnvironment>& original) {
    std::shared_ptr<ZDPortfolio> portfolio;
    if (original) {
        // An environment is traced back to its document by comparing the environment of each open
        // document's portfolio with it. Without an original, or without a match, portfolio stays
        // null and the environment is made for no document.
        for (const auto& d : kit::DocumentController::shared().documents()) {
            auto* doc = dynamic_cast<ZDDravelDocument*>(d.get());
            if (doc && ZDScriptingEnvironment::environmentIfConfigured(doc->portfolio().get()) == original) {
                portfolio = doc->portfolio();
                break;
            }
        }
    }
    auto environment = ZDScriptingEnvironment::makeScriptingEnvironmentForPortfolio(portfolio);
    environment->setOriginalEnvironment(original);
    return environment;
}

// The sender is not needed here: handleRunScriptURL has already named it in the approval alert.
// runScript answers an error only on failure, so an empty answer means success.
bool DravelAppDelegateScripting::runRemoteScript(const std::string& script, const std::string&) {
    auto environment = temporaryEnvironmentForExternalScript(defaultScriptingEnvironmentForRemoteScript());
    auto failure = environment->runScript(script, "zorvdravel URL");
    if (!failure) return true;
    kit::Alert alert;
    alert.setAlertStyle(kit::AlertStyle::Warning);
    alert.setMessageText(localized("The script from outside ZorvDravel failed."));
    alert.setInformativeText(failure->localizedDescription);
    alert.addButtonWithTitle(localized("OK"));
    alert.runModal();
    return false;
}
