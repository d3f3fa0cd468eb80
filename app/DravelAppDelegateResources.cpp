// The application controller as the resource browser's delegate: which
// types are templates and stencils, where they live, how they are named,
// described, previewed and opened; the shared resource browser, New, the
// stencil display mode, and the help, About and Welcome pages.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayoutFlags.h"
#include "DravelShapes/ZDModel.h"
#include "ZorvAppKit/ZAWindowCascade.h"
#include "ZorvBase/ZBAssertions.h"
#include "ZorvFoundation/ZFFileTypes.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDDocumentController.h"
#include "app/ZDModelImages.h"
#include "app/ZDResourceInstaller.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDPageWindows.h"
#include "app/ZDURL.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "control.subproj/core/ZDStringFormat.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/PageWindow.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "kit/Workspace.h"

namespace fs = std::filesystem;

namespace {

// Takes a by value, so the caller's list stays as it was and the copy grows in place; the added
// types follow the original ones in order.
std::vector<std::string> joined(std::vector<std::string> a, std::initializer_list<const char*> b) {
    for (const char* s : b) a.emplace_back(s);
    return a;
}

// Compares the strings exactly: a type that merely conforms to one in the list doesn't match. The
// template and upload checks below ask typeConformsTo instead.
bool typeIsOneOf(const std::string& type, const std::vector<std::string>& list) {
    return std::find(list.begin(), list.end(), type) != list.end();
}

// Every occurrence of what removed from text.
std::string removingAll(std::string text, const std::string& what) {
    // An empty search string is found at every position and erasing it changes nothing, so without
    // this return the loop below would never end.
    if (what.empty()) return text;
    // The search resumes at the index just erased, because the rest of the text has moved down to
    // it; stepping past it would miss a second match directly behind the first.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
    return text;
}

// Strips spaces and tabs at both ends only. For "  8.5 " the first kept index is 2 and the last is
// 4, so substr(2, 3) gives "8.5"; text that is empty or all blanks gives an empty string.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

// ---- types ------------------------------------------------------------------------------

std::vector<std::string> DravelAppDelegate::supportedUTIs() {
    return {fnd::TypeStencil,  fnd::TypeStencilPackage,     fnd::TypeTemplate,
            fnd::TypeTemplatePackage, fnd::TypeDiagramStyle, fnd::TypeDiagramStylePackage};
}
std::vector<std::string> DravelAppDelegate::nativeStencilUTIs() { return {fnd::TypeStencil, fnd::TypeStencilPackage}; }
std::vector<std::string> DravelAppDelegate::nativeTemplateUTIs() {
    return {fnd::TypeTemplate, fnd::TypeTemplatePackage, fnd::TypeDiagramStyle, fnd::TypeDiagramStylePackage};
}
// The native types come first and the foreign ones are appended, so a change to the native list
// reaches this one as well.
std::vector<std::string> DravelAppDelegate::stencilUTIs() {
    return joined(nativeStencilUTIs(), {fnd::TypeVisioStencil, "com.zorvworks.foreign-types.ms-visio.xml.stencil"});
}
std::vector<std::string> DravelAppDelegate::templateUTIs() {
    return joined(nativeTemplateUTIs(), {fnd::TypeVisioTemplate, "com.zorvworks.foreign-types.ms-visio.xml.template"});
}

// Includes the foreign Visio types, which nativeUTIsForResourceType leaves out. A type that is
// neither template nor stencil gives an empty list.
std::vector<std::string> DravelAppDelegate::UTIsForResourceType(int type) const {
    if (type == ZUIResourceTypeTemplate) return templateUTIs();
    if (type == ZUIResourceTypeStencil) return stencilUTIs();
    return {};
}

std::vector<std::string> DravelAppDelegate::nativeUTIsForResourceType(int type) const {
    if (type == ZUIResourceTypeTemplate) return nativeTemplateUTIs();
    if (type == ZUIResourceTypeStencil) return nativeStencilUTIs();
    return {};
}

// An unknown type gives an empty string rather than a default folder, so callers have to check for
// it.
std::string DravelAppDelegate::URLForResourceType(int type) const {
    if (type == ZUIResourceTypeTemplate) return templatesURL();
    if (type == ZUIResourceTypeStencil) return stencilsURL();
    return {};
}

// Conformance, not equality, decides here, so subtypes of either template type count too; an empty
// type is refused before the lookup.
bool DravelAppDelegate::utiConformsToTemplateUTI(const std::string& uti) const {
    return !uti.empty() && (fnd::typeConformsTo(uti, fnd::TypeTemplate) || fnd::typeConformsTo(uti, fnd::TypeTemplatePackage));
}

// Without a type the name is looked up in the template table. The name serves as both key and
// fallback, so one without a translation comes back unchanged.
std::string DravelAppDelegate::localizedNameForResource(const std::string& name) const {
    return bundle_ ? bundle_->localizedString(name, name, ZDResourceInstaller::TemplateNamesTable) : name;
}

// The type picks the table. For any other type there is no table, and the name is returned as it
// is, just as it is without a bundle.
std::string DravelAppDelegate::localizedNameForResource(const std::string& name, int type) const {
    const char* table = type == ZUIResourceTypeStencil    ? ZDResourceInstaller::StencilNamesTable
                        : type == ZUIResourceTypeTemplate ? ZDResourceInstaller::TemplateNamesTable
                                                          : nullptr;
    if (!table || !bundle_) return name;
    return bundle_->localizedString(name, name, table);
}

// Only stencils can be uploaded: a template gives false, and so does a file whose type can't be
// determined.
bool DravelAppDelegate::supportsUploadingResourceAtURL(const std::string& url) const {
    if (url.empty()) return false;
    const std::string type = ZFUTIForFileURLPreferringNative(url);
    return !type.empty() &&
           (fnd::typeConformsTo(type, fnd::TypeStencil) || fnd::typeConformsTo(type, fnd::TypeStencilPackage));
}

std::string DravelAppDelegate::validFilenameForUploading(const std::string& filename, bool zipExtension) const {
    return ZDPortfolio::truncatedFilenameForUploadingToKessavale(filename, zipExtension);
}

// ---- the manager and the browser --------------------------------------------------------------

ZUIResourceManager& DravelAppDelegate::resourceManager() {
    // Made on first use and kept, so the browser and the template chooser work on the same
    // manager. The defaults are handed over before completeSetup() runs, and that order has to
    // stay.
    if (!resourceManager_) {
        resourceManager_ = std::make_unique<ZUIResourceManager>(*this, bundle_);
        resourceManager_->setUserDefaults(defaults_);
        resourceManager_->completeSetup();
    }
    return *resourceManager_;
}

ZUIResourceBrowserController& DravelAppDelegate::resourceBrowser() {
    // Built on the first request, which also brings the resource manager into being. defaults_ is
    // dereferenced here, so it must be set before anyone asks for the browser.
    if (!resourceBrowser_)
        resourceBrowser_ = std::make_unique<ZUIResourceBrowserController>(resourceManager(), *defaults_);
    return *resourceBrowser_;
}

ZUIResourceBrowserController& DravelAppDelegate::templateChooser() {
    // A second browser object, separate from resourceBrowser_ but on the same manager, so a folder
    // update through the manager concerns both.
    if (!templateChooser_)
        templateChooser_ = ZUIResourceBrowserController::initAsDefaultTemplateChooserUsingDelegate(resourceManager(), *defaults_);
    return *templateChooser_;
}

// Goes through the accessor, so a call before anything has used the manager creates it first.
void DravelAppDelegate::resourceFoldersChanged() { resourceManager().updateFolders(); }

// installer_ isn't made on demand like the manager above; it must exist before either restore
// method is called.
void DravelAppDelegate::restoreAllSampleDocumentsOfType(int type) { installer_->restoreAllSampleDocumentsOfType(type); }

void DravelAppDelegate::restoreAllSampleDocuments() { installer_->restoreAllSampleDocuments(); }

std::vector<std::string> DravelAppDelegate::recentDocumentURLs() const {
    return kit::DocumentController::shared().recentDocumentURLs();
}

void DravelAppDelegate::newResourceBrowser() { resourceBrowser().showWindow(); }

// Without a shared document controller the request is dropped silently; newTemplate and newPalette
// do the same.
void DravelAppDelegate::newDocumentFromTemplate(const std::string& templatePath) {
    if (auto* controller = ZDDocumentController::sharedController()) controller->newDocumentFromTemplate(templatePath);
}

void DravelAppDelegate::newTemplate() {
    if (auto* controller = ZDDocumentController::sharedController()) controller->newTemplate();
}

void DravelAppDelegate::newPalette() {
    if (auto* controller = ZDDocumentController::sharedController()) controller->newPalette();
}

// With no application object the answer is true, so newDravelDocument doesn't try to activate an
// application that isn't there.
bool DravelAppDelegate::isApplicationActive() const {
    return !kit::Application::exists() || kit::Application::shared().isActive();
}

void DravelAppDelegate::newDravelDocument(kit::Object*) {
    // With the preference on, New opens the default template directly and the browser stays
    // closed. The argument true asks for a fallback when the chosen template is missing, so an
    // empty result is unexpected: it is reported by NOTREACHED, and control then goes on to the
    // browser.
    if (ZUIResourceBrowserController::useDocumentTemplatePreference(*defaults_)) {
        const std::string url = defaultTemplateWithFallbackIfMissing(true);
        if (!url.empty()) {
            newDocumentFromTemplate(url);
            return;
        }
        NOTREACHED();
    }
    // Asks for the user's attention: the browser comes to the front of the desktop.
    if (!isApplicationActive() && kit::Application::exists()) kit::Application::shared().activate();
    newResourceBrowser();
}

void DravelAppDelegate::openResource(const std::string& url, int type, const std::function<void()>& defaultAction) {
    // A stencil opens as a floating stencil and the caller's default action is not run; for other
    // types that action, if given, is all that happens.
    if (type == ZUIResourceTypeStencil) {
        showIndividualStencil(url, {0, 0});
        return;
    }
    if (defaultAction) defaultAction();
}

// ---- the information pane ----------------------------------------------------------------

void DravelAppDelegate::inspectForResource(ZUIResourceBrowserItem& item, const std::string& url) {
    // The early returns here and at the type check leave the item's earlier values untouched; past
    // them the values start afresh.
    if (url.empty()) return;
    // Built once, on the first call, and reused. Documents are added to the supported types here
    // because the pane describes them too, though they are neither templates nor stencils.
    static const std::vector<std::string> described =
        joined(supportedUTIs(), {fnd::TypeDravel, fnd::TypeDravelPackage});
    if (!typeIsOneOf(ZFUTIForFileURLPreferringNative(url), described)) return;
    // Emptied before the file is read, so a file that can't be read shows no values instead of
    // those of an earlier inspection.
    item.extraValues = fnd::Value(fnd::Dictionary{});
    auto canvas = ZDModelStyleModelForURL(url);
    // Two failures are possible: the read itself can fail, or it can succeed with a null model.
    // Both must be ruled out before the double dereference below.
    if (!canvas.ok() || !*canvas) return;
    const ZDModel& model = **canvas;
    // Uses the key as its own fallback, so the pane shows the English word when there is no
    // bundle.
    auto L = [this](const char* key) { return bundle_ ? bundle_->localizedString(key, key) : std::string(key); };
    fnd::Value& values = item.extraValues;
    values.set(ZUIResourceBrowserItemAutolayout, fnd::Value(L(ZDLayoutIsAutomatic(model.layoutInfo()) ? "On" : "Off")));
    const std::shared_ptr<ZDScale>& scale = model.displayScale();
    // A fixed size is shown only when the canvas doesn't size itself and a scale exists to turn
    // points into paper units; otherwise the size reads "Auto".
    if (model.autosizingBehavior() != 0 || !scale) {
        values.set(ZUIResourceBrowserItemSize, fnd::Value(L("Auto")));
    } else {
        const draw::Rect r = model.finiteCanvasRect();
        const std::string abbreviation = ZDScale::abbreviationForUnits(scale->paperUnits(), true);
        // Drops the unit from the formatted length, since the units have an entry of their own.
        // With the abbreviation "in", the text "8.5 in" becomes "8.5 " and then "8.5", so a page
        // reads as "8.5 x 11".
        auto length = [&](double points) {
            return trimmed(removingAll(scale->paperUnitStringForValue(points, 1.0, true), abbreviation));
        };
        values.set(ZUIResourceBrowserItemSize, fnd::Value(length(r.size.width) + " x " + length(r.size.height)));
    }
    if (scale) values.set(ZUIResourceBrowserItemUnits, fnd::Value(ZDScale::nameForUnits(scale->displayUnits())));
    values.set(ZUIResourceBrowserItemSnapToGrid, fnd::Value(L(model.gridInfo().snapsToGrid ? "On" : "Off")));
    // The notes come from the canvas background graphic. Either that graphic or its notes may be
    // null, and both cases count as empty notes.
    const std::shared_ptr<Graphic>& background = model.canvasBackgroundGraphic();
    std::string notes = background && background->notes() ? background->notes()->string() : std::string();
    if (notes.empty()) {
        values.remove(ZUIResourceBrowserItemNotes);
    } else {
        // Makes the notes a single line. Each break character is replaced on its own, so "a\r\nb"
        // ends up with two spaces between a and b.
        for (char& c : notes)
            if (c == '\n' || c == '\r') c = ' ';
        values.set(ZUIResourceBrowserItemNotes, fnd::Value(notes));
    }
}

draw::Image::Ptr DravelAppDelegate::previewImageForResource(const std::string& url, draw::Size size) {
    auto canvas = ZDModelStyleModelForURL(url);
    if (!canvas.ok() || !*canvas) return nullptr;
    auto image = ZDModelGenerateImage(**canvas, size, true, true);
    return image.ok() ? *image : nullptr;
}

// Keeps only files whose canvas has automatic layout, in their original order. Each file's model
// is loaded to find out, so the cost grows with the number of files; a file that can't be loaded
// is left out without an error.
std::vector<ZUIResourceGroup> DravelAppDelegate::filterTemplateStyleResources(const std::vector<ZUIResourceGroup>& groups) {
    std::vector<ZUIResourceGroup> out;
    for (const auto& group : groups) {
        ZUIResourceGroup kept{group.name, {}};
        for (const auto& url : group.urls) {
            auto canvas = ZDModelStyleModelForURL(url);
            if (canvas.ok() && *canvas && ZDLayoutIsAutomatic((*canvas)->layoutInfo())) kept.urls.push_back(url);
        }
        // A group with nothing left is dropped, so callers never get a heading without entries.
        if (!kept.urls.empty()) out.push_back(std::move(kept));
    }
    return out;
}

// ---- more stencils ---------------------------------------------------------------------------

void DravelAppDelegate::getMoreStencils(kit::Object*) {
    // The user default takes precedence over the built-in page, which is used only when the
    // default is empty.
    std::string page = defaults_->stringForKey("ZDMoreStencilsURL");
    if (page.empty()) page = "https://www.zorvworks.com/stencils";
    ZDOpenURLOnDesktop(page);
}

// ---- addresses the desktop opens -----------------------------------------------------------------

void ZDOpenURLOnDesktop(const std::string& url) {
    // The answer arrives in a callback, so the address is captured by value and doesn't depend on
    // the caller's string still being there.
    kit::Workspace::shared().openURL(url, [url](bool opened) {
        if (!opened) ZDPresentAddressCouldNotBeOpened(url);
    });
}

void ZDPresentAddressCouldNotBeOpened(const std::string& url) {
    auto alert = std::make_shared<kit::Alert>();
    alert->setMessageText(ZDLocalized("The address could not be opened."));
    alert->setInformativeText(
        ZDFormat(ZDLocalized("No program on this desktop opens \"%@\". You can copy the address and open it yourself."),
                 {url}));
    alert->addButtonWithTitle(ZDLocalized("OK"));
    // The response for this button is kept because the handler below acts on it alone; OK simply
    // closes the alert.
    const kit::ModalResponse copy = alert->addButtonWithTitle(ZDLocalized("Copy Address"));
    // The handler holds the shared pointer to the alert, which keeps it alive after this function
    // has returned.
    alert->beginSheetModalForWindow(nullptr, [alert, url, copy](kit::ModalResponse response) {
        if (response != copy) return;
        kit::Pasteboard& board = kit::Pasteboard::general();
        // The pasteboard is cleared before the address is written, so contents of other kinds
        // don't remain beside it.
        board.clearContents();
        board.setString(url);
    });
}

// ---- help, About and Welcome pages --------------------------------------------------------------

std::string DravelAppDelegate::helpPagePath(const std::string& page) const {
    if (!bundle_ || page.empty()) return {};
    // Page names can come from outside (the URL scheme's help path): only
    // plain relative names of pages inside the bundle's Help folder count.
    const fs::path p(page);
    if (p.is_absolute()) return {};
    for (const auto& part : p)
        if (part == ".." || part == ".") return {};
    if (p.extension() != ".html") return {};
    // Splits the name the way the bundle lookup wants it: "Welcome/index.html" becomes the
    // resource "index" of type "html" in "Help/Welcome". A page at the top level has an empty
    // parent path and is looked up in the Help folder itself.
    const std::string path = bundle_->pathForResource(p.stem().string(), "html", (fs::path("Help") / p.parent_path()).string());
    std::error_code ec;
    // The file must exist and be a regular file; a folder of that name gives an empty path. The
    // error_code form keeps a failed check from throwing.
    return !path.empty() && fs::is_regular_file(path, ec) ? path : std::string();
}

namespace {
// A page window about to show goes where a new window goes: where it was (at
// first the centre of the screen) unless that puts its title bar on another
// window's, else cascaded down and right from there, on the screen.
void placeClearOfOtherWindows(kit::Window& window) {
    // A window already on the screen keeps its place, so asking for the same page again doesn't
    // make it jump.
    if (window.isVisible()) return;
    std::vector<kit::Window*> others;
    // The window itself is left out; otherwise its own frame would count as taken and push it
    // along the cascade.
    for (kit::Window* w : kit::Application::shared().orderedWindows())
        if (w != &window) others.push_back(w);
    ZAWindowCascade cascade;
    window.setFrame(cascade.nextWindowFrameFromStartingFrame(window.frame(), others), false);
}
}  // namespace

kit::PageWindow& ZDPageWindow(const std::string& name) {
    // Links between the bundle's pages stay in the page window; the
    // program's own links act as from outside, the rest go to the desktop.
    static const bool handled = [] {
        // The initializer of a function-local static runs once, on the first call, so the handler
        // is in place before the first page window is fetched and isn't set again.
        kit::PageWindow::setLinkHandler([](const std::string& url) {
            if (DravelAppDelegate::isZorvDravelURLScheme(zd::URL::parse(url).scheme)) {
                fnd::Error error;
                // A link the user cancelled is not a failure and stays out of the log.
                if (!DravelAppDelegate::openURL(url, {}, &error) && !error.isUserCancelled())
                    fnd::logf("The link \"%s\" could not be followed: %s", url.c_str(),
                              error.localizedDescription.c_str());
                return;
            }
            ZDOpenURLOnDesktop(url);
        });
        return true;
    }();
    (void)handled;
    kit::PageWindow& page = kit::PageWindow::named(name);
    // Runs on each request, but moves only a window that isn't visible, such as one that was
    // closed and is being opened again.
    placeClearOfOtherWindows(page.window());
    return page;
}

void DravelAppDelegate::showHelpPage(const std::string& page) {
    const std::string name = page.empty() ? std::string("index.html") : page;
    // The window is fetched before the page is looked up, so a missing page has somewhere to show
    // its message instead of the request ending with nothing on screen.
    kit::PageWindow& window = ZDPageWindow("Help");
    const std::string path = helpPagePath(name);
    if (path.empty()) {
        fnd::logf("The help page \"%s\" is not part of the application's help.", name.c_str());
        window.showMessage(ZDFormat(ZDLocalized("The page \"%@\" is not part of the ZorvDravel Help."), {name}));
        return;
    }
    window.showPage(path);
}

void DravelAppDelegate::showHelp(kit::Object*) { showHelpPage("index.html"); }

void DravelAppDelegate::showAboutPanel(kit::Object*) {
    kit::PageWindow& window = ZDPageWindow("About");
    // The link is put in as markup because the text goes into the HTML header. A click on it
    // reaches the handler set in ZDPageWindow, which passes web addresses to the desktop.
    const std::string thanks =
        ZDFormat(ZDLocalized("Thanks to %@."), {std::string("<a href=\"") + ZDShortcutRecorderProjectPage +
                                                 "\">ShortcutRecorder</a>"});
    window.setHeaderHTML("<p><i>" + ZDLocalized("Diagrams that stay connected.") + "</i></p><p>" + thanks + "</p>");
    const std::string path = helpPagePath("AboutPanel.html");
    if (path.empty()) window.showMessage(ZDLocalized("ZorvDravel"));
    else window.showPage(path);
}

void DravelAppDelegate::openWelcomeDocument(kit::Object*) {
    kit::PageWindow& window = ZDPageWindow("Welcome");
    kit::Window& frame = window.window();
    // Minimum and maximum are equal, which fixes the content at 800 by 666.
    frame.setContentMinSize({800, 666});
    frame.setContentMaxSize({800, 666});
    // ZDPageWindow has already placed the hidden window, but with its earlier size. It is
    // therefore sized, then centred, as centring depends on the size, and only then moved clear of
    // the other windows.
    if (!frame.isVisible()) {
        frame.setContentSize({800, 666});
        frame.center();
        placeClearOfOtherWindows(frame);
    }
    const std::string path = helpPagePath("Welcome/index.html");
    if (path.empty()) window.showMessage(ZDFormat(ZDLocalized("The page \"%@\" is not part of the ZorvDravel Help."),
                                                  {std::string("Welcome/index.html")}));
    else window.showPage(path);
}
