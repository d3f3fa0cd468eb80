/*
 * Starts the application and answers its life-cycle calls, from registering defaults in the
 * constructor to closing document windows at termination. Launch runs in stages: shapes and the
 * insert-tag menu are loaded first, then panes, sample documents and inspectors are set up, and
 * only after windows are restored does it decide whether to open an untitled document or the
 * Welcome page. The helpers below share one defaults object and one resource installer, both fixed
 * at construction. Template lookup and the stencil setting read those defaults and may also write
 * to them, so some calls that look like queries change stored state.
 */
#include "app/DravelAppDelegate.h"
#include "control.subproj/DravelWindowController.h"
#include "ZorvJS/ZJSURLDownloader.h"
#include "Preferences/KeyboardShortcutsWindowController.h"
#include "Preferences/ZDPlugInActionShortcutsWindowController.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <filesystem>

#include "ZorvBase/ZBAssertions.h"
#include "ZorvBase/ZBTesting.h"
#include "ZorvFoundation/ZFPreference.h"
#include "app/ZDApplicationSupport.h"
#include "app/ZDDocumentTextTags.h"
#include "app/ZDImportProgressPanel.h"
#include "app/ZDResourceInstaller.h"
#include "app/ZDCanvasToolTipSource.h"
#include "app/ZDToolTips.h"
#include "ZorvAppKit/ZAWindowCascade.h"
#include "ZorvInspector/ZIWorkspace.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/canvas/ZDIDocumentFormat.h"
#include "stencils/ZDFloatingStencilWindowController.h"
#include "stencils/ZDStencilTab.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDDocumentController.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"
#include "kit/Document.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"

namespace fs = std::filesystem;

namespace {

// Process-wide rather than per delegate. It must be set through setShapeFileLoader before
// applicationWillFinishLaunching, because loadAllShapes runs there; while it is empty,
// loadShapesInFile reports every file as invalid.
std::function<bool(const std::string&)> gShapeLoader;
// Optional replacement for the built-in tag list. It is read once, in
// applicationWillFinishLaunching, so a provider set later does not alter the menu built there.
std::function<std::vector<ZDTextTagItem>()> gTagProvider;

}  // namespace

// Works on the process's standard defaults and shared preference wrapper. The bundle's defaults
// are registered before the installer and commonInit run, so both see them. The other constructor
// does not register them.
DravelAppDelegate::DravelAppDelegate()
    : defaults_(&fnd::UserDefaults::standardUserDefaults()),
      prefs_(&ZFPreferenceWrapper::sharedPreferenceWrapper()),
      bundle_(fnd::Bundle::mainBundle()) {
    registerBundleDefaults();
    installer_ = std::make_unique<ZDResourceInstaller>(bundle_, *prefs_, ZDResourceInstaller::standardFolders());
    commonInit();
}

// Runs the delegate on the caller's defaults and folders. prefs_ borrows the wrapper that
// ownPrefs_ owns, and members are initialised in declaration order, so the class must keep
// ownPrefs_ declared before prefs_. The defaults are held by address and must outlive the
// delegate.
DravelAppDelegate::DravelAppDelegate(fnd::UserDefaults& defaults, std::shared_ptr<fnd::Bundle> bundle,
                                     const std::string& templatesFolder, const std::string& stencilsFolder,
                                     const std::string& previousVersionsRoot)
    : defaults_(&defaults),
      ownPrefs_(std::make_unique<ZFPreferenceWrapper>(defaults)),
      prefs_(ownPrefs_.get()),
      bundle_(std::move(bundle)) {
    installer_ = std::make_unique<ZDResourceInstaller>(
        bundle_, *prefs_, ZDResourceInstaller::Folders{templatesFolder, stencilsFolder, previousVersionsRoot});
    // The inspector workspaces live in these defaults too.
    ZIWorkspace::setUserDefaults(&defaults);
    commonInit();
}

void DravelAppDelegate::registerBundleDefaults() {
    if (bundle_) registerDefaultsFromBundle(*defaults_, *bundle_);
}

// A bundle without the list is accepted silently. A list that can't be read is logged, and one
// that reads but isn't a dictionary registers nothing; in each case the launch goes on.
void DravelAppDelegate::registerDefaultsFromBundle(fnd::UserDefaults& defaults, const fnd::Bundle& bundle) {
    const std::string path = bundle.pathForResource("Defaults", "plist");
    if (path.empty()) return;
    auto list = fnd::readPropertyListFile(path);
    if (list.ok() && list->isDictionary()) defaults.registerDefaults(*list);
    else if (!list.ok()) fnd::logf("Unable to read the registered defaults: %s", list.error().message().c_str());
}

void DravelAppDelegate::enableToolTips() { toolTips_->enableToolTips(); }
void DravelAppDelegate::disableToolTips() { toolTips_->disableToolTips(); }

void DravelAppDelegate::commonInit() {
    ZJSURLDownloader::setUrlScheme(AutomationURLScheme);
    toolTips_ = std::make_unique<ZDToolTips>();
    // The pop-up answers for the front document's canvas view.
    auto source = std::make_shared<ZDCanvasToolTipSource>();
    // The lambda holds a shared pointer by value, so the source lives as long as the provider
    // does, after this function has returned.
    toolTips_->setSourceProvider([source] { return source->attachToFrontCanvas(); });
    // An empty answer from systemMeasurementUnits registers nothing, which leaves the units key as
    // it was.
    registerUnitsDefault(*defaults_, systemMeasurementUnits());
}

DravelAppDelegate::~DravelAppDelegate() {
    // ownPrefs_ is set only by the constructor that handed its defaults to ZIWorkspace, so only
    // such a delegate takes that pointer back. One built on the standard defaults leaves the
    // workspace setting alone.
    if (ownPrefs_) ZIWorkspace::setUserDefaults(nullptr);
}

DravelAppDelegate* DravelAppDelegate::sharedController() {
    // Null when there is no shared controller or when it is of another class, so callers need to
    // check.
    return dynamic_cast<DravelAppDelegate*>(ZUIController::sharedController());
}

unsigned DravelAppDelegate::exceptionHandlingMask() const { return ZUIController::exceptionHandlingMask() | 256; }

// ---- units ----------------------------------------------------------------------------

void DravelAppDelegate::registerUnitsDefault(fnd::UserDefaults& defaults, const std::string& units) {
    // Only these two names are accepted; other text, including the empty string, is ignored. The
    // value is registered as a default and not stored as a choice of the user.
    if (units == "Inches" || units == "Centimeters") {
        fnd::Dictionary d;
        d[UnitsKey] = fnd::Value(units);
        defaults.registerDefaults(d);
    }
}

std::string DravelAppDelegate::systemMeasurementUnits() {
    // The locale's measurement system: 1 metric, 2 the US customary units.
    const char* previous = std::setlocale(LC_MEASUREMENT, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned earlier.
    std::string saved = previous ? previous : "C";
    // The empty name selects the locale of the environment. On failure setlocale changes nothing,
    // so this return has nothing to restore.
    if (!std::setlocale(LC_MEASUREMENT, "")) return {};
    // A GNU extension whose result is a raw byte, not a digit character: a first byte of value 2
    // gives "Inches", while the character '2' would match neither case.
    const char* m = nl_langinfo(_NL_MEASUREMENT_MEASUREMENT);
    int system = m ? static_cast<unsigned char>(m[0]) : 0;
    // The locale belongs to the whole process, so it is put back before either result is returned.
    std::setlocale(LC_MEASUREMENT, saved.c_str());
    if (system == 1) return "Centimeters";
    if (system == 2) return "Inches";
    return {};
}

// ---- launch ---------------------------------------------------------------------------

void DravelAppDelegate::applicationWillFinishLaunching(kit::Application& app) {
    // Stays true across both launch callbacks until applicationDidFinishLaunching clears it, so
    // the base class's launch code runs with it set.
    isFinishingLaunch_ = true;
    ZDInstallDocumentTextTagResolver();
    if (inspectorMainMenu_)
        if (ZDInspectorRegistry* registry = inspectorRegistryForWindow(nullptr))
            registry->setInspectorMainMenu(inspectorMainMenu_);
    // A menu assigned beforehand is kept and filled in place; setupInsertMenu appends, so running
    // this twice would double its items.
    if (!insertTagSubmenu_) insertTagSubmenu_ = std::make_shared<kit::Menu>("Insert");
    setupInsertMenu(*insertTagSubmenu_, gTagProvider ? gTagProvider() : TextTagDefinition::allTextTags());
    loadAllShapes();
    ZUIController::applicationWillFinishLaunching(app);
}

void DravelAppDelegate::applicationDidFinishLaunching(kit::Application& app) {
    observeSystemColors();
    setupPreferencePanes();
    ZUIController::applicationDidFinishLaunching(app);
    {
        // The document windows' feedback sheets mail to the same address.
        std::string address, subject;
        // Fills both strings, which are then handed to the window controller.
        getFeedbackAddress(address, subject);
        DravelWindowController::setFeedbackAddress(address, subject);
    }
    letColorPanelShowAlpha();
    // Cleared after the base class has finished and before the installer starts, so installation
    // and migration no longer count as part of the launch.
    isFinishingLaunch_ = false;
    // Installation and migration failures are logged and never stop the launch.
    installer_->restoreAllSampleDocumentsValidatingInstalledVersion(true);
    installer_->migrateResourcesFromPreviousVersions();
    observeColorPreferences();
    observeWindowNotifications();
    setupKeyboardShortcuts();
    importProgress_ = std::make_unique<ZDImportProgressPanel>();
    // The floating inspectors and stencil windows the user left open come back.
    if (ZDInspectorRegistry* registry = inspectorRegistryForWindow(nullptr)) registry->restoreWorkspace();
}

// Does nothing when the launch itself brings documents to open. Otherwise the order matters: the
// Welcome check looks at the windows on screen, so it has to follow the call that may open one.
void DravelAppDelegate::applicationDidFinishRestoringWindows(kit::Application&) {
    if (launchOpensDocuments_) return;
    openUntitledDocumentIfNoDocumentOpen();
    showWelcomeIfNothingShows();
    checkMessageOfTheDay();
}

// Returns true whether or not something was opened here.
bool DravelAppDelegate::applicationShouldHandleReopen(kit::Application&, bool hasVisibleWindows) {
    if (!hasVisibleWindows) {
        openUntitledDocumentIfNoDocumentOpen();
        showWelcomeIfNothingShows();
    }
    return true;
}

// With "Create an untitled document at start" off, a launch (or a second
// launch handed over with nothing to open) opens no document. Here the menus
// live on document windows only and nothing else shows the program, so a
// process with no window would be unreachable: the Welcome page shows
// instead. The main menu's keys work from it (Ctrl+N, Ctrl+O), and closing
// it, with nothing else open, ends the program.
void DravelAppDelegate::showWelcomeIfNothingShows() {
    if (processHostsUnitTests() || hasModalWindow()) return;
    if (!kit::Application::shared().orderedWindows().empty()) return;
    openWelcomeDocument(nullptr);
}

void DravelAppDelegate::applicationWillBecomeActive(kit::Application&) {
    enableToolTips();
    // A copy of the list: a document may close while it looks at its file.
    const auto documents = kit::DocumentController::shared().documents();
    for (const auto& document : documents) document->checkForExternalFileUpdates();
}
void DravelAppDelegate::applicationDidResignActive(kit::Application&) { disableToolTips(); }

void DravelAppDelegate::applicationWillTerminate(kit::Application& app) {
    importProgress_.reset();
    clearGraphicsPasteboards();
    closeDocumentWindows();
    ZUIController::applicationWillTerminate(app);
}

void DravelAppDelegate::applicationOpenURLs(kit::Application&, const std::vector<std::string>& urls) {
    for (const auto& url : urls) {
        fnd::Error error;
        // One URL that fails does not stop the rest, and a cancelled open is not logged because
        // the user chose it.
        if (!openURL(url, {}, &error) && !error.isUserCancelled())
            fnd::logf("%s: %s %s", url.c_str(), error.message().c_str(), error.recoverySuggestion.c_str());
    }
}

// Each early return is a reason to leave the screen alone: a test run, the preference being off, a
// modal window, full screen, or a document already in front. Past them, the template preference
// decides between the template browser and a new document from the default template.
void DravelAppDelegate::openUntitledDocumentIfNoDocumentOpen() {
    if (processHostsUnitTests()) return;
    if (!defaults_->boolForKey(OpenUntitledKey)) return;
    if (hasModalWindow()) return;
    if (presentationOptions() & PresentationOptionFullScreen) return;
    if (hasTopmostDocument()) return;
    if (!defaults_->boolForKey(UseDocumentTemplateKey)) {
        newResourceBrowser();
        return;
    }
    // Passing true lets a missing default be replaced, and that may store the user's Blank
    // template as the new default.
    std::string url = defaultTemplateWithFallbackIfMissing(true);
    if (url.empty()) {
        NOTREACHED();
        return;
    }
    newDocumentFromTemplate(url);
}

bool DravelAppDelegate::willDisplayStencils() const {
    return defaults_->boolForKey("IsPaletteVisible") && defaults_->boolForKey("DravelRememberPalettes");
}

// The window argument is ignored: every window shares one registry. Nothing called from the
// initialiser may call this function again, since re-entering the initialisation of a static local
// is undefined behaviour.
ZDInspectorRegistry* DravelAppDelegate::inspectorRegistryForWindow(const kit::Window*) const {
    // Made once (thread-safe static): the registry's floating windows and the
    // font and colour panels are kept clear of by new windows.
    static ZDInspectorRegistry* const registry = [] {
        // The document tab's format pane takes the File menu's road.
        ZDIDocumentFormat::setFormatChanger([](GraphDocument& doc, int tag) {
            if (ZDDocumentController* c = ZDDocumentController::sharedController())
                c->changeDocumentFormatOfDocument(dynamic_cast<ZDAbstractDocument*>(&doc), tag);
        });
        registerInspectorPanes();
        ZDInspectorRegistry* r = ZDInspectorRegistry::inspectorRegistryForMainWindow();
        // The floating stencil windows and the stencil tabs are the stencil browser's.
        static ZDFloatingStencilWindows stencilWindows;
        // The registry is given addresses, so these helpers are static and outlive the lambda.
        r->setStencilWindows(&stencilWindows);
        static ZDStencilTabDrops stencilTabs;
        r->setStencilTabs(&stencilTabs);
        ZAWindowCascade& cascade = ZAWindowCascade::sharedInstance();
        cascade.addDataSource(r);
        cascade.avoidFontPanel();
        cascade.avoidColorPanel();
        return r;
    }();
    return registry;
}

std::string DravelAppDelegate::applicationSupportDirectoryName() const {
    return defaults_->stringForKey("ApplicationSupportDirectoryName");
}

// ---- actions -------------------------------------------------------------------------

void DravelAppDelegate::terminate(kit::Object* sender) { kit::Application::shared().terminate(sender); }


// ---- what the rules ask of the rest of the application ------------------------------

bool DravelAppDelegate::processHostsUnitTests() const { return isRunningUnitTests(); }

// Asks exists() first so that the question can be answered, with false, before there is an
// application object.
bool DravelAppDelegate::hasModalWindow() const {
    return kit::Application::exists() && kit::Application::shared().modalWindow() != nullptr;
}

unsigned DravelAppDelegate::presentationOptions() const {
    return kit::Application::exists() ? kit::Application::shared().presentationOptions() : 0;
}

bool DravelAppDelegate::hasTopmostDocument() const { return false; }

// ---- folders and templates ------------------------------------------------------------

std::string DravelAppDelegate::templatesURL() const { return installer_->folders().templates; }
std::string DravelAppDelegate::stencilsURL() const { return installer_->folders().stencils; }

std::string DravelAppDelegate::defaultTemplateURL() const {
    return ZUIResourceBrowserController::defaultTemplateURL(*defaults_);
}

void DravelAppDelegate::setDefaultTemplateURL(const std::string& path) {
    ZUIResourceBrowserController::setDefaultTemplateURL(*defaults_, path);
}

// Without fallback the stored path is returned even if its file is gone, and may be empty. With
// fallback, a missing file leads to fallbackTemplateURL. The error_code form of exists reports a
// failed lookup as false instead of throwing.
std::string DravelAppDelegate::defaultTemplateWithFallbackIfMissing(bool fallback) const {
    std::string url = defaultTemplateURL();
    std::error_code ec;
    if (!url.empty() && fs::exists(url, ec)) return url;
    if (!fallback) return url;
    return fallbackTemplateURL();
}

std::string DravelAppDelegate::templateWithTitle(const std::string& title) const {
    return const_cast<DravelAppDelegate*>(this)->resourceManager().templateWithTitle(title);
}

// Prefers the user's template with the localised Blank title and, though const, records it as the
// default, so later lookups find it directly. The copy inside the bundle is only returned, never
// recorded. Without a bundle or a user template the result is empty.
std::string DravelAppDelegate::fallbackTemplateURL() const {
    const std::string title =
        bundle_ ? bundle_->localizedString("Blank", "Blank", ZDResourceInstaller::TemplateNamesTable) : "Blank";
    std::string user = templateWithTitle(title);
    if (!user.empty()) {
        const_cast<DravelAppDelegate*>(this)->setDefaultTemplateURL(user);
        return user;
    }
    return bundle_ ? bundle_->pathForResource("Blank", ZDResourceInstaller::TemplateExtension, "Templates/UX and UI")
                   : std::string();
}

// Converts the older boolean setting on first use: true becomes 1, false becomes 0, and the old
// key is removed so that later calls go straight to the integer.
long DravelAppDelegate::stencilDisplayPreference() {
    fnd::Value old = defaults_->objectForKey("PreferFloatingStencils");
    // Tests for presence, not truth, because boolForKey alone could not tell a stored false from a
    // key that was never set.
    if (!old.isNull()) {
        long mode = defaults_->boolForKey("PreferFloatingStencils") ? 1 : 0;
        defaults_->removeObjectForKey("PreferFloatingStencils");
        (void)defaults_->synchronize();
        defaults_->setInteger(StencilBrowserDisplayPreference, mode);
    }
    return static_cast<long>(defaults_->integerForKey(StencilBrowserDisplayPreference));
}

// ---- shape files and the Insert menu --------------------------------------------------

void DravelAppDelegate::setShapeFileLoader(std::function<bool(const std::string&)> loader) {
    gShapeLoader = std::move(loader);
}

void DravelAppDelegate::setTextTagProvider(std::function<std::vector<ZDTextTagItem>()> provider) {
    gTagProvider = std::move(provider);
}

// A missing loader and a loader that returns false are treated alike: the path is put in place of
// the first %@ and the message is logged. The caller is not told, so loadAllShapes carries on with
// the next file.
void DravelAppDelegate::loadShapesInFile(const std::string& path) {
    bool ok = gShapeLoader && gShapeLoader(path);
    if (!ok) {
        std::string format = bundle_ ? bundle_->localizedString("Invalid shape file - %@") : "Invalid shape file - %@";
        auto at = format.find("%@");
        if (at != std::string::npos) format.replace(at, 2, path);
        fnd::logLine(format);
    }
}

// Loads the bundle's shapes first, then those of the user's search folders in their listed order.
void DravelAppDelegate::loadAllShapes() {
    if (bundle_) {
        std::error_code ec;
        std::vector<fs::path> files;
        // The error_code forms keep a missing or unreadable folder from throwing. The loop then
        // simply ends, and files gathered before an error are still loaded.
        for (auto it = fs::directory_iterator(bundle_->resourcePath(), ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            if (it->path().extension() == ".dravelshapes") files.push_back(it->path());
        // Directory iteration has no specified order; sorting makes the load order repeatable.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) loadShapesInFile(f.string());
    }
    for (const auto& entry : defaults_->arrayForKey("ShapeSearchPaths")) {
        if (!entry.isString()) continue;
        // The filesystem library does not expand a leading tilde itself.
        const fs::path folder = zd::expandTilde(entry.stringValue());
        std::error_code ec;
        std::vector<fs::path> files;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".dravelshapes") files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) loadShapesInFile(f.string());
    }
}

// Appends to the menu, and expects tags in ascending tagOrder. A gap of more than 100 between
// neighbours starts a new group: orders 10, 20 and 200 give a separator only before the third, as
// 200 - 20 is 180. Counting starts from 0, so a first order above 100 also gets one.
void DravelAppDelegate::setupInsertMenu(kit::Menu& menu, const std::vector<ZDTextTagItem>& tags) {
    double lastOrder = 0;
    for (const auto& tag : tags) {
        // An order of 0 keeps a tag out of the menu, and lastOrder is left untouched so the next
        // gap is measured from the last tag shown.
        if (tag.tagOrder == 0) continue;
        if (tag.tagOrder - lastOrder > 100) menu.addSeparator();
        kit::MenuItem* item = menu.addItem(tag.name, kit::Selector("insertTextTag:"), "");
        // The item carries its tag, since all items share one selector and the receiver needs to
        // tell them apart.
        item->setRepresentedObject(tag);
        lastOrder = tag.tagOrder;
    }
}
