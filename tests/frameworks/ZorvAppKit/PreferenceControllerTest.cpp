// The preferences window: panes made from their records on first use,
// switching panes (hooks in order, the window taking the pane's size, the
// toolbar's selection), the remembered pane, panes whose class cannot be
// made, and restoring a pane's own defaults; colours in the defaults.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ZorvAppKit/ZAPreferenceClient.h"
#include "ZorvAppKit/ZAPreferenceController.h"
#include "ZorvAppKit/ZAPreferenceDefaults.h"
#include "ZorvFoundation/ZFBundleRegistry.h"
#include "ZorvFoundation/ZFBundledClass.h"
#include "foundation/Bundle.h"
#include "foundation/ClassRegistry.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Toolbar.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {

// Drives a preferences controller through its toolbar, its identifiers and its registered records,
// using small panes that write every hook call to one shared log. Records describe panes by class
// name; the class registry turns the name into a pane on first use, and the controller then swaps
// the pane's view into its window. The log, the class registry, the registered records and the
// user defaults are all global, so tests clear what they use. Tests that check hook order empty
// the log just before the step they examine.
std::vector<std::string>& hookLog() {
    static std::vector<std::string> log;
    return log;
}

// A pane whose view has a size of its own and that logs its hooks.
template <int W, int H>
struct SizedPane : ZAPreferenceClient {
    int updates = 0;
    // The identifier goes in front, so the log shows how the hooks of the outgoing and the
    // incoming pane interleave.
    void log(const char* what) { hookLog().push_back(identifier() + " " + what); }
    void willSelect() override { log("willSelect"); }
    void didSelect() override { log("didSelect"); }
    void willUnselect() override { log("willUnselect"); }
    void didUnselect() override { log("didUnselect"); }
    void updateUI() override { ++updates; }
    // Logging the creation lets a test see whether a view was built again or reused.
    std::unique_ptr<kit::View> makeControlBox() override {
        log("makeControlBox");
        return std::make_unique<kit::View>(draw::Rect(0, 0, W, H));
    }
};
using SmallPane = SizedPane<300, 120>;
using TallPane = SizedPane<420, 360>;

// Goes through the same dictionary form that a bundle's description uses, so the parsing of
// records is exercised as well.
ZAPreferenceClientRecord record(std::string identifier, std::string className, long ordering, fnd::Dictionary defaults = {}) {
    fnd::Dictionary d{{"identifier", identifier}, {"class", className}, {"title", identifier + " Title"},
                      {"ordering", ordering}};
    // The key is left out when there are no defaults, so such a record looks like a description
    // that never mentions them.
    if (!defaults.empty()) d["defaultsDictionary"] = fnd::Value(defaults);
    return ZAPreferenceClientRecord::recordWithDescription(fnd::Value(d));
}

// Gives each test a manual clock, registered pane classes, an empty log and no remembered pane.
// Application values written under the test keys are removed afterwards.
struct Preferences : ::testing::Test {
    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        kit::Application::shared();
        fnd::ClassRegistry::shared().add<SmallPane, ZAPreferenceClient>("TestSmallPane");
        fnd::ClassRegistry::shared().add<TallPane, ZAPreferenceClient>("TestTallPane");
        hookLog().clear();
        // A remembered pane would be shown in place of the first one, and the tests that expect
        // "small" at the start would fail.
        defaults().removeObjectForKey(std::string(ZAPreferenceController::SelectedClientDefaultsKeyPrefix) + ".test");
    }
    void TearDown() override {
        for (auto* key : {"TestPaneColor", "TestPaneWidth", "TestPaneFlag", "TestOtherKey"})
            defaults().removeObjectForKey(key);
        defaults().removeObjectForKey(std::string(ZAPreferenceController::SelectedClientDefaultsKeyPrefix) + ".test");
        fnd::RunLoop::main().removeAllPending();
    }
    static fnd::UserDefaults& defaults() { return fnd::UserDefaults::standardUserDefaults(); }
    // The records are listed out of order on purpose: orderings 20, 10 and 30 must come out as
    // small, tall, broken. The last names a class that is not registered, so it has a toolbar item
    // but can never be shown.
    std::unique_ptr<ZAPreferenceController> makeController() {
        return std::make_unique<ZAPreferenceController>(
            std::vector<ZAPreferenceClientRecord>{record("tall", "TestTallPane", 20), record("small", "TestSmallPane", 10),
                                                  record("broken", "NoSuchPaneClass", 30)},
            ".test");
    }
    std::shared_ptr<fnd::ManualClock> clock;
};

}  // namespace

// Walks one controller through showing, switching, switching back and two failed switches,
// checking window, toolbar and hook log on the way.
TEST_F(Preferences, PanesSwitchFromTheToolbarAndTheWindowTakesTheirSize) {
    auto controller = makeController();
    // Toolbar items in the records' order; nothing is made before it is shown.
    controller->showPreferencesPanel(nullptr);
    kit::Toolbar* toolbar = controller->toolbar();
    ASSERT_NE(toolbar, nullptr);
    std::vector<std::string> ids;
    for (auto& item : toolbar->items()) ids.push_back(item->itemIdentifier());
    EXPECT_EQ(ids, (std::vector<std::string>{"small", "tall", "broken"}));
    EXPECT_EQ(toolbar->itemWithIdentifier("small")->label(), "small Title");

    // With nothing remembered, the first pane is shown.
    kit::Window* w = controller->window();
    ASSERT_NE(controller->currentClient(), nullptr);
    EXPECT_EQ(controller->currentClient()->identifier(), "small");
    EXPECT_EQ(toolbar->selectedItemIdentifier(), "small");
    EXPECT_EQ(w->contentRect().size, draw::Size(300, 120));
    EXPECT_EQ(w->title(), "small Title");
    // The y axis points up, so the top edge is the origin plus the height. It is kept to show that
    // a taller pane grows the window downwards.
    const double top = w->contentRect().y() + w->contentRect().height();

    hookLog().clear();
    ASSERT_TRUE(toolbar->itemWithIdentifier("tall")->performAction());
    auto* tall = controller->currentClient();
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->identifier(), "tall");
    // The new view is made after the old pane is told it will go and before it is told it has
    // gone. If making it failed later than that, the window would be left without a pane.
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"small willUnselect", "tall willSelect", "tall makeControlBox",
                                                   "small didUnselect", "tall didSelect"}));
    EXPECT_EQ(w->contentRect().size, draw::Size(420, 360));
    EXPECT_DOUBLE_EQ(w->contentRect().y() + w->contentRect().height(), top);  // the top edge stays
    // Being shown once refreshes the pane's controls exactly once.
    EXPECT_EQ(static_cast<TallPane*>(tall)->updates, 1);
    // Only the current pane's view is in the window.
    ASSERT_EQ(w->contentView()->subviews().size(), 1u);
    EXPECT_EQ(w->contentView()->subviews()[0].get(), tall->controlBox());

    // Back to the first pane: its view is reused, not made again.
    hookLog().clear();
    // The same order of hooks as before, but without makeControlBox, because this view already
    // exists.
    EXPECT_TRUE(controller->setCurrentClientByIdentifier("small"));
    EXPECT_EQ(hookLog(), (std::vector<std::string>{"tall willUnselect", "small willSelect", "tall didUnselect",
                                                   "small didSelect"}));
    EXPECT_EQ(w->contentRect().size, draw::Size(300, 120));
    ASSERT_EQ(w->contentView()->subviews().size(), 1u);
    // The outgoing pane keeps its loaded view; the view is only detached from the window, which is
    // why the pointer to the pane can still be used here.
    EXPECT_TRUE(tall->isControlBoxLoaded());
    EXPECT_EQ(tall->controlBox()->superview(), nullptr);

    // A pane whose class cannot be made, or an unknown one, changes nothing.
    hookLog().clear();
    // The switch is refused before any hook runs, so the current pane is not even told that it
    // might be leaving.
    EXPECT_FALSE(controller->setCurrentClientByIdentifier("broken"));
    EXPECT_FALSE(controller->setCurrentClientByIdentifier("nowhere"));
    EXPECT_EQ(controller->currentClient()->identifier(), "small");
    EXPECT_TRUE(hookLog().empty());
    EXPECT_EQ(w->contentRect().size, draw::Size(300, 120));
}

// Uses two controllers one after the other with the same key suffix. The first is destroyed before
// the second is made, so the choice can only travel through the user defaults.
TEST_F(Preferences, TheLastPaneShownIsRememberedAcrossControllers) {
    const std::string key = std::string(ZAPreferenceController::SelectedClientDefaultsKeyPrefix) + ".test";
    {
        auto controller = makeController();
        EXPECT_EQ(controller->selectedClientDefaultsKey(), key);
        controller->showPreferencesPanel(nullptr);
        ASSERT_TRUE(controller->setCurrentClientByIdentifier("tall"));
        // The choice is stored at the moment of the switch, not when the controller goes away.
        EXPECT_EQ(defaults().stringForKey(key), "tall");
    }
    {
        auto controller = makeController();
        controller->showPreferencesPanel(nullptr);
        ASSERT_NE(controller->currentClient(), nullptr);
        EXPECT_EQ(controller->currentClient()->identifier(), "tall");
        EXPECT_EQ(controller->toolbar()->selectedItemIdentifier(), "tall");
    }
    // A remembered pane that can no longer be shown falls back to the first.
    defaults().setString(key, "broken");
    auto controller = makeController();
    controller->showPreferencesPanel(nullptr);
    ASSERT_NE(controller->currentClient(), nullptr);
    EXPECT_EQ(controller->currentClient()->identifier(), "small");
}

// Separates three things: registered defaults, values set by the application, and keys that belong
// to the pane. Restoring removes the application's values for the pane's keys, so the registered
// ones show through again.
TEST_F(Preferences, RestoringDefaultsTouchesOnlyThePanesKeys) {
    const fnd::Dictionary registered{{"TestPaneFlag", true}, {"TestPaneWidth", 2.0}};
    ZAPreferenceController controller(
        std::vector<ZAPreferenceClientRecord>{record("small", "TestSmallPane", 0, registered)}, ".test");
    // The record's defaults are registered with it.
    EXPECT_TRUE(defaults().boolForKey("TestPaneFlag"));
    // The pane is made on request here, without the window ever being shown.
    auto* pane = controller.clientWithIdentifier("small");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->defaultsKeys(), (std::vector<std::string>{"TestPaneFlag", "TestPaneWidth"}));
    EXPECT_FALSE(pane->haveAnyDefaultsChanged());

    // A value equal to the registered default is no change; a different one is.
    pane->defaults().setBool(true, "TestPaneFlag");
    EXPECT_FALSE(pane->haveAnyDefaultsChanged());
    pane->defaults().setFloat(0.1f, "TestPaneWidth");
    // This key is not among the pane's defaults, so it serves as a control: restoring must leave
    // it alone.
    pane->defaults().setString("untouched", "TestOtherKey");
    EXPECT_FLOAT_EQ(pane->defaults().floatForKey("TestPaneWidth"), 0.1f);
    EXPECT_TRUE(pane->haveAnyDefaultsChanged());

    const int updatesBefore = static_cast<SmallPane*>(pane)->updates;
    pane->restoreDefaultsNoPrompt();
    EXPECT_FALSE(pane->haveAnyDefaultsChanged());
    EXPECT_DOUBLE_EQ(defaults().doubleForKey("TestPaneWidth"), 2.0);
    // The stored value is gone even though it equalled the default, so the key follows the
    // registered value again.
    EXPECT_FALSE(defaults().hasApplicationValue("TestPaneFlag"));
    EXPECT_EQ(defaults().stringForKey("TestOtherKey"), "untouched");
    // Restoring refreshes the controls once, so that they show the restored values.
    EXPECT_EQ(static_cast<SmallPane*>(pane)->updates, updatesBefore + 1);
}

// Works on the static list of records and the shared controller, both of which outlive the test.
// It therefore starts by emptying the list and ends by putting both back.
TEST_F(Preferences, PanesFromBundleDescriptionsAndTheSharedController) {
    ZAPreferenceController::removeAllRegisteredClientRecords();
    ZAPreferenceController::registerItemName(
        "TestTallPane", nullptr,
        fnd::Value(fnd::Dictionary{{"title", "Tall"}, {"ordering", 5},
                                   {"defaultsArray", fnd::Value(fnd::Array{fnd::Value("TestOtherKey")})}}));
    ZAPreferenceController::registerClientRecord(record("small", "TestSmallPane", 1));
    auto records = ZAPreferenceController::registeredClientRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].identifier, "small");
    EXPECT_EQ(records[1].identifier, "TestTallPane");  // the class name when no identifier is given
    // A plain array of keys names defaults without giving values, and those keys still count as
    // the pane's own.
    EXPECT_EQ(records[1].defaultsKeys(), (std::vector<std::string>{"TestOtherKey"}));

    // The shared controller is made once, by the installed maker.
    int made = 0;
    // The lambda refers to a local counter, so the maker has to be removed before the test
    // returns.
    ZAPreferenceController::setSharedPreferenceControllerMaker([&made] {
        ++made;
        return std::make_unique<ZAPreferenceController>();
    });
    // The controller is made on this first call. The second call returns the same object, and the
    // counter stays at 1.
    auto& shared = ZAPreferenceController::sharedPreferenceController();
    EXPECT_EQ(&ZAPreferenceController::sharedPreferenceController(), &shared);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(shared.clientRecords().size(), 2u);

    // A pane registered later appears after resetInterface.
    shared.showPreferencesPanel(nullptr);
    ZAPreferenceController::registerClientRecord(record("late", "TestSmallPane", 3));
    // The controller took its records when it was made, so a later registration does not change
    // the toolbar by itself.
    EXPECT_EQ(shared.toolbar()->items().size(), 2u);
    shared.resetInterface();
    EXPECT_EQ(shared.toolbar()->items().size(), 3u);
    // Ordering 3 falls between 1 and 5, so the new pane takes the middle place and is not added at
    // the end.
    EXPECT_EQ(shared.toolbar()->items()[1]->itemIdentifier(), "late");
    EXPECT_EQ(shared.currentClient()->identifier(), "small");

    // The shared controller is dropped first, then its maker and the records, so that nothing made
    // here reaches another test.
    ZAPreferenceController::resetSharedPreferenceController();
    ZAPreferenceController::setSharedPreferenceControllerMaker(nullptr);
    ZAPreferenceController::removeAllRegisteredClientRecords();
    // The shared controller was made without a suffix, so it remembers its pane under the bare
    // prefix, which the fixture's cleanup does not cover.
    defaults().removeObjectForKey(ZAPreferenceController::SelectedClientDefaultsKeyPrefix);
}

TEST_F(Preferences, ColoursInTheDefaults) {
    ZAPreferenceDefaults store;
    EXPECT_FALSE(store.colorForKey("TestPaneColor").has_value());
    store.setColor(draw::Color::calibratedRGB(0.25, 0.5, 0.75, 0.5), "TestPaneColor");
    auto c = store.colorForKey("TestPaneColor");
    ASSERT_TRUE(c.has_value());
    // The components come back exactly, so they are not rounded to 8-bit levels: 0.25 * 255 is
    // 63.75, which is not a whole level.
    EXPECT_DOUBLE_EQ(c->red(), 0.25);
    EXPECT_DOUBLE_EQ(c->green(), 0.5);
    EXPECT_DOUBLE_EQ(c->blue(), 0.75);
    EXPECT_DOUBLE_EQ(c->alpha(), 0.5);
    // The palette's string form reads too; anything else reads as no colour.
    defaults().setString("TestPaneColor", "#ff0000");
    ASSERT_TRUE(store.colorForKey("TestPaneColor").has_value());
    EXPECT_DOUBLE_EQ(store.colorForKey("TestPaneColor")->red(), 1.0);
    defaults().setString("TestPaneColor", "red");
    EXPECT_FALSE(store.colorForKey("TestPaneColor").has_value());
    // Setting no colour removes the stored value instead of writing an empty one.
    store.setColor(std::nullopt, "TestPaneColor");
    EXPECT_FALSE(defaults().hasApplicationValue("TestPaneColor"));
}

// Writes a bundle with only a property list to a temporary folder and follows its pane from
// registration to display. The class it names is already registered in the test program, so the
// bundle needs no code of its own.
TEST_F(Preferences, APlugInsPaneComesFromItsBundleDescriptionAndLoadsWhenShown) {
    std::string folder = (std::filesystem::temp_directory_path() / "za-prefs-XXXXXX").string();
    // mkdtemp replaces the six X characters in the string's own buffer, so from here on folder
    // holds the name of the directory that was created.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string bundlePath = folder + "/Panes.zdplugin";
    std::filesystem::create_directories(bundlePath);
    // The items are nested by kind, then by class name, then by description. The class name is
    // thus a key of the dictionary and not an entry in the description.
    fnd::Value info(fnd::Dictionary{
        {"BundleIdentifier", "com.example.panes"},
        {"BundleItems",
         fnd::Value(fnd::Dictionary{
             {"ZAPreferenceClient",
              fnd::Value(fnd::Dictionary{
                  {"TestSmallPane", fnd::Value(fnd::Dictionary{
                                        {"identifier", "com.example.panes.Basic"},
                                        {"title", "Plug-in"},
                                        {"defaultsDictionary", fnd::Value(fnd::Dictionary{{"TestPaneFlag", true}})}})}})}})}});
    ASSERT_TRUE(fnd::writePropertyListFile(info, bundlePath + "/Info.plist"));

    ZFBundleRegistry::resetForTesting();
    ZAPreferenceController::removeAllRegisteredClientRecords();
    // The kind is registered before the bundle, so that its items are recognised as preference
    // panes when the bundle arrives.
    ZAPreferenceController::registerBundleItemKind();
    ZFBundleRegistry::registerBundle(fnd::Bundle::bundleWithPath(bundlePath));
    auto records = ZAPreferenceController::registeredClientRecords();
    ASSERT_EQ(records.size(), 1u);
    // The record points to its bundled class, so the loaded state checked below can change while
    // the record itself stays as it was.
    const auto& r = records[0];
    EXPECT_EQ(r.identifier, "com.example.panes.Basic");
    ASSERT_NE(r.bundledClass, nullptr);
    EXPECT_FALSE(r.bundledClass->isLoaded());  // nothing loaded at registration
    EXPECT_TRUE(defaults().boolForKey("TestPaneFlag"));  // its defaults are registered

    ZAPreferenceController controller(records, ".test");
    controller.showPreferencesPanel(nullptr);
    ASSERT_NE(controller.currentClient(), nullptr);
    EXPECT_EQ(controller.currentClient()->identifier(), "com.example.panes.Basic");
    EXPECT_NE(dynamic_cast<SmallPane*>(controller.currentClient()), nullptr);
    EXPECT_TRUE(r.bundledClass->isLoaded());
    EXPECT_EQ(controller.window()->title(), "Plug-in");

    // The registered records refer to the bundle, so they are cleared before the bundle registry
    // is reset and the folder is deleted.
    ZAPreferenceController::removeAllRegisteredClientRecords();
    ZFBundleRegistry::resetForTesting();
    std::filesystem::remove_all(folder);
}
