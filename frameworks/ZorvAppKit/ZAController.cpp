/*
 * Keeps one process-wide controller pointer and builds the feedback mail and the message of the
 * day on user defaults. Constructing a controller registers the default feedback address and
 * claims the pointer, unless a controller other than the lazily made fallback already holds it.
 * Feedback takes its address from the defaults and its subject from the name and version, then
 * goes to the mail launcher. Both message paths record the text as shown before they open the
 * alert.
 */
#include "ZorvAppKit/ZAController.h"

#include <memory>

#include "ZorvAppKit/ZAInternetConfig.h"
#include "foundation/Bundle.h"
#include "foundation/Error.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Workspace.h"

#ifndef ZA_FEEDBACK_ADDRESS
#define ZA_FEEDBACK_ADDRESS ""
#endif
#ifndef ZA_APPLICATION_NAME
#define ZA_APPLICATION_NAME ""
#endif
#ifndef ZA_APPLICATION_VERSION
#define ZA_APPLICATION_VERSION ""
#endif

namespace {
// Not owning: it points at a controller made elsewhere or at the one held by fallback().
ZAController* shared = nullptr;
std::unique_ptr<ZAController>& fallback() {
    static std::unique_ptr<ZAController> f;
    return f;
}

// Each argument takes the first placeholder still left: "%@ %@ Feedback" with "Notes" and "2.1"
// becomes "Notes 2.1 Feedback". Arguments beyond the last placeholder are dropped.
std::string replacingPlaceholders(std::string format, const std::string& first, const std::string& second) {
    for (const std::string* arg : {&first, &second}) {
        auto at = format.find("%@");
        if (at == std::string::npos) break;
        format.replace(at, 2, *arg);
    }
    return format;
}
}  // namespace

ZAController::ZAController() {
    registerFeedbackDefaults();
    // A fallback gives way to a controller made later, so the application's own can take over even
    // after sharedController() was called. While the fallback itself is being built, shared is
    // still null and it claims the pointer below.
    if (shared && shared != fallback().get()) {
        fnd::logLine("ZorvAppKit: a second application controller was made; the first stays the shared one");
    } else {
        shared = this;
    }
}

ZAController::~ZAController() {
    // Only the holder clears the pointer; a second controller that was turned away, or a replaced
    // fallback, must leave it alone.
    if (shared == this) shared = nullptr;
}

ZAController& ZAController::sharedController() {
    if (!shared) {
        fallback() = std::make_unique<ZAController>();
        shared = fallback().get();
    }
    return *shared;
}

ZAController* ZAController::existingSharedController() { return shared; }

void ZAController::registerFeedbackDefaults() {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // A value registered earlier wins, so making another controller does not overwrite it.
    if (defaults.registeredDefault(FeedbackAddressDefaultsKey).isNull())
        defaults.registerDefaults(fnd::Dictionary{{FeedbackAddressDefaultsKey, fnd::Value(ZA_FEEDBACK_ADDRESS)}});
}

std::string ZAController::applicationName() const {
    if (auto bundle = fnd::Bundle::mainBundle()) {
        const std::string& name = bundle->objectForInfoDictionaryKey(fnd::BundleNameKey).stringValue();
        if (!name.empty()) return name;
    }
    return ZA_APPLICATION_NAME;
}

std::string ZAController::applicationVersion() const {
    if (auto bundle = fnd::Bundle::mainBundle()) {
        const std::string& v = bundle->objectForInfoDictionaryKey("BundleShortVersionString").stringValue();
        if (!v.empty()) return v;
    }
    return ZA_APPLICATION_VERSION;
}

std::string ZAController::feedbackAddress() const {
    return fnd::UserDefaults::standardUserDefaults().stringForKey(FeedbackAddressDefaultsKey);
}

std::string ZAController::feedbackSubject() const {
    return replacingPlaceholders(fnd::localizedString("%@ %@ Feedback", "ZorvAppKit"), applicationName(),
                                 applicationVersion());
}

void ZAController::getFeedbackAddress(std::string& address, std::string& subject) const {
    address = feedbackAddress();
    subject = feedbackSubject();
}

bool ZAController::sendFeedbackEmailWithBody(const std::optional<std::string>& body, fnd::Error* error) {
    std::string address, subject;
    getFeedbackAddress(address, subject);
    fnd::Error failure;
    // A missing body is passed as an empty string; the caller's error is written only on failure.
    if (ZAInternetConfig::internetConfig().launchMailTo({address}, {}, {}, subject, body.value_or(std::string()), {},
                                                        &failure))
        return true;
    fnd::logLine("ZorvAppKit: the feedback message could not be opened: " + failure.localizedDescription);
    if (error) *error = failure;
    return false;
}

bool ZAController::checkMessageOfTheDay() {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    std::string message = defaults.objectForKey(MessageOfTheDayDefaultsKey).stringValue();
    // Only the last text is remembered, so a message that changes from A to B and back to A is
    // shown again.
    if (message.empty() || defaults.objectForKey(LastMessageOfTheDayDefaultsKey).stringValue() == message) return false;
    // Stored before the modal alert runs, so a check made while it is open finds nothing new.
    defaults.setString(LastMessageOfTheDayDefaultsKey, message);
    showMessage(message);
    return true;
}

void ZAController::showMessageOfTheDay(kit::Object*) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    std::string message = defaults.objectForKey(MessageOfTheDayDefaultsKey).stringValue();
    if (message.empty()) return;
    // Recorded here too, so a later checkMessageOfTheDay() does not repeat a message opened by
    // hand.
    defaults.setString(LastMessageOfTheDayDefaultsKey, message);
    showMessage(message);
}

void ZAController::showMessage(const std::string& message) {
    kit::Alert alert;
    alert.setAlertStyle(kit::AlertStyle::Informational);
    alert.setMessageText(message);
    alert.runModal();
}

bool ZAController::openURL(const std::string& url) { return kit::Workspace::shared().openURL(url); }

const kit::ActionTable& ZAController::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZAController>(
        kit::Responder::actionTable(), {{"showMessageOfTheDay:", &ZAController::showMessageOfTheDayAction}});
    return table;
}
