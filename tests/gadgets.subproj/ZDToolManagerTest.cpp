// The shared tool list ("Tool Ordering"): every tool once with its hot key,
// a stored reordering, the tools' tips and their inspect flag.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/Value.h"
#include "gadgets.subproj/ZDBezierPointsTool.h"
#include "gadgets.subproj/ZDBrowseTool.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDHandTool.h"
#include "gadgets.subproj/ZDMagnetTool.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDToolManager.h"

namespace {

// Checks the shared tool list and what the tools say about themselves. The list is rebuilt from
// class names stored under ToolOrderingPreferenceKey: a test stores an ordering, applies it with
// reloadTools(false) and goes back to the default with reloadTools(true), so that later tests find
// the whole list again. Tests of hot keys, tips and flags build their own tool objects where they
// need a fresh state, since a change to a shared tool would reach every other user of the list.
fnd::UserDefaults& defaults() { return fnd::UserDefaults::standardUserDefaults(); }

// Keeps the order and any repeats, so comparing the result checks the sequence too, and a mismatch
// prints names instead of pointers.
std::vector<std::string> labels(const std::vector<ZDTool*>& tools) {
    std::vector<std::string> out;
    for (ZDTool* t : tools) out.push_back(t->label());
    return out;
}

TEST(ToolManager, TheFactoryListHoldsEveryToolOnceWithItsHotKey) {
    ZDToolManager& m = ZDToolManager::sharedToolManager();
    EXPECT_EQ(labels(m.floatingTools()),
              (std::vector<std::string>{"Selection", "Shape", "Line", "Text", "Pen", "Diagramming", "Point Editor",
                                        "Artboard", "Style Brush", "Rubber Stamp", "Magnet", "Browse", "Hand", "Zoom"}));
    EXPECT_EQ(m.allTools().size(), 15u);  // with the divider
    std::string keys;
    // Keys are gathered in list order, so a key given to the wrong tool fails just as a missing
    // one does.
    for (ZDTool* t : m.floatingTools()) keys += static_cast<char>(t->hotKey());
    // The literals join into one string of 14 characters, one for each label above: v is
    // Selection, c is Line, and the space before z is Hand.
    EXPECT_EQ(keys, "vscted" "faw" "rmb z");
    // The divider is missing from floatingTools, so it is looked up by class in the full list.
    EXPECT_EQ(m.classNameOfTool(m.firstToolOfClass<ZDDividerTool>()), "ZDDividerTool");
    // A superclass finds the first of its subclasses.
    EXPECT_EQ(m.firstToolOfClass<ZDGraphicTool>()->label(), "Shape");
    EXPECT_EQ(m.firstToolOfClass<ZDLineTool>()->label(), "Line");
}

TEST(ToolManager, AReorderingKeepsTheToolObjectsAndAnUnknownClassIsLoggedAndSkipped) {
    ZDToolManager& m = ZDToolManager::sharedToolManager();
    // The list's address is kept to show that a reload refills the same list, which leaves
    // pointers to it valid.
    const auto* list = &m.allTools();
    ZDTool* line = m.firstToolOfClass<ZDLineTool>();
    line->setHotKey('q');  // state that must survive
    int posted = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        "ActiveToolPreferencesDidChangeNotification", &m, [&](const fnd::Notification&) { ++posted; });
    // Capturing has to start before the reload, which is when the unknown name is logged.
    fnd::LogCapture log;
    // Five names go in and four tools come out: Line, Selection, Line and the divider. The unknown
    // name leaves no gap, so the second Line lands at index 2.
    defaults().setObject(ToolOrderingPreferenceKey,
                         fnd::array({"ZDLineTool", "NoSuchTool", "ZDSelectionTool", "ZDLineTool", "ZDDividerTool"}));
    m.reloadTools(false);
    EXPECT_TRUE(log.contains("Unknown tool NoSuchTool"));
    // One reload posts one notification, however many names it reads.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(&m.allTools(), list);  // the same live list
    ASSERT_EQ(m.allTools().size(), 4u);
    EXPECT_EQ(m.allTools()[0].get(), line);
    EXPECT_EQ(m.allTools()[2].get(), line);  // named twice: the same object
    EXPECT_EQ(line->hotKey(), U'q');
    EXPECT_EQ(labels(m.floatingTools()), (std::vector<std::string>{"Line", "Selection", "Line"}));
    // Restoring the default brings every tool back.
    m.reloadTools(true);
    EXPECT_EQ(m.allTools().size(), 15u);
    EXPECT_EQ(m.firstToolOfClass<ZDLineTool>(), line);
    EXPECT_EQ(posted, 2);
}

// Each palette tool names itself and what it does, with its hot key in
// parentheses where the @ stands.
TEST(ToolManager, EveryPaletteToolHasItsOwnTipWithItsHotKey) {
    ZDToolManager& m = ZDToolManager::sharedToolManager();
    const std::map<std::string, std::string> tips = {
        {"Selection", "Selection Tool@: Select, resize, or reshape objects"},
        {"Shape", "Shape Tool@: Create shapes"},
        {"Line", "Line Tool@: Draw lines or connect objects"},
        {"Text", "Text Tool@: Create new text or edit existing text"},
        {"Pen", "Pen Tool@: Draw custom shapes"},
        {"Diagramming", "Diagram@: Create connected graphics in the current Diagram Style"},
        {"Point Editor", "Point Editor@: manipulate shape points"},
        {"Artboard", "Artboard Tool@: Create artboards"},
        {"Style Brush", "Style Brush@: Replicate an object's styles"},
        {"Rubber Stamp", "Rubber Stamp@: Replicate an object"},
        {"Magnet", "Magnet Tool@: Create or edit shapes' magnets"},
        {"Browse", "Action Browse Tool@: Click an object to perform its action"},
        {"Hand", "Hand@: Drag the canvas around"},
        {"Zoom", "Zoom Tool@: Click or drag to zoom in; Alt-click to zoom out"}};
    // Equal sizes and a successful lookup for each label together catch a new tool without a tip
    // here as well as a tip whose tool is gone.
    ASSERT_EQ(m.floatingTools().size(), tips.size());
    for (ZDTool* t : m.floatingTools()) {
        auto it = tips.find(t->label());
        ASSERT_NE(it, tips.end()) << t->label();
        std::string expected = it->second;
        // The hot key string brings its own leading space, so "Selection Tool@:" becomes
        // "Selection Tool (v):" for the key v.
        expected.replace(expected.find('@'), 1, t->parentheticalHotKeyString());
        // An empty string would still match the built tip, so a lost hot key has to be caught
        // separately.
        EXPECT_NE(t->parentheticalHotKeyString(), "") << t->label();
        EXPECT_EQ(t->toolTip(), expected) << t->label();
    }
    // Without a hot key the parentheses go too.
    ZDLineTool line;
    ZDTextTool text;
    ZDBrowseTool browse;
    ZDHandTool hand;
    ZDBezierPointsTool points;
    // These tools were built here and never given a hot key, so nothing stands between the name
    // and the colon.
    const std::pair<const ZDTool*, const char*> bare[] = {
        {&line, "Line Tool: Draw lines or connect objects"},
        {&text, "Text Tool: Create new text or edit existing text"},
        {&browse, "Action Browse Tool: Click an object to perform its action"},
        {&hand, "Hand: Drag the canvas around"},
        {&points, "Point Editor: manipulate shape points"}};
    for (const auto& [tool, expected] : bare) EXPECT_EQ(tool->toolTip(), expected);
}

// The point editor is chosen for a stretch of editing, and its presses select.
TEST(ToolManager, ThePointEditorIsAlwaysStickyAndLetsPressesChangeTheSelection) {
    ZDBezierPointsTool points;
    EXPECT_TRUE(points.alwaysSticky());
    EXPECT_TRUE(points.allowsGraphicSelectionChanges());
}

TEST(ToolManager, ToolTipsCarryTheHotKeyInParenthesesAndSpaceByName) {
    ZDSelectionTool selection;
    EXPECT_EQ(selection.toolTip(), "Selection Tool: Select, resize, or reshape objects");
    selection.setHotKey('v');
    EXPECT_EQ(selection.toolTip(), "Selection Tool (v): Select, resize, or reshape objects");
    selection.setHotKey(' ');
    EXPECT_EQ(selection.parentheticalHotKeyString(), " (Space)");
    // The inspect flag tells once per change.
    int posted = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ToolPreferencesDidChangeNotification, &selection, [&](const fnd::Notification&) { ++posted; });
    // Of the three calls only the change from false to true posts: the flag starts out false, and
    // the last call repeats the value it already has.
    selection.setInspectTool(false);
    selection.setInspectTool(true);
    selection.setInspectTool(true);
    EXPECT_EQ(posted, 1);
    // Both pictures follow the stem.
    ZDMagnetTool magnet;
    // Only the ending differs between the two names, -Normal for the plain picture and -Selected
    // for the alternate one.
    EXPECT_EQ(magnet.imageName(), "MagnetTool-Normal");
    EXPECT_EQ(magnet.alternateImageName(), "MagnetTool-Selected");
}

}  // namespace
