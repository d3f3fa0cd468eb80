#include "ZorvUI/ZUIController.h"

#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"

namespace {
ZUIController* shared = nullptr;
bool classInitialized = false;
unsigned installedMask = 0;
constexpr const char* kMessageKey = "ZUIMessageOfTheDay";
constexpr const char* kLastMessageKey = "ZUILastMessageOfTheDay";
}  // namespace

void ZUIController::initializeClass() {
    if (classInitialized) return;
    classInitialized = true;
}
bool ZUIController::isClassInitialized() { return classInitialized; }

ZUIController::ZUIController() {
    initializeClass();
    if (shared) fnd::logLine("ZorvUI: a second application controller was made; the first stays the shared one");
    else shared = this;
}

ZUIController::~ZUIController() {
    if (shared == this) shared = nullptr;
}

ZUIController* ZUIController::sharedController() { return shared; }

unsigned ZUIController::exceptionHandlingMask() const {
    return ZUIExceptionHandling::LogUncaught | ZUIExceptionHandling::HandleUncaught | ZUIExceptionHandling::LogAssertionFailures;
}
unsigned ZUIController::installedExceptionHandlingMask() { return installedMask; }

void ZUIController::applicationWillFinishLaunching(kit::Application&) { installedMask = exceptionHandlingMask(); }

void ZUIController::applicationDidFinishLaunching(kit::Application&) { checkMessageOfTheDay(); }

void ZUIController::applicationWillTerminate(kit::Application&) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    if (!defaults.hasUnsavedChanges()) return;
    if (auto st = defaults.synchronize(); !st) fnd::logLine("ZorvUI: the user defaults could not be written: " + st.error().localizedDescription);
}

bool ZUIController::checkMessageOfTheDay() {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    std::string message = defaults.objectForKey(kMessageKey).stringValue();
    if (message.empty() || defaults.objectForKey(kLastMessageKey).stringValue() == message) return false;
    defaults.setString(kLastMessageKey, message);
    kit::Alert alert;
    alert.setAlertStyle(kit::AlertStyle::Informational);
    alert.setMessageText(message);
    alert.runModal();
    return true;
}
