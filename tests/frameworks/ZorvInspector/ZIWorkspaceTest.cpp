// Workspaces in the user defaults: the stored layout, its version, the list
// of saved names, and what a damaged entry does.
#include <gtest/gtest.h>

#include "ZorvInspector/ZIInspectorRegistry.h"
#include "ZorvInspector/ZIWorkspace.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"

namespace {

// Workspaces reach the user defaults and the version through static setters, so the fixture
// installs both before each test. Every test then starts from new defaults of its own.
class ZIWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZIWorkspace::setUserDefaults(&defaults);
        ZIWorkspace::setInspectorDefaultsVersion("6.1C");
    }
    // The static pointer refers to a member of this fixture. It has to be cleared before the
    // member is destroyed, or it would dangle into the next test.
    void TearDown() override { ZIWorkspace::setUserDefaults(nullptr); }

    // Fills in every part the tests compare except the visibility of the font panel. That one is
    // left alone so that the round trip can also show an unset flag coming back as false.
    static ZIWorkspace layout() {
        ZIWorkspace ws;
        ws.setRulerConfiguration(fnd::Value(fnd::Dictionary{{"identifier", fnd::Value("ruler")}}));
        ws.setSidebarInspectorConfiguration(fnd::Value(fnd::Dictionary{{"identifier", fnd::Value("side")}}));
        ws.setFloatingInspectorConfiguration(fnd::Value(fnd::Array{fnd::Value(fnd::Dictionary{{"height", fnd::Value(300LL)}})}));
        ws.setColorPanelFrame({10, 20, 300, 400});
        ws.setColorPanelVisible(true);
        ws.setFontPanelFrame({500, 20, 250, 300});
        return ws;
    }
    fnd::UserDefaults defaults{""};
};

TEST_F(ZIWorkspaceTest, TheLayoutComesBackFromTheDefaultsWithItsVersion) {
    const ZIWorkspace saved = layout();
    saved.save();
    // The version is stored inside the same dictionary as the layout. Loading depends on it, as
    // the next test shows.
    EXPECT_EQ(defaults.objectForKey(ZIWorkspace::inspectorPreference())[ZIWorkspace::VersionKey], fnd::Value("6.1C"));
    ZIWorkspace read;
    // Loads into a new object, so a match below can only come from the defaults and not from state
    // left in saved.
    ASSERT_TRUE(read.loadWithDefaultKey());
    EXPECT_EQ(read.rulerConfiguration(), saved.rulerConfiguration());
    EXPECT_EQ(read.sidebarInspectorConfiguration(), saved.sidebarInspectorConfiguration());
    EXPECT_EQ(read.floatingInspectorConfiguration(), saved.floatingInspectorConfiguration());
    EXPECT_EQ(read.colorPanelFrame(), (draw::Rect{10, 20, 300, 400}));
    EXPECT_TRUE(read.colorPanelVisible());
    EXPECT_EQ(read.fontPanelFrame(), (draw::Rect{500, 20, 250, 300}));
    EXPECT_FALSE(read.fontPanelVisible());
}

TEST_F(ZIWorkspaceTest, AStoredEntryOfAnotherVersionOrShapeIsNotUsed) {
    struct Case {
        const char* what;
        fnd::Value stored;
    };
    fnd::Value otherVersion = layout().workspaceDictionaryToSave();
    // The spoiled entries start from a valid layout and change one thing, so that a refusal has a
    // single possible cause.
    otherVersion.set(ZIWorkspace::VersionKey, "5.0");
    fnd::Value wrongType = layout().workspaceDictionaryToSave();
    wrongType.set("floatingInspectorConfiguration", "not a list");
    fnd::Value noVersion = layout().workspaceDictionaryToSave();
    noVersion.remove(ZIWorkspace::VersionKey);
    const Case cases[] = {
        {"another version", otherVersion},
        {"a list where a dictionary was", fnd::Value(fnd::Array{fnd::Value(1LL)})},
        {"a string", fnd::Value("garbage")},
        {"a value of the wrong type", wrongType},
        {"no version", noVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        defaults.setObject(ZIWorkspace::inspectorPreference(), c.stored);
        fnd::LogCapture log;
        ZIWorkspace ws;
        // Set beforehand to show that a refused load changes nothing. In the wrong-type case the
        // stored ruler entry is itself valid, so it would replace "kept" if the parts were taken
        // over before the whole entry had been checked.
        ws.setRulerConfiguration(fnd::Value("kept"));
        EXPECT_FALSE(ws.loadWithDefaultKey());
        EXPECT_EQ(ws.rulerConfiguration(), fnd::Value("kept"));
        // A damaged entry is reported once. The capture is created anew for each case, so messages
        // do not add up across the loop.
        EXPECT_EQ(log.count("Inspector workspace"), 1u);
    }
    // Nothing stored: no message.
    defaults.removeObjectForKey(ZIWorkspace::inspectorPreference());
    fnd::LogCapture log;
    ZIWorkspace ws;
    // Having no entry is the normal state of a first start. The load still returns false, but it
    // must stay silent.
    EXPECT_FALSE(ws.loadWithDefaultKey());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ZIWorkspaceTest, SavedNamesAreListedOnceAndForgottenWithTheirLayouts) {
    layout().saveAs("Drawing");
    layout().saveAs("Review");
    // Saving under a known name replaces the layout and leaves the name where it is, so "Drawing"
    // stays first and is not listed twice.
    layout().saveAs("Drawing");  // overwritten in place
    EXPECT_EQ(ZIWorkspace::sharedWorkspaces(), (std::vector<std::string>{"Drawing", "Review"}));
    ZIWorkspace read;
    ASSERT_TRUE(read.loadFrom("Review"));
    EXPECT_EQ(read.name(), "Review");
    // Moves the name at index 1 to index 0. An index outside the list, such as 5 with two names,
    // is refused with false.
    EXPECT_TRUE(ZIWorkspace::moveWorkspace(1, 0));
    EXPECT_EQ(ZIWorkspace::sharedWorkspaces(), (std::vector<std::string>{"Review", "Drawing"}));
    EXPECT_FALSE(ZIWorkspace::moveWorkspace(5, 0));
    ZIWorkspace::removeWorkspaceWithName("Review");
    EXPECT_EQ(ZIWorkspace::sharedWorkspaces(), (std::vector<std::string>{"Drawing"}));
    // Removing a name deletes its layout too, so a later load finds nothing even though this
    // object had loaded it before.
    EXPECT_FALSE(read.loadFrom("Review"));
    // The stored list may hold junk: names only, once each.
    defaults.setObject(ZIWorkspace::WorkspaceListKey,
                       fnd::Value(fnd::Array{fnd::Value("A"), fnd::Value(3LL), fnd::Value(""), fnd::Value("A")}));
    // Of the four stored entries the number and the empty string are dropped, and the second "A"
    // counts as a duplicate. One name is left.
    EXPECT_EQ(ZIWorkspace::sharedWorkspaces(), (std::vector<std::string>{"A"}));
}

TEST_F(ZIWorkspaceTest, TheRegistryRefusesToSaveUnderABuiltInRowsName) {
    class OneBuiltIn : public ZIInspectorRegistry {
    public:
        // The first rows of the list count as built in. With 1 here, row 0 is protected and "Mine"
        // in row 1 is not.
        std::size_t numberOfDefaultWorkspaces() const override { return 1; }
    } registry;
    // The callback edits the stored list in place, which puts a built-in name into row 0 without
    // saving a layout for it.
    ZIWorkspace::updateWorkspaces([](std::vector<std::string>& names) { names = {"Built In", "Mine"}; });
    EXPECT_FALSE(registry.saveWorkspaceAs("Built In"));
    EXPECT_FALSE(registry.saveWorkspaceAs(""));
    // Saving over a user's own name is allowed and keeps its row, while the unknown name below is
    // appended at the end.
    EXPECT_TRUE(registry.saveWorkspaceAs("Mine"));
    EXPECT_TRUE(registry.saveWorkspaceAs("New"));
    EXPECT_EQ(ZIWorkspace::sharedWorkspaces(), (std::vector<std::string>{"Built In", "Mine", "New"}));
}

}  // namespace
