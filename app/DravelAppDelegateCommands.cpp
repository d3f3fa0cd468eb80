// The application-level commands on the main window's inspectable graphics
// (magnets, styles, fonts, text formatting) and the validation of the
// application's menu items.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/StyleElements.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "app/DravelAppDelegate.h"
#include "ZorvAppKit/ZAPreferenceController.h"
#include "app/ZDDocumentController.h"
#include "app/ZDAbstractDocument.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "control.subproj/DravelWindowController.h"
#include "helpers.subproj/CanvasCommands.h"
#include "helpers.subproj/FontHelper.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Document.h"
#include "kit/DocumentController.h"
#include "kit/WindowController.h"
#include "kit/FontManager.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "ZorvFoundation/ZFFileTypes.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "kit/Window.h"

namespace {

// Empty until setInspectableGraphicsProvider installs a function. It belongs to the process, not
// to a controller, so the static accessors and the commands below see the same provider.
std::function<DravelAppDelegate::Graphics()> gInspectable;

// The English action name doubles as the lookup key in the "UndoStrings" table, so rewording a key
// here also needs the matching entry in that table.
std::string undoName(const char* key) { return fnd::localizedString(key, "UndoStrings"); }

// Asks about a single type, so the answer equals type only when the general pasteboard offers it.
// The paste commands and validateMenuItem share this test, which keeps an item's enabled state in
// step with what its command accepts.
bool pasteboardOffers(const char* type) {
    return kit::Pasteboard::general().availableTypeFromArray({type}) == type;
}

// The style pasteboard (the style brush's format).
void writeStylePlist(const fnd::Value& style, kit::Pasteboard& board) { ZDWriteStylePropertyList(style, board); }

std::optional<fnd::Value> readStylePlist(kit::Pasteboard& board) { return ZDReadStylePropertyList(board); }

// The main window's font helper; the spare one serves while no document window is main.
FontHelper& fontHelper() {
    // The helper belongs to the window controller that is main at this moment. Ask for it again in
    // each command rather than keeping the reference, because another window may be main by the
    // next one. The spare is made on first use and then lives as long as the process.
    if (DravelWindowController* wc = ZDDocumentController::mainWindowController()) return wc->fontHelper();
    static FontHelper spare;
    return spare;
}

// The first graphic's undo manager stands for the whole selection. The answer is null for an empty
// list or a null first entry, so callers test it before naming an action.
fnd::UndoManager* firstUndoManager(const DravelAppDelegate::Graphics& graphics) {
    return graphics.empty() || !graphics.front() ? nullptr : graphics.front()->undoManager();
}

// The text editor open in the main window's canvas, if any.
GraphTextView* mainWindowTextEditor() {
    // Each step may come back empty: no main document window, no canvas, or no editor open. All
    // three give null, and the callers then act on whole graphics instead of a text selection.
    DravelWindowController* wc = ZDDocumentController::mainWindowController();
    GraphicView* view = wc ? wc->graphicView() : nullptr;
    return view ? view->editorView() : nullptr;
}

// Reads the check mark the sending menu item carries, which validateMenuItem sets from the text. A
// null sender, or one that is not a menu item, counts as off.
bool isOn(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    return item && item->state() == kit::ControlState::On;
}

}  // namespace

// Replaces whatever provider was there. Passing an empty function uninstalls it, after which
// inspectableGraphics answers an empty list.
void DravelAppDelegate::setInspectableGraphicsProvider(std::function<Graphics()> provider) {
    gInspectable = std::move(provider);
}

// The provider is asked anew on each call and the list comes back by value. Commands that need it
// more than once therefore keep one local copy, so that the undo manager and the loop refer to the
// same graphics.
DravelAppDelegate::Graphics DravelAppDelegate::inspectableGraphics() { return gInspectable ? gInspectable() : Graphics{}; }

namespace {
std::function<bool()> gInspectableReadOnly;
}

void DravelAppDelegate::setInspectableGraphicsReadOnlyProvider(std::function<bool()> provider) {
    gInspectableReadOnly = std::move(provider);
}

// The first operand guards the call, since invoking an empty std::function throws. Without a
// provider the graphics count as editable.
bool DravelAppDelegate::inspectableGraphicsAreReadOnly() { return gInspectableReadOnly && gInspectableReadOnly(); }

// ---- magnets --------------------------------------------------------------------------

// A read-only document's magnets can be copied but not changed.
void DravelAppDelegate::copyMagnets(kit::Object*) {
    // Only the first magnetic graphic is copied: the loop passes over other kinds and returns once
    // one has been written. With no magnetic graphic the pasteboard keeps its contents.
    for (const auto& g : inspectableGraphics()) {
        auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(g.get());
        if (!magnetic) continue;
        fnd::Array points;
        // Each position becomes a point string, the form pasteMagnets parses back with
        // pointFromString. The two methods must agree on this form and on the "magnets" key.
        for (const auto& p : magnetic->magnetPositions()) points.push_back(fnd::Value(fnd::stringFromPoint({p.x, p.y})));
        fnd::Value dict;
        dict.set("magnets", fnd::Value(std::move(points)));
        // The text is made before the pasteboard is touched, so a failure to write the property
        // list leaves the earlier contents in place.
        auto text = fnd::writeOpenStepPropertyList(dict);
        if (!text) return;
        auto& board = kit::Pasteboard::general();
        // The type is declared before its data is set; pasteMagnets and the validation look for
        // this same type.
        board.declareTypes({GraphicMagnetType}, nullptr);
        board.setData(*text, GraphicMagnetType);
        return;
    }
}

void DravelAppDelegate::pasteMagnets(kit::Object*) {
    // validateMenuItem applies the same conditions to the menu item, but the method can also be
    // called without one, so it checks for itself.
    if (inspectableGraphicsAreReadOnly()) return;
    if (!pasteboardOffers(GraphicMagnetType)) return;
    auto data = kit::Pasteboard::general().dataForType(GraphicMagnetType);
    if (!data) return;
    auto plist = fnd::readPropertyList(*data);
    // Anything but a dictionary with an array of point strings pastes nothing.
    if (!plist || !(*plist)["magnets"].isArray()) return;
    // All points are parsed before a graphic is changed. If the third of five entries is not a
    // valid point string, the method returns and no graphic has received the first two.
    std::vector<draw::Point> magnets;
    for (const auto& v : (*plist)["magnets"].arrayValue()) {
        fnd::PointValue p;
        if (!v.isString() || !fnd::pointFromString(v.stringValue(), p)) return;
        magnets.push_back({p.x, p.y});
    }
    const Graphics graphics = inspectableGraphics();
    fnd::UndoManager* um = firstUndoManager(graphics);
    bool changed = false;
    // Each magnetic graphic gets the same full list, which is handed over as its new set of
    // positions; other graphics are passed over. An empty array on the pasteboard is valid input
    // and passes an empty list.
    for (const auto& g : graphics)
        if (auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(g.get())) {
            magnetic->setMagnetPositions(magnets, um);
            changed = true;
        }
    // The name is set only after a real change. Otherwise a paste onto graphics without magnets
    // would put "Paste Magnets" on an undo manager for which this command did nothing.
    if (changed && um) um->setActionName(undoName("Paste Magnets"));
}

void DravelAppDelegate::deleteMagnets(kit::Object*) {
    if (inspectableGraphicsAreReadOnly()) return;
    const Graphics graphics = inspectableGraphics();
    // Works like pasteMagnets with an empty list: the same setter, the same undo manager taken
    // from the first graphic, and the action named only when a magnetic graphic was found.
    fnd::UndoManager* um = firstUndoManager(graphics);
    bool changed = false;
    for (const auto& g : graphics)
        if (auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(g.get())) {
            magnetic->setMagnetPositions({}, um);
            changed = true;
        }
    if (changed && um) um->setActionName(undoName("Delete Magnets"));
}

// ---- styles ---------------------------------------------------------------------------

void DravelAppDelegate::copyGraphicStyleWithGraphic(const std::shared_ptr<Graphic>& graphic) {
    // A null graphic leaves the pasteboard as it was. Otherwise the graphic adds its styles to an
    // empty dictionary, which is turned into a property list and written in the style brush's
    // format.
    if (!graphic) return;
    StyleDictionary style;
    graphic->addStylesToDictionary(style);
    writeStylePlist(styleDictionaryPropertyList(style), kit::Pasteboard::general());
}

void DravelAppDelegate::copyGraphicStyle(kit::Object* sender) {
    // A graphic sent along is the one to copy, whatever is inspected.
    if (auto* one = dynamic_cast<ZDGraphicSender*>(sender); one && one->graphic) {
        copyGraphicStyleWithGraphic(one->graphic);
        return;
    }
    // With nothing sent along, the first inspectable graphic is the source. The menu item is
    // enabled only for exactly one graphic, but a direct call with several still copies the front
    // one.
    const Graphics graphics = inspectableGraphics();
    if (!graphics.empty()) copyGraphicStyleWithGraphic(graphics.front());
}

void DravelAppDelegate::pasteGraphicStyle(kit::Object*) {
    // A read-only document or a pasteboard without a style ends the command before anything is
    // parsed.
    if (inspectableGraphicsAreReadOnly() || !pasteboardOffers(GraphicStyleType)) return;
    auto plist = readStylePlist(kit::Pasteboard::general());
    if (!plist) return;
    const StyleDictionary style = styleDictionaryFromPropertyList(*plist);
    const Graphics graphics = inspectableGraphics();
    bool changed = false;
    for (const auto& g : graphics) {
        // Locked graphics keep their style; the rest of the selection is still handled.
        if (!g || g->isLocked()) continue;
        // One applicable entry is enough. With three style entries of which a graphic can take
        // one, the graphic passes this test and is handed the whole dictionary. An empty
        // dictionary matches no graphic, so nothing changes and no undo action is named.
        const bool accepts = std::any_of(style.begin(), style.end(),
                                         [&](const auto& entry) { return g->canApplyStyle(entry.first); });
        if (!accepts) continue;
        // Each graphic is changed through its own undo manager, unlike the magnet commands, which
        // pass the first graphic's manager to all.
        g->applyStyle(style, g->undoManager());
        changed = true;
    }
    // The action name goes to the first graphic's undo manager, even when that graphic itself was
    // skipped as locked or unsuitable.
    fnd::UndoManager* um = firstUndoManager(graphics);
    if (changed && um) um->setActionName(undoName("Paste Style"));
}

// ---- fonts and text formatting -----------------------------------------------------------

// A text being edited in the main window gives and takes the font of its selection.
void DravelAppDelegate::copyFont(kit::Object*) {
    if (GraphTextView* editor = mainWindowTextEditor()) return fontHelper().copyFontFromEditor(*editor);
    fontHelper().copyFontFromGraphics(inspectableGraphics());
}

void DravelAppDelegate::pasteFont(kit::Object*) {
    if (inspectableGraphicsAreReadOnly()) return;
    // An open text editor takes precedence: the font goes to it and the method ends here. Only
    // without an editor are the inspectable graphics changed, and then with an undo manager.
    if (GraphTextView* editor = mainWindowTextEditor()) return fontHelper().pasteFontToEditor(*editor);
    const Graphics graphics = inspectableGraphics();
    if (!graphics.empty()) fontHelper().pasteFontToGraphics(graphics, firstUndoManager(graphics));
}

// Makes one command method per use. The call argument is pasted into the body, so it may use the
// names sender, graphics and um defined there; renaming one of them breaks the uses below.
// Read-only documents and empty selections return before the call, so the font helper gets at
// least one graphic.
#define ZD_TEXT_COMMAND(name, call)                                 \
    void DravelAppDelegate::name(kit::Object* sender) {             \
        (void)sender;                                               \
        if (inspectableGraphicsAreReadOnly()) return;               \
        const Graphics graphics = inspectableGraphics();            \
        if (graphics.empty()) return;                               \
        fnd::UndoManager* um = firstUndoManager(graphics);          \
        call;                                                       \
    }

// Underline and strike-through also pass whether the sending menu item is checked, so their
// outcome depends on the state validateMenuItem last gave the item. The other commands hand over
// only the graphics and the undo manager.
ZD_TEXT_COMMAND(underline, fontHelper().underline(isOn(sender), graphics, um))
ZD_TEXT_COMMAND(strikeThrough, fontHelper().strikeThrough(isOn(sender), graphics, um))
ZD_TEXT_COMMAND(bold, fontHelper().bold(graphics, um))
ZD_TEXT_COMMAND(italicize, fontHelper().italicize(graphics, um))
ZD_TEXT_COMMAND(outline, fontHelper().outline(graphics, um))
ZD_TEXT_COMMAND(increaseFontSize, fontHelper().increaseFontSize(graphics, um))
ZD_TEXT_COMMAND(decreaseFontSize, fontHelper().decreaseFontSize(graphics, um))
ZD_TEXT_COMMAND(loosenKerning, fontHelper().loosenKerning(graphics, um))
ZD_TEXT_COMMAND(tightenKerning, fontHelper().tightenKerning(graphics, um))
ZD_TEXT_COMMAND(turnOffKerning, fontHelper().turnOffKerning(graphics, um))
ZD_TEXT_COMMAND(useStandardKerning, fontHelper().useStandardKerning(graphics, um))
// A text being edited in the main window changes only in its selection.
#define ZD_CAPS_COMMAND(name, type)                                                       \
    ZD_TEXT_COMMAND(name, if (GraphTextView* editor = mainWindowTextEditor())              \
                              fontHelper().setCapsType(type, *editor);                     \
                          else fontHelper().setCapsType(type, graphics, um))
ZD_CAPS_COMMAND(lowercase, 0)
ZD_CAPS_COMMAND(allCaps, 1)
ZD_CAPS_COMMAND(smallCaps, 2)
ZD_CAPS_COMMAND(titleCase, 3)
ZD_CAPS_COMMAND(startCase, 4)
#undef ZD_CAPS_COMMAND

#undef ZD_TEXT_COMMAND

// ---- action table and validation --------------------------------------------------------

const kit::ActionTable& DravelAppDelegate::actionTable() const {
    using D = DravelAppDelegate;
    // Built once, on the first call, on top of the responder's own table. The strings are the
    // names menu items carry as actions, and validateMenuItem compares against the same spelling,
    // so a renamed command must be changed in both places. Several names may lead to one method,
    // as both preferences entries do.
    static const kit::ActionTable table = kit::ActionTable::of<D>(
        kit::Responder::actionTable(),
        {{"terminate:", &D::terminate},           {"copyMagnets:", &D::copyMagnets},
         {"pasteMagnets:", &D::pasteMagnets},     {"deleteMagnets:", &D::deleteMagnets},
         {"copyGraphicStyle:", &D::copyGraphicStyle}, {"pasteGraphicStyle:", &D::pasteGraphicStyle},
         {"copyFont:", &D::copyFont},             {"pasteFont:", &D::pasteFont},
         {"underline:", &D::underline},           {"bold:", &D::bold},
         {"italicize:", &D::italicize},           {"outline:", &D::outline},
         {"strikeThrough:", &D::strikeThrough},   {"increaseFontSize:", &D::increaseFontSize},
         {"decreaseFontSize:", &D::decreaseFontSize}, {"loosenKerning:", &D::loosenKerning},
         {"tightenKerning:", &D::tightenKerning}, {"turnOffKerning:", &D::turnOffKerning},
         {"useStandardKerning:", &D::useStandardKerning}, {"lowercase:", &D::lowercase},
         {"allCaps:", &D::allCaps},               {"smallCaps:", &D::smallCaps},
         {"titleCase:", &D::titleCase},           {"startCase:", &D::startCase},
         {"newEditorWindow:", &D::newEditorWindow}, {"toggleGrammarChecking:", &D::toggleGrammarChecking},
         {"toggleAutomaticQuoteSubstitution:", &D::toggleAutomaticQuoteSubstitution},
         {"toggleAutomaticDashSubstitution:", &D::toggleAutomaticDashSubstitution},
         {"toggleContinuousSpellChecking:", &D::toggleContinuousSpellChecking},
         {"changeFont:", &D::changeFont}, {"changeAttributes:", &D::changeAttributes},
         {"changeFontColor:", &D::changeFontColor}, {"showFontPanelAction:", &D::showFontPanelAction},
         {"showColorPanelAction:", &D::showColorPanelAction},
         {"sendFeedback:", &D::sendFeedbackAction}, {"showKeyboardShortcuts:", &D::showKeyboardShortcuts},
         {"newResourceBrowser:", &D::newResourceBrowserAction}, {"newDravelDocument:", &D::newDravelDocument},
         // The platform's New, as the desktop launcher's "New Window" sends it
         // (also when a second launch hands it over): the same drawing as
         // File > New, not a bare document without the template's style.
         {"newDocument:", &D::newDravelDocument},
         {"changeStencilDisplayPreference:", &D::changeStencilDisplayPreference},
         {"showStencils:", &D::showStencils},
         {"getMoreStencils:", &D::getMoreStencils}, {"showHelp:", &D::showHelp},
         {"submitToKessavale:", &D::submitToKessavale},
         {"showAboutPanel:", &D::showAboutPanel}, {"openWelcomeDocument:", &D::openWelcomeDocument},
         {"showPreferencesPanel:", &D::showPreferencesPanelAction}, {"showPreferencesPanelAction:", &D::showPreferencesPanelAction},
         {"editKeyboardShortcuts:", &D::editKeyboardShortcuts},
         {"restoreDefaults:", &D::restorePreferenceDefaults},
         {"showPlugInActionShortcuts:", &D::showPlugInActionShortcuts},
         {"toggleImageTileInterpolation:", &D::toggleImageTileInterpolation},
         {"toggleImageTileBorders:", &D::toggleImageTileBorders}, {"toggleImageTiling:", &D::toggleImageTiling}});
    return table;
}

namespace {

namespace fs = std::filesystem;

// A stencil saved as a package folder goes up as the one plain file it
// makes, written under the package's name into a folder of its own in the
// temporary folder (the last one made is removed with the next). Any other
// file goes up as it is.
fnd::Result<std::string> stencilFileForUpload(const std::string& url) {
    // The error code overloads keep the file system calls from throwing. An empty path, a plain
    // file and a path that cannot be examined all come back unchanged.
    std::error_code ec;
    if (url.empty() || !fs::is_directory(url, ec)) return url;
    // Remembers the staging folder between calls. It cannot be removed at the end of this
    // function, because the caller still has to upload the file inside it, so it goes when the
    // next package is staged.
    static std::string lastStaged;
    if (!lastStaged.empty()) fs::remove_all(lastStaged, ec);
    lastStaged.clear();
    // The package is read before a new folder is made, so an unreadable one returns its error
    // without leaving an empty folder behind.
    auto plist = readNativeDocument(url);
    if (!plist.ok()) return plist.error();
    const fs::path temp = fs::temp_directory_path(ec);
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // buffer. A fresh folder for each upload lets the file keep the package's name without meeting
    // another file of that name.
    std::string folder = ((ec ? fs::path("/tmp") : temp) / "zd-stencil-upload-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return fnd::Error::posix(errno, folder);
    // Recorded before the document is written, so the folder is also removed next time when the
    // write below fails.
    lastStaged = folder;
    // A path ending in a slash has an empty last component. For "/a/Shapes/" the parent path is
    // "/a/Shapes", whose file name "Shapes" is then used; "/a/Shapes" needs no correction.
    fs::path name = fs::path(url);
    if (!name.has_filename()) name = name.parent_path();
    const std::string file = (fs::path(folder) / name.filename()).string();
    if (auto written = writeNativeDocument(plist.value(), file, NativeWriteOptions{}); !written.ok())
        return written.error();
    return file;
}

}  // namespace

void DravelAppDelegate::submitToKessavale(kit::Object*) {
    auto* controller = ZDDocumentController::sharedController();
    ZDAbstractDocument* doc = controller ? controller->topmostDocument() : nullptr;
    if (!doc) return;
    // A document without window controllers gives a null window, which is passed on to the upload
    // controller as it is.
    kit::Window* window = doc->windowControllers().empty() ? nullptr : doc->windowControllers().back()->window();
    // Staging comes first: if it fails, the error is presented and the upload controller of an
    // earlier submission stays in place.
    auto file = stencilFileForUpload(doc->fileURL());
    if (!file.ok()) {
        kit::DocumentController::shared().presentError(file.error());
        return;
    }
    // The member keeps the controller alive after this method returns. Assigning it destroys the
    // controller of the previous upload, and the window is loaded before the upload starts.
    uploadController_ = std::make_unique<ZUIResourceUploadController>(this);
    uploadController_->loadWindow();
    uploadController_->uploadResourceAtURL(file.value(), window);
}

// Answers whether the item is enabled and, on the way, updates its check mark or title. Items are
// told apart by action name alone, and each branch returns, so a name reaches the responder's
// default at the end only when no branch has decided it.
bool DravelAppDelegate::validateMenuItem(kit::MenuItem& item) {
    const std::string action = item.action().name();
    auto state = [&](bool on) { item.setState(on ? kit::ControlState::On : kit::ControlState::Off); };
    // The English text is both key and fallback, so an item still gets a readable title without a
    // bundle.
    auto title = [&](const char* key) {
        item.setTitle(bundle_ ? bundle_->localizedString(key, key) : std::string(key));
    };

    // The preferences window's own command, also while another window is key.
    if (action == "restoreDefaults:")
        return ZAPreferenceController::hasSharedPreferenceController() &&
               ZAPreferenceController::sharedPreferenceController().validateMenuItem(item);
    // This check mark and the next three come straight from the user defaults, whatever text is
    // being edited, and the items are always enabled.
    if (action == "toggleContinuousSpellChecking:") {
        state(defaults_->boolForKey("ContinuallyCheckSpelling"));
        return true;
    }
    if (action == "toggleGrammarChecking:") {
        state(defaults_->boolForKey("CheckGrammarWithSpelling"));
        return true;
    }
    if (action == "toggleAutomaticQuoteSubstitution:") {
        state(defaults_->boolForKey("AutomaticQuoteSubstitutionEnabled"));
        return true;
    }
    if (action == "toggleAutomaticDashSubstitution:") {
        state(defaults_->boolForKey("AutomaticDashSubstitutionEnabled"));
        return true;
    }
    if (action == "showPlugInActionShortcuts:") return !ZDJavaScriptPlugIns::shared().plugInIdentifiers().empty();
    if (action == "toggleImageTiling:") {
        // The model keeps the opposite flag, so the item is checked when tiling is not disabled.
        state(!ImageFill::isImageTilingDisabled());
        return true;
    }
    if (action == "toggleImageTileInterpolation:") {
        state(ImageFill::imageTileInterpolation());
        return true;
    }
    if (action == "toggleImageTileBorders:") {
        state(ImageFill::imageTileBorders());
        return true;
    }
    if (action == "showFontPanelAction:") {
        state(kit::FontManager::shared().isFontPanelVisible());
        return true;
    }
    if (action == "showColorPanelAction:") {
        state(isColorPanelVisible());
        return true;
    }
    if (action == "showInspectorPanelAction:") {
        ZDInspectorRegistry* registry = inspectorRegistryForWindow(nullptr);
        // The title names what choosing the item would do: "Hide Inspectors" while a floating
        // inspector shows, otherwise "Show Inspectors", also when there is no registry.
        title(registry && registry->isAnyFloatingInspectorVisible() ? "Hide Inspectors" : "Show Inspectors");
        return true;
    }
    if (action == "showStencils:") {
        // The current document's first window must be a document window.
        kit::Document* doc = kit::DocumentController::shared().currentDocument();
        return doc && !doc->windowControllers().empty() &&
               dynamic_cast<DravelWindowController*>(doc->windowControllers().front().get()) != nullptr;
    }
    if (action == "newEditorWindow:") {
        title("New Window on Document");
        return false;
    }
    if (action == "showAboutPanel:") {
        title("About ZorvDravel");
        return true;
    }
    if (action == "changeStencilDisplayPreference:") {
        // Each item of this group carries its display mode as its tag. With mode 1 stored, the
        // item tagged 1 is checked and those with other tags are unchecked.
        state(item.tag() == stencilDisplayPreference());
        return true;
    }
    if (action == "submitToKessavale:") {
        auto* controller = ZDDocumentController::sharedController();
        ZDAbstractDocument* doc = controller ? controller->topmostDocument() : nullptr;
        // A document that was never saved has no file to upload.
        if (!doc || doc->fileURL().empty()) return false;
        // Without a library service there is nowhere to upload to.
        if (fnd::UserDefaults::standardUserDefaults().stringForKey(ZLLibraryServiceURLKey).empty()) return false;
        // The type is taken from the saved file. Single-file stencils and package stencils both
        // qualify; submitToKessavale turns a package into one file first.
        const std::string type = ZFUTIForFileURLPreferringNative(doc->fileURL());
        return fnd::typeConformsTo(type, fnd::TypeStencil) || fnd::typeConformsTo(type, fnd::TypeStencilPackage);
    }

    // Text attributes: enabled with something to act on; checked when the text has it.
    static const char* const stateful[] = {"underline:", "bold:", "italicize:", "outline:", "strikeThrough:"};
    // These five share one path because each needs a non-empty selection and a check mark. The
    // last else below stands for "strikeThrough:", so a name added to the list also needs its own
    // test in the chain.
    if (std::find_if(std::begin(stateful), std::end(stateful), [&](const char* n) { return action == n; }) !=
        std::end(stateful)) {
        const Graphics graphics = inspectableGraphics();
        if (graphics.empty()) return false;  // a disabled item keeps its state
        const FontHelper& helper = fontHelper();
        bool on = false;
        if (action == "underline:") on = helper.isTextUnderlinedForGraphics(graphics);
        else if (action == "bold:") on = helper.isTextBoldedForGraphics(graphics);
        else if (action == "italicize:") on = helper.isTextItalicsForGraphics(graphics);
        else if (action == "outline:") on = helper.isTextOutlinedForGraphics(graphics);
        else on = helper.isTextStrikeThroughForGraphics(graphics);
        state(on);
        // A read-only document shows its text's state but is not changed.
        return !inspectableGraphicsAreReadOnly();
    }
    // Copying changes nothing, so a read-only document does not disable it.
    if (action == "copyFont:") return !inspectableGraphics().empty();
    // Commands that change the text: off in a read-only document.
    static const char* const changesText[] = {"lowercase:", "allCaps:",     "smallCaps:", "titleCase:",
                                              "startCase:", "modifyFont:",  "addFontTrait:", "pasteFont:"};
    for (const char* name : changesText)
        if (action == name) return !inspectableGraphicsAreReadOnly() && !inspectableGraphics().empty();
    static const char* const sizeAndKerning[] = {"increaseFontSize:", "decreaseFontSize:", "loosenKerning:",
                                                 "tightenKerning:",   "turnOffKerning:",   "useStandardKerning:"};
    // Only the read-only case is decided here. Otherwise the name falls through to the responder's
    // answer at the end, and the commands themselves return when no graphics are inspectable.
    for (const char* name : sizeAndKerning)
        if (action == name && inspectableGraphicsAreReadOnly()) return false;

    // One magnetic graphic in the selection is enough, which matches the commands: they pass over
    // the others.
    auto anyMagnetic = [] {
        const Graphics graphics = inspectableGraphics();
        return std::any_of(graphics.begin(), graphics.end(),
                           [](const auto& g) { return dynamic_cast<ZDMagneticGraphic*>(g.get()) != nullptr; });
    };
    if (action == "copyMagnets:") return anyMagnetic();
    if (action == "deleteMagnets:") return !inspectableGraphicsAreReadOnly() && anyMagnetic();
    if (action == "pasteMagnets:")
        return !inspectableGraphicsAreReadOnly() && pasteboardOffers(GraphicMagnetType) && anyMagnetic();
    // Exactly one graphic, so that there is no doubt whose style is copied.
    if (action == "copyGraphicStyle:") return inspectableGraphics().size() == 1;
    if (action == "pasteGraphicStyle:")
        return !inspectableGraphicsAreReadOnly() && pasteboardOffers(GraphicStyleType) && !inspectableGraphics().empty();
    // Actions not decided above get the base responder's answer.
    return kit::Responder::validateMenuItem(item);
}
