#pragma once
// DravelAppDelegate: the one application controller. It is the platform
// application's delegate: it registers the measurement-units default, runs
// the launch in its fixed order (shape files, Insert menu, installation and
// migration of the shipped resources), applies the untitled-document rule
// after launch and on reopen, clears the graphics pasteboards at quit, and
// answers the application's URL scheme.
//
// What it asks of the rest of the application (the document controller, the
// resource browser, windows) goes through the protected virtual members, so
// the rules are testable without windows; the program's controller answers
// them from the document layer.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <optional>

#include "DravelShapes/TextTagCatalog.h"
#include "draw/Color.h"
#include "foundation/Error.h"
#include "foundation/ObserverToken.h"
#include "foundation/Result.h"
#include "foundation/Value.h"
#include "ZorvUI/ZUIController.h"
#include "ZorvUI/ZUIResourceBrowser.h"
#include "ZorvUI/ZUIResourceUpload.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/FontManager.h"
#include "kit/Responder.h"

namespace fnd {
class Bundle;
struct Notification;
class UserDefaults;
}
namespace kit {
class Window;
class Document;
class Menu;
class MenuItem;
}
class Graphic;
class ZDPortfolio;
class KeyboardShortcutsWindowController;
class ZDPlugInActionShortcutsWindowController;
class ZDModel;
struct ZLFileWrapper;
class ZDResourceInstaller;
class ZDToolTips;
class ZDImportProgressPanel;
class ZDInspectorRegistry;
class ZFPreferenceWrapper;

inline constexpr const char* OpenUntitledKey = "DravelOpenUntitled";
inline constexpr const char* UnitsKey = "DravelRulerUnits";
inline constexpr const char* StencilBrowserDisplayPreference = "StencilBrowserDisplayPreference";
// The resource browser's settings: whether New starts from the default
// template (else the resource browser opens) and the default template's path.
inline constexpr const char* UseDocumentTemplateKey = ZUIResourceBrowserUseDocumentTemplateKey;
inline constexpr const char* DefaultTemplateURLKey = ZUIResourceBrowserDefaultTemplateURLKey;

// The platform's presentation option bit of full screen.
inline constexpr unsigned PresentationOptionFullScreen = 1024;

// A text tag of the Insert menu: its title and its order (tags more than 100
// apart in order are set apart by a separator; order 0 is never listed).
using ZDTextTagItem = TextTagDefinition;

class DravelAppDelegate : public ZUIController,
                          public ZUIResourceBrowserDelegate,
                          public ZUIResourceUploadDelegate,
                          public kit::FontPanelModeValidation,
                          public kit::AlertDelegate {
public:
    // The controller over the standard user defaults and folders.
    DravelAppDelegate();
    // A controller over defaults and a bundle of its own (tests); the
    // installer's folders come from folders.
    DravelAppDelegate(fnd::UserDefaults& defaults, std::shared_ptr<fnd::Bundle> bundle,
                      const std::string& templatesFolder, const std::string& stencilsFolder,
                      const std::string& previousVersionsRoot);
    ~DravelAppDelegate() override;

    // The first controller made in the process (the shared instance).
    static DravelAppDelegate* sharedController();
    // The base's mask with the logging of other exceptions (256) added.
    unsigned exceptionHandlingMask() const override;

    // Registers the units default when the system's setting is exactly
    // "Inches" or "Centimeters"; anything else registers nothing.
    static void registerUnitsDefault(fnd::UserDefaults& defaults, const std::string& systemMeasurementUnits);
    // The desktop's measurement setting: "Centimeters" for metric locales,
    // "Inches" for the US system, "" when unknown.
    static std::string systemMeasurementUnits();

    // ---- life cycle (kit::ApplicationDelegate)
    void applicationWillFinishLaunching(kit::Application&) override;
    void applicationDidFinishLaunching(kit::Application&) override;
    void applicationDidFinishRestoringWindows(kit::Application&) override;
    bool applicationShouldOpenUntitledFile(kit::Application&) override { return false; }
    bool applicationShouldHandleReopen(kit::Application&, bool hasVisibleWindows) override;
    void applicationWillBecomeActive(kit::Application&) override;
    void applicationDidResignActive(kit::Application&) override;
    void applicationWillTerminate(kit::Application&) override;
    void applicationOpenURLs(kit::Application&, const std::vector<std::string>& urls) override;

    // ---- actions
    void terminate(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;
    bool validateMenuItem(kit::MenuItem& item) override;

    // The graphics the application-level text, style, font and magnet
    // commands act on: the main window's inspectable graphics (the document
    // window subsystem installs the provider; none without a window).
    using Graphics = std::vector<std::shared_ptr<Graphic>>;
    static void setInspectableGraphicsProvider(std::function<Graphics()> provider);
    static Graphics inspectableGraphics();
    // Whether those graphics lie in a read-only document (the provider is
    // installed beside the other; NO without one).
    static void setInspectableGraphicsReadOnlyProvider(std::function<bool()> provider);
    static bool inspectableGraphicsAreReadOnly();

    void copyMagnets(kit::Object* sender);
    void pasteMagnets(kit::Object* sender);
    void deleteMagnets(kit::Object* sender);
    void copyGraphicStyle(kit::Object* sender);
    void copyGraphicStyleWithGraphic(const std::shared_ptr<Graphic>& graphic);
    void pasteGraphicStyle(kit::Object* sender);
    void copyFont(kit::Object* sender);
    void pasteFont(kit::Object* sender);
    // Text formatting of the inspectable graphics.
    void underline(kit::Object* sender);
    void bold(kit::Object* sender);
    void italicize(kit::Object* sender);
    void outline(kit::Object* sender);
    void strikeThrough(kit::Object* sender);
    void increaseFontSize(kit::Object* sender);
    void decreaseFontSize(kit::Object* sender);
    void loosenKerning(kit::Object* sender);
    void tightenKerning(kit::Object* sender);
    void turnOffKerning(kit::Object* sender);
    void useStandardKerning(kit::Object* sender);
    void lowercase(kit::Object* sender);
    void allCaps(kit::Object* sender);
    void smallCaps(kit::Object* sender);
    void titleCase(kit::Object* sender);
    void startCase(kit::Object* sender);
    void newEditorWindow(kit::Object*) {}
    // The font panel's changes to the inspectable graphics ("Set Font"), and
    // the text colour from a colour well or panel ("Set Text Color").
    void changeFont(kit::Object* sender);
    void changeAttributes(kit::Object* sender);
    void changeFontColor(kit::Object* sender);
    void showFontPanelAction(kit::Object* sender);
    // ---- the shared colour panel (DravelAppDelegateColors.cpp)
    void showColorPanelAction(kit::Object* sender);
    static bool isColorPanelVisible();
    // The colour panel offers opacity from launch on.
    static void letColorPanelShowAlpha();
    // The desktop's colours changed: every window draws again (observed at launch).
    void systemColorsChanged(const fnd::Notification& notification);
    void observeSystemColors();
    // Face, size, collection, underline, strike-through, text colour and
    // shadow; no document colour.
    static constexpr unsigned FontPanelModes = 0x1707;
    unsigned validModesForFontPanel(kit::FontPanel&) override { return FontPanelModes; }
    // ---- the notes pop-up (on while the application is active)
    ZDToolTips& toolTips() { return *toolTips_; }
    void enableToolTips();
    void disableToolTips();

    // ---- shared colours, panels and reference documents
    // The preference colours the canvas drawing asks for, cached until the
    // preference changes.
    draw::Color guidesColor();
    draw::Color smartGuidesColor();
    draw::Color bezierControlHandlesColor();
    void clearGuidesColorCache() { guideColorCache_.reset(); }
    void clearSmartGuidesColorCache() { smartGuidesColorCache_.reset(); }
    void clearBezierControlHandlesColorCache() { bezierControlHandlesColorCache_.reset(); }
    void toggleGrammarChecking(kit::Object* sender);
    // Edit ▸ Substitutions: smart quotes and dashes while typing.
    void toggleAutomaticQuoteSubstitution(kit::Object* sender);
    void toggleAutomaticDashSubstitution(kit::Object* sender);
    void toggleContinuousSpellChecking(kit::Object* sender);
    void sendFeedbackAction(kit::Object*) { sendFeedback(); }
    void showKeyboardShortcuts(kit::Object* sender);
    // Copies the bundle's reference document of that name into the
    // Application Support folder (once) and opens it read-only.
    void openResourceDocumentWithName(const std::string& name);
    // The folder reference documents are copied to.
    std::string referenceDocumentFolder() const;
    void setReferenceDocumentFolder(std::string folder) { referenceFolder_ = std::move(folder); }

    // The pasteboard type of copied magnets.
    static constexpr const char* GraphicMagnetType = "com.zorvworks.zorvdravel.magnets";

    // The launch was started to open documents (files on the command line):
    // then no untitled document is opened after the windows are restored.
    void setLaunchOpensDocuments(bool opens) { launchOpensDocuments_ = opens; }

    bool isFinishingLaunch() const { return isFinishingLaunch_; }
    void setIsFinishingLaunch(bool on) { isFinishingLaunch_ = on; }

    // The untitled-document rule; see the .cpp for its order.
    void openUntitledDocumentIfNoDocumentOpen();
    // The Welcome page, when no window of the program shows at all.
    void showWelcomeIfNothingShows();

    bool willDisplayStencils() const;
    // The one inspector registry, whatever the window.
    ZDInspectorRegistry* inspectorRegistryForWindow(const kit::Window* window) const;
    std::string applicationSupportDirectoryName() const;
    fnd::UserDefaults& defaults() const { return *defaults_; }
    ZFPreferenceWrapper& preferences() const { return *prefs_; }
    const std::shared_ptr<fnd::Bundle>& bundle() const { return bundle_; }

    // ---- shipped resources
    ZDResourceInstaller& installer() const { return *installer_; }
    std::string templatesURL() const;
    std::string stencilsURL() const;

    // ---- templates
    // The resource browser's default template; with fallback, the fallback
    // template when the default's file is missing. Empty when none.
    std::string defaultTemplate() const { return defaultTemplateWithFallbackIfMissing(false); }
    std::string defaultTemplateWithFallbackIfMissing(bool fallback) const;
    // The user's "Blank" template (which then becomes the default template),
    // else the bundle's "Templates/UX and UI/Blank.dvtemplate".
    std::string fallbackTemplateURL() const;
    std::string defaultTemplateURL() const;
    void setDefaultTemplateURL(const std::string& path);
    // The template of the user's templates whose localized title is title.
    std::string templateWithTitle(const std::string& title) const;

    // The stencil display mode after converting the old "PreferFloatingStencils".
    long stencilDisplayPreference();

    // ---- resources, the resource browser and help (DravelAppDelegateResources.cpp)
    ZUIResourceManager& resourceManager();
    // The shared resource browser window (made on first use).
    ZUIResourceBrowserController& resourceBrowser();
    // The chooser of the default template (made on first use; the document
    // controller shows it when no template can be read).
    ZUIResourceBrowserController& templateChooser();
    void newResourceBrowserAction(kit::Object*) { newResourceBrowser(); }
    void newDravelDocument(kit::Object* sender);
    void changeStencilDisplayPreference(kit::Object* sender);
    void getMoreStencils(kit::Object* sender);
    void showHelp(kit::Object* sender);
    void showAboutPanel(kit::Object* sender);
    void openWelcomeDocument(kit::Object* sender);
    // The help page's file in the bundle ("Help/<page>"), empty when missing.
    std::string helpPagePath(const std::string& page) const;
    // The help button of an alert (DravelAppDelegateHelp.cpp): the message of
    // the day, if there is one; answers false, so the alert's help anchor
    // opens as well.
    bool alertShowHelp(kit::Alert& alert) override;
    // The help page an anchor names ("<anchor>.html" when the help has it),
    // else the help's index page.
    std::string helpPageForAnchor(const std::string& anchor) const;
    // Opens the anchor's page the way the Help menu opens its pages.
    void showHelpAnchor(const std::string& anchor) { showHelpPage(helpPageForAnchor(anchor)); }
    static std::vector<std::string> supportedUTIs();
    static std::vector<std::string> nativeStencilUTIs();
    static std::vector<std::string> nativeTemplateUTIs();
    static std::vector<std::string> stencilUTIs();
    static std::vector<std::string> templateUTIs();
    static constexpr const char* defaultDocumentUTI() { return "com.zorvworks.zorvdravel.dravel"; }

    // ZUIResourceBrowserDelegate
    std::vector<std::string> UTIsForResourceType(int type) const override;
    std::vector<std::string> nativeUTIsForResourceType(int type) const override;
    std::string URLForResourceType(int type) const override;
    std::string applicationTemplatesName() const override { return "Templates"; }
    std::string applicationStencilsName() const override { return "InternalStencils"; }
    bool utiConformsToTemplateUTI(const std::string& uti) const override;
    std::string localizedNameForResource(const std::string& name, int type) const override;
    std::string localizedNameForResource(const std::string& name) const;
    bool allowMultiselection() const override { return true; }
    bool wantsDocumentsInRecentsInsteadOfOther() const override { return true; }
    bool supportsClearStyle() const override { return false; }
    std::vector<std::string> recentDocumentURLs() const override;
    void newTemplate() override;
    void newPalette() override;
    void inspectForResource(ZUIResourceBrowserItem& item, const std::string& url) override;
    void openResource(const std::string& url, int type, const std::function<void()>& defaultAction) override;
    std::vector<ZUIResourceGroup> filterTemplateStyleResources(const std::vector<ZUIResourceGroup>& groups) override;
    draw::Image::Ptr previewImageForResource(const std::string& url, draw::Size size) override;
    void resourceFoldersChanged() override;
    // The browser's Restore Samples: the shipped samples installed again,
    // whatever version the user's folders hold.
    void restoreAllSampleDocumentsOfType(int type) override;
    void restoreAllSampleDocuments() override;
    bool supportsUploadingResourceAtURL(const std::string& url) const override;
    // The model's name for uploading to the online stencil library.
    std::string validFilenameForUploading(const std::string& filename, bool zipExtension) const override;
    // A picture of the stencil's first canvas for the upload sheet: its
    // graphics with 8 points around them (only those in the top-left
    // 780-point square of a larger stencil, when any lie there), over the
    // canvas's background. Null after a presented read error.
    draw::Image::Ptr previewImageForUploadAtURL(const std::string& url) override;
    // Starts the upload of the topmost document (a saved stencil) on the
    // window of its last window controller.
    void submitToKessavale(kit::Object* sender);
    ZUIResourceUploadController* uploadController() const { return uploadController_.get(); }

    // ---- stencils, resource metadata, canvases (DravelAppDelegateStencils.cpp)
    // Shows the current document window's stencils in the display mode's form.
    void showStencils(kit::Object* sender);
    // Stores a stencil downloaded from the online library: staged in a
    // private temporary folder under its checked name (the service's name
    // never leaves the stencils folder), copied into the user's stencils
    // folder under a free name, the folders updated and the stencil revealed.
    // Answers the destination, or the failure for the browser to present.
    fnd::Result<std::string> didDownloadStencil(const ZLFileWrapper& file);
    // A copy of the resource's document user data (null after a presented error).
    fnd::Value spotlightMetadataForResourceAtURL(const std::string& url) override;
    // Sets "kMDItemSubject" and "kMDItemDescription" from metadata (removed
    // when absent): an undoable edit of the open document of that file, else
    // written into the file.
    void updateSpotlightMetadata(const fnd::Value& metadata, const std::string& url) override;
    // The stencil documents the automation module lists: the document and
    // its portfolio, or nulls when the file cannot be read.
    using StencilDocumentCompletion =
        std::function<void(std::shared_ptr<kit::Document>, std::shared_ptr<ZDPortfolio>)>;
    static void loadStencilDocument(const std::string& url, const StencilDocumentCompletion& completion);
    // Makes the template the diagram style of the one canvas (undoable with
    // the canvas's undo manager); nothing without a canvas.
    void applyTemplate(const std::string& templateURL, ZDModel* canvas) override;
    // Marks every document window's canvas for redisplay.
    void redisplayAllDocumentGraphicViews();
    // How large images are drawn (View > Image Tiling); each redraws every canvas.
    void toggleImageTileInterpolation(kit::Object* sender);
    void toggleImageTileBorders(kit::Object* sender);
    void toggleImageTiling(kit::Object* sender);
    // Another window of a document became key: text editing in the
    // document's other windows ends and their canvases take the focus back.
    void windowDidBecomeKey(kit::Window& window);
    // Observes the windows becoming key (done at launch).
    void observeWindowNotifications();

    // ---- preferences window (DravelAppDelegateFeedback.cpp)
    // Shows the preferences; a window left on the presentation pane comes back on the first pane.
    void showPreferencesPanelAction(kit::Object* sender);
    // Restore Defaults… of the preferences window, sent while it is shown.
    void restorePreferenceDefaults(kit::Object* sender);
    void setPreferenceToolbar();
    static constexpr const char* PresentationPreferencesIdentifier = "com.zorvworks.ZorvDravel.ZDPresentationPreferences.Basic";

    // ---- keyboard shortcuts (DravelAppDelegateShortcuts.cpp)
    // Applies the customised shortcuts to the menus and tools and lets File
    // ▸ Open import shortcut set files (done at launch).
    void setupKeyboardShortcuts();
    // Registers the preference panes of the application and of plug-ins.
    void setupPreferencePanes();
    // Shows the Keyboard Shortcuts window (made on first use, then kept).
    void editKeyboardShortcuts(kit::Object* sender);
    // The kept window controller; null before the window was first opened.
    KeyboardShortcutsWindowController* keyboardShortcutsWindowController() const { return shortcutsWindow_.get(); }
    // Automation ▸ Plug-In Action Shortcuts…: the window where plug-in actions get
    // their shortcuts (enabled while a plug-in is installed).
    void showPlugInActionShortcuts(kit::Object* sender);
    ZDPlugInActionShortcutsWindowController* plugInActionShortcutsWindowController() const {
        return plugInShortcutsWindow_.get();
    }
    // Menu items the scripting subsystem keeps here (stored, nothing more).
    const std::shared_ptr<kit::MenuItem>& openScriptsFolderMenuItem() const { return openScriptsFolderMenuItem_; }
    void setOpenScriptsFolderMenuItem(std::shared_ptr<kit::MenuItem> item) { openScriptsFolderMenuItem_ = std::move(item); }
    const std::shared_ptr<kit::MenuItem>& openScriptsSeparator() const { return openScriptsSeparator_; }
    void setOpenScriptsSeparator(std::shared_ptr<kit::MenuItem> item) { openScriptsSeparator_ = std::move(item); }

    // ---- shape files and the Insert menu
    // Loads the shape files of the bundle, then those of the search paths.
    void loadAllShapes();
    void loadShapesInFile(const std::string& path);
    // Fills menu with one insertTextTag: item per tag (represented object:
    // the tag, a TextTagDefinition).
    static void setupInsertMenu(kit::Menu& menu, const std::vector<ZDTextTagItem>& tags);
    const std::shared_ptr<kit::Menu>& insertTagSubmenu() const { return insertTagSubmenu_; }
    void setInsertTagSubmenu(std::shared_ptr<kit::Menu> menu) { insertTagSubmenu_ = std::move(menu); }
    // The Window menu's Inspectors item, handed to the inspector registry at launch.
    const std::shared_ptr<kit::MenuItem>& inspectorMainMenu() const { return inspectorMainMenu_; }
    void setInspectorMainMenu(std::shared_ptr<kit::MenuItem> item) { inspectorMainMenu_ = std::move(item); }
    // The model framework's shape-file reader and text tags (installed at
    // start-up; without a provider the model's own list is used).
    static void setShapeFileLoader(std::function<bool(const std::string& path)> loader);
    static void setTextTagProvider(std::function<std::vector<ZDTextTagItem>()> provider);

    // ---- URL scheme
    static bool openURL(const std::string& url, const std::string& senderBundleIdentifier, fnd::Error* error);
    static bool isZorvDravelURLScheme(const std::string& scheme);
    static bool handleUnsupportedURL(const std::string& url, fnd::Error* error);
    static bool handleUnsupportedURL(const std::string& url, const std::string& reason, fnd::Error* error);
    // The scheme the automation framework's URL downloader is given at start-up.
    static constexpr const char* AutomationURLScheme = "zorvdravel";
    static constexpr const char* BundleIdentifier = "com.zorvworks.zorvdravel";

    // Runs an approved script (the automation subsystem installs it).
    using ScriptRunner = std::function<void(const std::string& script, const std::string& senderBundleIdentifier)>;
    static void setRemoteScriptRunner(ScriptRunner runner);

    bool handleChangePreferenceURL(const std::string& url, fnd::Error* error) override;
    bool handleRunScriptURL(const std::string& url, const std::string& senderBundleIdentifier);

protected:
    // ---- what the rules ask of the rest of the application
    virtual bool processHostsUnitTests() const;
    virtual bool hasModalWindow() const;
    virtual unsigned presentationOptions() const;
    virtual bool hasTopmostDocument() const;
    virtual void newResourceBrowser();
    // Opens one stencil in a floating stencil window (the stencil subsystem).
    virtual void showIndividualStencil(const std::string& url, draw::Point point);
    // Whether the application is the active one (else New asks for attention).
    virtual bool isApplicationActive() const;

public:
    void newDocumentFromTemplate(const std::string& templatePath) override;

protected:
    // Graphics on the general and drag pasteboards are cleared at quit.
    virtual void clearGraphicsPasteboards() {}
    // Tells the document windows that they close (at quit).
    virtual void closeDocumentWindows() {}
    virtual void sendFeedback();
    virtual void showHelpPage(const std::string& page);
    // Asks the user to approve an action that arrived from outside, with an
    // alert whose buttons are confirmTitle and "Cancel".
    virtual bool askApproval(const std::string& message, const std::string& informative,
                             const std::string& confirmTitle);

    // Registers the bundle's "Defaults.plist" (the registration list).
    void registerBundleDefaults();

public:
    // Registers the typed registration list "Defaults.plist" of bundle in defaults.
    static void registerDefaultsFromBundle(fnd::UserDefaults& defaults, const fnd::Bundle& bundle);

protected:

    // Opens a file through the document controller (display on); the answer
    // comes to completion. The program's controller answers it.
    virtual void openDocumentForReference(const std::string& path,
                                          std::function<void(kit::Document*, std::optional<fnd::Error>)> completion);

private:
    void commonInit();
    void observeColorPreferences();

    fnd::UserDefaults* defaults_;
    std::unique_ptr<ZFPreferenceWrapper> ownPrefs_;
    ZFPreferenceWrapper* prefs_;
    std::shared_ptr<fnd::Bundle> bundle_;
    std::unique_ptr<ZDResourceInstaller> installer_;
    std::unique_ptr<ZDToolTips> toolTips_;
    // Shows a long import's progress and its Cancel button.
    std::unique_ptr<ZDImportProgressPanel> importProgress_;
    std::shared_ptr<kit::Menu> insertTagSubmenu_;
    std::shared_ptr<kit::MenuItem> inspectorMainMenu_;
    std::unique_ptr<ZUIResourceManager> resourceManager_;
    std::unique_ptr<ZUIResourceBrowserController> resourceBrowser_, templateChooser_;
    std::unique_ptr<ZUIResourceUploadController> uploadController_;
    std::shared_ptr<kit::MenuItem> openScriptsFolderMenuItem_, openScriptsSeparator_;
    std::unique_ptr<KeyboardShortcutsWindowController> shortcutsWindow_;
    std::unique_ptr<ZDPlugInActionShortcutsWindowController> plugInShortcutsWindow_;
    std::optional<draw::Color> guideColorCache_, smartGuidesColorCache_, bezierControlHandlesColorCache_;
    std::vector<fnd::ObserverToken> preferenceTokens_;
    std::string referenceFolder_;
    bool isFinishingLaunch_ = false;
    bool launchOpensDocuments_ = false;
};
