// The registry's layouts: first launch, the three built-in workspaces, saved
// ones, what a configuration list may hold, and what is kept in the defaults.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "InspectorTestSupport.h"
#include "PaneTestSupport.h"
#include "kit/Screen.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDWorkspaceSheet.h"
#include "kit/FontPanel.h"
#include "stencils/ZDFloatingStencilWindowController.h"

using namespace inspectortest;
namespace cfg = ZDInspectorConfiguration;

namespace {

// Drives the registry through whole layout changes and then compares its controllers, its
// configuration values and the stored defaults. The small helpers build the nested class,
// identifier and tabs dictionaries that the loading tests hand to the workspace; other tests start
// from restoreWorkspace and switch layouts from there. A relaunch is played by a second
// ZDInspectorRegistry over the same defaults, so its layout has to come from what the first one
// stored. The colour and font panels and the notification center are shared by the whole process,
// so their state carries over from one registry to the next within a test.
fnd::Value tab(const std::string& id) {
    return fnd::Value(fnd::Dictionary{{"class", fnd::Value("ZDContainingInspector")}, {"identifier", fnd::Value(id)}});
}

// The tabs are taken by value and moved in, so a caller can pass a braced list. An empty list
// still gives a "tabs" key holding an array of size 0, which is a different case from a missing
// key or a value of another type.
fnd::Value window(const std::string& id, fnd::Array tabs) {
    return fnd::Value(fnd::Dictionary{{"class", fnd::Value("ZDTabbedInspector")},
                                      {"identifier", fnd::Value(id)},
                                      {"tabs", fnd::Value(std::move(tabs))}});
}

// Other tests index these lists directly, [0] for the sidebar and [1] for the stencils-only
// window, so the order inside the lists matters as well as their size.
TEST_F(RegistryTest, TheShippedListsNameTheBuiltInLayouts) {
    ASSERT_EQ(cfg::shippedConfigurations("RulerInspectors").size(), 1u);
    const fnd::Array embedded = cfg::shippedConfigurations("EmbeddedInspectors");
    // Asserted rather than expected, because the next line reads element 1.
    ASSERT_EQ(embedded.size(), 2u);
    EXPECT_EQ(embedded[1]["tabs"][0]["identifier"], fnd::Value(StencilInspectorGroupIdentifier));
    // Three is the smallest count that resetToDefaultWorkspace takes for Palettes, so a shorter
    // list would make a reset from Palettes land on another layout.
    EXPECT_GE(cfg::shippedConfigurations("FloatingTabless").size(), 3u);
    EXPECT_TRUE(cfg::shippedConfigurations("NoSuchList").empty());
}

TEST_F(RegistryTest, FirstLaunchTakesTheShippedRulerAndSidebarAndMakesNoFloatingWindow) {
    std::vector<std::string> posted;
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Declared after posted, so the tokens are destroyed before the vector that the callbacks
    // write to.
    std::vector<fnd::ObserverToken> tokens;
    // The name is captured by value, since the loop variable ends with its round, while posted is
    // captured by reference to gather the names in the order they arrive.
    for (const char* name : {RulerConfigurationNotification, InfoConfigurationNotification, ToolConfigurationNotification})
        tokens.push_back(center.addObserver(name, nullptr, [&posted, name](const fnd::Notification&) { posted.push_back(name); }));
    registry->restoreWorkspace();
    EXPECT_EQ(registry->rulerConfiguration(), cfg::shippedConfigurations("RulerInspectors")[0]);
    EXPECT_EQ(registry->sidebarInspectorConfiguration(), cfg::shippedConfigurations("EmbeddedInspectors")[0]);
    EXPECT_TRUE(registry->controllers().empty());
    EXPECT_TRUE(registry->hasEmbeddedInspectors());
    // Comparing the whole vector checks the order, ruler then info then tool, and also the number
    // of posts: a name posted twice would fail here.
    EXPECT_EQ(posted, (std::vector<std::string>{RulerConfigurationNotification, InfoConfigurationNotification,
                                                ToolConfigurationNotification}));
    EXPECT_EQ(registry->sharedWorkspaces(), (std::vector<std::string>{"Sidebar", "Floating", "Palettes"}));
}

TEST_F(RegistryTest, FloatingMakesAWindowPerEntryAndNoSidebar) {
    registry->restoreWorkspace();
    registry->switchToFloating();
    // The switch must be over when the call returns, or the windows looked at below could still
    // belong to a change in progress.
    EXPECT_EQ(registry->isSwitching(), 0);
    // This is a copy of the list. The registry's own list is emptied by the switch back to the
    // default workspace, and the last check of the test still needs controllers[0].
    const auto controllers = registry->controllers();
    ASSERT_EQ(controllers.size(), cfg::shippedConfigurations("EmbeddedInspectors").size());
    EXPECT_FALSE(registry->hasEmbeddedInspectors());
    // The inspectors show; the stencils-only window waits for the stencil command.
    EXPECT_TRUE(controllers[0]->isVisible());
    EXPECT_FALSE(controllers[1]->isVisible());
    EXPECT_TRUE(registry->floatingStencilWindows().empty());
    // The layout is kept as the current workspace.
    const fnd::Value stored = defaults.objectForKey(ZIWorkspace::inspectorPreference());
    // No sidebar is stored as an empty dictionary, not as a missing key. The loading tests below
    // set the same value when they want floating windows alone.
    EXPECT_EQ(stored["sidebarInspectorConfiguration"], fnd::Value(fnd::Dictionary{}));
    EXPECT_EQ(stored["floatingInspectorConfiguration"].size(), 2u);

    registry->switchToDefaultWorkspace();
    EXPECT_TRUE(registry->controllers().empty());
    EXPECT_TRUE(registry->hasEmbeddedInspectors());
    EXPECT_FALSE(controllers[0]->isVisible()) << "the old window is ordered out";
}

TEST_F(RegistryTest, PalettesCascadesItsWindowsAndReplacesTheStencilsWindow) {
    registry->restoreWorkspace();
    registry->switchToFloatingTabless();
    const auto controllers = registry->controllers();
    const fnd::Array tabless = cfg::shippedConfigurations("FloatingTabless");
    ASSERT_EQ(controllers.size(), tabless.size());
    // One fewer than the entries, because the stencils-only window stays hidden and a floating
    // stencil window takes its place. With three entries, two would be visible.
    EXPECT_EQ(visibleControllers(), tabless.size() - 1);
    // Each window is compared with those placed before it, so every pair is checked once: three
    // windows give the pairs 1-0, 2-0 and 2-1.
    for (std::size_t i = 1; i < controllers.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(topLeft(controllers[i]->window()->frame()), topLeft(controllers[j]->window()->frame()))
                << "window " << i << " avoids window " << j << ", placed before it";
    // The stencils-only window gives way to a floating stencil window hanging from its top-left corner.
    ASSERT_EQ(registry->floatingStencilWindows().size(), 1u);
    // The window is found by its tabs and not by its place in the list. The result is dereferenced
    // at once, which relies on the shipped list having an entry whose one tab is the stencil
    // group.
    const auto& stencils = *std::find_if(controllers.begin(), controllers.end(), [](auto& c) {
        return c->inspector()->tabIdentifiers() == std::vector<std::string>{StencilInspectorGroupIdentifier};
    });
    // (Moved onto the screen where hanging there would leave it.)
    const draw::Rect placed = registry->floatingStencilWindows()[0]->window()->frame();
    const draw::Point corner = topLeft(stencils->window()->frame());
    // The y axis points up and a rectangle's origin is its bottom edge, so the gap and the full
    // height are both taken from the corner. With a corner at y 700, a gap of 10 and a height of
    // 200, the origin would be at y 490 and the top at 690.
    draw::Rect hung{corner.x, corner.y - ZDFloatingStencilWindowController::TopGap - placed.size.height,
                    placed.size.width, placed.size.height};
    // The expected rectangle goes through the same correction as the real window. The screen is
    // picked from the uncorrected position, so the line works wherever the cascade put the corner.
    hung = ZDFloatingStencilWindowController::frameKeptOnScreen(hung, kit::Screen::screenForRect(hung).visibleFrame());
    // Where that is off the screen, its border (two points on the offscreen
    // platform) comes onto it too.
    EXPECT_NEAR(placed.origin.x, hung.origin.x, 2);
    EXPECT_NEAR(topLeft(placed).y, hung.maxY(), 2);
    EXPECT_FALSE(registry->hasEmbeddedInspectors());

    // Reset to Default follows the number of windows: three or more is Palettes.
    registry->resetToDefaultWorkspace();
    EXPECT_EQ(registry->controllers().size(), tabless.size());
    // The other two outcomes of a reset: two windows lead back to Floating, and no window at all
    // leads back to the sidebar.
    registry->switchToFloating();
    registry->resetToDefaultWorkspace();
    EXPECT_EQ(registry->controllers().size(), 2u);
    registry->switchToDefaultWorkspace();
    registry->resetToDefaultWorkspace();
    EXPECT_TRUE(registry->controllers().empty());
}

// A floating stencil window says in its configuration whether it is
// minimised ("miniature") or not shown ("hidden"), and a configuration loaded
// shows, hides or minimises it. The workspace keeps a minimised window
// minimised: the next launch brings it back so.
TEST_F(RegistryTest, AMinimisedFloatingStencilWindowComesBackMinimised) {
    registry->restoreWorkspace();
    ZDFloatingStencilWindow* minimised = registry->addFloatingStencil("/stencils/Arrows.dvstencil", {200, 700}, true, true);
    ZDFloatingStencilWindow* shown = registry->addFloatingStencil("/stencils/Network.dvstencil", {600, 700}, true, true);
    ASSERT_TRUE(minimised && shown);
    // As the desktop's title-bar button does.
    minimised->window()->miniaturize();
    ASSERT_TRUE(minimised->window()->isMiniaturized());

    // A minimised window is not visible either, yet it must carry "miniature" alone and not
    // "hidden" as well. A shown window carries neither key, and the value written is the text
    // "YES", not a boolean.
    const struct {
        const char* name;
        ZDFloatingStencilWindow* window;
        bool miniature, hidden;
    } states[] = {{"minimised", minimised, true, false}, {"shown", shown, false, false}};
    for (const auto& c : states) {
        SCOPED_TRACE(c.name);
        const fnd::Value config = c.window->configuration();
        EXPECT_EQ(config.contains("miniature"), c.miniature);
        EXPECT_EQ(config.contains("hidden"), c.hidden);
        if (c.miniature) { EXPECT_EQ(config["miniature"].stringValue(), "YES"); }
    }

    // Loading a configuration restores the state it names.
    const struct {
        // The name labels the trace and is also the key added to the configuration. The row
        // without a name adds nothing and loads the configuration of a plainly shown window.
        const char* name;
        fnd::Value state;
        bool visible, miniaturized;
    } loads[] = {{"miniature", fnd::Value("YES"), false, true}, {"hidden", fnd::Value("YES"), false, false}, {"", {}, true, false}};
    for (const auto& l : loads) {
        SCOPED_TRACE(l.name);
        ZDFloatingStencilWindowController again("/stencils/Arrows.dvstencil");
        // Each round starts again from the shown window's configuration, which holds neither key,
        // so the key added is the one difference between the rounds.
        fnd::Value config = shown->configuration();
        if (*l.name) config.mutableDictionary()[l.name] = l.state;
        again.loadConfiguration(config);
        EXPECT_EQ(again.isVisible(), l.visible);
        EXPECT_EQ(again.window()->isMiniaturized(), l.miniaturized);
        if (!*l.name) { EXPECT_FALSE(again.configuration().contains("hidden")); }
        if (!*l.name) { EXPECT_FALSE(again.configuration().contains("miniature")); }
        again.close();
    }

    // The minimising was stored at once; the next launch comes back to it.
    ZDInspectorRegistry relaunched;
    // The stencil windows are set before restoreWorkspace, because the restore itself already
    // brings floating stencil windows back.
    relaunched.setStencilWindows(&stencilWindows);
    relaunched.restoreWorkspace();
    ASSERT_EQ(relaunched.floatingStencilWindows().size(), 2u);
    const auto& back = relaunched.floatingStencilWindows();
    // Windows return in the order they were added, so index 0 is the minimised one and index 1 the
    // shown one.
    EXPECT_EQ(back[0]->stencilPath(), "/stencils/Arrows.dvstencil");
    EXPECT_TRUE(back[0]->window()->isMiniaturized()) << "minimised as it was left";
    EXPECT_TRUE(back[1]->isVisible());
    EXPECT_FALSE(back[1]->window()->isMiniaturized());
    // Brought back from the task bar: stored as shown.
    minimised->window()->deminiaturize(nullptr);
    // A new registry is needed here, since relaunched read the defaults before the window was
    // brought back and would still show the earlier state.
    ZDInspectorRegistry third;
    third.setStencilWindows(&stencilWindows);
    third.restoreWorkspace();
    ASSERT_EQ(third.floatingStencilWindows().size(), 2u);
    EXPECT_FALSE(third.floatingStencilWindows()[0]->window()->isMiniaturized());
    EXPECT_TRUE(third.floatingStencilWindows()[0]->isVisible());
    // Each of the three registries made windows of its own over the same defaults, so each has to
    // remove its own.
    third.removeAllFloatingWindows();
    relaunched.removeAllFloatingWindows();
    registry->removeAllFloatingWindows();
}

// A height counts when it is above zero, whether it is stored as a number or as text: 300 gives
// 300 and "450" gives 450. A missing height, 0 and -5 all fall back to 800.
TEST_F(RegistryTest, AWindowIsAsHighAsItsEntrySaysOr800) {
    struct Case {
        fnd::Value height;
        double expected;
    } cases[] = {{fnd::Value(), 800}, {fnd::Value(300LL), 300}, {fnd::Value("450"), 450}, {fnd::Value(-5LL), 800},
                 {fnd::Value(0LL), 800}};
    fnd::Array list;
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives the identifiers "1" to "5", so no two windows in the list share one.
        fnd::Value d = window(std::to_string(++n), {tab("Style")});
        // The first case leaves the key out altogether instead of storing a null under it.
        if (!c.height.isNull()) d.set("height", c.height);
        list.push_back(d);
    }
    // With the sidebar emptied and the floating list replaced, loadConfigurations builds one
    // window for each case and nothing else, which lets the loop below pair them by index.
    registry->workspace().setSidebarInspectorConfiguration(fnd::Value(fnd::Dictionary{}));
    registry->workspace().setFloatingInspectorConfiguration(fnd::Value(list));
    registry->loadConfigurations();
    const auto controllers = registry->controllers();
    ASSERT_EQ(controllers.size(), std::size(cases));
    for (std::size_t i = 0; i < controllers.size(); ++i)
        EXPECT_DOUBLE_EQ(controllers[i]->window()->frame().size.height, cases[i].expected) << "case " << i;
}

// Six entries go in and two windows come out. An entry that fails as a whole costs its window and
// one log line, while a bad tab inside a good entry costs just that tab.
TEST_F(RegistryTest, EntriesThatCannotBeBuiltAreLoggedAndSkipped) {
    fnd::Value wrongTabs = window("w3", {});
    // The key is present but holds text where an array belongs, unlike w5 below, whose array is
    // there but empty.
    wrongTabs.set("tabs", "Style");
    // One good tab, one of an unknown class and one whose identifier is a number. The window must
    // survive with the good tab alone.
    fnd::Value mixed = window("w4", {tab("Kept"), fnd::Value(fnd::Dictionary{{"class", fnd::Value("Nope")},
                                                                             {"identifier", fnd::Value("x")}}),
                                     fnd::Value(fnd::Dictionary{{"class", fnd::Value("ZDContainingInspector")},
                                                                {"identifier", fnd::Value(7LL)}})});
    fnd::Value unknown = window("w2", {tab("Style")});
    unknown.set("class", "ZDUnknownInspector");
    // The four bad entries stand between the two good ones, so w4 is reached only if a failure
    // does not stop the loading.
    const fnd::Array list{window("w1", {tab("Style")}), unknown, fnd::Value("a string"), wrongTabs,
                          window("w5", {}), mixed};
    registry->workspace().setSidebarInspectorConfiguration(fnd::Value(fnd::Dictionary{}));
    registry->workspace().setFloatingInspectorConfiguration(fnd::Value(list));
    // Capturing starts after the lists are set, so the counts below cover the loading alone.
    fnd::LogCapture log;
    registry->loadConfigurations();
    const auto controllers = registry->controllers();
    ASSERT_EQ(controllers.size(), 2u);
    EXPECT_EQ(controllers[0]->inspectorIdentifier(), "w1");
    EXPECT_EQ(controllers[1]->inspector()->tabIdentifiers(), std::vector<std::string>{"Kept"});
    // The four are the unknown class, the bare string, the tabs given as text and the window
    // without tabs. The two bad tabs of w4 are counted under the skipped-tab message instead.
    EXPECT_EQ(log.count("Exception raised while creating inspector from plist"), 4u);
    EXPECT_TRUE(log.contains("Exception raised while creating inspector from plist ZDUnknownInspector"));
    EXPECT_EQ(log.count("Inspector tab skipped"), 2u);
}

TEST_F(RegistryTest, PanesNotBuiltYetAreLeftOutWithOneLineAndAliasesNameTheirPanes) {
    fnd::Value t = tab("Style");
    t.set("subInspectors", fnd::Value(fnd::Array{fnd::Value(fnd::Dictionary{{"class", fnd::Value("ZDIFill")}}),
                                                 fnd::Value(fnd::Dictionary{{"class", fnd::Value("ZDIStroke")}})}));
    fnd::LogCapture log;
    // The second argument receives an error text. It is null here because the log is what gets
    // examined.
    auto made = ZDTabbedInspector::makeWithDictionary(window("w", {t}), nullptr);
    ASSERT_TRUE(made);
    // The tab names two panes, and the line is expected once for the whole build, not once per
    // pane.
    EXPECT_EQ(log.count("not built yet"), 1u);
    // The last row has no alias and must come back unchanged, so an identifier that is already
    // canonical can be passed through again without harm.
    struct Alias {
        const char* given;
        const char* pane;
    } aliases[] = {{"com.zorvworks.ZorvDravel.ImageInspector", "com.zorvworks.ZorvDravel.ImagePlacementInspector"},
                   {"com.zorvworks.ZorvDravel.TypeFontInspector", "com.zorvworks.ZorvDravel.TypeCharacterInspector"},
                   {"TextPositionInspector", "TypeTextInspector"},
                   {"com.zorvworks.ZorvDravel.FillInspector", "com.zorvworks.ZorvDravel.FillInspector"}};
    for (const auto& a : aliases) EXPECT_EQ(cfg::canonicalPaneIdentifier(a.given), a.pane);
}

TEST_F(RegistryTest, ASavedWorkspaceComesBackWithItsRulerAndPanels) {
    registry->restoreWorkspace();
    const fnd::Value ruler(fnd::Dictionary{{"identifier", fnd::Value("my ruler")}});
    registry->setRulerConfiguration(ruler);
    registry->switchToFloating();
    // Set a second time because a change of layout can bring in a ruler of its own, as the switch
    // to the default workspace does below. The save must find this one in place.
    registry->setRulerConfiguration(ruler);
    kit::ColorPanel& colors = kit::ColorPanel::shared();
    colors.orderFrontPanel();
    colors.setFrame({40, 60, 240, 380}, false);
    kit::FontPanel* fonts = kit::FontManager::shared().fontPanel(true);
    fonts->setFrame({700, 80, 300, 260}, false);
    // The save takes the layout as it stands at this moment, so the ruler and both panels have to
    // be arranged before it.
    ASSERT_TRUE(ZDWorkspaceSheet::saveCurrentLayoutAs(*registry, "Review"));
    // Saved workspaces are listed after the built-in ones, with the newest last.
    EXPECT_EQ(registry->sharedWorkspaces().back(), "Review");

    registry->switchToDefaultWorkspace();
    EXPECT_NE(registry->rulerConfiguration(), ruler);
    // The colour panel is moved and hidden, so the frame and visibility checked after the switch
    // cannot be left over from before the save.
    colors.setFrame({400, 400, 240, 380}, false);
    colors.orderOut();
    registry->switchToWorkspace("Review");
    EXPECT_EQ(registry->rulerConfiguration(), ruler) << "the saved workspace keeps its ruler";
    EXPECT_FALSE(registry->hasEmbeddedInspectors());
    EXPECT_EQ(registry->controllers().size(), 2u);
    EXPECT_EQ(colors.frame(), (draw::Rect{40, 60, 240, 380}));
    EXPECT_TRUE(colors.isVisible());
    EXPECT_EQ(fonts->frame(), (draw::Rect{700, 80, 300, 260}));

    // The next launch comes back to it.
    colors.setFrame({500, 500, 240, 380}, false);
    // The colour panel outlives any registry. It was moved away just above, so finding it at 40,
    // 60 afterwards shows that this registry's restore put it back.
    ZDInspectorRegistry relaunched;
    relaunched.setStencilWindows(&stencilWindows);
    relaunched.restoreWorkspace();
    EXPECT_EQ(relaunched.rulerConfiguration(), ruler);
    EXPECT_FALSE(relaunched.hasEmbeddedInspectors());
    EXPECT_EQ(colors.frame(), (draw::Rect{40, 60, 240, 380}));
    relaunched.removeAllFloatingWindows();
}

TEST_F(RegistryTest, ARelaunchRestoresTheSidebarArrangement) {
    registry->restoreWorkspace();
    std::string error;
    // The strip is built from the registry's own sidebar layout, so its tabs match what the
    // registry already holds and the selection and pin are the change under test.
    auto sidebar = ZDTabbedInspector::makeWithDictionary(registry->sidebarInspectorConfiguration(), &error);
    ASSERT_NE(sidebar, nullptr) << error;
    sidebar->setEmbedded(true);
    // The user shows the Canvas tab with Properties pinned beside it; the strip tells the registry.
    sidebar->setSelectedTabIdentifiers({"Canvas"}, {"Properties"});
    // The post is what carries the new arrangement to the registry. The registry is read back
    // straight away, so the delivery has to be complete when this call returns.
    sidebar->postConfigurationChangeNotification();
    const fnd::Value arranged = sidebar->configuration();
    EXPECT_EQ(registry->sidebarInspectorConfiguration(), arranged);
    // And a pane moved in the ruler bar.
    const fnd::Value ruler(fnd::Dictionary{{"identifier", fnd::Value("rearranged ruler")}});
    registry->rulerConfigurationChanged(this, ruler);

    // Nothing is saved by hand before this point: both changes must already be in the defaults
    // when the new registry reads them.
    ZDInspectorRegistry relaunched;
    relaunched.setStencilWindows(&stencilWindows);
    relaunched.restoreWorkspace();
    EXPECT_EQ(relaunched.sidebarInspectorConfiguration(), arranged);
    EXPECT_EQ(relaunched.rulerConfiguration(), ruler);
    // Equal dictionaries do not show that the selection and the pin can be read back, so a second
    // strip is built from the restored layout and asked for them.
    auto again = ZDTabbedInspector::makeWithDictionary(relaunched.sidebarInspectorConfiguration(), &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->tabIdentifiers(), sidebar->tabIdentifiers());
    EXPECT_EQ(again->selectedTabIdentifiers(), std::vector<std::string>{"Canvas"});
    EXPECT_EQ(again->pinnedTabIdentifiers(), std::vector<std::string>{"Properties"});
}

TEST_F(RegistryTest, ADamagedWorkspaceGivesTheSidebarAndALogLine) {
    // The preference otherwise holds a dictionary, and this array has the wrong type. It must be
    // in place before the registry first reads its workspace.
    defaults.setObject(ZIWorkspace::inspectorPreference(), fnd::Value(fnd::Array{fnd::Value("junk")}));
    fnd::LogCapture log;
    registry->restoreWorkspace();
    EXPECT_TRUE(log.contains("damaged"));
    EXPECT_TRUE(registry->hasEmbeddedInspectors());
    EXPECT_EQ(registry->sidebarInspectorConfiguration(), cfg::shippedConfigurations("EmbeddedInspectors")[0]);
}

TEST_F(RegistryTest, TheFirstVersionsWorkspaceIsCarriedOverOnce) {
    fnd::Value old{fnd::Dictionary{}};
    old.set("VisibleInspectors", fnd::Value(fnd::Array{fnd::Value("Inspectors")}));
    // The old format listed plain paths. The number 3 is no path and is dropped, so two entries
    // become one, stored as a dictionary with a "stencil" key.
    old.set("StencilWindows", fnd::Value(fnd::Array{fnd::Value("/stencils/Network.dvstencil"), fnd::Value(3LL)}));
    // A boolean in the old format; it comes out as the text "YES" under "visible" in the browser's
    // configuration.
    old.set("StencilBrowserVisible", true);
    defaults.setObject(ZDInspectorRegistry::WorkspaceDefaultsKey, old);
    {
        // The old settings are converted inside the first call of workspace(), so capturing has to
        // begin before it. The block ends this capture before the second one starts.
        fnd::LogCapture log;
        ZDWorkspace& ws = registry->workspace();
        EXPECT_TRUE(log.contains("carried over"));
        // Removing the old key is what keeps the conversion from running again at the next launch.
        EXPECT_TRUE(defaults.objectForKey(ZDInspectorRegistry::WorkspaceDefaultsKey).isNull());
        ASSERT_EQ(ws.floatingStencilConfiguration().size(), 1u);
        EXPECT_EQ(ws.floatingStencilConfiguration()[0]["stencil"], fnd::Value("/stencils/Network.dvstencil"));
        EXPECT_EQ(ws.floatingStencilBrowserConfiguration()["visible"], fnd::Value("YES"));
        EXPECT_TRUE(ws.hasEmbeddedInspectors());
    }
    fnd::LogCapture log;
    ZDInspectorRegistry again;
    again.setStencilWindows(&stencilWindows);
    // Called for its effect alone: this first access is where old settings would be converted if
    // there were any left.
    again.workspace();
    EXPECT_FALSE(log.contains("carried over"));
}

TEST_F(RegistryTest, TheWorkspaceSheetKeepsTheBuiltInRows) {
    // A row of -1 means the end of the list, so with 5 rows it gives 5 and with 3 rows it gives 3,
    // while -1 as a result means the drop is refused. Rows 0 to 2 would land among the built-in
    // names, and 6 lies beyond a list of 5.
    struct Drop {
        long row, count, expected;
    } drops[] = {{0, 5, -1}, {1, 5, -1}, {2, 5, -1}, {3, 5, 3}, {5, 5, 5}, {-1, 5, 5}, {-1, 3, 3}, {6, 5, -1}};
    for (const auto& d : drops) EXPECT_EQ(ZDWorkspaceSheet::validateDrop(d.row, d.count), d.expected) << d.row;
    for (long row : {0, 1, 2, 3}) EXPECT_FALSE(ZDWorkspaceSheet::canDragRows(row)) << row;
    EXPECT_TRUE(ZDWorkspaceSheet::canDragRows(4));
    using S = ZDWorkspaceSheet::ButtonStates;
    // A built-in row leaves just the third button on, a single saved row turns on all three, and
    // an empty or multiple selection turns off all three.
    struct Sel {
        std::set<long> rows;
        S expected;
    } sels[] = {{{}, {false, false, false}}, {{0}, {false, false, true}}, {{2}, {false, false, true}},
                {{3}, {true, true, true}}, {{3, 4}, {false, false, false}}};
    for (const auto& s : sels) EXPECT_EQ(ZDWorkspaceSheet::buttonStatesForSelection(s.rows), s.expected);

    registry->restoreWorkspace();
    for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(ZDWorkspaceSheet::saveCurrentLayoutAs(*registry, name));
    EXPECT_FALSE(ZDWorkspaceSheet::saveCurrentLayoutAs(*registry, "Floating")) << "a built-in name";
    const int beeps = app->beepCount();
    // Row 2 is built in, so the whole request is refused with one beep, and row 4 stays too. The
    // count remains at three built-in names plus three saved ones.
    EXPECT_FALSE(registry->deleteWorkspacesAtRows({2, 4}));
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(registry->sharedWorkspaces().size(), 6u);
    // Rows 3 and 5 are A and C. Taking A out first moves C up to row 4, so both rows must be
    // understood as they were before the call; otherwise the wrong name would be left.
    EXPECT_TRUE(registry->deleteWorkspacesAtRows({3, 5}));
    EXPECT_EQ(registry->sharedWorkspaces(), (std::vector<std::string>{"Sidebar", "Floating", "Palettes", "B"}));
}

}  // namespace

namespace {

// The classes of the panes of one tab of a sidebar layout, in order.
std::vector<std::string> paneClassesOfTab(const fnd::Value& layout, const std::string& tab) {
    // A layout without the named tab gives an empty list, so a check that a pane is absent also
    // passes when the tab itself is missing.
    std::vector<std::string> out;
    for (const auto& t : layout["tabs"].arrayValue())
        if (t["identifier"].stringValue() == tab)
            for (const auto& p : t["subInspectors"].arrayValue()) out.push_back(p["class"].stringValue());
    return out;
}

bool lists(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

}  // namespace

// First launch: the Inspectors menu reads the sidebar layout before the
// workspace is restored. A pane then moved to another tab in the sidebar must
// be kept, and found there by the next launch.
TEST_F(RegistryTest, OnTheFirstLaunchAPaneMovedInTheSidebarIsKeptForTheNextLaunch) {
    // The shadow pane of the shipped layout stands in as a plain test pane here.
    ZIInspector::registerInspectorClass("ZDIShadow", [](const fnd::Value& d) { return std::make_shared<panetest::TestPane>(d); });
    struct Unregister {
        ~Unregister() { ZIInspector::unregisterInspectorClass("ZDIShadow"); }
    } unregister;
    ASSERT_TRUE(defaults.objectForKey(ZIWorkspace::inspectorPreference()).isNull()) << "fresh settings";
    ASSERT_TRUE(registry->sidebarInspectorConfiguration().isDictionary());
    registry->restoreWorkspace();

    std::string error;
    auto strip = ZDTabbedInspector::makeWithDictionary(registry->sidebarInspectorConfiguration(), &error);
    ASSERT_TRUE(strip) << error;
    strip->setEmbedded(true);
    // The pane is removed from its tab and handed over; the shared pointer keeps it alive while it
    // belongs to neither tab.
    std::shared_ptr<ZIInspector> shadow = strip->takeInspector("com.zorvworks.ZorvDravel.ShadowInspector");
    ASSERT_TRUE(shadow);
    ASSERT_TRUE(strip->groupWithIdentifier("Canvas"));
    strip->groupWithIdentifier("Canvas")->addInspector(shadow);
    strip->postConfigurationChangeNotification();

    const fnd::Value stored = defaults.objectForKey(ZIWorkspace::inspectorPreference())["sidebarInspectorConfiguration"];
    EXPECT_TRUE(lists(paneClassesOfTab(stored, "Canvas"), "ZDIShadow")) << "kept in the settings at once";
    // The pane has to be moved and not copied, so its absence here matters as much as its presence
    // under Canvas.
    EXPECT_FALSE(lists(paneClassesOfTab(stored, "Object"), "ZDIShadow"));

    // The next launch: a new registry over the same settings.
    strip.reset();
    registry->removeAllFloatingWindows();
    // The new registry is constructed before the assignment destroys the old one, so both exist
    // for a moment. That is why the old strip and windows are cleared first.
    registry = std::make_unique<ZDInspectorRegistry>();
    registry->setStencilWindows(&stencilWindows);
    registry->restoreWorkspace();
    const fnd::Value& again = registry->sidebarInspectorConfiguration();
    EXPECT_TRUE(lists(paneClassesOfTab(again, "Canvas"), "ZDIShadow"));
    EXPECT_FALSE(lists(paneClassesOfTab(again, "Object"), "ZDIShadow"));
}
