/*
 * Keeps the process-wide set-up state of the application controller, runs its launch and quit
 * steps, and turns a preference URL into confirmed changes of the user defaults. Reading and
 * writing are kept apart: preferenceChangesForURL() checks the whole query against the registered
 * defaults and writes nothing, and handleChangePreferenceURL() shows the parsed list and writes it
 * only after the user agrees. One bad pair therefore refuses the whole URL before a single default
 * is touched.
 */
#include "ZorvUI/ZUIController.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "foundation/Error.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"

namespace {
// Not reset when a controller is destroyed, so a second controller in the same process finds the
// set-up done.
bool classInitialized = false;
// Stays 0 until applicationWillFinishLaunching() has run; here the mask is only stored and handed
// back.
unsigned installedMask = 0;
}  // namespace

void ZUIController::initializeClass() {
    if (classInitialized) return;
    classInitialized = true;
}
bool ZUIController::isClassInitialized() { return classInitialized; }

ZUIController::ZUIController() { initializeClass(); }

ZUIController::~ZUIController() = default;

ZUIController* ZUIController::sharedController() {
    // Also null when the shared controller is not a ZUIController, so callers must test the
    // result.
    return dynamic_cast<ZUIController*>(ZAController::existingSharedController());
}

unsigned ZUIController::exceptionHandlingMask() const {
    // The bits 1, 2 and 4 give 7; HandleAssertionFailures (8) is left out, so assertion failures
    // are logged without being handled.
    return ZUIExceptionHandling::LogUncaught | ZUIExceptionHandling::HandleUncaught | ZUIExceptionHandling::LogAssertionFailures;
}
unsigned ZUIController::installedExceptionHandlingMask() { return installedMask; }

// The mask comes from a virtual call, so a subclass's override is what gets recorded.
void ZUIController::applicationWillFinishLaunching(kit::Application&) { installedMask = exceptionHandlingMask(); }

void ZUIController::applicationDidFinishLaunching(kit::Application&) { checkMessageOfTheDay(); }

void ZUIController::applicationWillTerminate(kit::Application&) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // Quitting with nothing changed skips the write. A failed write is only logged, because this
    // hook has no way to report it.
    if (!defaults.hasUnsavedChanges()) return;
    if (auto st = defaults.synchronize(); !st) fnd::logLine("ZorvUI: the user defaults could not be written: " + st.error().localizedDescription);
}

// ---- preference URLs

namespace {

// The digit's value from 0 to 15, or -1, which percentDecoded() takes as a broken escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; none for a broken escape.
std::optional<std::string> percentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A '+' is copied as it stands and does not become a space.
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two characters must follow the '%': "%4" has size 2 and is refused (0 + 2 >= 2), while
        // "%41" passes and gives 4 * 16 + 1 = 65, the letter A.
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

fnd::Error urlError(const std::string& reason) {
    return fnd::Error(ZUIErrorDomain, ZUIChangePreferenceURLError,
                      fnd::localizedString("The preferences could not be changed.", "ZorvUI"), reason);
}

std::string lowered(std::string s) {
    // The cast to unsigned char is needed: std::tolower is undefined for the negative values a
    // plain char can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The text as a value of the same type as the registered default, or none.
std::optional<fnd::Value> valueLike(const fnd::Value& registered, const std::string& text) {
    if (registered.isBoolean()) {
        std::string t = lowered(text);
        if (t == "yes" || t == "true" || t == "1") return fnd::Value(true);
        if (t == "no" || t == "false" || t == "0") return fnd::Value(false);
        return std::nullopt;
    }
    if (registered.isInteger()) {
        long long v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // from_chars stops at the first character it can't use, so the end test is what refuses
        // "12px". "-5" is read; "+5" and " 5" are not, and a number too large for long long sets
        // ec.
        if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
        return fnd::Value(v);
    }
    if (registered.isReal()) {
        if (text.empty()) return std::nullopt;
        char* end = nullptr;
        errno = 0;
        double v = std::strtod(text.c_str(), &end);
        // Both tests are needed: "1e999" overflows and sets errno, whereas "inf" and "nan" parse
        // without an error and are caught by isfinite. errno is cleared first because strtod
        // leaves an older value in place.
        if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
        return fnd::Value(v);
    }
    if (registered.isString()) return fnd::Value(text);
    return std::nullopt;
}

std::string describe(const fnd::Value& v) {
    if (v.isBoolean()) return v.boolValue() ? "YES" : "NO";
    if (v.isInteger()) return std::to_string(v.integerValue());
    if (v.isReal()) {
        std::ostringstream s;
        s << v.realValue();
        return s.str();
    }
    // The quotes let the user tell the text "YES" from the boolean YES in the alert.
    return "\"" + v.stringValue() + "\"";
}

}  // namespace

fnd::Result<std::vector<ZUIController::PreferenceChange>> ZUIController::preferenceChangesForURL(const std::string& url) {
    std::string_view rest(url);
    // The fragment goes first, so a '?' after the '#' does not start a query.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    auto q = rest.find('?');
    std::string_view query = q == std::string_view::npos ? std::string_view() : rest.substr(q + 1);
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    std::vector<PreferenceChange> changes;
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        auto eq = pair.find('=');
        // The pair is split before it is decoded, so escaped separators stay data: "Name=a%26b"
        // gives the text "a&b". A pair without '=' is all key with an empty text, which asks for
        // the default again.
        auto key = percentDecoded(pair.substr(0, eq));
        auto text = percentDecoded(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!key || !text || key->empty())
            return urlError(fnd::localizedString("The preference URL is malformed.", "ZorvUI"));
        fnd::Value registered = defaults.registeredDefault(*key);
        if (registered.isNull())
            return urlError(fnd::localizedString("There is no preference named", "ZorvUI") + " \"" + *key + "\".");
        PreferenceChange change{*key, fnd::Value()};
        if (!text->empty()) {
            auto value = valueLike(registered, *text);
            if (!value)
                return urlError(fnd::localizedString("The value is not valid for the preference", "ZorvUI") + " \"" +
                                *key + "\".");
            change.value = *value;
        }
        // A repeated key keeps its first place and takes its last value: "A=1&B=2&A=3" gives A=3,
        // B=2. The alert then lists a key once, with the value that will be written.
        auto same = std::find_if(changes.begin(), changes.end(), [&](auto& c) { return c.key == change.key; });
        if (same != changes.end()) *same = std::move(change);
        else changes.push_back(std::move(change));
    }
    if (changes.empty()) return urlError(fnd::localizedString("The preference URL names no preference.", "ZorvUI"));
    return changes;
}

bool ZUIController::handleChangePreferenceURL(const std::string& url, fnd::Error* error) {
    auto changes = preferenceChangesForURL(url);
    if (!changes) {
        if (error) *error = changes.error();
        return false;
    }
    std::string list;
    for (auto& c : changes.value()) {
        if (!list.empty()) list += "\n";
        list += c.key + ": " +
                (c.value.isNull() ? fnd::localizedString("restore the default", "ZorvUI") : describe(c.value));
    }
    kit::Alert alert;
    alert.setAlertStyle(kit::AlertStyle::Warning);
    alert.setMessageText(fnd::localizedString("Change these preferences?", "ZorvUI"));
    alert.setInformativeText(list);
    kit::ModalResponse change = alert.addButtonWithTitle(fnd::localizedString("Change", "ZorvUI"));
    // Return must never change preferences: it presses Cancel.
    alert.setDefaultButtonResponse(alert.addButtonWithTitle(fnd::localizedString("Cancel", "ZorvUI")));
    // Only the Change button's own response goes on to the writing below.
    if (alert.runModal() != change) {
        if (error) *error = fnd::Error::userCancelled();
        return false;
    }
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    for (auto& c : changes.value()) {
        if (c.value.isNull()) defaults.removeObjectForKey(c.key);
        else defaults.setObject(c.key, c.value);
    }
    return true;
}
