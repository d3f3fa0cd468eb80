#include "app/ZDMainMenu.h"

#include "app/DravelAppDelegate.h"
#include "foundation/Bundle.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"

namespace {

std::string L(const char* key) {
    auto bundle = fnd::Bundle::mainBundle();
    return bundle ? bundle->localizedString(key, key, "MainMenu") : key;
}

kit::MenuItem* add(kit::Menu& menu, const char* title, const char* action, const char* key = "",
                   unsigned extra = 0) {
    kit::MenuItem* item = menu.addItem(L(title), kit::Selector(action), key);
    if (extra) item->setKeyEquivalentModifierMask(kit::EventModifierFlags::Command | extra);
    return item;
}

std::shared_ptr<kit::Menu> submenu(kit::Menu& bar, const char* title) {
    auto menu = std::make_shared<kit::Menu>(L(title));
    bar.addItem(L(title), {})->setSubmenu(menu);
    return menu;
}

}  // namespace

std::shared_ptr<kit::Menu> ZDMakeMainMenu(DravelAppDelegate& controller) {
    using kit::EventModifierFlags::Shift;
    using kit::EventModifierFlags::Option;
    auto bar = std::make_shared<kit::Menu>("Main Menu");

    auto app = submenu(*bar, "ZorvDravel");
    add(*app, "About ZorvDravel", "showAboutPanel:");
    app->addSeparator();
    add(*app, "Preferences\u2026", "showPreferencesPanel:", ",");
    app->addSeparator();
    add(*app, "Quit ZorvDravel", "terminate:", "q");

    auto file = submenu(*bar, "File");
    add(*file, "New", "newDocument:", "n");
    add(*file, "New from Template\u2026", "newResourceBrowser:", "n", Shift);
    add(*file, "New Stencil", "newPalette:");
    add(*file, "New Template", "newTemplate:");
    add(*file, "New Diagram Style", "newDiagramStyle:");
    add(*file, "Open\u2026", "openDocument:", "o");
    file->addSeparator();
    add(*file, "Close", "performClose:", "w");
    add(*file, "Save", "saveDocument:", "s");
    add(*file, "Save As\u2026", "saveDocumentAs:", "s", Shift);
    add(*file, "Save a Copy\u2026", "saveDocumentTo:", "s", Shift | Option);
    // The export sheet of the document window: the chosen format and file.
    add(*file, "Export\u2026", "export:", "e", Option);
    add(*file, "Revert to Saved", "revertDocumentToSaved:");
    file->addSeparator();
    add(*file, "Page Setup\u2026", "runPageLayout:", "p", Shift);
    add(*file, "Print\u2026", "printDocument:", "p");
    // Retitled by validation: "Print this Canvas…" or "Print Canvases".
    add(*file, "Print this Canvas\u2026", "printCanvases:", "p", Option);

    auto edit = submenu(*bar, "Edit");
    add(*edit, "Undo", "undo:", "z");
    add(*edit, "Redo", "redo:", "z", Shift);
    edit->addSeparator();
    add(*edit, "Cut", "cut:", "x");
    add(*edit, "Copy", "copy:", "c");
    add(*edit, "Paste", "paste:", "v");
    add(*edit, "Delete", "delete:");
    add(*edit, "Select All", "selectAll:", "a");
    edit->addSeparator();
    add(*edit, "Copy Style", "copyStyle:", "c", Option);
    add(*edit, "Paste Style", "pasteStyle:", "v", Option);
    add(*edit, "Copy Font", "copyFont:");
    add(*edit, "Paste Font", "pasteFont:");
    add(*edit, "Copy Magnets", "copyMagnets:");
    add(*edit, "Paste Magnets", "pasteMagnets:");

    if (!controller.insertTagSubmenu()) controller.setInsertTagSubmenu(std::make_shared<kit::Menu>(L("Insert")));
    bar->addItem(L("Insert"), {})->setSubmenu(controller.insertTagSubmenu());

    auto format = submenu(*bar, "Format");
    auto font = std::make_shared<kit::Menu>(L("Font"));
    format->addItem(L("Font"), {})->setSubmenu(font);
    add(*font, "Show Fonts", "showFontPanelAction:", "t");
    add(*font, "Show Colors", "showColorPanelAction:", "c", Shift);
    font->addSeparator();
    add(*font, "Bold", "bold:");
    add(*font, "Italic", "italicize:");
    add(*font, "Underline", "underline:");
    add(*font, "Outline", "outline:");
    add(*font, "Strikethrough", "strikeThrough:");
    font->addSeparator();
    add(*font, "Bigger", "increaseFontSize:");
    add(*font, "Smaller", "decreaseFontSize:");
    format->addSeparator();
    add(*format, "Choose Diagram Style\u2026", "pickDiagramStyle:");
    add(*format, "Automatic Styling", "toggleAutostyling:");
    add(*format, "Restyle Now", "reapplyStyle:");
    add(*format, "Lay Out Now", "autoLayout:", "l", Shift);
    add(*format, "Automatic Layout", "toggleAutomaticLayout:");

    // What the canvas shows.
    auto view = submenu(*bar, "View");
    add(*view, "Rulers", "toggleRulers:", "r", Option);
    add(*view, "Grid", "showsGridMenuAction:", "'");
    add(*view, "Page Breaks", "togglePageBreaks:");
    add(*view, "Guides", "showGuides:", ";");
    add(*view, "Ruler Origin", "toggleOriginVisible:");
    view->addSeparator();
    add(*view, "Magnets", "toggleMagnetsVisible:");
    add(*view, "Links", "toggleLinksVisible:");
    add(*view, "Notes", "toggleNotesVisible:");

    auto window = submenu(*bar, "Window");
    add(*window, "Minimize", "performMiniaturize:", "m");
    window->addSeparator();
    {
        // The inspector registry fills this submenu with the inspectors of the key window.
        auto inspectors = std::make_shared<kit::MenuItem>(L("Inspectors"), kit::Selector{});
        inspectors->setSubmenu(std::make_shared<kit::Menu>(L("Inspectors")));
        window->addItem(inspectors);
        controller.setInspectorMainMenu(inspectors);
    }
    window->addSeparator();

    auto help = submenu(*bar, "Help");
    add(*help, "ZorvDravel Help", "showHelp:", "?");
    add(*help, "Welcome to ZorvDravel", "openWelcomeDocument:");
    add(*help, "Keyboard Shortcuts", "showKeyboardShortcuts:");
    add(*help, "Send Feedback\u2026", "sendFeedback:");
    return bar;
}
