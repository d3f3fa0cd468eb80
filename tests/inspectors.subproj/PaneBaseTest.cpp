// Panes and their groups: the selection lists, filters, locked and read-only
// graphics, the write-back road, collapsing, configurations.
#include <gtest/gtest.h>

#include "DravelShapes/ZDPropertyTable.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDInspectorViews.h"
#include "kit/Event.h"
#include "kit/TextField.h"
#include "tests/inspectors.subproj/PaneTestSupport.h"

using namespace panetest;

namespace {

using Graphics = std::vector<std::shared_ptr<Graphic>>;

// Builds inspector groups from configuration dictionaries, gives them sets of graphics and checks
// what the panes then list, edit, show and save. A test makes a group, lets inspectObjects or
// containingView load the pane views, and reads lists, flags or frames back. The graphics from
// shape() stand on the fixture's canvas, so edits to them land in the fixture's undo manager.
// Nibs, user defaults and string tables are shared by the whole process, so a test that changes
// one affects what later code in the same run looks up. The undo-name test at the end works
// without the fixture.
class PaneBaseTest : public PaneFixture {
protected:
    // Stacked panes by default; horizontal gives the ruler-bar form, which takes its bodies from
    // other nibs. The caller owns the group, and the views it has not handed out with takeView go
    // with it.
    std::unique_ptr<ZDContainingInspector> group(std::vector<fnd::Value> panes, bool horizontal = false) {
        return ZDContainingInspector::fromDictionary(groupDictionary("com.zorvworks.ZorvDravel.inspectorGroup.test", panes),
                                                     horizontal);
    }
};

TEST_F(PaneBaseTest, AGroupGraphicIsSortedIntoTheSelectionLists) {
    auto a = std::make_shared<ShapedGraphic>(), b = std::make_shared<ShapedGraphic>();
    auto l = LineGraphic::lineWithPoints({{0, 0}, {9, 9}});
    // Two levels of nesting, g = {a, {b, l}}, so the flattened list has to descend twice to give
    // a, b, l, while the unflattened one stops at g.
    auto inner = Group::groupWithGraphics({b, l});
    auto g = Group::groupWithGraphics({a, inner});
    layer->addGraphic(g, nullptr);
    auto bg = std::make_shared<ShapedGraphic>();
    bg->setIsCanvasBackgroundGraphic(true);
    auto grp = group({paneDictionary("P")});
    // setOf puts the canvas into the set beside the graphics. It is neither shape nor line, which
    // is why it turns up in the count of other objects below.
    grp->inspectObjects(setOf({g, bg}));
    EXPECT_EQ(grp->selectedGraphicsWithoutGroupContents(), (Graphics{g}));
    EXPECT_EQ(grp->selectedGraphics(), (Graphics{a, b, l}));
    EXPECT_EQ(grp->shapedGraphics(), (Graphics{a, b}));
    EXPECT_EQ(grp->solidTextGraphics(), (Graphics{a, b}));
    EXPECT_EQ(grp->lineGraphics(), (Graphics{l}));
    EXPECT_EQ(grp->canvasBackgroundGraphics(), (Graphics{bg})) << "the background is in no other list";
    EXPECT_EQ(grp->otherInspectedObjectCount(), 1u) << "the canvas";
    EXPECT_EQ(grp->graphModel(), canvas.get());
}

TEST_F(PaneBaseTest, WithoutACanvasInTheSetTheFirstListedGraphicGivesIt) {
    auto s = shape();
    auto grp = group({paneDictionary("P")});
    // Filled by hand because setOf would add the canvas; here the canvas can be reached through
    // the shape alone.
    ZDShownObjectSet set;
    set.addGraphic(s);
    grp->inspectObjects(set);
    EXPECT_EQ(grp->graphModel(), canvas.get());
}

TEST_F(PaneBaseTest, EachFilterChoosesItsList) {
    auto s = shape(), onArtboard = std::make_shared<ShapedGraphic>();
    auto l = line();
    auto bg = std::make_shared<ShapedGraphic>();
    bg->setIsCanvasBackgroundGraphic(true);
    auto member = std::make_shared<ShapedGraphic>();
    auto grouped = Group::groupWithGraphics({member});
    layer->addGraphic(grouped, nullptr);
    // A second layer, an artboard, holds one more shape.
    auto artboard = ZDLayer::create();
    artboard->setIsArtboardLayer(true, nullptr);
    artboard->addGraphic(onArtboard, nullptr);
    // Type 0 picks from the selected graphics by filter: 0 opens groups, 1 keeps them whole, 2
    // leaves out lines, 3 leaves out artboard graphics, 4 leaves out both, 5 takes lines alone,
    // and 6 gives the same as 2 for this set. Type 1 takes the canvas backgrounds, and the other
    // two types tried get an empty list.
    struct Case {
        unsigned type, filter;
        Graphics expected;
    } cases[] = {
        {0, 0, {s, l, member, onArtboard}},
        {0, 1, {s, l, grouped, onArtboard}},
        {0, 2, {s, member, onArtboard}},
        {0, 3, {s, l, member}},
        {0, 4, {s, member}},
        {0, 5, {l}},
        {0, 6, {s, member, onArtboard}},
        {0, 7, {bg}},  // past the last filter: as a canvas pane
        {1, 0, {bg}},
        {2, 0, {}},
        {9, 0, {}},
    };
    for (const auto& c : cases) {
        // The type and filter come from the pane's dictionary, so each case needs a group of its
        // own.
        auto grp = group({paneDictionary("P", {{"testType", fnd::Value(int(c.type))},
                                                {"testFilter", fnd::Value(int(c.filter))}})});
        // The background stands between the group and the artboard shape, yet the lists for
        // filters 0 to 6 close up over it and otherwise keep this order.
        grp->inspectObjects(setOf({s, l, grouped, bg, onArtboard}));
        EXPECT_EQ(pane(*grp, 0)->inspectedGraphics(), c.expected) << "type " << c.type << " filter " << c.filter;
    }
}

TEST_F(PaneBaseTest, OnlyLockedGraphicsDisableTheControlsButTheTriangle) {
    struct Case {
        const char* name;
        bool firstLocked, secondLocked;
        unsigned type;
        bool controlsEnabled;
        // The unlocked graphics in the pane's own list. The canvas pane lists backgrounds, and
        // there are none here, so it has 0 to edit; the locked shapes are not in its list and
        // leave its controls enabled.
        std::size_t editable;
    } cases[] = {
        {"all locked", true, true, 0, false, 0},
        {"mixed", true, false, 0, true, 1},
        {"none locked", false, false, 0, true, 2},
        {"canvas pane with all locked", true, true, 1, true, 0},
    };
    for (const auto& c : cases) {
        auto a = shape(c.firstLocked), b = shape(c.secondLocked);
        auto grp = group({paneDictionary("P", {{"testType", fnd::Value(int(c.type))}})});
        grp->inspectObjects(setOf({a, b}));
        TestPane* p = pane(*grp, 0);
        ZDDisclosableView* v = p->disclosableView();
        ASSERT_NE(v, nullptr);
        // These are the controls of the body. The triangle belongs to the header and is checked
        // apart, since a pane full of locked graphics must still open and close.
        for (kit::Control* control : ZDDisclosableInspector::subControlsForView(p->contentView()))
            EXPECT_EQ(control->isEnabled(), c.controlsEnabled) << c.name;
        EXPECT_TRUE(v->disclosureTriangle()->isEnabled()) << c.name;
        EXPECT_EQ(p->editableGraphics().size(), c.editable) << c.name;
    }
}

TEST_F(PaneBaseTest, AChangeIsOneNamedStepOverTheUnlockedGraphicsOnly) {
    // The locked shape stands between the other two, so a loop that stopped at it instead of
    // passing over it would miss b.
    auto a = shape(), locked = shape(true), b = shape();
    auto grp = group({paneDictionary("P")});
    grp->inspectObjects(setOf({a, locked, b}));
    std::vector<Graphic*> visited;
    // Two graphics mean two registered changes; the grouping joins them, so the one undo() below
    // has to bring back both widths.
    undo.beginUndoGrouping();
    EXPECT_TRUE(pane(*grp, 0)->applyBlock(
        [&](Graphic& g, std::size_t, bool&) {
            visited.push_back(&g);
            // The undo is registered with the graphic's own manager, which for shapes on this
            // canvas is the fixture's undo.
            setValueForKey(g, fnd::Value(7.0), ZDPropertyKey::StrokeWidth, g.undoManager());
        },
        ZDDisclosableInspector::undoString("Set Stroke Width"), nullptr));
    undo.endUndoGrouping();
    EXPECT_EQ(visited, (std::vector<Graphic*>{a.get(), b.get()}));
    EXPECT_EQ(undo.undoActionName(), "Set Stroke Width");
    // 1.0 is the width a new shape starts with, so the locked one was not touched, and the undo
    // below brings a and b back to the same value.
    EXPECT_EQ(valueForKey(*locked, ZDPropertyKey::StrokeWidth).value.realValue(), 1.0);
    undo.undo();
    EXPECT_EQ(valueForKey(*a, ZDPropertyKey::StrokeWidth).value.realValue(), 1.0);
    EXPECT_EQ(valueForKey(*b, ZDPropertyKey::StrokeWidth).value.realValue(), 1.0);
}

TEST_F(PaneBaseTest, AReadOnlyGroupOrAnEmptyListChangesNothing) {
    auto a = shape();
    auto grp = group({paneDictionary("P")});
    // Set before the inspection. The shape is unlocked, so the empty editable list can come from
    // the group's flag alone.
    grp->setReadOnly(true);
    grp->inspectObjects(setOf({a}));
    int ran = 0;
    EXPECT_TRUE(pane(*grp, 0)->editableGraphics().empty());
    // False tells the caller that there was nothing to edit. The block does not run, and no empty
    // step is left on the undo stack.
    EXPECT_FALSE(pane(*grp, 0)->applyBlock([&](Graphic&, std::size_t, bool&) { ++ran; }, "Set Fill", nullptr));
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(PaneBaseTest, APrototypeWithoutUndoManagerIsChangedWithoutAName) {
    auto prototype = std::make_shared<ShapedGraphic>();  // on no canvas
    auto grp = group({paneDictionary("P")});
    grp->inspectObjects(setOf({prototype}));
    int ran = 0;
    // Still true, since a graphic was there to change: the result speaks of the edit, not of
    // whether it can be undone. With no canvas there is no undo manager to register with or to
    // name a step in.
    EXPECT_TRUE(pane(*grp, 0)->applyBlock(
        [&](Graphic& g, std::size_t, bool&) {
            ++ran;
            setValueForKey(g, fnd::Value(4.0), ZDPropertyKey::StrokeWidth, g.undoManager());
        },
        "Set Stroke Width", nullptr));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(valueForKey(*prototype, ZDPropertyKey::StrokeWidth).value.realValue(), 4.0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(PaneBaseTest, AltClickLeavesOnePaneOpenAndShiftClickClosesAll) {
    // Opening and closing take time on the run loop's clock; with a manual clock runFor moves that
    // time on without real waiting.
    useManualClock();
    auto grp = group({paneDictionary("A"), paneDictionary("B"), paneDictionary("C"), paneDictionary("D")});
    grp->containingView();
    auto expandedPanes = [&] {
        std::string out;
        for (std::size_t i = 0; i < 4; ++i) out += pane(*grp, i)->isExpanded() ? "1" : "0";
        return out;
    };
    EXPECT_EQ(expandedPanes(), "1111");
    EXPECT_EQ(pane(*grp, 0)->disclosableView()->title(), "A") << "a pane with a body is titled with its name";
    // Option works on the whole group but spares the clicked pane: C stays open and the other
    // three close.
    pane(*grp, 2)->toggleExpand(kit::EventModifierFlags::Option);
    EXPECT_EQ(expandedPanes(), "0010");
    pane(*grp, 0)->toggleExpand(0);
    EXPECT_EQ(expandedPanes(), "1010");
    // Shift takes its direction from the clicked pane. A is open, so all four close, B and D being
    // closed already; B is closed at the next click, so all four open.
    pane(*grp, 0)->toggleExpand(kit::EventModifierFlags::Shift);
    EXPECT_EQ(expandedPanes(), "0000") << "shift-click on an open pane closes every pane";
    pane(*grp, 1)->toggleExpand(kit::EventModifierFlags::Shift);
    EXPECT_EQ(expandedPanes(), "1111") << "shift-click on a closed pane opens every pane";
    // The stack follows: each view sits below the one before it.
    pane(*grp, 1)->toggleExpand(0);
    // Lets B finish closing, because frames read in the middle of it would have heights in
    // between.
    runFor(0.2);
    double y = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const draw::Rect f = pane(*grp, i)->view()->frame();
        EXPECT_DOUBLE_EQ(f.origin.y, y) << i;
        // The running sum is where the next pane must start, and after the last pane it is the
        // height of the group's view. B, closed, adds just its 32-point header.
        y += f.size.height;
    }
    EXPECT_DOUBLE_EQ(grp->view()->frame().size.height, y);
    EXPECT_DOUBLE_EQ(pane(*grp, 1)->view()->frame().size.height, 32);
}

TEST_F(PaneBaseTest, AHeaderClickTogglesWithTheClicksModifiers) {
    auto grp = group({paneDictionary("A"), paneDictionary("B")});
    grp->containingView();
    ZDDisclosableView* v = pane(*grp, 0)->disclosableView();
    // The press goes straight to the triangle, with no window. A was open and stays open while B
    // closes, which shows that the event's Option flag was used and not a plain toggle.
    v->disclosureTriangle()->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {0, 0}, nullptr,
                                                         kit::EventModifierFlags::Option));
    EXPECT_TRUE(pane(*grp, 0)->isExpanded());
    EXPECT_FALSE(pane(*grp, 1)->isExpanded());
    // The expanded flag, the triangle and the hidden body are separate states that have to change
    // together, also in a pane closed through another pane's header.
    EXPECT_FALSE(pane(*grp, 1)->disclosableView()->disclosureTriangle()->isOpen());
    EXPECT_TRUE(pane(*grp, 1)->contentView()->isHidden());
}

TEST_F(PaneBaseTest, TheFirstPaneHasNoSeparatorAndAShortNibKeepsItsSize) {
    // Replaces the body registered under this name with one of height 0, before the group loads
    // its views. The pane is then its 32-point header and nothing more.
    ZDDisclosableInspector::registerNib("TestPane-6", [](ZDDisclosableInspector&) {
        return std::make_unique<kit::View>(draw::Rect{0, 0, 296, 0});
    });
    auto grp = group({paneDictionary("A"), paneDictionary("B")});
    grp->containingView();
    EXPECT_FALSE(pane(*grp, 0)->disclosableView()->showsSeparator());
    EXPECT_TRUE(pane(*grp, 1)->disclosableView()->showsSeparator());
    EXPECT_DOUBLE_EQ(pane(*grp, 0)->view()->frame().size.height, 32);
    EXPECT_EQ(pane(*grp, 0)->disclosableView()->title(), "") << "a header-only nib keeps its title";
    // Moving the second pane to the top gives it the first place's look.
    grp->moveInspector("com.zorvworks.ZorvDravel.B", 0);
    EXPECT_FALSE(pane(*grp, 0)->disclosableView()->showsSeparator());
    EXPECT_TRUE(pane(*grp, 1)->disclosableView()->showsSeparator());
}

TEST_F(PaneBaseTest, AnUnknownNibIsLoggedAndThePaneGoesOn) {
    ZDDisclosableInspector::unregisterNib("TestPane-6");
    // The capture has to exist before the view loads, as that is when the line is logged. The
    // count of one shows that the inspection does not log it a second time.
    fnd::LogCapture log;
    auto grp = group({paneDictionary("A")});
    grp->inspectObjects(setOf({shape()}));
    EXPECT_EQ(log.count("could not load nib TestPane-6 from bundle"), 1u);
    EXPECT_EQ(pane(*grp, 0)->updateCount(), 2) << "the update as the view loads, then the inspection's";
    EXPECT_EQ(pane(*grp, 0)->contentView(), nullptr);
}

TEST_F(PaneBaseTest, ConfigurationEntriesOfUnknownClassesOrWrongTypesAreSkippedWithOneLine) {
    fnd::LogCapture log;
    // The three middle entries each hold one value of the wrong type: a number as identifier, a
    // number as class, an array as visible. Each is dropped with a line of its own, and B after
    // them is still built.
    auto grp = group({paneDictionary("A"),
                      fnd::dict({{"class", "ZDITestPane"}, {"identifier", 12}}),
                      fnd::dict({{"class", 5}, {"identifier", "com.zorvworks.ZorvDravel.X"}}),
                      fnd::dict({{"class", "ZDITestPane"}, {"identifier", "com.zorvworks.ZorvDravel.Y"}, {"visible", fnd::Array{}}}),
                      paneDictionary("B")});
    ASSERT_EQ(grp->inspectors().size(), 2u);
    EXPECT_EQ(grp->inspectors()[1]->identifier(), "com.zorvworks.ZorvDravel.B");
    EXPECT_EQ(log.count("Inspector not built from configuration"), 3u);
}

TEST_F(PaneBaseTest, TheConfigurationRoundTripsWithOrderAndOpenState) {
    auto grp = group({paneDictionary("A"), paneDictionary("B", {{"visible", fnd::Value("NO")}}), paneDictionary("C")});
    grp->containingView();
    EXPECT_FALSE(pane(*grp, 1)->isExpanded());
    // The order goes from A, B, C to C, A, B. B was configured closed, so the open states read in
    // the new order are 1, 1, 0.
    grp->moveInspector("com.zorvworks.ZorvDravel.C", 0);
    const fnd::Value saved = grp->configuration();
    auto again = ZDContainingInspector::fromDictionary(saved);
    again->containingView();
    ASSERT_EQ(again->inspectors().size(), 3u);
    std::string order, open;
    for (std::size_t i = 0; i < 3; ++i) {
        order += again->inspectors()[i]->identifier().back();
        open += pane(*again, i)->isExpanded() ? "1" : "0";
    }
    EXPECT_EQ(order, "CAB");
    EXPECT_EQ(open, "110");
    // Saving what was loaded gives an equal value, so repeated saving and loading does not drift.
    EXPECT_EQ(again->configuration(), saved);
}

TEST_F(PaneBaseTest, LoadingAConfigurationKeepsOwnPanesAndDropsOmittedOnes) {
    auto grp = group({paneDictionary("A"), paneDictionary("B"), paneDictionary("C")});
    grp->containingView();
    // Holding C keeps its address from being used again, so the pointer comparison below can tell
    // the old pane from a new one.
    std::shared_ptr<ZIInspector> c = grp->inspectors()[2];
    grp->loadConfiguration(groupDictionary(grp->identifier(), {paneDictionary("C"), paneDictionary("A")}));
    ASSERT_EQ(grp->inspectors().size(), 2u);
    EXPECT_EQ(grp->inspectors()[0], c) << "the same pane, not a new one";
    // Dropping B takes its view out as well, and the subviews follow the new order.
    EXPECT_EQ(grp->view()->subviews().size(), 2u);
    EXPECT_EQ(grp->view()->subviews()[0].get(), c->view());
}

TEST_F(PaneBaseTest, TheRulerBarLeavesOutPanesWithoutARulerNibAndHidesThoseThatDoNotFit) {
    auto grp = group({paneDictionary("A"), paneDictionary("B", {{"testRuler", fnd::Value(false)}}), paneDictionary("C"),
                      paneDictionary("D")},
                     true);
    ASSERT_EQ(grp->inspectors().size(), 3u);
    kit::View bar({0, 0, 300, 32});
    ZDContainingInspectorView* v = grp->containingView();
    v->setFrame({0, 0, 1000, 32});
    // Ownership moves to the bar, but v still points at the same live view.
    auto owned = grp->takeView();
    bar.addSubview(std::move(owned));
    bar.setFrameSize({300, 32});
    // The room is measured on the surrounding bar: v is 1000 points wide, yet the third pane is
    // hidden. Three panes need 360 points, which fails at 300 and fits at 900.
    grp->layoutInspectorViews();
    // Each ruler pane is as wide as its ruler body (120 points): two fit in 300 points.
    std::string shown;
    for (std::size_t i = 0; i < 3; ++i) shown += pane(*grp, i)->view()->isHidden() ? "0" : "1";
    EXPECT_EQ(shown, "110");
    bar.setFrameSize({900, 32});
    grp->layoutInspectorViews();
    shown.clear();
    for (std::size_t i = 0; i < 3; ++i) shown += pane(*grp, i)->view()->isHidden() ? "0" : "1";
    EXPECT_EQ(shown, "111");
    // bar is destroyed before grp and owns its subviews, so without this the view would go with
    // the bar while the group still exists.
    grp->giveBackView(v->removeFromSuperview());
}

TEST_F(PaneBaseTest, ARulerPaneShowsItsBodyAloneInTheBarsHeightAndStaysOpen) {
    ZDDisclosableInspector::registerNib("TestPane-Ruler", [](ZDDisclosableInspector&) {
        auto v = std::make_unique<kit::View>(draw::Rect{0, 0, 150, 28});
        v->addSubview(std::make_unique<kit::Button>(draw::Rect{4, 2, 80, 24}, "One"));
        return v;
    });
    auto grp = group({paneDictionary("A"), paneDictionary("B", {{"visible", fnd::Value("NO")}})}, true);
    ZDContainingInspectorView* bar = grp->containingView();
    bar->setFrame({0, 0, 600, 30});
    grp->layoutInspectorViews();
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ZDDisclosableInspector* p = pane(*grp, i);
        ZDDisclosableView* v = p->disclosableView();
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(v->hasHeader());
        EXPECT_TRUE(v->disclosureTriangle()->isHidden());
        // The body's button begins 4 points in: the body moves right so that
        // it clears the 20-point grip at the pane's left edge.
        const double inset = ZDDisclosableView::RulerGripWidth - 4;
        // The inset is 20 - 4 = 16, which makes a pane 166 points wide, so the second starts at x
        // = 166. The bar is 30 high and the body 28, which leaves y = 1.
        EXPECT_EQ(v->frame(), (draw::Rect{(150.0 + inset) * double(i), 1, 150 + inset, 28})) << "side by side, centred in the bar";
        ASSERT_NE(p->contentView(), nullptr);
        EXPECT_EQ(p->contentView()->frame().origin, (draw::Point{inset, 0})) << "no header above the body";
        EXPECT_FALSE(p->contentView()->isHidden()) << "a pane configured closed still shows in the bar";
        EXPECT_TRUE(p->isExpanded());
    }
    // Nothing opens or closes it: a press on it, a shift-click, a configuration.
    ZDDisclosableInspector* a = pane(*grp, 0);
    a->disclosableView()->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {100, 10}, nullptr, 0));
    // In a stacked group this would close every pane, as A is open.
    a->toggleExpand(kit::EventModifierFlags::Shift);
    a->collapse();
    grp->loadConfiguration(groupDictionary(grp->identifier(), {paneDictionary("A", {{"visible", fnd::Value("NO")}}),
                                                               paneDictionary("B")}));
    EXPECT_DOUBLE_EQ(a->view()->frame().size.height, 28);
    EXPECT_FALSE(a->contentView()->isHidden());
    // YES is saved although the configuration just loaded said NO: the bar's panes report the
    // state they are held in.
    EXPECT_EQ(grp->configuration()["subInspectors"][0]["visible"].stringValue(), "YES");
}

TEST_F(PaneBaseTest, AutoHideTakesSkippedPanesOutOfTheStack) {
    auto grp = group({paneDictionary("A"), paneDictionary("B", {{"testSkip", fnd::Value(true)}}), paneDictionary("C")});
    grp->containingView();
    // Set before the inspection, whose layout reads it. The preference and the pane's own skip
    // flag are both needed to hide B.
    fnd::UserDefaults::standardUserDefaults().setBool(AutoHideInspectorsKey, true);
    grp->inspectObjects(setOf({shape()}));
    EXPECT_TRUE(pane(*grp, 1)->view()->isHidden());
    EXPECT_DOUBLE_EQ(pane(*grp, 2)->view()->frame().origin.y, pane(*grp, 0)->view()->frame().size.height);
    fnd::UserDefaults::standardUserDefaults().setBool(AutoHideInspectorsKey, false);
    // Changing the default posts no notice here, so the layout is asked for by hand.
    grp->layoutInspectorViews();
    EXPECT_FALSE(pane(*grp, 1)->view()->isHidden());
}

// The preference's notice alone (as the preferences post it) lays the
// group out again: the skipped pane comes back and goes again at once.
TEST_F(PaneBaseTest, TheAutoHideNoticeShowsAndHidesSkippedPanesAtOnce) {
    auto grp = group({paneDictionary("A"), paneDictionary("B", {{"testSkip", fnd::Value(true)}}), paneDictionary("C")});
    grp->containingView();
    grp->inspectObjects(setOf({shape()}));
    ASSERT_FALSE(pane(*grp, 1)->view()->isHidden());
    auto notice = [](bool on) {
        // The value is stored first, because the layout that answers the notice reads it from the
        // defaults.
        fnd::UserDefaults::standardUserDefaults().setBool(AutoHideInspectorsKey, on);
        fnd::NotificationCenter::defaultCenter().post(AutoHideInspectorsPreferencesDidChangeNotification, nullptr);
    };
    notice(true);
    EXPECT_TRUE(pane(*grp, 1)->view()->isHidden());
    EXPECT_DOUBLE_EQ(pane(*grp, 2)->view()->frame().origin.y, pane(*grp, 0)->view()->frame().size.height);
    notice(false);
    EXPECT_FALSE(pane(*grp, 1)->view()->isHidden());
    // A group that went hears nothing more.
    grp->invalidate();
    notice(true);
    // The standard defaults outlive the test, so the key is taken out again for the tests that
    // follow.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(AutoHideInspectorsKey);
}

}  // namespace

#include "foundation/Bundle.h"
#include "foundation/Strings.h"

namespace {

TEST(UndoStringsTest, TheShippedTableReadsAndNamesTheSteps) {
    fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
    // Drops tables cached under an earlier bundle path, so that the lookups below read the shipped
    // one.
    fnd::flushStringTables();
    fnd::LogCapture log;
    // A missing name also comes back unchanged, so these two results alone do not prove that the
    // table was read; the empty log below is what shows it parsed.
    EXPECT_EQ(ZDDisclosableInspector::undoString("Set Stroke Width"), "Set Stroke Width");
    EXPECT_EQ(ZDDisclosableInspector::undoString("Not In The Table"), "Not In The Table") << "the English name";
    EXPECT_TRUE(log.lines().empty()) << "the table parses";
    // Flushed again, so that tables read from the source tree do not stay cached for later tests.
    fnd::flushStringTables();
    fnd::Bundle::setMainBundlePath("");
}

}  // namespace
