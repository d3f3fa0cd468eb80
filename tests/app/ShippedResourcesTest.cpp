/*
 * Holds the resource files of the source tree against what the program itself writes, reads and
 * shows. One test regenerates them into a temporary home and compares bytes, one opens templates
 * and stencils and counts their graphics, and one compares the shortcuts card and the help page
 * with the key labels of a main menu. ProgramMenu builds that menu for the first and last tests.
 * The files in the source tree are only read.
 */
#include <filesystem>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/DocumentReader.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDMainMenu.h"
#include "app/ZDShippedResources.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/MenuKeyLabel.h"

namespace fs = std::filesystem;

namespace {

// The program's main menu, made as the generator makes it.
class ProgramMenu {
public:
    ProgramMenu() : controller(defaults, nullptr, "", "", "") {
        kit::Application::shared();
        menu = ZDMakeMainMenu(controller);
    }
    // The first item sending action, with a key, in menu order.
    const kit::MenuItem* withKeyFor(const std::string& action) const { return find(*menu, action); }
    // Every label the menu shows beside an item.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        collect(*menu, out);
        return out;
    }
    std::shared_ptr<kit::Menu> menu;

private:
    // Looks inside an item's submenu before testing the item itself, and passes over items without
    // a key, so a command listed twice is found where its key is. The pointer belongs to the menu
    // and is good only as long as the menu is.
    static const kit::MenuItem* find(const kit::Menu& m, const std::string& action) {
        for (const auto& item : m.items()) {
            if (item->submenu())
                if (const kit::MenuItem* found = find(*item->submenu(), action)) return found;
            if (item->action() == kit::Selector(action) && !item->keyEquivalent().empty()) return item.get();
        }
        return nullptr;
    }
    // Adds to one list through the whole recursion; items without a key have no label and are left
    // out.
    static void collect(const kit::Menu& m, std::vector<std::string>& out) {
        for (const auto& item : m.items()) {
            if (item->submenu()) collect(*item->submenu(), out);
            if (!item->keyEquivalent().empty()) out.push_back(kit::keyEquivalentLabel(*item));
        }
    }
    // Has to stay declared before controller: members are built in that order, and the
    // controller's constructor is given these defaults.
    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller;
};

TEST(ShippedResources, RegeneratingChangesNothing) {
    apptest::TempHome home;
    ProgramMenu program;
    const fs::path out = home.root() / "resources";
    ASSERT_TRUE(ZDWriteShippedResources(out.string(), *program.menu));
    const fs::path shipped = fs::path(ZD_SOURCE_DIR) / "resources";
    for (const auto& p : ZDShippedResourcePaths()) {
        ASSERT_TRUE(fs::exists(shipped / p)) << p << " is not in resources/: run generate_resources";
        const std::string now = apptest::readFile(out / p), kept = apptest::readFile(shipped / p);
        if (now == kept) continue;
        // Finds the first byte that differs. If one text is the start of the other, it stops at
        // the shorter length: "abc" against "abcd" gives 3.
        std::size_t at = 0;
        while (at < now.size() && at < kept.size() && now[at] == kept[at]) ++at;
        // Does not end the test, so one run names all the files that differ; a file that is absent
        // does end it.
        ADD_FAILURE() << p << " differs from what the model writes now (from byte " << at
                      << "): run generate_resources <repository>/resources and commit the result";
    }
}

TEST(ShippedResources, EveryFileReadsBackWithItsGraphics) {
    const fs::path shipped = fs::path(ZD_SOURCE_DIR) / "resources";
    // The counts describe the files as they are kept, so a graphic added to or taken from one of
    // them needs its number changed here. A blank template still has one canvas, with 0 graphics.
    const struct {
        const char* path;
        std::size_t graphics;
    } cases[] = {{"Templates/UX and UI/Blank.dvtemplate", 0}, {"Templates/Diagrams/Diagram.dvtemplate", 5},
                 {"Templates/Diagrams/Flowchart.dvtemplate", 7}, {"InternalStencils/Basic Shapes.dvstencil", 14},
                 {"InternalStencils/Flowchart.dvstencil", 10},   {"InternalStencils/Connectors.dvstencil", 8}};
    for (const auto& c : cases) {
        auto reader = DocumentReader::readDocumentAtPath((shipped / c.path).string());
        // Must come before the reader is used, since a failed read holds no document.
        ASSERT_TRUE(reader.ok()) << c.path << ": " << reader.error().message();
        auto canvases = (*reader)->canvases();
        ASSERT_EQ(canvases.size(), 1u) << c.path;
        EXPECT_EQ(canvases[0].graphicCount, c.graphics) << c.path;
    }
}

// Help > Keyboard Shortcuts and the help page of keys say what the menu
// shows beside each command: the key as it is pressed ("?" needs Shift).
TEST(ShippedResources, TheShortcutsCardAndTheHelpPageShowTheMenusKeys) {
    ProgramMenu program;
    const kit::MenuItem* help = program.withKeyFor("showHelp:");
    ASSERT_TRUE(help);
    EXPECT_EQ(kit::keyEquivalentLabel(*help), "Ctrl+Shift+?");

    ZDPortfolio card;
    ASSERT_TRUE(readPortfolio(card, (fs::path(ZD_SOURCE_DIR) / "resources" / "Keyboard Shortcuts.dravel").string()));
    ASSERT_FALSE(card.models().empty());
    // A row is the command on the left and its keys on the right, at one height.
    std::map<double, std::pair<std::string, std::string>> rows;
    // Texts are paired by their exact y, so a command and its keys must have the same top edge; a
    // slight shift would split them into two half-empty rows. An x below 200 makes a text the
    // command, any other its keys.
    for (const auto& g : card.models().front()->graphics()) {
        auto& row = rows[g->bounds().origin.y];
        (g->bounds().origin.x < 200 ? row.first : row.second) = g->displayText();
    }
    // Maps the wording on the card to the action the menu item sends. Renaming a command on the
    // card means changing it here too.
    const std::map<std::string, std::string> actions = {
        {"New document", "newDravelDocument:"}, {"New from template", "newResourceBrowser:"},
        {"Open", "openDocument:"},              {"Close", "performClose:"},
        {"Save", "saveDocument:"},              {"Save As", "saveDocumentAs:"},
        {"Save a Copy", "saveDocumentTo:"},     {"Print", "printDocument:"},
        {"Undo", "undo:"},                      {"Redo", "redo:"},
        {"Cut", "cut:"},                        {"Copy", "copy:"},
        {"Paste", "paste:"},                    {"Select All", "selectAll:"},
        {"Copy Style", "copyGraphicStyle:"},    {"Paste Style", "pasteGraphicStyle:"},
        {"Minimize", "performMiniaturize:"},    {"Help", "showHelp:"},
        {"Quit", "terminate:"}};
    std::size_t checked = 0;
    for (const auto& [y, row] : rows) {
        auto action = actions.find(row.first);
        // Rows that name no listed command, such as a heading, are passed over.
        if (action == actions.end()) continue;
        const kit::MenuItem* item = program.withKeyFor(action->second);
        ASSERT_TRUE(item) << action->second;
        EXPECT_EQ(row.second, kit::keyEquivalentLabel(*item)) << row.first;
        ++checked;
    }
    // Without this count, a command that is absent from the card or worded differently would
    // simply be skipped above. There are 19 entries, so one lost row leaves 18 and fails.
    EXPECT_EQ(checked, actions.size());

    // Each key the help page names is one the menu shows.
    const std::string page = apptest::readFile(fs::path(ZD_SOURCE_DIR) / "resources" / "Help" / "shortcuts.html");
    const std::vector<std::string> shown = program.labels();
    // Matches a table cell made up of kbd elements alone, joined by an optional plus sign, with
    // alternatives set apart by " / ". Cells with other text are not taken for keys.
    const std::regex cell("<td>((?:<kbd>[^<]+</kbd>\\+?)+(?: / (?:<kbd>[^<]+</kbd>\\+?)+)*)</td>");
    std::size_t named = 0;
    for (std::sregex_iterator m(page.begin(), page.end(), cell), end; m != end; ++m) {
        std::string keys = std::regex_replace((*m)[1].str(), std::regex("</?kbd>"), "");
        std::size_t at = 0;
        // Splits the alternatives. In "Ctrl+Y / Ctrl+Shift+Z" the separator is found at 6, which
        // gives "Ctrl+Y"; the next search starts at 9 and, finding no more, takes the rest and
        // ends the loop.
        while (true) {
            const std::size_t slash = keys.find(" / ", at);
            const std::string one = keys.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
            EXPECT_NE(std::find(shown.begin(), shown.end(), one), shown.end()) << one << " is not a key of the menu";
            ++named;
            if (slash == std::string::npos) break;
            at = slash + 3;
        }
    }
    // Guards against a page whose layout no longer fits the pattern: with no cell matched, the
    // loop would check nothing and pass.
    EXPECT_GE(named, 10u);
}

}  // namespace
