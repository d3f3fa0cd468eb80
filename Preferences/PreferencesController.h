#pragma once
// PreferencesController: the application's preferences window (ZorvAppKit's
// controller with the application's panes) and typed access to the defaults
// other parts of the program read: export options, spelling and text
// substitution, haptic feedback, ruler units and shape search paths.
//
// registerPanes() registers the five panes of the application (General,
// Canvas, Tools, Appearance, Multi-touch) and lets plug-ins add theirs;
// install() makes the shared preferences controller one of these.

#include <cstdint>
#include <string>

#include "ZorvAppKit/ZAPreferenceController.h"
#include "foundation/Value.h"

namespace fnd {
class UserDefaults;
}

class PreferencesController : public ZAPreferenceController {
public:
    PreferencesController(std::vector<ZAPreferenceClientRecord> records, std::string defaultKeySuffix);

    // The records of the application's own panes, in toolbar order.
    static std::vector<ZAPreferenceClientRecord> applicationPaneRecords();
    // Registers the application's panes and the plug-in pane kind; makes the
    // shared preferences controller a PreferencesController.
    static void install();

    // Registers "ExportDravelPreferredFileType" (auto) and "ExportOutlinerCompress" (NO).
    static void setUpDravelDefaults(fnd::UserDefaults& defaults);

    // ---- accessors over the standard user defaults
    static fnd::Value measurementUnits();
    static float compressionFactor();
    // The factor when the user has set one (the encoder's own default otherwise).
    static std::optional<float> storedCompressionFactor();
    static void setCompressionFactor(float f);
    static bool interlacePNG();
    static bool ditherGIFS();
    static fnd::Value shapeSearchPaths();
    static fnd::Value exportResolutionUnits();
    static void setExportResolutionUnits(const fnd::Value& v);
    // "none" 0, "DOS_TIFF" 1, "DOS_WMF" 2, "EPSI" 3 (stored by name).
    static int exportEPSPreview();
    static void setExportEPSPreview(int value);
    // "flat" 0, "auto" 1, "package" 2 (stored by name).
    static std::int32_t exportDravelPreferredFileType();
    static void setExportDravelPreferredFileType(std::int32_t value);
    static bool exportOutlinerCompress();
    static void setExportOutlinerCompress(bool on);
    static bool exportDravelNotes();
    static void setExportDravelNotes(bool on);
    static bool checkGrammarWithSpelling();
    static void setCheckGrammarWithSpelling(bool on);
    static bool continuallyCheckSpelling();
    static void setContinuallyCheckSpelling(bool on);
    static bool automaticQuoteSubstitutionEnabled();
    static void setAutomaticQuoteSubstitutionEnabled(bool on);
    static bool automaticDashSubstitutionEnabled();
    static void setAutomaticDashSubstitutionEnabled(bool on);
    static bool automaticTextReplacementEnabled();
    static void setAutomaticTextReplacementEnabled(bool on);
    static bool isHapticFeedbackForGuidesEnabled();
    static bool isHapticFeedbackForRotationGuidesEnabled();
    static bool isHapticFeedbackForSteppersEnabled();
};
