// The preferences window's panes: the six-pane window of the application's
// records, tool drops (2 above 5 lands at 4, 5 above 2 at 2, onto 5 at 5),
// tools that share a key, the tool table's pictures and divider line, the
// preference cell, the control point size pictures and the removal of the old
// small-knob switch, the General and Canvas choices and their notifications, defaults
// restored; the application defaults and their accessors.

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <gtest/gtest.h>

#include "Preferences/KeyboardShortcutsController.h"
#include "Preferences/ControlPointSizeImage.h"
#include "Preferences/PreferenceCell.h"
#include "Preferences/PreferencesController.h"
#include "Preferences/ZDPreferencePanes.h"
#include "AppleScript/javascript/ZDScriptApproval.h"
#include "DravelScale/ZDScale.h"
#include "ZorvUI/ZUIResourceBrowser.h"
#include "inspectors.subproj/controls/ZDColorPopUpButton.h"
#include "inspectors.subproj/controls/ZDDividerLineCell.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/PopUpButton.h"
#include "draw/Targets.h"
#include "ShortcutTestSupport.h"
#include "ZorvAppKit/ZAPreferenceController.h"
#include "control.subproj/GraphicViewController.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDPreferredHandleSize.h"
#include <optional>
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "helpers.subproj/AlignHelper.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/ColorWell.h"
#include "ZorvAppKit/ZAPreferenceDefaults.h"
#include "kit/Matrix.h"
#include "kit/SegmentedControl.h"
#include "kit/SystemColors.h"
#include "kit/Toolbar.h"
#include "kit/ScrollView.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "kit/WrappingLabel.h"

using namespace shortcuttest;

namespace {

// Checks the preference panes in both directions: a control is set and setValueForSender stores
// its value, or a default is set and updateUI shows it. Tests that use a pane's controls call
// controlBox() first. Much of the state is shared by the whole process: the standard defaults
// returned here, the tool manager, the shortcuts controller and the preference controller. Tests
// therefore put a known value in place before they check, and many remove it again or reset the
// shared object at their end.
fnd::UserDefaults& standard() { return fnd::UserDefaults::standardUserDefaults(); }

// Counts the posts of one notification while the body runs, from any sender, since no object is
// named. The observer lives as long as its token, so a post made in a later turn, after the
// return, isn't counted.
int countPosts(const char* name, const std::function<void()>& body) {
    int n = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(name, nullptr, [&](const fnd::Notification&) { ++n; });
    body();
    return n;
}

// The moved tool leaves its place first, so the rows behind it move up by one: 2 dropped above 5
// ends at 5 - 1 = 4. Going up, nothing is removed before the target, so 5 above 2 ends at 2.
// Dropping on row 5 ends one place further than dropping above it, and 0 above 0 stays.
TEST(PreferencePanes, ToolDropsLandWhereTheRowsSay) {
    struct Case {
        long source, row;
        kit::TableViewDropOperation op;
        long index;
    } cases[] = {
        {2, 5, kit::TableViewDropOperation::Above, 4},
        {5, 2, kit::TableViewDropOperation::Above, 2},
        {2, 5, kit::TableViewDropOperation::On, 5},
        {0, 0, kit::TableViewDropOperation::Above, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZDModePreferences::destinationIndex(c.source, ZDModePreferences::dropRowForProposedRow(c.row, c.op)),
                  c.index)
            << c.source << " " << c.row;
}

TEST(PreferencePanes, MovingAToolStoresTheOrderAndRebuildsTheList) {
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back("PaneTestTool" + std::to_string(i));
        const std::string label = "Tool " + std::to_string(i);
        // The label is captured by value because the factory stays registered after this turn of
        // the loop, when the local string is gone.
        ZDToolManager::registerToolClass(names.back(), [label] { return std::make_unique<TestTool>(label); });
    }
    fnd::Array ordering(names.begin(), names.end());
    // The order has to be in the defaults before reloadTools builds the list from it. Exactly
    // eight tools then means that other registered classes are left out.
    standard().setObject(ToolOrderingPreferenceKey, fnd::Value(ordering));
    ZDToolManager& manager = ZDToolManager::sharedToolManager();
    manager.reloadTools(false);
    ASSERT_EQ(manager.allTools().size(), 8u);
    ZDModePreferences pane;
    pane.controlBox();
    // The arguments are those of a drop of row 2 above row 5, so the tool ends at index 4 in the
    // manager, in the stored order and as the table's selected row.
    const int posted = countPosts(ActiveToolPreferencesDidChangeNotification, [&] { EXPECT_TRUE(pane.moveTool(2, 5)); });
    EXPECT_GE(posted, 1);
    EXPECT_EQ(manager.allTools()[4]->label(), "Tool 2");
    // The stored order holds class names and not the labels people see, so a changed label doesn't
    // lose a tool's place.
    EXPECT_EQ(standard().arrayForKey(ToolOrderingPreferenceKey)[4].stringValue(), "PaneTestTool2");
    EXPECT_EQ(pane.toolTable()->selectedRow(), 4);
    // There are eight tools, so source row 9 doesn't exist and the move is refused.
    EXPECT_FALSE(pane.moveTool(9, 1));
    // Restoring the pane's defaults brings back the default order.
    pane.restoreDefaultsNoPrompt();
    // Restoring removes the stored order and doesn't write the default one in its place, so the
    // key no longer counts as set by the user.
    EXPECT_FALSE(standard().hasApplicationValue(ToolOrderingPreferenceKey));
}

// The check works on the list it is given, so neither the tool manager nor a pane is needed. C has
// a key that nobody shares and D has none: two different ways to be free of conflict, and two
// missing keys must not count as the same key.
TEST(PreferencePanes, ToolsSharingAKeyAreBothInConflict) {
    auto list = tools({"A", "B", "C", "D"});
    list[0]->setHotKey(U'v');
    list[1]->setHotKey(U'v');
    list[2]->setHotKey(U'x');
    const bool expected[] = {true, true, false, false};  // D has no key
    for (long row = 0; row < 4; ++row) EXPECT_EQ(ZDModePreferences::isRowInConflict(list, row), expected[row]) << row;
}

TEST(PreferencePanes, TheTableMarksSharedKeys) {
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        names.push_back("KeyTestTool" + std::to_string(i));
        const std::string label = "Key Tool " + std::to_string(i);
        ZDToolManager::registerToolClass(names.back(), [label] { return std::make_unique<TestTool>(label); });
    }
    standard().setObject(ToolOrderingPreferenceKey, fnd::Value(fnd::Array(names.begin(), names.end())));
    ZDToolManager& manager = ZDToolManager::sharedToolManager();
    manager.reloadTools(false);
    ASSERT_EQ(manager.allTools().size(), 3u);
    // The keys are set after the reload, because reloadTools builds the tools they belong to.
    manager.allTools()[0]->setHotKey(U'q');
    manager.allTools()[1]->setHotKey(U'q');
    manager.allTools()[2]->setHotKey(U'w');
    ZDModePreferences pane;
    pane.controlBox();
    kit::TableView& table = *pane.toolTable();
    // Points into the table's own list of columns, so it holds as long as that list isn't changed.
    const kit::TableColumn* keys = &table.tableColumns()[std::size_t(table.columnWithIdentifier("hotKey"))];
    const bool marked[] = {true, true, false};
    for (long row = 0; row < 3; ++row) {
        auto view = pane.viewForTableColumn(table, keys, row);
        auto* cell = dynamic_cast<kit::TableCellView*>(view.get());
        ASSERT_NE(cell, nullptr);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with the warning sign, wherever the key itself stands.
        EXPECT_EQ(cell->stringValue().rfind("\u26A0", 0) == 0, marked[row]) << row;
    }
}

// A divider row of the tool order shows a dark grey line, no text, that
// stops 7 points short of both edges of the table, at floor(middle - 2).
TEST(PreferencePanes, ADividerRowIsALineShortOfTheTablesEdges) {
    // The divider stands between two ordinary tools. Its class isn't registered here as theirs
    // are; the manager provides it, as the isDivider check confirms.
    const std::vector<std::string> names{"DividerTestTool0", "ZDDividerTool", "DividerTestTool1"};
    for (const std::string& n : {names[0], names[2]})
        ZDToolManager::registerToolClass(n, [n] { return std::make_unique<TestTool>(n); });
    standard().setObject(ToolOrderingPreferenceKey, fnd::Value(fnd::Array(names.begin(), names.end())));
    ZDToolManager& manager = ZDToolManager::sharedToolManager();
    manager.reloadTools(false);
    ASSERT_EQ(manager.allTools().size(), 3u);
    ASSERT_TRUE(manager.allTools()[1]->isDivider());
    ZDModePreferences pane;
    pane.controlBox();
    kit::TableView& table = *pane.toolTable();
    table.reloadData();
    // Lays out the rows and columns after the reload, so that the cells and rectOfRow below have
    // their real positions.
    table.tile();
    for (const kit::TableColumn& column : table.tableColumns()) {
        SCOPED_TRACE(column.identifier);
        EXPECT_EQ(dynamic_cast<ZDDividerLineCell*>(pane.viewForTableColumn(table, &column, 0).get()), nullptr);
        // The column's index is its distance from the first one in the list, which works because
        // the loop takes the columns by reference; a copy would have an unrelated address. The
        // last argument asks for the view to be made if the table has none yet.
        auto* cell = dynamic_cast<ZDDividerLineCell*>(table.viewAtColumn(&column - &table.tableColumns()[0], 1, true));
        ASSERT_NE(cell, nullptr);
        // The cell gives its line in its own coordinates, and the limits are the table's, so the
        // line is converted before the two are compared.
        const draw::Rect line = table.convertRectFromView(cell->lineRect(), cell);
        const draw::Rect row = table.rectOfRow(1);
        EXPECT_GE(line.minX(), table.bounds().minX() + 7 - 1e-9);
        EXPECT_LE(line.maxX(), table.bounds().maxX() - 7 + 1e-9);
        EXPECT_DOUBLE_EQ(line.size.height, 1);
        // The line is placed on a whole point: a row that starts at 20 and is 24 high gives
        // floor(20 + 12 - 2) = 30.
        EXPECT_DOUBLE_EQ(line.minY(), std::floor(row.minY() + row.size.height / 2 - 2));
        // Drawn: the line and nothing else (no dashes of text).
        draw::BitmapOptions options;
        // Flipped, so that pixel rows count downwards and can be compared directly with the cell's
        // lineRect.
        options.flipped = true;
        options.background = draw::Color::whiteColor();
        auto target = draw::BitmapTarget::create(cell->bounds().size, options);
        ASSERT_TRUE(target.ok());
        cell->drawRect(cell->bounds(), (*target)->context());
        const draw::Rect own = cell->lineRect();
        long dark = 0, off = 0;
        for (int y = 0; y < (*target)->pixelHeight(); ++y)
            for (int x = 0; x < (*target)->pixelWidth(); ++x) {
                const bool isDark = (*target)->pixelAt(x, y).r < 128;
                // A pixel is judged by its middle, hence the half: one that merely touches the
                // line's edge isn't taken as part of it.
                const bool onLine = draw::pointInRect({x + 0.5, y + 0.5}, own);
                dark += isDark && onLine;
                off += isDark && !onLine;
            }
        EXPECT_GT(dark, 0);
        // Dark pixels off the line would be text or a line drawn in the wrong place; the count
        // above makes sure the line itself was drawn.
        EXPECT_EQ(off, 0);
    }
    manager.reloadTools(false);
}

// Three results are told apart: a key, an empty string for no key, and no value for text that
// isn't one key. Letters become capitals, accented ones too, and spaces around a key are dropped,
// yet text of nothing but spaces means the space bar, as does the word Space in either case. A tab
// character gives no key, while the word Tab is refused.
TEST(PreferencePanes, TypedTextGivesOneHotKey) {
    struct Case {
        const char* text;
        std::optional<std::string> characters;
    } cases[] = {
        {"x", "X"},          {"X", "X"},       {" k ", "K"},     {"7", "7"},     {"\u00e9", "\u00c9"},
        {" ", " "},          {"Space", " "},   {"space", " "},   {"", ""},       {"   ", " "},
        {"\t", ""},        {"xy", std::nullopt}, {"Tab", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ZDModePreferences::hotKeyCharactersForText(c.text), c.characters) << c.text;
}

TEST(PreferencePanes, ATypedKeyBecomesTheToolsHotKey) {
    // The controller is shared, so shortcuts from another test would otherwise be applied to these
    // tools. The layout is fixed because the result of a typed key can depend on it. Both are put
    // back at the end.
    KeyboardShortcutsController::resetSharedController();
    ASSERT_TRUE(kit::KeyboardLayout::setCurrentLayout("us"));
    std::vector<std::string> names;
    for (const char* label : {"Selection", "Shape", "Hot Key Tool"}) {
        // The class names are made up; the labels decide the keys. Selection and Shape get v and s
        // from the shortcuts controller, and Hot Key Tool, which it doesn't know, starts without
        // one.
        names.push_back(std::string("HotKeyEditTool") + label);
        ZDToolManager::registerToolClass(names.back(), [label] { return std::make_unique<TestTool>(label); });
    }
    standard().setObject(ToolOrderingPreferenceKey, fnd::Value(fnd::Array(names.begin(), names.end())));
    ZDToolManager& manager = ZDToolManager::sharedToolManager();
    manager.reloadTools(false);
    ASSERT_EQ(manager.allTools().size(), 3u);
    // Fetched after the tools are loaded and before their keys are read, since the default keys
    // checked next are this controller's to give.
    KeyboardShortcutsController& controller = KeyboardShortcutsController::sharedController();
    EXPECT_EQ(manager.allTools()[0]->hotKey(), U'v');
    EXPECT_EQ(manager.allTools()[1]->hotKey(), U's');
    EXPECT_EQ(manager.allTools()[2]->hotKey(), 0u);

    ZDModePreferences pane;
    pane.controlBox();
    kit::TableView& table = *pane.toolTable();
    const kit::TableColumn* keys = &table.tableColumns()[std::size_t(table.columnWithIdentifier("hotKey"))];
    EXPECT_TRUE(pane.shouldEditTableColumn(table, keys, 2));
    // Just the key column may be edited; names and pictures aren't the user's to change here.
    for (const char* other : {"name", "image"})
        EXPECT_FALSE(pane.shouldEditTableColumn(table, &table.tableColumns()[std::size_t(table.columnWithIdentifier(other))], 2))
            << other;

    // The key typed into the third row's cell: the tool takes it, the row shows it.
    int posted = countPosts(ActiveToolPreferencesDidChangeNotification,
                            [&] { pane.setObjectValue(table, fnd::Value("k"), keys, 2); });
    EXPECT_EQ(posted, 1);
    // The tool keeps its key in lower case whatever was typed, while the stored shortcuts use
    // capitals: the "V" typed below becomes v in the tool and "V" in the archive.
    EXPECT_EQ(manager.allTools()[2]->hotKey(), U'k');
    EXPECT_EQ(pane.objectValueForTableColumn(table, keys, 2).stringValue(), "k");

    // The key of another tool: both are in conflict, in the pane and among the tool shortcuts.
    EXPECT_TRUE(pane.setHotKeyOfRow(2, "V"));
    // Row 0 has held v since the start, so giving it to row 2 marks both. The pane accepts a key
    // that is already used and shows the conflict; it doesn't refuse it.
    EXPECT_TRUE(ZDModePreferences::isRowInConflict(manager.allTools(), 0));
    EXPECT_TRUE(ZDModePreferences::isRowInConflict(manager.allTools(), 2));
    EXPECT_TRUE(controller.toolContext().contextHasConflict());
    EXPECT_TRUE(controller.conflictExists());

    // Text that is not one key changes nothing.
    posted = countPosts(ActiveToolPreferencesDidChangeNotification, [&] { EXPECT_FALSE(pane.setHotKeyOfRow(2, "ab")); });
    EXPECT_EQ(posted, 0);
    // The v of the step before is still there, so refused text neither clears the key nor replaces
    // it.
    EXPECT_EQ(manager.allTools()[2]->hotKey(), U'v');
    // With three tools there is no row 7, so even a good key is refused.
    EXPECT_FALSE(pane.setHotKeyOfRow(7, "q"));

    // Clearing the first tool's key ends the conflict; the keys are kept with the user's shortcuts.
    EXPECT_TRUE(pane.setHotKeyOfRow(0, ""));
    EXPECT_EQ(manager.allTools()[0]->hotKey(), 0u);
    EXPECT_FALSE(ZDModePreferences::isRowInConflict(manager.allTools(), 2));
    EXPECT_FALSE(controller.conflictExists());
    // The shortcuts are written to the defaults in a later turn, so the run loop has to go round
    // before they are read.
    for (int i = 0; i < 5; ++i) fnd::RunLoop::main().processPending();
    const fnd::Value stored = standard().objectForKey(KeyboardShortcutsController::ArchiveKey);
    const fnd::Value* toolsArchive = stored.find(KeyboardShortcutsController::ToolsArchiveKey);
    ASSERT_NE(toolsArchive, nullptr);
    // The archive is kept by tool label, not by class name. A missing entry gives a null pointer,
    // hence the assertion before it is used.
    ASSERT_NE(toolsArchive->find("Hot Key Tool"), nullptr);
    EXPECT_EQ(toolsArchive->find("Hot Key Tool")->stringValue(), "V");
    ASSERT_NE(toolsArchive->find("Selection"), nullptr);
    // A cleared key is stored as an empty string and not left out, so it can be told from a tool
    // the user never touched, which would have its default v.
    EXPECT_EQ(toolsArchive->find("Selection")->stringValue(), "");
    KeyboardShortcutsController::resetSharedController();
    kit::KeyboardLayout::setCurrentLayout("");
}

namespace {

// A view drawn (its drawRect) on a ground of one grey level, flipped, at one
// pixel a point.
std::unique_ptr<draw::BitmapTarget> drawnOn(kit::View& view, double ground) {
    draw::BitmapOptions options;
    options.flipped = true;
    options.background = draw::Color::calibratedGray(ground, 1);
    auto target = draw::BitmapTarget::create(view.bounds().size, options);
    // An ASSERT can't be used in a function that returns a value, so a failure is reported here
    // without leaving the function.
    EXPECT_TRUE(target.ok());
    view.drawRect(view.bounds(), (*target)->context());
    return std::move(*target);
}

// The rows and columns holding pixels other than the ground, and the darkest
// and lightest green level among them.
struct Ink {
    // The smallest values start above any pixel position and the largest at -1, so the first pixel
    // found sets all of them. If none is found, maxX stays at -1 and any() is false.
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
    int darkest = 256, lightest = -1;
    bool any() const { return maxX >= 0; }
};
Ink inkOf(const draw::BitmapTarget& t, const draw::Rgba8& ground) {
    Ink ink;
    for (int y = 0; y < t.pixelHeight(); ++y)
        for (int x = 0; x < t.pixelWidth(); ++x) {
            const draw::Rgba8 p = t.pixelAt(x, y);
            // The differences in red, green and blue are added up, and less than 12 counts as
            // ground, which leaves out the faintest edge pixels. On white, a pixel of 252, 252,
            // 252 differs by 9 and is skipped.
            if (std::abs(p.r - ground.r) + std::abs(p.g - ground.g) + std::abs(p.b - ground.b) < 12) continue;
            ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
            ink.darkest = std::min(ink.darkest, int(p.g)), ink.lightest = std::max(ink.lightest, int(p.g));
        }
    return ink;
}
Ink inkOn(kit::View& view, double ground) {
    auto t = drawnOn(view, ground);
    // Turns the grey from 0 to 1 into the byte the bitmap holds, so ground pixels compare as
    // equal: 1 becomes 255, and 40.0 / 255 becomes 40.
    const auto level = std::uint8_t(std::lround(ground * 255));
    return inkOf(*t, {level, level, level, 255});
}

}  // namespace

// The tool table: each tool's picture in the image column, in the palette's
// dark ink on a plain row and light in a selected row or on the dark
// appearance; the divider's row is a dark grey line in every column, 7
// points in from the table's sides, with no text.
TEST(PreferencePanes, TheToolTableShowsEachToolsPictureAndTheDividerLine) {
    // The appearance is set for the whole process. A destructor puts it back even when a failed
    // ASSERT leaves the test early.
    struct Reset {
        ~Reset() { kit::setDarkAppearance(false); }
    } reset;
    const std::vector<std::string> names = {"PictureTestShape", "ZDDividerTool"};
    ZDToolManager::registerToolClass(names[0], [] { return std::make_unique<TestTool>("Shape"); });
    standard().setObject(ToolOrderingPreferenceKey, fnd::Value(fnd::Array(names.begin(), names.end())));
    ZDToolManager& manager = ZDToolManager::sharedToolManager();
    manager.reloadTools(false);
    ASSERT_EQ(manager.allTools().size(), 2u);
    ASSERT_TRUE(manager.allTools()[1]->isDivider());
    ZDModePreferences pane;
    pane.controlBox();
    kit::TableView& table = *pane.toolTable();
    const long imageColumn = table.columnWithIdentifier("image");
    ASSERT_GE(imageColumn, 0);
    const kit::TableColumn* image = &table.tableColumns()[std::size_t(imageColumn)];

    // The picture: a plain row, a selected one, a plain one on the dark appearance.
    const double darkGround = 40.0 / 255;
    {
        auto cell = pane.viewForTableColumn(table, image, 0);
        ASSERT_NE(cell, nullptr);
        const Ink plain = inkOn(*cell, 1);
        ASSERT_TRUE(plain.any()) << "the tool's picture is drawn";
        EXPECT_LT(plain.darkest, 110) << "dark ink on a plain row";
        // One pixel is one point here, so the ink's extent can be compared directly with the
        // column's width.
        EXPECT_LE(plain.maxX - plain.minX, image->width) << "inside its column";
        auto* tableCell = dynamic_cast<kit::TableCellView*>(cell.get());
        ASSERT_NE(tableCell, nullptr);
        EXPECT_EQ(tableCell->stringValue(), "Shape") << "a screen reader names the picture by its tool";
        tableCell->setSelected(true);
        // Light ink on white would be taken for ground by inkOf, so the selected and the dark
        // cases are drawn on a dark ground that the test supplies itself.
        EXPECT_GT(inkOn(*cell, darkGround).lightest, 200) << "light in a selected row";
        // Taken back before the appearance changes, so that light ink in the next check can come
        // from the dark appearance alone.
        tableCell->setSelected(false);
        kit::setDarkAppearance(true);
        EXPECT_GT(inkOn(*cell, darkGround).lightest, 200) << "light on the dark appearance";
        kit::setDarkAppearance(false);
    }

    // The divider's row, laid out in the table: one line of dark grey.
    table.setFrame({0, 0, 400, table.frame().size.height});
    table.reloadData();
    // Both start far outside the table, so the first column sets them; after the loop they hold
    // the ends of the line over all columns together.
    double left = 1e9, right = -1e9;
    for (long column = 0; column < long(table.tableColumns().size()); ++column) {
        SCOPED_TRACE(table.tableColumns()[std::size_t(column)].identifier);
        kit::View* cell = table.viewAtColumn(column, 1, true);
        ASSERT_NE(cell, nullptr);
        const Ink line = inkOn(*cell, 1);
        ASSERT_TRUE(line.any());
        EXPECT_EQ(line.minY, line.maxY) << "one line, no text";
        // The cell has the row's height, so its own middle serves: at a height of 24 the line is
        // on pixel row floor(12 - 2) = 10.
        EXPECT_EQ(line.minY, int(std::floor(cell->bounds().size.height / 2 - 2)));
        EXPECT_NEAR(line.darkest, 85, 3) << "dark grey";
        // maxX is the index of the last pixel, so the width needs one more: pixels 7 to 9 are 3
        // points wide. The result is in the table's coordinates, where the columns can be joined.
        const draw::Rect drawn = cell->convertRectToView({double(line.minX), 0, double(line.maxX - line.minX + 1), 1}, &table);
        left = std::min(left, drawn.origin.x);
        right = std::max(right, drawn.origin.x + drawn.size.width);
    }
    // The left end must be exactly 7. The right one is just held to a limit, so the line may stop
    // earlier where the columns end short of the table's edge.
    EXPECT_DOUBLE_EQ(left, 7);
    EXPECT_LE(right, table.bounds().size.width - 7);
    // The order is removed before the reload; the other way round the manager would load this
    // test's two tools once more.
    standard().removeObjectForKey(ToolOrderingPreferenceKey);
    manager.reloadTools(false);
}

// A preference cell draws its one graphic with its shadow, centred on its
// frame, each coordinate on a pixel's middle.
TEST(PreferencePanes, APreferenceCellCentresItsGraphic) {
    PreferenceCell cell;
    EXPECT_TRUE(cell.graphics().empty());
    std::shared_ptr<Graphic> g = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 50, 20, 10});
    cell.setGraphic(g);
    ASSERT_EQ(cell.graphics().size(), 1u);
    EXPECT_EQ(cell.graphics()[0], g);
    // Bounds (100, 50, 20, 10): the centre (110, 55) goes to the frame's centre, floored, plus a half.
    EXPECT_EQ(PreferenceCell::translationForFrame({0, 0, 40, 30}, {100, 50, 20, 10}), draw::Point(-89.5, -39.5));
    // The frame's centre is (23.5, 19.5), floored to (23, 19) and moved by a half back to (23.5,
    // 19.5). Taking away the graphic's centre (5, 5) leaves (18.5, 14.5).
    EXPECT_EQ(PreferenceCell::translationForFrame({3, 4, 41, 31}, {0, 0, 10, 10}), draw::Point(18.5, 14.5));
    auto picture = cell.renderedImage({60, 40}, 1);
    ASSERT_NE(picture, nullptr);
    draw::BitmapOptions options;
    options.flipped = true;
    // No background is set, so the bitmap starts empty and the ground handed to inkOf below is
    // transparent.
    auto target = draw::BitmapTarget::create({60, 40}, options);
    ASSERT_TRUE(target.ok());
    (*target)->context().drawImage(*picture, {0, 0, 60, 40});
    const Ink ink = inkOf(**target, {0, 0, 0, 0});
    ASSERT_TRUE(ink.any());
    const draw::Rect bounds = g->drawingBounds();
    // The middle of a run of pixels, with one added because the last pixel has a width too: pixels
    // 20 to 39 give (20 + 39 + 1) / 2 = 30, half the picture's 60.
    EXPECT_NEAR((ink.minX + ink.maxX + 1) / 2.0, 30, 1.0);
    EXPECT_NEAR((ink.minY + ink.maxY + 1) / 2.0, 20, 1.0);
    // The whole rectangle, no more than its drawing bounds.
    EXPECT_GE(ink.maxX - ink.minX + 1, 19);
    // The graphic is 20 wide, so at least 19 allows one faint edge column. The upper limit is the
    // drawing bounds and not the plain 20, because what is drawn may reach past the graphic's own
    // rectangle.
    EXPECT_LE(ink.maxX - ink.minX + 1, bounds.size.width);
    cell.setGraphic(nullptr);
    EXPECT_TRUE(cell.graphics().empty());
    // Without a graphic there is no image at all, not an empty one, so callers have to check for
    // null.
    EXPECT_EQ(cell.renderedImage({60, 40}, 1), nullptr);
}

// The control point size shows pictures, not words: a selected rectangle
// whose knobs are those the canvas draws at each size, larger from one
// segment to the next; each segment is named by its tool tip.
TEST(PreferencePanes, TheControlPointSizeSegmentsShowTheKnobSizes) {
    AppearancePreferences pane;
    pane.controlBox();
    pane.updateUI();
    kit::SegmentedControl* control = pane.controlPointSizeSegmentedControl();
    ASSERT_EQ(control->segmentCount(), 3);
    const char* names[] = {"Small", "Medium", "Large"};
    // Starting from 0, the first segment must show at least one knob pixel and each later one more
    // than the segment before, without fixing any exact count.
    long lastKnobPixels = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        // The segments have no text of their own, so the tool tip checked next is where the size
        // is named.
        EXPECT_EQ(control->labelForSegment(i), "");
        EXPECT_EQ(control->toolTipForSegment(i), names[i]);
        auto image = control->imageForSegment(i);
        ASSERT_NE(image, nullptr);
        EXPECT_LE(image->size().height, control->frame().size.height) << "the picture fits the control";
        // The knobs' pixels: those of the selection blue.
        auto drawn = draw::BitmapTarget::create(ZDControlPointSizeImageSize);
        ASSERT_TRUE(drawn.ok());
        (*drawn)->context().drawImage(*image, {{0, 0}, ZDControlPointSizeImageSize});
        long knobPixels = 0;
        for (int y = 0; y < (*drawn)->pixelHeight(); ++y)
            for (int x = 0; x < (*drawn)->pixelWidth(); ++x) {
                const draw::Rgba8 p = (*drawn)->pixelAt(x, y);
                // Counts pixels that are nearly opaque, strongly blue and weak in red. Soft edges
                // and the rectangle's own colours fall outside these limits, so the count follows
                // the knobs.
                if (p.a > 200 && p.b > 180 && p.r < 80) ++knobPixels;
            }
        EXPECT_GT(knobPixels, lastKnobPixels) << "larger knobs than the segment before";
        lastKnobPixels = knobPixels;
    }
}

// The control point size the pane shows is the preferred handle size, the
// one the canvas draws its knobs at, also while none has been chosen (the
// medium size).
TEST(PreferencePanes, TheControlPointSizeShownIsTheOneTheCanvasDraws) {
    AppearancePreferences pane;
    pane.controlBox();
    // A number outside 0 to 2 is brought to the nearer end, so 7 gives 2 and -3 gives 0. A number
    // written as text is read as that number, but a boolean isn't taken for one and gives the
    // medium size, 1, just as an unset key does.
    const struct {
        const char* name;
        std::optional<fnd::Value> stored;
        int segment;
    } cases[] = {
        {"unset", std::nullopt, 1},
        {"small", fnd::Value(0), 0},
        {"large", fnd::Value(2), 2},
        {"beyond large", fnd::Value(7), 2},
        {"below small", fnd::Value(-3), 0},
        {"a number in text", fnd::Value(std::string("2")), 2},
        {"not a number", fnd::Value(true), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) standard().setObject("ControlPointSize", *c.stored);
        else standard().removeObjectForKey("ControlPointSize");
        pane.updateUI();
        EXPECT_EQ(pane.controlPointSizeSegmentedControl()->selectedSegment(), c.segment);
        // Asked apart from the pane, since the canvas uses this function; the two must agree on
        // odd values as well.
        EXPECT_EQ(preferredHandleSize(), c.segment);
    }
    standard().removeObjectForKey("ControlPointSize");
}

// Storing a size also removes the old switch, which would otherwise stay in the user's defaults
// beside the new setting. The first round shows that a switch that was never set does no harm, the
// second that a set one goes.
TEST(PreferencePanes, TheControlPointSizeRemovesTheSmallKnobSwitch) {
    AppearancePreferences pane;
    pane.controlBox();
    for (bool wasSet : {false, true}) {
        if (wasSet) standard().setBool("AlwaysUseSmallKnobs", true);
        pane.controlPointSizeSegmentedControl()->setSelectedSegment(2);
        // Calls the handler as the control's action would after a click, since the segment was
        // chosen from code.
        pane.setValueForSender(pane.controlPointSizeSegmentedControl());
        EXPECT_EQ(standard().integerForKey("ControlPointSize"), 2);
        EXPECT_FALSE(standard().hasApplicationValue("AlwaysUseSmallKnobs"));
    }
}

// The three colour pop-ups show the stored colour, else the one the canvas
// draws with; a colour chosen is stored under the pop-up's own key. None of
// them edits text colour.
TEST(PreferencePanes, TheAppearanceColourPopUpsShowAndStoreTheirKeys) {
    AppearancePreferences pane;
    pane.controlBox();
    struct Case {
        ZDColorPopUpButton* popUp;
        const char* key;
    };
    const Case cases[] = {{pane.guidesColorButton(), "GuidesColor"},
                          {pane.smartGuidesColorButton(), "SmartGuidesColor"},
                          {pane.bezierControlHandlesColorButton(), "BezierControlHandlesColor"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NE(c.popUp, nullptr);
        EXPECT_FALSE(c.popUp->isTextColorPopUpButton());
        // Any value left from elsewhere is removed, so that the pop-up has to fall back on the
        // pane's default colour for this key.
        standard().removeObjectForKey(c.key);
        pane.updateUI();
        EXPECT_EQ(c.popUp->selectedColor(), AppearancePreferences::defaultColorForKey(c.key)) << "unset";
        ZASetColorForKey(standard(), draw::Color::calibratedRGB(0.1, 0.2, 0.3, 1), c.key);
        pane.updateUI();
        // Compared by likeness and not for equality, because the colour has been written to the
        // defaults and read back, which can change its components slightly.
        EXPECT_TRUE(c.popUp->selectedColor().isSimilarTo(draw::Color::calibratedRGB(0.1, 0.2, 0.3, 1)));
        // The user picks the pop-up's second swatch.
        c.popUp->chooseItemAtIndex(1);
        // The pop-up stores the choice by itself; no setValueForSender is needed here. Index 1 is
        // the same entry in the menu and in availableColorsAndNames.
        auto stored = ZAColorForKey(standard(), c.key);
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(stored->isSimilarTo(c.popUp->availableColorsAndNames()[1].first));
        standard().removeObjectForKey(c.key);
    }
}

TEST(PreferencePanes, GeneralCheckboxesStoreAndPost) {
    ZDGeneralPreferences pane;
    pane.controlBox();
    pane.updateUI();
    struct Case {
        const char* key;
        const char* notification;
    } cases[] = {
        {"ShowGraphicIDs", ListViewPreferencesDidChangeNotification},
        {"ShowToolbarsInFullScreen", ShowToolbarsInFullScreenDidChangeNotification},
        {"AutoHideInspectors", AutoHideInspectorsPreferencesDidChangeNotification},
        {"UseCanvasUnitsForStroke", UseCanvasScaleForStrokeDidChangeNotification},
    };
    // Each box is found by its defaults key, and switching it must post that setting's own
    // notification exactly once. Two posts would make its listeners do their work twice.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        kit::Button* box = pane.checkboxForKey(c.key);
        ASSERT_NE(box, nullptr);
        box->setState(kit::ControlState::On);
        EXPECT_EQ(countPosts(c.notification, [&] { pane.setValueForSender(box); }), 1);
        EXPECT_TRUE(standard().boolForKey(c.key));
    }
    // The Choose… button follows the template choice; with no templates to show it does nothing.
    pane.openTemplateMatrix()->selectCellAtRow(0, 0);
    // Row 0 is the choice without a template and row 1 the one with it, so the button is disabled
    // first and enabled after.
    pane.setValueForSender(pane.openTemplateMatrix());
    EXPECT_FALSE(pane.templateChooseButton()->isEnabled());
    pane.openTemplateMatrix()->selectCellAtRow(1, 0);
    pane.setValueForSender(pane.openTemplateMatrix());
    EXPECT_TRUE(pane.templateChooseButton()->isEnabled());
    pane.chooseTemplate(nullptr);
    EXPECT_EQ(pane.templateBrowser(), nullptr);
    // No default template: the row reads "Use Template: Blank".
    EXPECT_EQ(pane.openTemplateMatrix()->cellAtRow(1, 0)->title(), "Use Template: Blank");
    EXPECT_EQ(countPosts(ListViewPreferencesDidChangeNotification, [&] { pane.restoreDefaultsNoPrompt(); }), 1);
    // The value is removed from the user's defaults and not overwritten, and the box follows at
    // once without a call to updateUI.
    EXPECT_FALSE(standard().hasApplicationValue("ShowGraphicIDs"));
    EXPECT_EQ(pane.checkboxForKey("ShowGraphicIDs")->state(), kit::ControlState::Off);
}

// "In the inspectors" can only be chosen while the inspectors live in the
// document windows' sidebars; the other items always. A choice stores its tag.
TEST(PreferencePanes, TheInspectorsStencilItemNeedsEmbeddedInspectors) {
    ZDGeneralPreferences pane;
    pane.controlBox();
    pane.updateUI();
    kit::PopUpButton* popUp = pane.stencilDisplayPopUp();
    ASSERT_NE(popUp, nullptr);
    ASSERT_EQ(popUp->numberOfItems(), 4u);
    ZDWorkspace& workspace = ZDInspectorRegistry::inspectorRegistryForMainWindow()->workspace();
    // The workspace belongs to the shared inspector registry, so its configuration is put back at
    // the end for the tests that follow.
    const fnd::Value kept = workspace.sidebarInspectorConfiguration();
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "floating");
        // A list with one entry is enough to count as embedded, and an empty list counts as
        // floating; the identifier itself plays no part in these checks.
        workspace.setSidebarInspectorConfiguration(
            embedded ? fnd::Value(fnd::Array{fnd::Value(fnd::Dictionary{{"identifier", fnd::Value("x")}})})
                     : fnd::Value(fnd::Array{}));
        // Makes the menu judge its items again; without this their enabled states could still be
        // those of the configuration before.
        popUp->menu()->update();
        for (long tag = 0; tag < 4; ++tag) {
            SCOPED_TRACE(tag);
            // Items stand at the index equal to their tag. Just tag 2 while floating gives false;
            // the other seven combinations give true.
            EXPECT_EQ(popUp->itemAtIndex(tag)->isEnabled(), tag != 2 || embedded);
        }
        popUp->chooseItemAtIndex(2);
        // Choosing the disabled item must store nothing, so the value is 2 in the embedded round
        // alone. Item 3, chosen next, leaves a value other than 2 for the following round, so a 2
        // there has to be a new one.
        EXPECT_EQ(standard().integerForKey("StencilBrowserDisplayPreference") == 2, embedded);
        popUp->chooseItemAtIndex(3);
        EXPECT_EQ(standard().integerForKey("StencilBrowserDisplayPreference"), 3);
        EXPECT_EQ(popUp->selectedItem()->tag(), 3);
    }
    workspace.setSidebarInspectorConfiguration(kept);
    standard().removeObjectForKey("StencilBrowserDisplayPreference");
}

// The default template the pane found when it first compared with the
// defaults is a default: another one counts as a change, and restoring
// brings the first back; with none found first, restoring leaves none.
TEST(PreferencePanes, TheRememberedDefaultTemplateIsRestored) {
    fnd::UserDefaults& d = standard();
    // Puts the script switch in a known state before the General pane compares its settings with
    // their defaults.
    ZDScriptApproval::setAllowsScriptActions(false);
    {
        ZUIResourceBrowserController::setDefaultTemplateURL(d, "/templates/First.dvtemplate");
        ZDGeneralPreferences pane;
        pane.controlBox();
        // This first comparison is the moment the pane remembers the template, so it has to come
        // before the second one is set; otherwise Second would be remembered as the default.
        EXPECT_FALSE(pane.haveAnyDefaultsChanged());
        ASSERT_TRUE(pane.originalDefaultTemplate().has_value());
        EXPECT_EQ(*pane.originalDefaultTemplate(), "/templates/First.dvtemplate");
        ZUIResourceBrowserController::setDefaultTemplateURL(d, "/templates/Second.dvtemplate");
        EXPECT_TRUE(pane.haveAnyDefaultsChanged());
        EXPECT_EQ(*pane.originalDefaultTemplate(), "/templates/First.dvtemplate") << "remembered once";
        pane.restoreDefaultsNoPrompt();
        EXPECT_EQ(ZUIResourceBrowserController::defaultTemplateURL(d), "/templates/First.dvtemplate");
        EXPECT_FALSE(pane.haveAnyDefaultsChanged());
    }
    {
        d.removeObjectForKey(ZUIResourceBrowserDefaultTemplateURLKey);
        ZDGeneralPreferences pane;
        // Here the first comparison finds no template, and that is settled for this pane: a later
        // template isn't reported as a change. Restoring still clears it, so the two calls don't
        // mirror each other.
        EXPECT_FALSE(pane.haveAnyDefaultsChanged());
        ZUIResourceBrowserController::setDefaultTemplateURL(d, "/templates/Later.dvtemplate");
        EXPECT_FALSE(pane.haveAnyDefaultsChanged()) << "nothing remembered to differ from";
        pane.restoreDefaultsNoPrompt();
        EXPECT_EQ(ZUIResourceBrowserController::defaultTemplateURL(d), "");
    }
}

// An open pane follows changes made elsewhere: a new default template and the
// template choice at once, a change of units once, in the next turn.
TEST(PreferencePanes, OpenPanesFollowTemplateAndUnitChanges) {
    fnd::UserDefaults& d = standard();
    // The process id keeps apart two runs of the tests at the same time.
    const auto dir = std::filesystem::temp_directory_path() / ("zd-panes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string flow = (dir / "Flow.dvtemplate").string();
    { std::ofstream(flow) << "x"; }
    ZUIResourceBrowserController::setUseDocumentTemplatePreference(d, false);
    d.removeObjectForKey(ZUIResourceBrowserDefaultTemplateURLKey);
    // Held by a pointer so that the pane can be destroyed in the middle of the test, while the
    // settings it listens to go on changing.
    auto general = std::make_unique<ZDGeneralPreferences>();
    general->controlBox();
    general->updateUI();
    EXPECT_EQ(general->openTemplateMatrix()->cellAtRow(1, 0)->title(), "Use Template: Blank");
    ZUIResourceBrowserController::setDefaultTemplateURL(d, flow);
    // There is no updateUI call before this check: the pane hears of the change and renews the row
    // while the setter runs. The title is the file's name without directory and extension.
    EXPECT_EQ(general->openTemplateMatrix()->cellAtRow(1, 0)->title(), "Use Template: Flow");
    ZUIResourceBrowserController::setUseDocumentTemplatePreference(d, true);
    EXPECT_EQ(general->openTemplateMatrix()->selectedRow(), 1);
    EXPECT_TRUE(general->templateChooseButton()->isEnabled());
    ZUIResourceBrowserController::setUseDocumentTemplatePreference(d, false);
    EXPECT_EQ(general->openTemplateMatrix()->selectedRow(), 0);
    EXPECT_FALSE(general->templateChooseButton()->isEnabled());

    CanvasPreferences canvas;
    canvas.controlBox();
    d.setBool(ReturnInsertsNewlineKey, true);
    canvas.updateUI();
    // Row 0 stands for true, so the change to false below must show as a move to row 1.
    ASSERT_EQ(canvas.returnNewlineMatrix()->selectedRow(), 0);
    d.setBool(ReturnInsertsNewlineKey, false);
    // The default was changed before these posts, and the row stays where it is until updateUI
    // runs. Three posts ask for that call three times, and it may be made just once.
    for (int i = 0; i < 3; ++i) fnd::NotificationCenter::defaultCenter().post(UnitChangeNotification, nullptr);
    EXPECT_EQ(canvas.returnNewlineMatrix()->selectedRow(), 0) << "not in the same turn";
    EXPECT_TRUE(fnd::RunLoop::main().hasPendingPerform(&canvas, "updateUI", nullptr));
    // Turns the run loop until the row has moved, with a limit so that a pane that doesn't follow
    // fails the check below and can't hang the test.
    fnd::RunLoop::main().runUntil([&] { return canvas.returnNewlineMatrix()->selectedRow() == 1; }, fnd::DefaultRunLoopMode, 2);
    EXPECT_EQ(canvas.returnNewlineMatrix()->selectedRow(), 1);
    // Nothing is left waiting after the first update, so the three posts were joined into one
    // call.
    EXPECT_FALSE(fnd::RunLoop::main().hasPendingPerform(&canvas, "updateUI", nullptr));

    // A pane that went hears nothing more.
    general.reset();
    // These setters post notifications after the pane is gone. An observer it had left behind
    // would now be called on a destroyed object.
    ZUIResourceBrowserController::setDefaultTemplateURL(d, "");
    ZUIResourceBrowserController::setUseDocumentTemplatePreference(d, true);
    d.removeObjectForKey(ZUIResourceBrowserUseDocumentTemplateKey);
    d.removeObjectForKey(ReturnInsertsNewlineKey);
    std::filesystem::remove_all(dir);
}

// The hints name the modifier keys as this desktop's texts write them
// ("Alt-Return", "Alt-click", "Alt-Double-click"; Ctrl for Tab, which the
// window manager leaves to the program), in every state of their switches,
// and beside each Alt gesture a form the window manager never takes: Tab
// while drawing, the line's context menu, a right-click on the button.
TEST(PreferencePanes, HintsNameTheKeysAsWritten) {
    // controlBox() isn't called: the hint texts are worked out from the defaults and need no
    // controls.
    CanvasPreferences canvas;
    ZDModePreferences tools;
    struct Case {
        const char* key;
        bool on;
        // A function and not a string, because the text has to be asked for after the loop has set
        // the default; taken while the table is built, it would show the state before.
        std::function<std::string()> text;
        const char* expected;
    };
    const Case cases[] = {
        {ReturnInsertsNewlineKey, true, [&] { return canvas.returnText(); }, "Press Alt-Return to end editing"},
        {ReturnInsertsNewlineKey, false, [&] { return canvas.returnText(); }, "Press Alt-Return to begin a new line of text"},
        {TabInsertsTabKey, true, [&] { return canvas.tabText(); }, "Press Ctrl-Tab to edit the next shape"},
        {TabInsertsTabKey, false, [&] { return canvas.tabText(); }, "Press Ctrl-Tab to insert a tab character"},
        {"DoubleClickEndsLine", false, [&] { return tools.lineCreationText(); }, "Alt-click or press Tab to add a point"},
        {"DoubleClickEndsLine", true, [&] { return tools.lineCreationText(); }, "Double-click to end the line"},
        {"DoubleClickCreatesLabel", true, [&] { return tools.lineEditingText(); }, "Alt-Double-click, or Add Point in the line's context menu, to add a point"},
        {"DoubleClickCreatesLabel", false, [&] { return tools.lineEditingText(); }, "Alt-Double-click, or Add Label in the line's context menu, to add a label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.on ? " on" : " off"));
        standard().setBool(c.key, c.on);
        EXPECT_EQ(c.text(), c.expected);
    }
    // The hint tells what holding Alt gives, which is the opposite of the stored behaviour: with
    // the first selected object stored it offers the selection, and the other way round.
    const std::pair<const char*, const char*> aligns[] = {
        {AlignHelper::FirstSelectedObject, "Hold the Alt key while clicking an alignment button, or right-click it, to align based on selection"},
        {AlignHelper::Selection,
         "Hold the Alt key while clicking an alignment button, or right-click it, to align based on first object "
         "selected"}};
    for (const auto& [behavior, expected] : aligns) {
        standard().setString("AlignHelperBehaviorPreference", behavior);
        EXPECT_EQ(canvas.alignText(), expected);
    }
    for (const char* key : {ReturnInsertsNewlineKey, TabInsertsTabKey, "DoubleClickEndsLine", "DoubleClickCreatesLabel",
                            "AlignHelperBehaviorPreference"})
        standard().removeObjectForKey(key);
}

// Each pane is as tall as its controls: the window takes the pane's size,
// so a control below the pane's bottom would be cut off.
TEST(PreferencePanes, EveryPaneHoldsAllItsControls) {
    ZDGeneralPreferences general;
    CanvasPreferences canvas;
    ZDModePreferences tools;
    AppearancePreferences appearance;
    MultiTouchPreferences multiTouch;
    const std::pair<const char*, ZAPreferenceClient*> panes[] = {
        {"General", &general}, {"Canvas", &canvas}, {"Tools", &tools}, {"Appearance", &appearance},
        {"Multi-touch", &multiTouch}};
    for (const auto& [name, pane] : panes) {
        SCOPED_TRACE(name);
        kit::View* box = pane->controlBox();
        ASSERT_NE(box, nullptr);
        // A control's frame is in the box's coordinates, so its lower edge can be compared with
        // the box's height directly, wherever the box itself stands.
        for (const auto& v : box->subviews()) EXPECT_LE(v->frame().maxY(), box->frame().size.height);
    }
}

TEST(PreferencePanes, CanvasChoicesAndHints) {
    CanvasPreferences pane;
    pane.controlBox();
    // In the Return and the Tab choices alike, row 0 stores true and row 1 false. The hint then
    // names what the key with its modifier does, the reverse of what the plain key does.
    pane.returnNewlineMatrix()->selectCellAtRow(1, 0);
    pane.setValueForSender(pane.returnNewlineMatrix());
    EXPECT_FALSE(standard().boolForKey(ReturnInsertsNewlineKey));
    EXPECT_EQ(pane.returnText(), "Press Alt-Return to begin a new line of text");
    pane.returnNewlineMatrix()->selectCellAtRow(0, 0);
    pane.setValueForSender(pane.returnNewlineMatrix());
    EXPECT_TRUE(standard().boolForKey(ReturnInsertsNewlineKey));
    EXPECT_EQ(pane.returnText(), "Press Alt-Return to end editing");
    // The Tab hints name Ctrl+Tab: the window manager keeps Alt+Tab for itself.
    pane.tabMatrix()->selectCellAtRow(0, 0);
    pane.setValueForSender(pane.tabMatrix());
    EXPECT_EQ(pane.tabText(), "Press Ctrl-Tab to edit the next shape");
    pane.tabMatrix()->selectCellAtRow(1, 0);
    pane.setValueForSender(pane.tabMatrix());
    EXPECT_FALSE(standard().boolForKey(TabInsertsTabKey));
    EXPECT_EQ(pane.tabText(), "Press Ctrl-Tab to insert a tab character");
    // Chosen by tag and not by row, so this doesn't depend on the order in which the choices are
    // laid out.
    pane.alignMatrix()->selectCellWithTag(1);
    pane.setValueForSender(pane.alignMatrix());
    EXPECT_EQ(standard().stringForKey("AlignHelperBehaviorPreference"), "selection");
    EXPECT_EQ(pane.alignText(),
              "Hold the Alt key while clicking an alignment button, or right-click it, to align based on first object "
         "selected");
    // The hint shows its whole text within the pane: broken into lines that
    // the label is tall enough for.
    pane.updateUI();
    kit::WrappingLabel* hint = pane.alignHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->stringValue(), pane.alignText());
    EXPECT_LE(hint->frame().maxX(), pane.controlBox()->frame().size.width);
    // At a width of 10000 the text fits on one line, so a greater height at the real width proves
    // that it is broken there. The next check makes sure the label has room for that height.
    EXPECT_GT(hint->heightForWidth(hint->frame().size.width), hint->heightForWidth(10000)) << "the text takes two lines";
    EXPECT_LE(hint->heightForWidth(hint->frame().size.width), hint->frame().size.height);
    EXPECT_EQ(countPosts(ListViewPreferencesDidChangeNotification, [&] { pane.restoreDefaultsNoPrompt(); }), 1);
}

// Each choice of the Tools pane stores its value, and the stored value
// chooses the same row again (line editing's rows are the other way round).
TEST(PreferencePanes, ToolsChoicesStoreTheirValuesAndShowThemAgain) {
    ZDModePreferences pane;
    pane.controlBox();
    struct Case {
        kit::Matrix* matrix;
        int row;
        const char* key;
        long value;
    };
    // Cases that follow one another for the same key store different values, such as 2, 0 and 1,
    // so a handler that wrote nothing would fail at the second case at the latest. For line
    // creation row 1 stores 0, for line editing row 1 stores 1.
    const Case cases[] = {
        {pane.persistentMatrix(), 2, "Sticky Behavior", 2},
        {pane.persistentMatrix(), 0, "Sticky Behavior", 0},
        {pane.persistentMatrix(), 1, "Sticky Behavior", 1},
        {pane.lineCreationMatrix(), 1, "DoubleClickEndsLine", 0},
        {pane.lineCreationMatrix(), 0, "DoubleClickEndsLine", 1},
        {pane.lineEditingMatrix(), 1, "DoubleClickCreatesLabel", 1},
        {pane.lineEditingMatrix(), 0, "DoubleClickCreatesLabel", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " row " + std::to_string(c.row));
        ASSERT_NE(c.matrix, nullptr);
        c.matrix->selectCellAtRow(c.row, 0);
        pane.setValueForSender(c.matrix);
        EXPECT_EQ(standard().integerForKey(c.key), c.value);
        // Another row shown, then the stored value brings this one back.
        c.matrix->selectCellAtRow(c.row == 0 ? 1 : 0, 0);
        // Another row was chosen just before; without that, a call that did nothing would still
        // find the right row.
        pane.updateUI();
        EXPECT_EQ(c.matrix->selectedRow(), c.row);
    }
    standard().setBool("DoubleClickEndsLine", true);
    pane.updateUI();
    EXPECT_EQ(pane.lineCreationText(), "Double-click to end the line");
    standard().setBool("DoubleClickCreatesLabel", true);
    EXPECT_EQ(pane.lineEditingText(), "Alt-Double-click, or Add Point in the line's context menu, to add a point");
}

TEST(PreferencePanes, TheWindowShowsTheApplicationsPanes) {
    // Has to come before the shared controller is first asked for, so that the shared one is of
    // the application's class, which the cast below confirms.
    PreferencesController::install();
    auto& prefs = ZAPreferenceController::sharedPreferenceController();
    ASSERT_NE(dynamic_cast<PreferencesController*>(&prefs), nullptr);
    std::vector<std::string> titles;
    for (const auto& r : prefs.clientRecords()) titles.push_back(r.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Canvas", "Tools", "Appearance", "Multi-touch"}));
    for (const auto& r : prefs.clientRecords()) {
        SCOPED_TRACE(r.title);
        // Asserted because currentClient() is used right after it. Each pane must build controls
        // of some height when it is chosen.
        ASSERT_TRUE(prefs.setCurrentClientByIdentifier(r.identifier));
        ASSERT_NE(prefs.currentClient(), nullptr);
        EXPECT_GT(prefs.currentClient()->controlBox()->frame().size.height, 0);
    }
    // Multi-touch: the three switches.
    ASSERT_TRUE(prefs.setCurrentClientByIdentifier("com.zorvworks.ZorvDravel.MultiTouch"));
    auto* touch = dynamic_cast<MultiTouchPreferences*>(prefs.currentClient());
    ASSERT_NE(touch, nullptr);
    kit::Button* zoom = touch->checkboxForKey("EnableMultiTouchZoomGesture");
    ASSERT_NE(zoom, nullptr);
    zoom->setState(kit::ControlState::Off);
    touch->setValueForSender(zoom);
    EXPECT_FALSE(standard().boolForKey("EnableMultiTouchZoomGesture"));
    // Drops the shared controller so that later tests start from a new one. The references and
    // pointers into it, such as prefs and touch, mustn't be used after this.
    ZAPreferenceController::resetSharedPreferenceController();
}

// Restore Defaults… reaches the shown pane: enabled once one of its values
// differs, it asks first; Cancel keeps the value, Restore Defaults restores it.
TEST(PreferencePanes, RestoreDefaultsAsksThenRestoresTheShownPane) {
    PreferencesController::install();
    auto& prefs = ZAPreferenceController::sharedPreferenceController();
    prefs.showPreferencesPanel(nullptr);
    ASSERT_TRUE(prefs.setCurrentClientByIdentifier("com.zorvworks.ZorvDravel.Canvas"));
    // The item is made by hand and handed to the controller, which goes the way of a real menu:
    // ask whether it answers the action, validate the item, perform it.
    kit::MenuItem item("Restore Defaults\u2026", kit::Selector("restoreDefaults:"));
    ASSERT_TRUE(prefs.respondsTo(item.action()));
    standard().removeObjectForKey(TabInsertsTabKey);
    // Read after the user's value is removed, so this is the default itself. The test then works
    // with its opposite and holds whichever way the default is set.
    const bool factory = standard().boolForKey(TabInsertsTabKey);
    EXPECT_FALSE(prefs.validateMenuItem(item)) << "nothing to restore";
    standard().setBool(TabInsertsTabKey, !factory);
    EXPECT_TRUE(prefs.validateMenuItem(item));
    std::string asked;
    // Cancel is the second button and comes first here because it leaves the changed value for the
    // next round; after a restore there would be nothing left to ask about.
    for (long answer : {kit::AlertSecondButtonReturn, kit::AlertFirstButtonReturn}) {
        kit::testing::setAlertResponder([&](const kit::Alert& a) {
            asked = a.messageText();
            EXPECT_EQ(a.buttonTitles(), (std::vector<std::string>{"Restore Defaults", "Cancel"}));
            return answer;
        });
        prefs.perform(item.action(), &item);
        // The question is answered while events are processed, not necessarily inside perform(),
        // so the value is checked after a few rounds.
        for (int i = 0; i < 5; ++i) kit::Application::shared().processEvents();
        EXPECT_EQ(asked, "Restore the defaults of the Canvas preferences?");
        EXPECT_EQ(standard().boolForKey(TabInsertsTabKey), answer == kit::AlertSecondButtonReturn ? !factory : factory);
    }
    EXPECT_FALSE(prefs.validateMenuItem(item));
    kit::testing::setAlertResponder(nullptr);
    // The window is taken off the screen before its controller is dropped.
    if (prefs.window()) prefs.window()->orderOut(nullptr);
    ZAPreferenceController::resetSharedPreferenceController();
}

// Every pane fits the screen's visible area, on a 1280 x 800 screen and on
// one whose panels leave less: the window's frame stays inside, and where
// the pane is taller than the room it scrolls, so that each of its controls
// can be brought into the window.
TEST(PreferencePanes, EveryPaneFitsTheVisibleAreaAndEachControlCanBeReached) {
    PreferencesController::install();
    auto& prefs = ZAPreferenceController::sharedPreferenceController();
    kit::Window* w = prefs.window();
    ASSERT_NE(w, nullptr);
    for (const draw::Rect visible : {draw::Rect(0, 0, 1280, 800), draw::Rect(0, 40, 1280, 400)}) {
        SCOPED_TRACE(visible.size.height);
        kit::testing::setScreensForTesting({visible});
        // Places the window 100 below the top of the visible area and 300 high: on the first
        // screen from 400 to 700, on the second, whose top is at 440, from 40 to 340.
        w->setFrame({200, visible.maxY() - 100 - 300, 500, 300});
        prefs.showPreferencesPanel(nullptr);
        for (const auto& r : prefs.clientRecords()) {
            SCOPED_TRACE(r.title);
            ASSERT_TRUE(prefs.setCurrentClientByIdentifier(r.identifier));
            // Read after the pane is chosen, because the window takes a new size with each pane.
            const draw::Rect f = w->frame();
            EXPECT_GE(f.minY(), visible.minY());
            EXPECT_LE(f.maxY(), visible.maxY());
            EXPECT_GE(f.minX(), visible.minX());
            EXPECT_LE(f.maxX(), visible.maxX());
            // As a lambda it can run again after the frame changes, and it reads the height anew
            // each time. A failed ASSERT inside it leaves just the lambda, so the remaining panes
            // are still checked.
            auto expectEveryControlReachable = [&] {
                const double height = w->frame().size.height;
                kit::View* content = w->contentView();
                ASSERT_NE(content, nullptr);
                EXPECT_LE(content->frame().size.height, height + 1e-6) << "the content runs past the window";
                kit::View* box = prefs.currentClient()->controlBox();
                ASSERT_NE(box, nullptr);
                for (const auto& control : box->subviews()) {
                    if (control->isHidden()) continue;
                    // Scrolls whatever holds the box until the control shows. The position is
                    // worked out afterwards, so a control that can't be scrolled into the window
                    // is found outside its height.
                    box->scrollRectToVisible(control->frame());
                    const draw::Rect inContent = content->convertRectFromView(control->frame(), box);
                    EXPECT_GE(inContent.minY(), -1e-6) << "a control out of reach";
                    EXPECT_LE(inContent.maxY(), height + 1e-6) << "a control out of reach";
                }
            };
            expectEveryControlReachable();
            // Made shorter afterwards (the window manager's frame known
            // once the window is shown), the pane scrolls too.
            w->setFrame({f.minX(), f.minY() + 120, f.size.width, f.size.height - 120});
            // The frame set above starts 120 higher and is 120 shorter, so its top edge stays
            // while the bottom moves up, as when a window is made shorter from below.
            expectEveryControlReachable();
        }
    }
    // Takes the made-up screens away, so that later tests don't lay their windows out on them.
    kit::testing::setScreensForTesting({});
    ZAPreferenceController::resetSharedPreferenceController();
}

TEST(PreferencePanes, ApplicationDefaultsAndAccessors) {
    fnd::UserDefaults d("");
    PreferencesController::setUpDravelDefaults(d);
    EXPECT_EQ(d.stringForKey("ExportDravelPreferredFileType"), "auto");
    EXPECT_FALSE(d.boolForKey("ExportOutlinerCompress"));
    // The accessors below read the standard defaults, so these need the application's values as
    // well as the separate store above.
    PreferencesController::setUpDravelDefaults(standard());
    // The accessors turn stored words into numbers and back: "auto" is read as 1, and setting 2
    // stores "package".
    EXPECT_EQ(PreferencesController::exportDravelPreferredFileType(), 1);
    PreferencesController::setExportDravelPreferredFileType(2);
    EXPECT_EQ(standard().stringForKey("ExportDravelPreferredFileType"), "package");
    PreferencesController::setExportEPSPreview(3);
    EXPECT_EQ(standard().stringForKey("EPSPreview"), "EPSI");
    EXPECT_EQ(PreferencesController::exportEPSPreview(), 3);
    PreferencesController::setExportEPSPreview(7);  // not a value: unchanged
    EXPECT_EQ(PreferencesController::exportEPSPreview(), 3);
    standard().setBool("EnableHapticFeedbackForGuides", true);
    // The switch for guides isn't enough on its own; the general one has to be on too. Once it is,
    // the steppers still report false, as they have a switch of their own that wasn't set here.
    EXPECT_FALSE(PreferencesController::isHapticFeedbackForGuidesEnabled());
    standard().setBool("EnableHapticFeedback", true);
    EXPECT_TRUE(PreferencesController::isHapticFeedbackForGuidesEnabled());
    EXPECT_FALSE(PreferencesController::isHapticFeedbackForSteppersEnabled());
}

}  // namespace
