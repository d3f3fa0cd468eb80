/*
 * Builds the application's menu bar in one pass and hooks up what its menus need while running.
 * Two small helpers make items and submenus from English titles, which double as localization
 * keys, and an item names its command by a selector string; the Style Tray, Controls Gallery and
 * open-window items are also given a target. Open Recent, Tools and Window have delegates that
 * refill them on opening. Building also sets shared state: the commands held back while a text
 * field is edited, the outline commands, the style tray's providers and the controller's Insert
 * and Inspectors menus.
 */
#include "app/ZDMainMenu.h"

#include <algorithm>

#include "AppleScript/javascript/ZDAutomationMenu.h"
#include "DravelScale/ZDScaleUnitsMenuOptions.h"
#include "DravelShapes/ZDModel.h"
#include "app/DravelAppDelegate.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/Bundle.h"
#include "inspectors.subproj/ZDControlsGallery.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/DocumentController.h"
#include "kit/Event.h"
#include "gadgets.subproj/ZDToolsMenu.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "sidebar/ZDOutlineCommands.h"

namespace {

// Falls back to the English text itself, both when the table has no entry and when there is no
// main bundle. The literal is therefore the key, ellipsis included: rewording a title here
// detaches it from its translations until the table is changed too.
std::string L(const char* key) {
    auto bundle = fnd::Bundle::mainBundle();
    return bundle ? bundle->localizedString(key, key, "MainMenu") : key;
}

// A shortcut is key and modifiers together. With extra at 0 the item keeps the mask addItem gave
// it; otherwise the mask becomes Command plus extra, so "s" with Shift | Option needs all three.
// The pairs passed to add() in this file are all different ("n" alone, with Shift and with Option
// are three commands), and a new item needs a free pair. A tag of 0 is not written, which leaves
// the item's own default.
kit::MenuItem* add(kit::Menu& menu, const char* title, const char* action, const char* key = "",
                   unsigned extra = 0, long tag = 0) {
    kit::MenuItem* item = menu.addItem(L(title), kit::Selector(action), key);
    item->setUntranslatedTitle(title);
    if (extra) item->setKeyEquivalentModifierMask(kit::EventModifierFlags::Command | extra);
    if (tag) item->setTag(tag);
    return item;
}

// Hangs a new, empty menu on parent at once and returns it to be filled, so the order of the calls
// is the order on screen. The heading item gets an empty selector, as it has no command of its
// own.
std::shared_ptr<kit::Menu> submenu(kit::Menu& parent, const char* title) {
    auto menu = std::make_shared<kit::Menu>(L(title));
    kit::MenuItem* item = parent.addItem(L(title), {});
    item->setUntranslatedTitle(title);
    item->setSubmenu(menu);
    return menu;
}

// Open Recent: rebuilt from the document controller's list each time it opens.
class RecentDocumentsMenu : public kit::MenuDelegate {
public:
    void menuNeedsUpdate(kit::Menu& menu) override { kit::DocumentController::shared().updateRecentDocumentsMenu(menu); }
};

// The Window menu ends with the document windows: one item per window
// (checked for the main window), rebuilt each time the menu opens. Items
// name their window by number, so a window closed meanwhile is skipped.
class DocumentWindowList : public kit::MenuDelegate, public kit::Responder {
public:
    // This string does two jobs: it is the command the window items send, and the mark by which
    // the next rebuild finds them. A fixed item of the Window menu given this action would be
    // removed at the next opening.
    static constexpr const char* Action = "orderFrontDocumentWindow:";

    void menuNeedsUpdate(kit::Menu& menu) override {
        // Counts down because removing an item moves the later ones up by one; counting up would
        // skip the neighbour of a removed item. The index is signed so that it can pass below 0:
        // an empty menu starts it at -1 and the loop does not run.
        for (long i = long(menu.numberOfItems()) - 1; i >= 0; --i)
            if (menu.itemAt(std::size_t(i))->action() == kit::Selector(Action)) menu.removeItemAt(std::size_t(i));
        // With the last window items gone, the separator put above them ends the menu. listed_
        // tells whether it was added, so a menu ending in a separator of its own keeps it when no
        // list was there.
        while (menu.numberOfItems() > 0 && menu.items().back()->isSeparatorItem() && listed_)
            menu.removeItemAt(menu.numberOfItems() - 1);
        listed_ = false;
        kit::Application& app = kit::Application::shared();
        std::vector<kit::Window*> windows;
        // Panels and other windows without a document stay out. A minimized window is listed along
        // with the visible ones, so the menu can bring it back; one that is neither is left out.
        for (kit::Window* w : app.windows())
            if (w->windowController() && w->windowController()->document() && (w->isVisible() || w->isMiniaturized()))
                windows.push_back(w);
        // listed_ is already false here, so with no document window the menu gets no separator and
        // the next rebuild removes none.
        if (windows.empty()) return;
        menu.addSeparator();
        listed_ = true;
        for (kit::Window* w : windows) {
            // The same name and edited mark as the window's title bar.
            // (Qt puts "*" in place of the title's "[*]" while the window is modified.)
            const std::string title =
                (w->title().empty() ? L("Untitled") : w->title()) + (w->isDocumentEdited() ? "*" : "");
            auto item = std::make_shared<kit::MenuItem>(title, kit::Selector(Action));
            item->setTag(w->windowNumber());
            // With a target set, the command comes to this object whatever has the focus, and
            // validateMenuItem below decides whether the item is enabled.
            item->setTarget(this);
            item->setState(w == app.mainWindow() ? kit::ControlState::On : kit::ControlState::Off);
            menu.addItem(item);
        }
    }

    // Two things leave w null, and both do nothing: a sender that is not a menu item, and a tag
    // whose window has gone since the list was built.
    void orderFront(kit::Object* sender) {
        auto* item = dynamic_cast<kit::MenuItem*>(sender);
        if (kit::Window* w = item ? kit::Application::shared().windowWithNumber(int(item->tag())) : nullptr)
            w->makeKeyAndOrderFront(nullptr);
    }
    bool validateMenuItem(kit::MenuItem& item) override {
        return kit::Application::shared().windowWithNumber(int(item.tag())) != nullptr;
    }
    // Built at the first call and kept, on top of the Responder's own table. A further action of
    // this class has to be listed here to be found by its selector.
    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable table = kit::ActionTable::of<DocumentWindowList>(
            kit::Responder::actionTable(), {{Action, &DocumentWindowList::orderFront}});
        return table;
    }

private:
    // True while the menu holds the separator and window items added by menuNeedsUpdate. One flag
    // is enough because this object serves one menu; giving it to a second would mix up their
    // separators.
    bool listed_ = false;
};

// Created at first use and never deleted: the menu is handed a plain pointer to it, which stays
// valid through shutdown whatever is destroyed first.
RecentDocumentsMenu& recentDocumentsMenu() {
    static auto* d = new RecentDocumentsMenu;
    return *d;
}

// Kept for the life of the program like the one above; here the window items point to it as their
// target, besides the menu that has it as delegate.
DocumentWindowList& documentWindowList() {
    static auto* d = new DocumentWindowList;
    return *d;
}

}  // namespace

// The strings must match the selectors of the menu items below to the letter, since nothing checks
// them at compile time. cut:, copy:, paste:, delete: and selectAll: are not listed, so they are
// not held back during typing, while duplicate: or bold: would otherwise act on the canvas
// selection behind the field. A new command on the selected graphics belongs here too if it must
// not act while someone types.
const std::vector<kit::Selector>& ZDCanvasCommandsKeptFromTextFields() {
    static const std::vector<kit::Selector> list = [] {
        std::vector<kit::Selector> out;
        for (const char* name :
             {// Edit
              "copyAsPDF:", "copyAsPNG:", "copyAsTIFF:", "copyAsEPS:", "copyAsSVG:", "copyAsAppleScript:",
              "copyAsJavaScript:", "copyGraphicStyle:", "pasteGraphicStyle:", "copyFont:", "pasteFont:", "duplicate:",
              "editCropping:", "deselectAll:", "selectSimilar:", "selectRelated:", "selectAncestors:",
              "selectDescendents:", "selectGraphicAbove:", "selectGraphicBelow:", "selectGraphicLeft:",
              "selectGraphicRight:", "copyMagnets:", "pasteMagnets:", "deleteMagnets:",
              // Format: the text of the selected graphics
              "bold:", "italicize:", "underline:", "outline:", "strikeThrough:", "increaseFontSize:",
              "decreaseFontSize:", "useStandardKerning:", "turnOffKerning:", "tightenKerning:", "loosenKerning:",
              "unscript:", "superscript:", "subscript:", "lowercase:", "allCaps:", "smallCaps:", "titleCase:",
              "startCase:", "alignLeft:", "alignCenter:", "alignRight:", "alignJustified:", "alignTop:",
              "alignMiddle:", "alignBottom:", "alignMiddleCenter:", "toggleHyphenation:", "lineSpacingDecrement:",
              "lineSpacingIncrement:"})
            out.emplace_back(name);
        return out;
    }();
    return list;
}

// The order of the code is the order of the bar. Call it once for a controller: the Insert menu is
// the controller's own and is reused, so a second call would put another Image item and separator
// into it. The blocks in braces limit the submenus' names, which lets format be Document Format
// inside File and the Format menu later, and outline be built twice.
std::shared_ptr<kit::Menu> ZDMakeMainMenu(DravelAppDelegate& controller) {
    using kit::EventModifierFlags::Shift;
    using kit::EventModifierFlags::Option;
    // Typing in a field: the canvas's selection commands stay off.
    kit::TextField::setCommandsKeptFromTheViewsBehind(ZDCanvasCommandsKeptFromTextFields());
    // Arrange > Outline's commands: canvas views hand them to their sidebar.
    installOutlineModeCommands(DravelWindowController::forwardAction);
    auto bar = std::make_shared<kit::Menu>("Main Menu");

    // ---- the application
    auto app = submenu(*bar, "ZorvDravel");
    add(*app, "About ZorvDravel", "showAboutPanel:");
    app->addSeparator();
    add(*app, "Preferences\u2026", "showPreferencesPanelAction:", ",");
    // The shown preferences pane's values back to their defaults (while that window is key).
    add(*app, "Restore Defaults\u2026", "restoreDefaults:");
    add(*app, "Customize Keyboard Shortcuts\u2026", "editKeyboardShortcuts:");
    app->addSeparator();
    add(*app, "Quit ZorvDravel", "terminate:", "q");

    // ---- File
    auto file = submenu(*bar, "File");
    // As the launch makes its first drawing: from the default template, which
    // stays the drawing's diagram style (or the template browser, when the
    // user asked to choose every time).
    add(*file, "New", "newDravelDocument:", "n");
    add(*file, "New from Template\u2026", "newResourceBrowser:", "n", Shift);
    // Titles and selectors do not share one vocabulary: a stencil is a palette in this command,
    // and the canvas commands further down say worksheet. Search by selector to find what an item
    // runs.
    add(*file, "New Stencil", "newPalette:");
    add(*file, "New Template", "newTemplate:");
    add(*file, "New Diagram Style", "newDiagramStyle:");
    add(*file, "Open\u2026", "openDocument:", "o");
    add(*file, "Open Folder as Diagram\u2026", "openFolder:");
    {
        auto recent = submenu(*file, "Open Recent");
        recent->setDelegate(&recentDocumentsMenu());
        add(*recent, "Clear Menu", "clearRecentDocuments:");
    }
    file->addSeparator();
    add(*file, "Close", "performClose:", "w");
    add(*file, "Close All", "closeAllMainWindows:", "w", Option);
    add(*file, "Save", "saveDocument:", "s");
    add(*file, "Save As\u2026", "saveDocumentAs:", "s", Shift);
    add(*file, "Save a Copy\u2026", "saveDocumentTo:", "s", Shift | Option);
    add(*file, "Revert to Saved", "revertDocumentToSaved:");
    add(*file, "Move to Trash\u2026", "moveTopDocumentToTrash:");
    file->addSeparator();
    {
        // Tags are the document format codes; validation shows the ones that apply.
        auto format = submenu(*file, "Document Format");
        // Format code 0 is left to the item's default tag, as add() would not write it anyway. In
        // the four items below, the empty key and the 0 mean no shortcut and no extra modifier,
        // and just lead up to the tag.
        add(*format, "Flat File", "changeDocumentFormat:");
        add(*format, "Compressed Flat File", "changeDocumentFormat:", "", 0, 1);
        add(*format, "Package", "changeDocumentFormat:", "", 0, 2);
        add(*format, "Single Zipped File", "changeDocumentFormat:", "", 0, 3);
        add(*format, "Compressed Package", "changeDocumentFormat:", "", 0, 4);
        format->addSeparator();
        add(*format, "Upgrade Document Format\u2026", "upgradeDocumentFormat:");
    }
    add(*file, "Export\u2026", "export:", "e", Shift);
    add(*file, "Upload Stencil to Kessavale\u2026", "submitToKessavale:");
    add(*file, "Get More Stencils\u2026", "getMoreStencils:");
    file->addSeparator();
    add(*file, "Page Setup\u2026", "runPageLayout:", "p", Shift);
    add(*file, "Print\u2026", "printDocument:", "p");
    // Retitled by validation: "Print this Canvas…" or "Print Canvases".
    add(*file, "Print this Canvas\u2026", "printCanvases:");

    // ---- Edit
    auto edit = submenu(*bar, "Edit");
    // Retitled by validation with the action to undo or redo.
    add(*edit, "Undo", "undo:", "z");
    add(*edit, "Redo", "redo:", "z", Shift);
    edit->addSeparator();
    add(*edit, "Cut", "cut:", "x");
    add(*edit, "Copy", "copy:", "c");
    add(*edit, "Paste", "paste:", "v");
    add(*edit, "Paste as Plain Text", "pasteAsPlainText:", "v", Shift);
    add(*edit, "Paste in Place", "pasteInPlace:", "v", Option | Shift);
    add(*edit, "Paste as Outline", "pasteAsOutline:");
    {
        auto copyAs = submenu(*edit, "Copy As");
        add(*copyAs, "PDF", "copyAsPDF:");
        add(*copyAs, "PNG", "copyAsPNG:");
        add(*copyAs, "TIFF", "copyAsTIFF:");
        add(*copyAs, "EPS", "copyAsEPS:");
        add(*copyAs, "SVG", "copyAsSVG:");
        add(*copyAs, "AppleScript", "copyAsAppleScript:");
        add(*copyAs, "JavaScript", "copyAsJavaScript:");
    }
    add(*edit, "Copy Style", "copyGraphicStyle:", "c", Option);
    add(*edit, "Paste Style", "pasteGraphicStyle:", "v", Option);
    add(*edit, "Copy Font", "copyFont:");
    add(*edit, "Paste Font", "pasteFont:");
    add(*edit, "Duplicate", "duplicate:", "d");
    add(*edit, "Delete", "delete:");
    add(*edit, "Select All", "selectAll:", "a");
    add(*edit, "Edit Crop", "editCropping:");
    {
        auto select = submenu(*edit, "Select");
        add(*select, "Deselect All", "deselectAll:", "a", Shift);
        select->addSeparator();
        add(*select, "Similar Objects", "selectSimilar:");
        add(*select, "Connected Objects", "selectRelated:");
        add(*select, "Ancestors", "selectAncestors:");
        add(*select, "Descendants", "selectDescendents:");
        select->addSeparator();
        add(*select, "Graphic Above", "selectGraphicAbove:");
        add(*select, "Graphic Below", "selectGraphicBelow:");
        add(*select, "Graphic Left", "selectGraphicLeft:");
        add(*select, "Graphic Right", "selectGraphicRight:");
    }
    edit->addSeparator();
    {
        auto find = submenu(*edit, "Find");
        // The five items send one action and differ in their tag, which is how the receiver tells
        // them apart: 1 for Find, 2 and 3 for the next and previous match. The tags are part of
        // the command, so renumbering one here changes what it asks for. The argument before the
        // tag is the extra modifier, 0 for none.
        add(*find, "Find\u2026", "performFindPanelAction:", "f", 0, 1);
        add(*find, "Find and Replace\u2026", "performFindPanelAction:", "f", Option, 12);
        add(*find, "Find Next", "performFindPanelAction:", "g", 0, 2);
        add(*find, "Find Previous", "performFindPanelAction:", "g", Shift, 3);
        add(*find, "Use Selection for Find", "performFindPanelAction:", "e", 0, 7);
        find->addSeparator();
        // What the toolbar's search field compares; checked by validation.
        add(*find, "Search Names", "changeSearchParameters:", "", 0, 1);
        // These numbers overlap the find tags above without harm, because a tag is read together
        // with its action: 2 means Find Next there and the notes here.
        add(*find, "Search Notes", "changeSearchParameters:", "", 0, 2);
        add(*find, "Search Data", "changeSearchParameters:", "", 0, 3);
        add(*find, "Search Text", "changeSearchParameters:", "", 0, 4);
    }
    {
        auto spelling = submenu(*edit, "Spelling and Grammar");
        // Where the key is itself a shifted character, Shift is given as well: ":" here, "_" for
        // Smaller, the braces and bar for text alignment, "?" for help. A new shortcut on such a
        // character follows the same form.
        add(*spelling, "Show Spelling and Grammar", "showGuessPanel:", ":", Shift);
        add(*spelling, "Check Document Now", "checkSpelling:");
        spelling->addSeparator();
        add(*spelling, "Check Spelling While Typing", "toggleContinuousSpellChecking:");
        add(*spelling, "Check Grammar With Spelling", "toggleGrammarChecking:");
        // A submenu of Edit, beside Spelling and Grammar and not inside it, although the two are
        // built in one block.
        auto substitutions = submenu(*edit, "Substitutions");
        add(*substitutions, "Smart Quotes", "toggleAutomaticQuoteSubstitution:");
        add(*substitutions, "Smart Dashes", "toggleAutomaticDashSubstitution:");
    }
    edit->addSeparator();
    add(*edit, "Copy Magnets", "copyMagnets:");
    add(*edit, "Paste Magnets", "pasteMagnets:");
    add(*edit, "Delete Magnets", "deleteMagnets:");

    // ---- View
    auto view = submenu(*bar, "View");
    {
        // Ctrl++ as Linux programs have it: with Shift where "+" needs it, and the keypad's plus.
        // (kit's menus take Ctrl++ and the keypad's plus for Ctrl+=.)
        add(*view, "Zoom In", "zoomIn:", "=");
    }
    add(*view, "Zoom Out", "zoomOut:", "-");
    add(*view, "Actual Size", "zoomTo100Percent:", "0");
    add(*view, "Zoom to Fit", "toggleFitInWindow:", "0", Option);
    add(*view, "Zoom to Selection", "zoomToSelection:", "0", Shift);
    add(*view, "Previous Zoom", "previousZoom:");
    add(*view, "True Size Zoom", "zoomWYSIWYGAction:");
    view->addSeparator();
    add(*view, "Rulers", "toggleRulers:", "r");
    {
        // The canvas's units (the rulers' units), by unit code.
        auto units = submenu(*view, "Canvas Units");
        // These items bypass add(), so L() is not applied to the unit titles here, no English
        // title is recorded and the tag is written even when it is 0. setCanvasUnits: goes by that
        // tag and not by the position in the menu, so separators can fall anywhere.
        for (const ZDScaleUnitsMenuItem& u : ZDScaleUnitsMenuOptions::menuItems(-1)) {
            if (u.isSeparator()) units->addSeparator();
            else units->addItem(u.title, kit::Selector("setCanvasUnits:"))->setTag(u.tag);
        }
    }
    add(*view, "Grid", "showsGridMenuAction:", "'");
    add(*view, "Page Breaks", "togglePageBreaks:");
    add(*view, "Guides", "showGuides:", ";");
    {
        // How large images are drawn on every canvas.
        auto tiling = submenu(*view, "Image Tiling");
        add(*tiling, "Tile Large Images", "toggleImageTiling:");
        add(*tiling, "Smooth Tiles", "toggleImageTileInterpolation:");
        add(*tiling, "Show Tile Borders", "toggleImageTileBorders:");
    }
    {
        // The canvas tools, refilled from the tool list whenever the menu opens.
        auto tools = submenu(*view, "Tools");
        // Filled once by hand because the delegate refills it on opening; until then the menu
        // would be empty to whatever looks through the bar.
        ZDToolsMenuDelegate::fillMenu(*tools);
        tools->setDelegate(&ZDToolsMenuDelegate::shared());
    }
    {
        auto guides = submenu(*view, "Guide Options");
        add(*guides, "Lock Guides", "lockGuides:", ";", Option);
        add(*guides, "Smart Alignment Guides", "toggleSmartGuides:");
        add(*guides, "Smart Distance Guides", "toggleDistanceGuides:");
        guides->addSeparator();
        add(*guides, "New Horizontal Guide", "newHorizontalGuide:");
        add(*guides, "New Vertical Guide", "newVerticalGuide:");
        add(*guides, "Clear Guides", "clearGuides:");
    }
    {
        auto extras = submenu(*view, "Extras");
        add(*extras, "Show Extras", "toggleExtras:");
        extras->addSeparator();
        add(*extras, "Magnets", "toggleMagnetsVisible:");
        add(*extras, "Links", "toggleLinksVisible:");
        add(*extras, "Notes", "toggleNotesVisible:");
        add(*extras, "Canvas Origin", "toggleOriginVisible:");
        add(*extras, "Movement Handles", "toggleMovementHandleVisible:");
    }
    // Retitled by validation ("Show …" / "Hide …").
    add(*view, "Hide Status Bar", "toggleStatusBar:", "/", Option);
    add(*view, "Hide Toolbar", "toggleToolbarShown:", "t", Option);
    add(*view, "Show Touch Bar", "toggleTouchBarShown:");
    add(*view, "Customize Touch Bar\u2026", "customizeTouchBar:");
    view->addSeparator();
    add(*view, "Hide Sidebar", "toggleOutlineSidebar:", "1", Option);
    add(*view, "Canvas Outline", "showOutline:", "2", Option);
    add(*view, "Object List", "showList:", "3", Option);
    add(*view, "Selection", "showSelection:", "4", Option);
    add(*view, "Guide List", "showGuideList:", "5", Option);
    add(*view, "Show Inspectors", "toggleInspectorVisibility:", "i", Option);
    view->addSeparator();
    add(*view, "New Window on Document", "newEditorWindow:");
    add(*view, "Start Presentation", "showPresentation:", "p", Option);

    // ---- Insert: the controller fills it with the text tags at launch.
    if (!controller.insertTagSubmenu()) controller.setInsertTagSubmenu(std::make_shared<kit::Menu>(L("Insert")));
    // Not made by submenu(), which would create a menu of its own: the bar has to show the very
    // menu the controller holds, or the tags put into it at launch would not appear.
    bar->addItem(L("Insert"), {})->setSubmenu(controller.insertTagSubmenu());
    // Above the text tags: an image (or SVG drawing) from a file.
    controller.insertTagSubmenu()->insertItem(kit::MenuItem::separatorItem(), 0);
    // Both go in at index 0, the separator first, so the image item pushes it down: the result is
    // Image, separator, then the tags. Tags appended later still land below, so it does not matter
    // whether the menu has been filled yet.
    controller.insertTagSubmenu()->insertItem(std::make_shared<kit::MenuItem>(L("Image\u2026"), kit::Selector("placeImage:")), 0);

    // ---- Format
    auto format = submenu(*bar, "Format");
    {
        auto font = submenu(*format, "Font");
        add(*font, "Show Fonts", "showFontPanelAction:", "t");
        add(*font, "Show Colors", "showColorPanelAction:", "c", Shift);
        font->addSeparator();
        add(*font, "Bold", "bold:", "b");
        add(*font, "Italic", "italicize:", "i");
        add(*font, "Underline", "underline:", "u");
        add(*font, "Outline", "outline:");
        add(*font, "Strikethrough", "strikeThrough:");
        font->addSeparator();
        add(*font, "Bigger", "increaseFontSize:");  // Ctrl++ is Zoom In
        add(*font, "Smaller", "decreaseFontSize:", "_", Shift);
        font->addSeparator();
        auto kern = submenu(*font, "Kern");
        add(*kern, "Use Default", "useStandardKerning:");
        add(*kern, "Use None", "turnOffKerning:");
        add(*kern, "Tighten", "tightenKerning:");
        add(*kern, "Loosen", "loosenKerning:");
        auto baseline = submenu(*font, "Baseline");
        // The same title as in Kern above, and so the same key and translation; the selectors keep
        // the two apart, useStandardKerning: there and unscript: here.
        add(*baseline, "Use Default", "unscript:");
        add(*baseline, "Superscript", "superscript:");
        add(*baseline, "Subscript", "subscript:");
        auto caps = submenu(*font, "Capitalization");
        add(*caps, "Lowercase", "lowercase:");
        add(*caps, "All Caps", "allCaps:");
        add(*caps, "Small Caps", "smallCaps:");
        add(*caps, "Title Case", "titleCase:");
        add(*caps, "Start Case", "startCase:");
    }
    {
        auto text = submenu(*format, "Text");
        add(*text, "Align Left", "alignLeft:", "{", Shift);
        add(*text, "Center", "alignCenter:", "|", Shift);
        add(*text, "Align Right", "alignRight:", "}", Shift);
        add(*text, "Justify", "alignJustified:");
        text->addSeparator();
        add(*text, "Align Top", "alignTop:");
        add(*text, "Align Middle", "alignMiddle:");
        add(*text, "Align Bottom", "alignBottom:");
        add(*text, "Middle Center", "alignMiddleCenter:");
        text->addSeparator();
        // Retitled by validation: "Allow Hyphenation" or "Disallow Hyphenation".
        add(*text, "Allow Hyphenation", "toggleHyphenation:");
        text->addSeparator();
        // The text editor's: one point a step, ten with Shift held.
        auto spacing = submenu(*text, "Line Spacing");
        add(*spacing, "Tighten", "lineSpacingDecrement:");
        add(*spacing, "Loosen", "lineSpacingIncrement:");
    }
    format->addSeparator();
    add(*format, "Choose Diagram Style\u2026", "pickDiagramStyle:");
    add(*format, "Automatic Styling", "toggleAutostyling:");
    add(*format, "Restyle Now", "reapplyStyle:");
    add(*format, "Restyle Selection", "synchronizeStyle:");
    add(*format, "Lay Out Now", "autoLayout:", "l", Shift);
    // Arrange > Diagram has this item too, with the same selector; a renamed command has to change
    // in both.
    add(*format, "Lay Out Selection", "autoLayoutSelection:");
    add(*format, "Automatic Layout", "toggleAutomaticLayout:");
    add(*format, "Animate Layout", "toggleLayoutAnimation:");
    {
        // The Outline view's commands on the selected topics, as Arrange > Outline sends them.
        auto outline = submenu(*format, "Outline");
        // These plural selectors are the outline commands. Add Child, Add Sibling and Add Parent
        // under Arrange > Diagram have the same titles but send addChild:, addSibling: and
        // addParent:, so a line copied from one menu to the other brings the wrong command along.
        add(*outline, "Add Child", "addChildren:");
        add(*outline, "Add Sibling", "addSiblings:");
        add(*outline, "Add Parent", "addParents:");
        add(*outline, "Add Spouse", "addSpouses:");
        add(*outline, "Add Aunt", "addAunts:");
        outline->addSeparator();
        add(*outline, "Indent", "indentTopics:");
        add(*outline, "Outdent", "outdentTopics:");
    }

    // ---- Arrange: the canvas commands on the selection.
    auto arrange = submenu(*bar, "Arrange");
    add(*arrange, "Bring to Front", "bringToFront:", "f", Shift);
    add(*arrange, "Bring Forward", "bringForward:");
    add(*arrange, "Send Backward", "sendBackward:");
    add(*arrange, "Send to Back", "sendToBack:", "b", Shift);
    arrange->addSeparator();
    // Find Next and Find Previous have "g" alone and with Shift, so grouping adds Option, and
    // ungrouping Shift on top of it; Lock and Unlock follow the same pattern with "k".
    add(*arrange, "Group", "group:", "g", Option);
    add(*arrange, "Ungroup", "ungroup:", "g", Option | Shift);
    add(*arrange, "Group as Subgraph", "groupAsSubgraph:");
    add(*arrange, "Collapse Subgraph", "collapseSubgraph:");
    add(*arrange, "Expand Subgraph", "expandSubgraph:");
    add(*arrange, "New Artboard Under Selection", "makeArtboardForSelectedGraphics:");
    arrange->addSeparator();
    add(*arrange, "Lock", "lock:", "k", Option);
    add(*arrange, "Unlock", "unlock:", "k", Option | Shift);
    arrange->addSeparator();
    {
        auto align = submenu(*arrange, "Align");
        add(*align, "Align Left Edges", "alignLeftEdges:");
        add(*align, "Align Right Edges", "alignRightEdges:");
        add(*align, "Align Top Edges", "alignTopEdges:");
        add(*align, "Align Bottom Edges", "alignBottomEdges:");
        align->addSeparator();
        add(*align, "Align Centers Vertically", "alignVerticalCenters:");
        add(*align, "Align Centers Horizontally", "alignHorizontalCenters:");
        align->addSeparator();
        add(*align, "Make Centered Row", "distributeRow:");
        add(*align, "Make Centered Column", "distributeColumn:");
        align->addSeparator();
        add(*align, "Align Edges To Grid", "alignEdgeToGrid:");
        add(*align, "Align Centers To Grid", "alignCenterToGrid:");
        align->addSeparator();
        // The canvas versions are commands of their own, not the ones above with a tag, and their
        // spelling differs: alignLeftEdges: becomes alignLeftEdgeToCanvas:, with a singular Edge,
        // while the centre commands keep the plural. A misspelt selector still compiles and would
        // leave the item without its command.
        add(*align, "Align to Canvas Left Edge", "alignLeftEdgeToCanvas:");
        add(*align, "Align to Canvas Right Edge", "alignRightEdgeToCanvas:");
        add(*align, "Align to Canvas Top Edge", "alignTopEdgeToCanvas:");
        add(*align, "Align to Canvas Bottom Edge", "alignBottomEdgeToCanvas:");
        align->addSeparator();
        add(*align, "Align to Canvas Vertical Center", "alignVerticalCentersToCanvas:");
        add(*align, "Align to Canvas Horizontal Center", "alignHorizontalCentersToCanvas:");
        align->addSeparator();
        add(*align, "Make Centered Row to Canvas", "distributeRowAlongCanvas:");
        add(*align, "Make Centered Column to Canvas", "distributeColumnAlongCanvas:");
        align->addSeparator();
        add(*align, "Offset Vertically", "offsetVertically:");
        add(*align, "Offset Horizontally", "offsetHorizontally:");
        align->addSeparator();
        add(*align, "Spread Vertically", "spreadColumn:");
        add(*align, "Spread Horizontally", "spreadRow:");
    }
    {
        auto size = submenu(*arrange, "Size");
        add(*size, "Make Same Width", "makeSameWidth:");
        add(*size, "Make Same Height", "makeSameHeight:");
        add(*size, "Make Same Size", "makeSameSize:");
        add(*size, "Make Natural Size", "makeNaturalSize:");
        add(*size, "Size to Fit Image", "sizeToFitImage:");
        size->addSeparator();
        add(*size, "Flip Horizontally", "flipSelectionHorizontally:");
        add(*size, "Flip Vertically", "flipSelectionVertically:");
        size->addSeparator();
        add(*size, "Align Objects to Grid", "gridSelectedGraphicsAction:");
        add(*size, "Size Objects to Grid", "sizeToGridSelectedGraphicsAction:");
        add(*size, "Grid Centers", "gridCenters:");
        // Checked while the canvas snaps to its grid.
        add(*size, "Snap to Grid", "snapsToGridMenuAction:");
    }
    {
        auto table = submenu(*arrange, "Table");
        add(*table, "Make Table", "makeTable:");
        add(*table, "Insert Row", "insertTableRow:");
        add(*table, "Insert Column", "insertTableColumn:");
        table->addSeparator();
        add(*table, "Select Row", "selectRow:");
        add(*table, "Select Column", "selectColumn:");
    }
    {
        auto diagram = submenu(*arrange, "Diagram");
        add(*diagram, "Lay Out Selection", "autoLayoutSelection:");
        {
            // The hierarchical layout's ranks of the selected graphics, by tag.
            auto rank = submenu(*diagram, "Rank");
            // Same Rank goes by the default tag, like Flat File in Document Format. The other
            // three tags are negative, which add() writes like other nonzero values. The titles
            // are not sent, so objectRank: tells the four apart by these numbers.
            add(*rank, "Same Rank", "objectRank:");
            add(*rank, "Minimum Rank", "objectRank:", "", 0, -2);
            add(*rank, "Maximum Rank", "objectRank:", "", 0, -1);
            add(*rank, "Default Rank", "objectRank:", "", 0, -3);
        }
        diagram->addSeparator();
        add(*diagram, "Add Child", "addChild:");
        add(*diagram, "Add Sibling", "addSibling:");
        add(*diagram, "Add Parent", "addParent:");
        diagram->addSeparator();
        add(*diagram, "New Graphic Above", "newGraphicAbove:");
        add(*diagram, "New Graphic Below", "newGraphicBelow:");
        add(*diagram, "New Graphic Left", "newGraphicLeft:");
        add(*diagram, "New Graphic Right", "newGraphicRight:");
        diagram->addSeparator();
        add(*diagram, "New Connected Graphic Above", "newConnectedGraphicAbove:");
        add(*diagram, "New Connected Graphic Below", "newConnectedGraphicBelow:");
        add(*diagram, "New Connected Graphic Left", "newConnectedGraphicLeft:");
        add(*diagram, "New Connected Graphic Right", "newConnectedGraphicRight:");
    }
    {
        // The outline commands on the selected topics (the sidebar's Outline view).
        auto outline = submenu(*arrange, "Outline");
        // The seven commands of Format > Outline again, with New Topic set among them. Its
        // shortcut is given in this menu alone; a change to the shared seven is needed in both
        // places.
        add(*outline, "Add Child", "addChildren:");
        add(*outline, "Add Sibling", "addSiblings:");
        add(*outline, "Add Parent", "addParents:");
        add(*outline, "Add Spouse", "addSpouses:");
        add(*outline, "Add Aunt", "addAunts:");
        outline->addSeparator();
        add(*outline, "New Topic", "newItem:", "t", Shift);
        outline->addSeparator();
        add(*outline, "Indent", "indentTopics:");
        add(*outline, "Outdent", "outdentTopics:");
    }
    {
        auto shapes = submenu(*arrange, "Shapes");
        add(*shapes, "Unite Shapes", "unionShapes:");
        add(*shapes, "Intersect Shapes", "intersectShapes:");
        add(*shapes, "Subtract Shapes", "subtractShapes:");
        shapes->addSeparator();
        add(*shapes, "Uncombine Shapes", "uncombineShapes:");
        add(*shapes, "Recombine Shapes", "recombineShapes:");
        shapes->addSeparator();
        add(*shapes, "Make Points Editable", "toggleShapePointsEditable:");
        add(*shapes, "Remove Extra Points", "removePointsAction:");
        add(*shapes, "Convert Line to Shape", "convertLineToShape:");
        add(*shapes, "Reverse Line", "reverseLine:");
        add(*shapes, "Convert Text to Shapes", "convertTextToPaths:");
        shapes->addSeparator();
        // Merged drawing of a group's members, by tag: 1-3 the boolean, 0 separately.
        add(*shapes, "Draw Merged as Union", "_mergeShapes:")->setTag(1);
        add(*shapes, "Draw Merged as Intersection", "_mergeShapes:")->setTag(2);
        add(*shapes, "Draw Merged as Subtraction", "_mergeShapes:")->setTag(3);
        // The 0 is written outright here. Passed to add() as its tag it would be skipped, and the
        // command would depend on the default of a new item.
        add(*shapes, "Draw Separately", "_mergeShapes:")->setTag(0);
    }
    {
        // The magnets of the selected graphics, by pattern tag: 0-5 the
        // cardinal patterns, 8 every vertex, 9-13 a count of magnets. Each
        // item shows its pattern's picture once validated.
        auto magnets = submenu(*arrange, "Magnets");
        // The number is the code sent with magnetPosition:, not the row: 6 and 7 do not occur, so
        // On Every Vertex is the seventh row but has tag 8. Rows can change places, but a number
        // must stay with its title.
        const std::pair<long, const char*> patterns[] = {
            {0, "No Magnets"},     {1, "Top and Bottom"},          {2, "Left and Right"}, {3, "Side Magnets"},
            {4, "Corner Magnets"}, {5, "Side and Corner Magnets"}, {8, "On Every Vertex"}, {9, "1 Magnet"},
            {10, "2 Magnets"},     {11, "3 Magnets"},              {12, "4 Magnets"},     {13, "5 Magnets"}};
        for (const auto& [tag, title] : patterns) {
            // Splits the list once, before the row tagged 8: the six patterns 0 to 5, a separator,
            // then 8 to 13. The separator follows that row if the table is rearranged.
            if (tag == 8) magnets->addSeparator();
            add(*magnets, title, "magnetPosition:")->setTag(tag);
        }
    }

    // ---- Canvas: validation appends the canvas list to this menu and the
    // layer list to the Layer menu each time they open.
    auto canvas = submenu(*bar, "Canvas");
    add(*canvas, "New Canvas", "newWorksheet:", "n", Option);
    add(*canvas, "Duplicate Canvas", "duplicateWorksheet:", "d", Option);
    add(*canvas, "Delete Canvas", "deleteWorksheet:");
    add(*canvas, "Rename Canvas", "editCanvasTitle:");
    canvas->addSeparator();
    {
        auto layer = submenu(*canvas, "Layer");
        add(*layer, "New Layer", "newLayer:", "l", Option);
        add(*layer, "New Shared Layer", "newSharedLayer:");
        add(*layer, "New Artboard Layer", "newArtboardLayer:");
        add(*layer, "Duplicate Layer", "duplicateLayer:");
        add(*layer, "Merge Layer Down", "mergeLayerDown:");
        add(*layer, "Delete Layer", "deleteLayer:");
        add(*layer, "Delete from All Canvases", "deleteAllClones:");
        layer->addSeparator();
        add(*layer, "Visible", "setLayerVisible:");
        add(*layer, "Printable", "setLayerPrintable:");
        add(*layer, "Unlocked", "setLayerUnlocked:");
        add(*layer, "Shared", "convertLayer:");
        add(*layer, "Artboards", "convertLayerToArtboards:");
        layer->addSeparator();
        add(*layer, "Select All in Layer", "selectAllInLayer:");
        add(*layer, "Move Selection to Layer", "moveToLayerAction:");
        add(*layer, "New Layer from Selection", "newLayerFromSelection:");
        add(*layer, "Selecting Makes Layer Active", "toggleChangeActiveLayerOnSelection:");
    }
    canvas->addSeparator();
    add(*canvas, "Next Canvas", "nextWorksheet:", "]");
    add(*canvas, "Previous Canvas", "previousWorksheet:", "[");

    // ---- Automation: the console and the installed plug-ins' actions
    bar->addItem(L("Automation"), {})->setSubmenu(ZDMakeAutomationMenu(L("Automation")));

    // ---- Window
    auto window = submenu(*bar, "Window");
    add(*window, "Minimize", "performMiniaturize:", "m");
    add(*window, "Zoom", "performZoom:");
    window->addSeparator();
    {
        // The inspector registry fills this submenu with the inspectors of the key window.
        auto inspectors = std::make_shared<kit::MenuItem>(L("Inspectors"), kit::Selector{});
        inspectors->setSubmenu(std::make_shared<kit::Menu>(L("Inspectors")));
        window->addItem(inspectors);
        // The controller takes the heading item, not the menu, which is why this one is made by
        // hand: submenu() returns the menu. By now the item has its empty submenu and its place in
        // the Window menu, ready to be filled.
        controller.setInspectorMainMenu(inspectors);
    }
    add(*window, "Stencils", "showStencils:");
    {
        // The style chits of the selection and the style shelf.
        auto& styles = ZDStyleWidgetController::shared();
        // A function, not a list: it reads the graphics when it is called, so the tray can follow
        // the selection as it changes.
        styles.setGraphicsProvider([] { return DravelAppDelegate::inspectableGraphics(); });
        // Nothing selected: the current canvas's background graphic.
        styles.setBackgroundProvider([]() -> std::shared_ptr<Graphic> {
            // Goes through the current document's window controllers and takes the first
            // DravelWindowController that has a view model with a current canvas. Where a document
            // has several such windows, the one earliest in the list answers. No document, or no
            // window with a canvas, gives null. The view model is tested before its canvas is
            // asked for, since it can be null.
            kit::Document* doc = kit::DocumentController::shared().currentDocument();
            if (!doc) return nullptr;
            for (const auto& wc : doc->windowControllers())
                if (auto* dwc = dynamic_cast<DravelWindowController*>(wc.get()))
                    if (DravelViewModel* vm = dwc->viewModel(); vm && vm->currentModel())
                        return vm->currentModel()->canvasBackgroundGraphic();
            return nullptr;
        });
        add(*window, "Style Tray", "toggleStyleTray:")->setTarget(&styles);
    }
    // From here on an opening of the menu appends the document windows after the fixed items,
    // which are in place by now. Two document windows add a separator and two items; at the next
    // opening these three are taken out and made afresh.
    window->setDelegate(&documentWindowList());
    kit::Application::shared().setWindowsMenu(window.get());

    // ---- Help
    auto help = submenu(*bar, "Help");
    add(*help, "ZorvDravel Help", "showHelp:", "?", Shift);
    add(*help, "Welcome to ZorvDravel", "openWelcomeDocument:");
    add(*help, "Keyboard Shortcuts", "showKeyboardShortcuts:");
    add(*help, "Send Feedback\u2026", "sendFeedback:");
    help->addSeparator();
    // For looking at every inspector control at once (light and dark).
    add(*help, "Controls Gallery", "showControlsGallery:")->setTarget(&ZDControlsGallery::shared());
    // The bar is returned, not installed; making it the application's menu is left to the caller.
    // The Window menu was registered above by plain pointer, so the bar that holds it has to live
    // as long as the application uses it.
    return bar;
}
