// Tab strips with test panes: which groups an inspection reaches, a tab
// shown shows the selection at once, panes moving between tabs, the tab
// buttons.
#include <gtest/gtest.h>

#include "ZorvInspector/ZIMatrix.h"
#include "foundation/Bundle.h"
#include "foundation/NotificationCenter.h"
#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"
#include "inspectors.subproj/framework/ZDInspectorViews.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "kit/TextField.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "tests/inspectors.subproj/PaneTestSupport.h"

using namespace panetest;

namespace {

// Builds tab strips from dictionaries of test panes and checks where inspections, clicks and
// loaded layouts end up. strip() writes the dictionary, make() turns it into an inspector, and
// paneOf() reaches a pane whose update count and last selection size show whether the inspection
// got there. The dictionary form that makes a strip is also the one loadConfiguration() takes and
// configuration() gives back, so a test can save from one strip and load into another. Tests with
// a view connect it through onLayout and disconnect it before it goes out of scope.
class TabStripTest : public PaneFixture {
protected:
    // The pinned array names tabs by identifier, not by index, and is empty unless a test passes
    // one. The same identifier is given to each strip built here, so a saved layout and the strip
    // it is loaded into agree on it.
    static fnd::Value strip(std::vector<fnd::Value> tabs, fnd::Array pinned = {}) {
        return fnd::dict({{"class", "ZDTabbedInspector"},
                          {"identifier", "com.zorvworks.ZorvDravel.inspector.test"},
                          {"tabs", fnd::Value(fnd::Array(tabs.begin(), tabs.end()))},
                          {"pinned", fnd::Value(std::move(pinned))}});
    }
    // A dictionary that is refused shows up as a failed expectation carrying the error text. It is
    // EXPECT and not ASSERT because a fatal assertion can't be used in a function that returns a
    // value.
    std::unique_ptr<ZDTabbedInspector> make(const fnd::Value& d) {
        std::string error;
        auto t = ZDTabbedInspector::makeWithDictionary(d, &error);
        EXPECT_NE(t, nullptr) << error;
        return t;
    }
    // The index i counts panes inside the one group, in layout order. The cast gives null for a
    // pane that is not a TestPane.
    static TestPane* paneOf(ZDTabbedInspector& t, const std::string& tab, std::size_t i = 0) {
        return dynamic_cast<TestPane*>(t.groupWithIdentifier(tab)->inspectors().at(i).get());
    }
};

TEST_F(TabStripTest, AnInspectionReachesTheSelectedAndPinnedTabsOnly) {
    // Three tabs cover the three cases: Object is selected because it comes first, Canvas is
    // pinned, and Type is neither.
    auto t = make(strip({groupDictionary("Object", {paneDictionary("Fill")}),
                         groupDictionary("Type", {paneDictionary("Font")}),
                         groupDictionary("Canvas", {paneDictionary("Grid", {{"testType", fnd::Value(1)}})})},
                        fnd::Array{fnd::Value("Canvas")}));
    auto s = shape();
    EXPECT_TRUE(t->inspectSet(setOf({s})));
    // Each pane reached updates as its view loads, then for the inspection.
    EXPECT_EQ(paneOf(*t, "Object")->updateCount(), 2);
    // Zero, not one: the pane has not even made the update that comes with loading its view.
    EXPECT_EQ(paneOf(*t, "Type")->updateCount(), 0);
    EXPECT_EQ(paneOf(*t, "Canvas")->updateCount(), 2) << "pinned";
    // The number of objects last handed to the pane: one shape here, two in the next test.
    EXPECT_EQ(paneOf(*t, "Object")->lastShown, 1u);
}

TEST_F(TabStripTest, TheSameObjectsAgainGoNowhereAndATabShownShowsThemAtOnce) {
    // Object is the tab shown at first, so Type's pane stays untouched until it is selected
    // further down.
    auto t = make(strip({groupDictionary("Object", {paneDictionary("Fill")}),
                         groupDictionary("Type", {paneDictionary("Font", {{"testFilter", fnd::Value(6)}})})}));
    auto a = shape(), b = shape();
    EXPECT_TRUE(t->inspectSet(setOf({a, b})));
    EXPECT_FALSE(t->inspectSet(setOf({a, b}))) << "same objects, same order";
    EXPECT_TRUE(t->inspectSet(setOf({b, a}))) << "another order is another inspection";
    // The counts include the one update each pane makes as its view loads.
    EXPECT_EQ(paneOf(*t, "Object")->updateCount(), 1 + 2);
    // Three calls to inspectSet() but two inspections: the repeated {a, b} returned false and is
    // not counted.
    EXPECT_EQ(t->groupInspectionCount(), 2u);
    EXPECT_EQ(paneOf(*t, "Type")->updateCount(), 0);
    // No inspectSet() follows. Selecting the tab must itself load the pane's view (one update) and
    // hand it the current selection (another), which makes the 1 + 1 below.
    t->setSelectedTabIdentifiers({"Type"}, {});
    EXPECT_EQ(paneOf(*t, "Type")->updateCount(), 1 + 1);
    EXPECT_EQ(paneOf(*t, "Type")->lastShown, 2u);
    // Refreshes without a new selection. Type, now shown, goes from 2 updates to 3, while Object
    // stays at the 3 it had before it was deselected.
    t->setNeedsUpdate();
    EXPECT_EQ(paneOf(*t, "Type")->updateCount(), 1 + 2);
    EXPECT_EQ(paneOf(*t, "Object")->updateCount(), 1 + 2) << "a tab not shown is not refreshed";
}

TEST_F(TabStripTest, ALayoutNamingAPaneOfAnotherTabMovesItInsteadOfMakingASecond) {
    auto t = make(strip({groupDictionary("Object", {paneDictionary("Fill"), paneDictionary("Stroke")}),
                         groupDictionary("Type", {paneDictionary("Font")})}));
    // Held, so that a pane made anew could not take the old one's address.
    std::shared_ptr<ZIInspector> stroke = t->groupWithIdentifier("Object")->inspectors()[1];
    // The new layout differs from the first in Stroke alone: it leaves Object and comes first in
    // Type, ahead of Font.
    t->loadConfiguration(strip({groupDictionary("Object", {paneDictionary("Fill")}),
                                groupDictionary("Type", {paneDictionary("Stroke"), paneDictionary("Font")})}),
                         false);
    // The sizes are asserted first because the indexing below needs the elements to be there.
    ASSERT_EQ(t->groupWithIdentifier("Object")->inspectors().size(), 1u);
    ASSERT_EQ(t->groupWithIdentifier("Type")->inspectors().size(), 2u);
    // Compares shared pointers, so it holds only if this is the very same pane object; a new pane
    // with an equal identifier would fail.
    EXPECT_EQ(t->groupWithIdentifier("Type")->inspectors()[0], stroke);
    // The configuration written back follows the move as well: second tab, first pane.
    EXPECT_EQ(t->configuration()["tabs"][1]["subInspectors"][0]["identifier"].stringValue(),
              "com.zorvworks.ZorvDravel.Stroke");
}

TEST_F(TabStripTest, ACollapseIsPostedAsTheSidebarsNewConfiguration) {
    // The pane closes over time, so the test drives the clock itself; otherwise the check between
    // the toggle and the end of the closing would depend on real time.
    useManualClock();
    auto t = make(strip({groupDictionary("Object", {paneDictionary("Fill"), paneDictionary("Stroke")})}));
    t->setEmbedded(true);
    t->groupWithIdentifier("Object")->containingView();
    // Starts as null, which lets the test tell "nothing posted yet" from a posted configuration.
    fnd::Value posted;
    // The observer listens to this strip alone, and the token has to stay in scope for as long as
    // notifications are expected.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        InfoConfigurationNotification, t.get(), [&](const fnd::Notification& n) { posted = n.userInfo; });
    paneOf(*t, "Object", 1)->toggleExpand(0);
    EXPECT_TRUE(posted.isNull()) << "posted once the pane has closed";
    runFor(0.25);
    ASSERT_TRUE(posted.isDictionary());
    // Visibility is stored as the strings YES and NO, not as a boolean. Pane 1 was toggled and
    // reads NO; pane 0 was left alone and reads YES.
    EXPECT_EQ(posted["tabs"][0]["subInspectors"][1]["visible"].stringValue(), "NO");
    EXPECT_EQ(posted["tabs"][0]["subInspectors"][0]["visible"].stringValue(), "YES");
}

TEST_F(TabStripTest, TheButtonsSelectATabAndShiftClickAddsOne) {
    auto t = make(strip({groupDictionary("Object", {paneDictionary("Fill")}),
                         groupDictionary("Type", {paneDictionary("Font")}),
                         groupDictionary("Canvas", {paneDictionary("Grid")})}));
    ZDTabbedInspectorView view({0, 0, 296, 600}, t.get());
    // Selection changes reach the view through this callback; the button and stacking checks below
    // rely on it having rebuilt the tabs.
    t->onLayout = [&] { view.reloadTabs(); };
    ASSERT_EQ(view.buttonMatrix()->numberOfColumns(), 3);
    EXPECT_TRUE(view.buttonMatrix()->isTabShown(0));
    // A plain click replaces the selection: {Object} becomes {Type}.
    view.clickTab(1, 0);
    EXPECT_EQ(t->selectedTabIdentifiers(), (std::vector<std::string>{"Type"}));
    // Type was selected first and Object added after it, yet the list reads Object, Type: it
    // follows the strip's order, not the order of the clicks.
    view.clickTab(0, kit::EventModifierFlags::Shift);
    EXPECT_EQ(t->selectedTabIdentifiers(), (std::vector<std::string>{"Object", "Type"})) << "in tab order";
    EXPECT_TRUE(view.buttonMatrix()->isTabShown(0));
    EXPECT_TRUE(view.buttonMatrix()->isTabShown(1));
    EXPECT_FALSE(view.buttonMatrix()->isTabShown(2));
    // Both groups are stacked, the second below the first and a divider.
    kit::View* object = t->groupWithIdentifier("Object")->view();
    kit::View* type = t->groupWithIdentifier("Type")->view();
    EXPECT_EQ(object->superview(), view.contentView());
    // The divider is 1 point high, so a first group 100 points high would put the second at y =
    // 101.
    EXPECT_DOUBLE_EQ(type->frame().origin.y, object->frame().size.height + 1);
    // A shift click on a tab already shown takes it away: {Object, Type} becomes {Type}.
    view.clickTab(0, kit::EventModifierFlags::Shift);
    EXPECT_EQ(t->selectedTabIdentifiers(), (std::vector<std::string>{"Type"}));
    EXPECT_EQ(object->superview(), nullptr) << "a tab no longer shown leaves the stack";
    // Taking away Type would leave nothing selected, so the click changes nothing.
    view.clickTab(1, kit::EventModifierFlags::Shift);
    EXPECT_EQ(t->selectedTabIdentifiers(), (std::vector<std::string>{"Type"})) << "the last tab shown stays";
    // The callback refers to the view, which is declared after the strip and so destroyed before
    // it. Clearing the callback and detaching the view leaves neither with a reference to the
    // other.
    t->onLayout = nullptr;
    view.setTabbedInspector(nullptr);
}

TEST_F(TabStripTest, ALabelBetweenTheButtonsAndTheContentNamesTheTabShown) {
    auto t = make(strip({groupDictionary("Object", {paneDictionary("Fill")}),
                         groupDictionary("Type", {paneDictionary("Font")})}));
    ZDTabbedInspectorView view({0, 0, 296, 600}, t.get());
    t->onLayout = [&] { view.reloadTabs(); };
    kit::TextField* label = view.inspectorLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->stringValue(), t->displayNameForTab("Object"));
    view.clickTab(1, 0);
    EXPECT_EQ(label->stringValue(), t->displayNameForTab("Type"));
    // Type was already shown, but Object comes before it in the strip, so the one label switches
    // to Object.
    view.clickTab(0, kit::EventModifierFlags::Shift);
    EXPECT_EQ(label->stringValue(), t->displayNameForTab("Object")) << "the first of the tabs shown";
    // Makes sure the two names differ; if they were equal, the checks above would pass even with a
    // label that never changed.
    EXPECT_NE(label->stringValue(), t->displayNameForTab("Type"));
    // Below the buttons, above the scrolled panes, overlapping neither.
    EXPECT_GE(label->frame().minY(), view.buttonMatrix()->frame().maxY());
    // Here y grows downwards: the label starts at or below the buttons' bottom edge and ends at or
    // above the scroll view's top.
    EXPECT_LE(label->frame().maxY(), view.scrollView()->frame().minY());
    EXPECT_FALSE(label->isHidden());
    t->onLayout = nullptr;
    view.setTabbedInspector(nullptr);
}

}  // namespace

namespace {

// A refresh keeps the panes where the user scrolled them (as far as the new
// height allows); choosing tabs starts at the top.
TEST_F(TabStripTest, ARefreshKeepsTheScrollAndAChosenTabStartsAtTheTop) {
    auto t = make(strip({groupDictionary("Object", {paneDictionary("Fill"), paneDictionary("Stroke"), paneDictionary("Shadow")}),
                         groupDictionary("Type", {paneDictionary("Font")})}));
    // Only 80 points high, so that two stacked groups don't fit and there is something to scroll.
    ZDTabbedInspectorView view({0, 0, 296, 80}, t.get());
    t->onLayout = [&] { view.reloadTabs(); };
    view.clickTab(0, kit::EventModifierFlags::Shift);  // both tabs: taller than the view
    view.clickTab(0, 0);
    // From here both tabs are shown. Object alone was on until now, since a shift click on the
    // last tab shown changes nothing and the plain click chose it again.
    view.clickTab(1, kit::EventModifierFlags::Shift);
    kit::ClipView* clip = view.scrollView()->contentView();
    const double content = view.contentView()->frame().size.height;
    const double visible = view.scrollView()->contentSize().height;
    // The room of 20 points matters: with less, scrolling to 20 would go past the end and the
    // offset checked below could not be reached.
    ASSERT_GT(content, visible + 20);
    EXPECT_DOUBLE_EQ(clip->bounds().origin.y, 0);
    clip->scrollToPoint({0, 20});
    view.reloadTabs();
    EXPECT_DOUBLE_EQ(clip->bounds().origin.y, 20) << "a refresh does not jump";
    // The lowest possible position: with 300 points of content and 60 visible it would be 240. It
    // is the hardest case for the return to the top.
    clip->scrollToPoint({0, content - visible});
    view.clickTab(1, 0);  // only Type: the content is shorter, the scroll starts at the top
    EXPECT_DOUBLE_EQ(clip->bounds().origin.y, 0);
    t->onLayout = nullptr;
    view.setTabbedInspector(nullptr);
}

TEST_F(TabStripTest, ASavedLayoutsOlderNamesReadAsTodaysTabsAndPanes) {
    // A sidebar saved with the Style tab, the old pane names, Style pinned and selected.
    fnd::Value saved = strip({groupDictionary("Style", {fnd::dict({{"class", "ZDITestPane"},
                                                                    {"identifier", "com.zorvworks.ZorvDravel.ImageInspector"}}),
                                                         fnd::dict({{"class", "ZDITestPane"},
                                                                    {"identifier", "com.zorvworks.ZorvDravel.TypeFontInspector"}}),
                                                         fnd::dict({{"class", "ZDITestPane"},
                                                                    {"identifier", "com.zorvworks.ZorvDravel.TextPositionInspector"}})}),
                              groupDictionary("Canvas", {})},
                             fnd::Array{fnd::Value("Style")});
    auto t = make(saved);
    EXPECT_EQ(t->tabIdentifiers(), (std::vector<std::string>{"Object", "Canvas"}));
    // The pinned list is translated along with the tabs, so the pin on Style is kept as a pin on
    // Object.
    EXPECT_EQ(t->pinnedTabIdentifiers(), std::vector<std::string>{"Object"});
    // Older names are accepted here too, not just when a layout is loaded.
    t->setSelectedTabIdentifiers({"Style"}, {});
    EXPECT_EQ(t->selectedTabIdentifiers(), std::vector<std::string>{"Object"});
    // The panes keep their saved order; only their identifiers are replaced, such as
    // TypeFontInspector by TypeCharacterInspector.
    const auto& panes = t->groupWithIdentifier("Object")->inspectors();
    ASSERT_EQ(panes.size(), 3u);
    EXPECT_EQ(panes[0]->identifier(), "com.zorvworks.ZorvDravel.ImagePlacementInspector");
    EXPECT_EQ(panes[1]->identifier(), "com.zorvworks.ZorvDravel.TypeCharacterInspector");
    EXPECT_EQ(panes[2]->identifier(), "com.zorvworks.ZorvDravel.TypeTextInspector");
    // Saved again, it keeps today's names.
    EXPECT_EQ(t->configuration()["tabs"][0]["identifier"].stringValue(), "Object");
}

TEST_F(TabStripTest, SavedTabNamesAndGroupIdentifiersReadAsTheirGroups) {
    const std::string g = "com.zorvworks.ZorvDravel.inspectorGroup.";
    // Three kinds of rows: names that map to a tab (Style and the group identifiers), today's
    // names, which map to themselves, and names with no match, which come back unchanged. The
    // lower-case "style" is one of the last kind: matching is case-sensitive.
    const struct {
        std::string saved, tab;
    } rows[] = {
        {"Style", "Object"},          {"Properties", "Properties"},   {"Canvas", "Canvas"},
        {"Document", "Document"},     {g + "object", "Object"},       {g + "type", "Type"},
        {g + "properties", "Properties"}, {g + "canvas", "Canvas"},   {g + "document", "Document"},
        {g + "stencils", g + "stencils"}, {g + "unknown", g + "unknown"}, {"style", "style"},
    };
    for (const auto& row : rows) EXPECT_EQ(ZDInspectorConfiguration::canonicalTabIdentifier(row.saved), row.tab) << row.saved;
    // A saved strip naming its tabs by group identifier, one pinned, reads as today's tabs.
    auto t = make(strip({groupDictionary(g + "object", {}), groupDictionary(g + "canvas", {})},
                        fnd::Array{fnd::Value(g + "canvas")}));
    EXPECT_EQ(t->tabIdentifiers(), (std::vector<std::string>{"Object", "Canvas"}));
    EXPECT_EQ(t->pinnedTabIdentifiers(), std::vector<std::string>{"Canvas"});
}

TEST_F(TabStripTest, TheShippedSidebarHasItsFiveTabsAndTheRulerBarItsPanes) {
    // The shipped lists are looked up through the main bundle, so its path is pointed at the
    // source tree. The setting is shared by the whole process and is set again at the end of the
    // test.
    fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
    const fnd::Array embedded = ZDInspectorConfiguration::shippedConfigurations("EmbeddedInspectors");
    ASSERT_FALSE(embedded.empty());
    auto t = make(embedded.front());
    EXPECT_EQ(t->tabIdentifiers(), (std::vector<std::string>{"Object", "Type", "Properties", "Canvas", "Document"}));
    EXPECT_EQ(t->selectedTabIdentifiers(), (std::vector<std::string>{"Object"})) << "one tab shown at first";
    std::vector<std::string> object, ruler;
    // Cuts the common prefix off by its length, leaving names such as StrokeInspector. An
    // identifier shorter than the prefix would make substr throw.
    for (const auto& p : embedded.front()["tabs"][0]["subInspectors"].arrayValue())
        object.push_back(p["identifier"].stringValue().substr(std::string("com.zorvworks.ZorvDravel.").size()));
    EXPECT_EQ(object, (std::vector<std::string>{"StrokeInspector", "FillInspector", "ShadowInspector",
                                                "ImagePlacementInspector", "PositionInspector", "AlignInspector",
                                                "ShapeInspector", "LineInspector"}));
    // The ruler bar's list has its own order, Fill before Stroke, and mixes object panes with type
    // panes in a single tab.
    const fnd::Array rulerList = ZDInspectorConfiguration::shippedConfigurations("RulerInspectors");
    ASSERT_FALSE(rulerList.empty());
    for (const auto& p : rulerList.front()["tabs"][0]["subInspectors"].arrayValue())
        ruler.push_back(p["identifier"].stringValue().substr(std::string("com.zorvworks.ZorvDravel.").size()));
    EXPECT_EQ(ruler, (std::vector<std::string>{"FillInspector", "StrokeInspector", "ShadowInspector", "PositionInspector",
                                               "ShapeInspector", "TypeCharacterInspector", "TypeTextInspector"}));
    fnd::Bundle::setMainBundlePath("");
}

}  // namespace

namespace {

// The groups stacked in the view, in order.
std::vector<kit::View*> stackedGroups(ZDTabbedInspectorView& view) {
    std::vector<kit::View*> out;
    // Dividers are subviews of the stack too. They are 1 point high, so the height tells them from
    // groups; a group has to be taller than that to be counted.
    for (const auto& v : view.contentView()->subviews())
        if (v->frame().size.height > 1) out.push_back(v.get());
    return out;
}

// A relaunch: the arrangement saved from one strip is loaded into a strip
// whose view already shows its built-in tabs; the button on is the group shown.
TEST_F(TabStripTest, ARestoredArrangementShowsTheGroupOfTheSelectedButton) {
    const auto layout = strip({groupDictionary("Object", {paneDictionary("Fill")}),
                               groupDictionary("Type", {paneDictionary("Font")}),
                               groupDictionary("Canvas", {paneDictionary("Grid")})});
    // Declared outside the block so that the arrangement outlives the strip and view it came from,
    // as it does across a relaunch.
    fnd::Value saved;
    {
        auto t = make(layout);
        t->setEmbedded(true);
        ZDTabbedInspectorView view({0, 0, 296, 600}, t.get());
        t->onLayout = [&] { view.reloadTabs(); };
        // The click itself hands the arrangement on to be stored.
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            InfoConfigurationNotification, t.get(), [&](const fnd::Notification& n) { saved = n.userInfo; });
        view.clickTab(2, 0);
        // Observing ends before the view is detached, so nothing posted from here on can replace
        // the saved arrangement.
        token.reset();
        t->onLayout = nullptr;
        view.setTabbedInspector(nullptr);
    }
    ASSERT_TRUE(saved.isDictionary()) << "a tab click posts the sidebar's configuration";
    {
        // Building a strip straight from the saved dictionary restores the selection as well, with
        // no loadConfiguration() call.
        auto back = make(saved);
        EXPECT_EQ(back->selectedTabIdentifiers(), (std::vector<std::string>{"Canvas"}));
    }
    struct Case {
        const char* name;
        bool groupsBeforeLoad;  // the view was shown with the built-in layout first
        // Passed on to loadConfiguration(). When false, the test does not require Canvas to be
        // selected, just that buttons and stacked groups agree with whatever is.
        bool updateSelection;
    };
    for (const Case& c : {Case{"fresh", false, true}, Case{"shown first", true, true}, Case{"shown first, keep", true, false}}) {
        SCOPED_TRACE(c.name);
        auto t = make(layout);
        std::unique_ptr<ZDTabbedInspectorView> view;
        if (c.groupsBeforeLoad) {
            view = std::make_unique<ZDTabbedInspectorView>(draw::Rect{0, 0, 296, 600}, t.get());
            t->onLayout = [&] { view->reloadTabs(); };
            // Before the load the view stacks Object's group, so a group left over from the
            // built-in layout would be caught at the end.
            ASSERT_EQ(stackedGroups(*view), (std::vector<kit::View*>{t->groupWithIdentifier("Object")->view()}));
        }
        t->loadConfiguration(saved, c.updateSelection);
        // In the "fresh" case the view is first made after the load. The callback is set after the
        // view exists, so it never runs on an empty pointer.
        if (!view) {
            view = std::make_unique<ZDTabbedInspectorView>(draw::Rect{0, 0, 296, 600}, t.get());
            t->onLayout = [&] { view->reloadTabs(); };
        }
        // Reloads explicitly, so the checks below hold whether or not the load itself called
        // onLayout.
        view->reloadTabs();
        if (c.updateSelection) {
            EXPECT_EQ(t->selectedTabIdentifiers(), (std::vector<std::string>{"Canvas"}));
        }
        const auto& tabs = t->tabIdentifiers();
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            const auto& sel = t->selectedTabIdentifiers();
            // Checked in both directions: a selected tab's button must be on and the button of a
            // tab not selected must be off.
            EXPECT_EQ(view->buttonMatrix()->isTabShown(int(i)), std::find(sel.begin(), sel.end(), tabs[i]) != sel.end())
                << tabs[i];
        }
        std::vector<kit::View*> shown;
        for (ZDContainingInspector* g : t->shownGroups()) shown.push_back(g->view());
        // Compares view pointers in order, so a leftover group, a missing one or a wrong order
        // fails.
        EXPECT_EQ(stackedGroups(*view), shown) << "only the groups of the buttons on are stacked";
        t->onLayout = nullptr;
        view->setTabbedInspector(nullptr);
    }
}

}  // namespace
