// The application's URL scheme: "zorvdravel:" (and the bundle identifier's
// forms) with the paths /contact-zorv, /help, /change-preference, the script
// run path and /zorvjs-callback.
//
// A URL of the scheme can come from any web page, so the two paths that act
// on the user's behalf ask first: a script is shown with its source and runs
// only when the user approves; a preference change shows the key and the new
// value and is made only when the user agrees.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "ZorvBase/ZBAssertions.h"
#include "ZorvBase/ZBTesting.h"
#include "ZorvFoundation/ZFPreference.h"
#include "ZorvJS/ZJSURLDownloader.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDURL.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/SingleInstance.h"
#include "kit/Workspace.h"

namespace {

DravelAppDelegate::ScriptRunner gScriptRunner;

constexpr const char* URLErrorDomain = "NSURLErrorDomain";
constexpr long URLErrorUnsupportedURL = -1002;
// The maker's feedback address, a setting of the build.

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string fill(std::string format, const std::string& a, const std::string& b = {}) {
    auto at = format.find("%@");
    if (at != std::string::npos) {
        format.replace(at, 2, a);
        at = format.find("%@", at + a.size());
        if (at != std::string::npos) format.replace(at, 2, b);
    }
    return format;
}

std::string localized(const char* key) {
    auto bundle = fnd::Bundle::mainBundle();
    return bundle ? bundle->localizedString(key, key) : key;
}

// Whole-number settings that take only a few values, each meaning something
// (other values would leave the commands that read them doing nothing).
struct IntegerRange {
    const char* key;
    long long lowest, highest;
};
constexpr IntegerRange IntegerSettingRanges[] = {
    {StencilBrowserDisplayPreference, 0, 3},  // popover, window, inspector tab, sidebar
};

const IntegerRange* integerRangeOf(const std::string& key) {
    for (const auto& r : IntegerSettingRanges)
        if (key == r.key) return &r;
    return nullptr;
}

// Asks with an alert whose first button confirms; Cancel is the default answer.
bool askWithAlert(const std::string& message, const std::string& informative, const std::string& confirmTitle) {
    kit::Alert alert;
    alert.setAlertStyle(kit::AlertStyle::Warning);
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    kit::ModalResponse confirm = alert.addButtonWithTitle(confirmTitle);
    // Return must never approve: it presses Cancel.
    alert.setDefaultButtonResponse(alert.addButtonWithTitle(localized("Cancel")));
    return alert.runModal() == confirm;
}

}  // namespace

void DravelAppDelegate::setRemoteScriptRunner(ScriptRunner runner) { gScriptRunner = std::move(runner); }

bool DravelAppDelegate::isZorvDravelURLScheme(const std::string& scheme) {
    return kit::isApplicationURLScheme(scheme);
}

bool DravelAppDelegate::handleUnsupportedURL(const std::string& url, fnd::Error* error) {
    zd::URL u = zd::URL::parse(url);
    return handleUnsupportedURL(url, fill(localized("ZorvDravel does not handle \"%@\" URLs"), u.scheme), error);
}

bool DravelAppDelegate::handleUnsupportedURL(const std::string&, const std::string& reason, fnd::Error* error) {
    if (error) {
        *error = fnd::Error(URLErrorDomain, URLErrorUnsupportedURL, "Invalid URL");
        error->recoverySuggestion = reason;
    }
    return false;
}

bool DravelAppDelegate::openURL(const std::string& url, const std::string& sender, fnd::Error* error) {
    zd::URL u = zd::URL::parse(url);
    if (!u.valid || !isZorvDravelURLScheme(u.scheme)) return handleUnsupportedURL(url, error);
    DravelAppDelegate* controller = sharedController();
    if (u.path == "/contact-zorv") {
        if (controller) controller->sendFeedback();
        return true;
    }
    if (u.path == "/help") {
        if (controller) controller->showHelpPage(u.query);
        return true;
    }
    if (u.path == "/change-preference") {
        if (!controller) return handleUnsupportedURL(url, error);
        return controller->handleChangePreferenceURL(url, error);
    }
    if (u.path == ZJSURLDownloader::urlRunPathPrefix()) {
        if (controller) controller->handleRunScriptURL(url, sender);
        return true;
    }
    if (u.path == "/zorvjs-callback") {
        // The downloader completes the request it names, or logs and drops it.
        ZJSURLDownloader::receivedCallback(url);
        return true;
    }
    return handleUnsupportedURL(url, error);
}

bool DravelAppDelegate::askApproval(const std::string& message, const std::string& informative,
                                    const std::string& confirmTitle) {
    return askWithAlert(message, informative, confirmTitle);
}

bool DravelAppDelegate::handleChangePreferenceURL(const std::string& url, fnd::Error* error) {
    zd::URL u = zd::URL::parse(url);
    auto params = zd::queryParameters(u.query);
    auto key = params.find("key");
    auto value = params.find("value");
    if (key == params.end() || key->second.empty() || value == params.end())
        return handleUnsupportedURL(url, localized("The URL does not name a setting and its new value."), error);

    // The new value takes the type the setting is registered with (its
    // registered default), checked before anything is asked: a key the
    // program does not register is refused, and so is a value of another
    // type or a number out of range (of the type, or of the few values a
    // setting takes), never cast.
    const fnd::Value registered = defaults_->registeredDefault(key->second);
    const std::string& text = value->second;
    if (registered.isNull())
        return handleUnsupportedURL(url, fill(localized("ZorvDravel has no setting named \"%@\"."), key->second), error);
    fnd::Value newValue(text);
    if (registered.isBoolean()) {
        const std::string t = lower(text);
        if (t == "yes" || t == "true" || t == "1") newValue = fnd::Value(true);
        else if (t == "no" || t == "false" || t == "0") newValue = fnd::Value(false);
        else return handleUnsupportedURL(url, fill(localized("\"%@\" is not yes or no."), text), error);
    } else if (registered.isInteger() || registered.isReal()) {
        char* end = nullptr;
        errno = 0;
        double d = text.empty() ? 0 : std::strtod(text.c_str(), &end);
        long long whole = 0;
        auto [wholeEnd, wholeError] = std::from_chars(text.data(), text.data() + text.size(), whole);
        const bool isWhole = !text.empty() && wholeError == std::errc() && wholeEnd == text.data() + text.size();
        const bool isReal = !text.empty() && end && !*end && errno == 0 && std::isfinite(d);
        if (registered.isInteger()) {
            const IntegerRange* range = integerRangeOf(key->second);
            auto outOfRange = [&] {
                return handleUnsupportedURL(
                    url,
                    fill(localized("\"%@\" is not one of this setting's values, %@."), text,
                         std::to_string(range->lowest) + "\u2013" + std::to_string(range->highest)),
                    error);
            };
            // A whole number, or a real that is one within the integer range.
            if (isWhole) newValue = fnd::Value(whole);
            else if (isReal && std::fabs(d) < 9.0e18 && d == std::trunc(d)) newValue = fnd::Value(static_cast<long long>(d));
            else if (isReal && d != std::trunc(d))
                return handleUnsupportedURL(url, fill(localized("\"%@\" is not a whole number."), text), error);
            else if (isReal || wholeError == std::errc::result_out_of_range) {
                // A whole number beyond what a setting stores.
                if (range) return outOfRange();
                return handleUnsupportedURL(url, fill(localized("\"%@\" is out of range for this setting."), text), error);
            } else
                return handleUnsupportedURL(url, fill(localized("\"%@\" is not a number."), text), error);
            if (range && (newValue.integerValue() < range->lowest || newValue.integerValue() > range->highest))
                return outOfRange();
        } else {
            if (!isReal) return handleUnsupportedURL(url, fill(localized("\"%@\" is not a number."), text), error);
            newValue = fnd::Value(d);
        }
    } else if (!registered.isString()) {
        // Colours, dates, lists: no text of a link stands for one.
        return handleUnsupportedURL(url, fill(localized("The setting \"%@\" cannot be changed by a link."), key->second),
                                    error);
    }

    const std::string message = fill(localized("Change the setting \"%@\"?"), key->second);
    const std::string informative =
        fill(localized("A link asks ZorvDravel to set \"%@\" to \"%@\". Change it only if you trust where the link came from."),
             key->second, value->second);
    if (!askApproval(message, informative, localized("Change"))) {
        if (error) *error = fnd::Error::userCancelled();
        return false;
    }
    prefs_->setObject(key->second, newValue);
    return true;
}

bool DravelAppDelegate::handleRunScriptURL(const std::string& url, const std::string& sender) {
    zd::URL u = zd::URL::parse(url);
    auto params = zd::queryParameters(u.query);
    auto it = params.find("script");
    const std::string script = it != params.end() ? it->second : zd::percentDecode(u.query);
    const std::string source = sender.empty() ? localized("an unknown application or web page") : sender;
    const std::string message = localized("Run a script from outside ZorvDravel?");
    const std::string informative =
        fill(localized("This script came from %@. Run it only if you trust its source.\n\n%@"), source, script);
    if (!askApproval(message, informative, localized("Run Script"))) return false;
    if (!gScriptRunner) {
        fnd::logLine("JavaScript automation is not available; the script was not run.");
        return false;
    }
    gScriptRunner(script, sender);
    return true;
}


