#include "Preferences/PreferencesController.h"

#include <algorithm>
#include <array>

#include "Preferences/ZDPreferencePanes.h"
#include "export/ExportPreferences.h"
#include "foundation/ClassRegistry.h"
#include "foundation/UserDefaults.h"

namespace {

constexpr std::array<const char*, 3> kFileTypeNames = {"flat", "auto", "package"};

fnd::UserDefaults& D() { return fnd::UserDefaults::standardUserDefaults(); }

// Accepts a stored name, matched exactly, or a stored number that is a valid index. With
// kEPSNames, "EPSI" gives 3 and the number 2 gives 2, while the number 7 or an unknown name gives
// the fallback.
template <std::size_t N>
int enumValue(const char* key, const std::array<const char*, N>& names, int fallback) {
    const fnd::Value v = D().objectForKey(key);
    if (v.isString())
        for (std::size_t i = 0; i < N; ++i)
            if (v.stringValue() == names[i]) return int(i);
    // The range is tested before the value is narrowed to int, so an oversized number cannot wrap
    // round into a valid index.
    if (v.isNumber() && v.integerValue() >= 0 && v.integerValue() < long(N)) return int(v.integerValue());
    return fallback;
}

template <std::size_t N>
void setEnumValue(const char* key, const std::array<const char*, N>& names, int value) {
    // An index out of range is dropped silently and the stored choice stays as it was. The test
    // also keeps a negative value from becoming a huge index in the cast below.
    if (value < 0 || value >= int(N)) return;
    D().setString(key, names[std::size_t(value)]);
}

// Compares with the value as it currently reads, so a key that is not stored but already reads as
// the wanted value stays unstored.
void setBoolIfChanged(const char* key, bool on) {
    if (D().boolForKey(key) != on) D().setBool(key, on);
}

ZAPreferenceClientRecord record(const char* identifier, const char* className, const char* title, long ordering,
                                std::vector<std::string> keys) {
    ZAPreferenceClientRecord r;
    r.identifier = identifier;
    r.className = className;
    r.title = title;
    r.imageName = std::string(className);
    r.ordering = ordering;
    r.defaultsArray = std::move(keys);
    return r;
}

}  // namespace

PreferencesController::PreferencesController(std::vector<ZAPreferenceClientRecord> records, std::string suffix)
    : ZAPreferenceController(std::move(records), std::move(suffix)) {
    setUpDravelDefaults(D());
}

// "auto" is index 1 and "none" is index 0, the same fallbacks the two enum accessors pass to
// enumValue, so they answer alike before and after registration. Change both places together.
void PreferencesController::setUpDravelDefaults(fnd::UserDefaults& defaults) {
    fnd::Dictionary d;
    d["ExportDravelPreferredFileType"] = fnd::Value("auto");
    d["ExportOutlinerCompress"] = fnd::Value(false);
    d["EPSPreview"] = fnd::Value("none");
    defaults.registerDefaults(d);
}

std::vector<ZAPreferenceClientRecord> PreferencesController::applicationPaneRecords() {
    return {
        record("com.zorvworks.ZorvDravel.General", "ZDGeneralPreferences", "General", 10, ZDGeneralPreferences::keys()),
        record("com.zorvworks.ZorvDravel.Canvas", "CanvasPreferences", "Canvas", 20, CanvasPreferences::keys()),
        record("com.zorvworks.ZorvDravel.Tools", "ZDModePreferences", "Tools", 30, ZDModePreferences::keys()),
        record("com.zorvworks.ZorvDravel.Appearance", "AppearancePreferences", "Appearance", 40,
               AppearancePreferences::keys()),
        record("com.zorvworks.ZorvDravel.MultiTouch", "MultiTouchPreferences", "Multi-touch", 45,
               MultiTouchPreferences::keys()),
    };
}

void PreferencesController::install() {
    ZDRegisterPreferencePaneClasses();
    // A copy taken once before the loop. A pane whose identifier is already registered is skipped,
    // so a second install() does not add the five panes again.
    const auto registered = ZAPreferenceController::registeredClientRecords();
    for (auto& r : applicationPaneRecords()) {
        const bool known = std::any_of(registered.begin(), registered.end(),
                                       [&](const ZAPreferenceClientRecord& x) { return x.identifier == r.identifier; });
        if (!known) ZAPreferenceController::registerClientRecord(r);
    }
    ZAPreferenceController::registerBundleItemKind();
    ZAPreferenceController::setSharedPreferenceControllerMaker([] {
        // The records are read when the maker runs, not when install() runs, so panes registered
        // in between are included.
        return std::make_unique<PreferencesController>(ZAPreferenceController::registeredClientRecords(), "");
    });
}

fnd::Value PreferencesController::measurementUnits() { return D().objectForKey("DravelRulerUnits"); }
float PreferencesController::compressionFactor() { return ExportPreferences::compressionFactor(); }
std::optional<float> PreferencesController::storedCompressionFactor() { return ExportPreferences::storedCompressionFactor(); }
void PreferencesController::setCompressionFactor(float f) { ExportPreferences::setCompressionFactor(f); }
bool PreferencesController::interlacePNG() { return D().boolForKey("InterlacePNG"); }
bool PreferencesController::ditherGIFS() { return D().boolForKey("DitherGIFS"); }
fnd::Value PreferencesController::shapeSearchPaths() { return D().objectForKey("ShapeSearchPaths"); }
fnd::Value PreferencesController::exportResolutionUnits() { return D().objectForKey("ExportResolutionUnits"); }
void PreferencesController::setExportResolutionUnits(const fnd::Value& v) { D().setObject("ExportResolutionUnits", v); }
int PreferencesController::exportEPSPreview() { return ExportPreferences::epsPreview(); }
void PreferencesController::setExportEPSPreview(int value) { ExportPreferences::setEPSPreview(value); }
std::int32_t PreferencesController::exportDravelPreferredFileType() {
    return enumValue("ExportDravelPreferredFileType", kFileTypeNames, 1);
}
void PreferencesController::setExportDravelPreferredFileType(std::int32_t value) {
    setEnumValue("ExportDravelPreferredFileType", kFileTypeNames, value);
}
bool PreferencesController::exportOutlinerCompress() { return D().boolForKey("ExportOutlinerCompress"); }
void PreferencesController::setExportOutlinerCompress(bool on) { D().setInteger("ExportOutlinerCompress", on ? 1 : 0); }
bool PreferencesController::exportDravelNotes() { return D().boolForKey("ExportDravelNotes"); }
void PreferencesController::setExportDravelNotes(bool on) { D().setInteger("ExportDravelNotes", on ? 1 : 0); }
bool PreferencesController::checkGrammarWithSpelling() { return D().boolForKey("CheckGrammarWithSpelling"); }
void PreferencesController::setCheckGrammarWithSpelling(bool on) { setBoolIfChanged("CheckGrammarWithSpelling", on); }
bool PreferencesController::continuallyCheckSpelling() { return D().boolForKey("ContinuallyCheckSpelling"); }
void PreferencesController::setContinuallyCheckSpelling(bool on) { setBoolIfChanged("ContinuallyCheckSpelling", on); }
bool PreferencesController::automaticQuoteSubstitutionEnabled() {
    return D().boolForKey("AutomaticQuoteSubstitutionEnabled");
}
void PreferencesController::setAutomaticQuoteSubstitutionEnabled(bool on) {
    D().setBool("AutomaticQuoteSubstitutionEnabled", on);
}
bool PreferencesController::automaticDashSubstitutionEnabled() { return D().boolForKey("AutomaticDashSubstitutionEnabled"); }
void PreferencesController::setAutomaticDashSubstitutionEnabled(bool on) {
    D().setBool("AutomaticDashSubstitutionEnabled", on);
}
bool PreferencesController::automaticTextReplacementEnabled() { return D().boolForKey("AutomaticTextReplacementEnabled"); }
void PreferencesController::setAutomaticTextReplacementEnabled(bool on) {
    D().setBool("AutomaticTextReplacementEnabled", on);
}
bool PreferencesController::isHapticFeedbackForGuidesEnabled() {
    return D().boolForKey("EnableHapticFeedback") && D().boolForKey("EnableHapticFeedbackForGuides");
}
bool PreferencesController::isHapticFeedbackForRotationGuidesEnabled() {
    return D().boolForKey("EnableHapticFeedback") && D().boolForKey("EnableHapticFeedbackForRotationGuides");
}
bool PreferencesController::isHapticFeedbackForSteppersEnabled() {
    return D().boolForKey("EnableHapticFeedback") && D().boolForKey("EnableHapticFeedbackForSteppers");
}
