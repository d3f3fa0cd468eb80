// The application controller's shared colours, spelling toggles, feedback
// mail and reference documents.

#include <filesystem>

#include "DravelShapes/StyleElements.h"
#include "ZorvAppKit/ZAPreferenceDefaults.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDApplicationSupport.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/controls/ZDAbstractTextField.h"
#include "kit/TextView.h"

namespace fs = std::filesystem;

namespace {

// The Appearance pane stores the preference store's colour form; older files
// may hold the dictionary form.
draw::Color preferenceColor(fnd::UserDefaults& defaults, const char* key, const draw::Color& fallback) {
    // The value may be missing here; the fallback travels along so that the property list reader
    // has a colour to use.
    if (auto stored = ZAColorForKey(defaults, key)) return *stored;
    return colorFromPropertyList(defaults.objectForKey(key), fallback);
}

}  // namespace

// The preference is decoded only while the cache is empty. A later change shows up through the
// observer that observeColorPreferences registers, so without that call a filled cache would keep
// answering with the old colour.
draw::Color DravelAppDelegate::guidesColor() {
    if (!guideColorCache_)
        guideColorCache_ = preferenceColor(*defaults_, "GuidesColor", draw::Color::calibratedRGB(0.2, 0.5, 1.0, 1));
    return *guideColorCache_;
}

draw::Color DravelAppDelegate::smartGuidesColor() {
    if (!smartGuidesColorCache_)
        smartGuidesColorCache_ = preferenceColor(*defaults_, "SmartGuidesColor", draw::Color::calibratedRGB(1.0, 0.2, 0.6, 1));
    return *smartGuidesColorCache_;
}

// Cached like the two guide colours, under its own key and with a mid grey (0.5 for each
// component) as fallback.
draw::Color DravelAppDelegate::bezierControlHandlesColor() {
    if (!bezierControlHandlesColorCache_)
        bezierControlHandlesColorCache_ =
            preferenceColor(*defaults_, "BezierControlHandlesColor", draw::Color::calibratedRGB(0.5, 0.5, 0.5, 1));
    return *bezierControlHandlesColorCache_;
}

// To be called once, after defaults_ is set: each call appends another full set of observers to
// preferenceTokens_. The callbacks capture this, so they must not fire after the delegate is gone.
void DravelAppDelegate::observeColorPreferences() {
    preferenceTokens_.push_back(defaults_->addObserver("GuidesColor", [this](const std::string&) { clearGuidesColorCache(); }));
    preferenceTokens_.push_back(
        defaults_->addObserver("SmartGuidesColor", [this](const std::string&) { clearSmartGuidesColorCache(); }));
    preferenceTokens_.push_back(defaults_->addObserver(
        "BezierControlHandlesColor", [this](const std::string&) { clearBezierControlHandlesColorCache(); }));
    // Spelling and substitutions while typing follow their preferences at
    // once, wherever they are changed.
    auto follow = [this](const char* key, void (*apply)(bool)) {
        // The observer handles later changes, so the stored value has to be applied once up front.
        apply(defaults_->boolForKey(key));
        // key and apply are captured by value because follow's parameters are gone when the
        // observer fires. The key pointer itself stays valid since the callers pass string
        // literals.
        preferenceTokens_.push_back(
            defaults_->addObserver(key, [this, key, apply](const std::string&) { apply(defaults_->boolForKey(key)); }));
    };
    follow("ContinuallyCheckSpelling", &kit::TextView::setContinuousSpellCheckingEnabled);
    follow("AutomaticQuoteSubstitutionEnabled", &kit::TextView::setAutomaticQuoteSubstitutionEnabled);
    follow("AutomaticDashSubstitutionEnabled", &kit::TextView::setAutomaticDashSubstitutionEnabled);
    // A stepper pressed harder takes a big step while its feedback is on
    // (both switches); on a desktop without pressure a stepper never reports
    // that press, so Shift and Alt remain the way to big steps.
    auto steppers = [this] {
        ZDAbstractTextField::setHapticFeedbackForSteppersEnabled(defaults_->boolForKey("EnableHapticFeedback") &&
                                                                 defaults_->boolForKey("EnableHapticFeedbackForSteppers"));
    };
    steppers();
    // Either switch can change the combined result, so both are watched. With the general switch
    // on and the stepper switch off, the result is false; turning the second on recomputes it to
    // true. Each observer holds its own copy of the local lambda.
    for (const char* key : {"EnableHapticFeedback", "EnableHapticFeedbackForSteppers"})
        preferenceTokens_.push_back(defaults_->addObserver(key, [steppers](const std::string&) { steppers(); }));
}

void DravelAppDelegate::toggleGrammarChecking(kit::Object*) {
    defaults_->setBool("CheckGrammarWithSpelling", !defaults_->boolForKey("CheckGrammarWithSpelling"));
}

// Only the preference is flipped here. The text views follow through the observer from
// observeColorPreferences: a stored false becomes true, and the observer passes true to
// kit::TextView.
void DravelAppDelegate::toggleAutomaticQuoteSubstitution(kit::Object*) {
    defaults_->setBool("AutomaticQuoteSubstitutionEnabled", !defaults_->boolForKey("AutomaticQuoteSubstitutionEnabled"));
}

void DravelAppDelegate::toggleAutomaticDashSubstitution(kit::Object*) {
    defaults_->setBool("AutomaticDashSubstitutionEnabled", !defaults_->boolForKey("AutomaticDashSubstitutionEnabled"));
}

void DravelAppDelegate::toggleContinuousSpellChecking(kit::Object*) {
    defaults_->setBool("ContinuallyCheckSpelling", !defaults_->boolForKey("ContinuallyCheckSpelling"));
}

// An empty referenceFolder_ selects the application support folder.
std::string DravelAppDelegate::referenceDocumentFolder() const {
    return referenceFolder_.empty() ? zd::applicationSupportFolder() : referenceFolder_;
}

void DravelAppDelegate::showKeyboardShortcuts(kit::Object*) { openResourceDocumentWithName("Keyboard Shortcuts"); }

// The name comes without extension: "Keyboard Shortcuts" becomes "Keyboard Shortcuts.dravel" in
// the reference folder.
void DravelAppDelegate::openResourceDocumentWithName(const std::string& name) {
    const fs::path target = fs::path(referenceDocumentFolder()) / (name + ".dravel");
    std::error_code ec;
    // A copy already in the folder is kept, even if the bundle's differs. The error_code overloads
    // keep file system failures from throwing; a failed copy is left for the opening step to
    // report.
    if (!fs::exists(target, ec) && bundle_) {
        const std::string shipped = bundle_->pathForResource(name, "dravel");
        if (!shipped.empty()) {
            fs::create_directories(target.parent_path(), ec);
            // The recursive option also covers a document that is a folder with nested contents.
            fs::copy(shipped, target, fs::copy_options::recursive, ec);
        }
    }
    // target is captured by value, so the callback may outlive this call.
    openDocumentForReference(target.string(), [target](kit::Document* document, std::optional<fnd::Error> error) {
        if (error || !document) {
            fnd::logf("Could not show the document file://%s: %s", target.c_str(),
                      error ? error->message().c_str() : "nothing was opened");
            return;
        }
        if (auto* doc = dynamic_cast<ZDAbstractDocument*>(document)) doc->setReadOnly(true);
    });
}

// Opens nothing: completion runs before this returns, with a null document and an error, which
// openResourceDocumentWithName logs. The completion must not be empty, as calling an empty
// std::function throws.
void DravelAppDelegate::openDocumentForReference(const std::string&,
                                                 std::function<void(kit::Document*, std::optional<fnd::Error>)> completion) {
    completion(nullptr, fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError, "No document controller."));
}
