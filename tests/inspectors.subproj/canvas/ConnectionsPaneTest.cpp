// The connections pane: magnet tags with Shift and Option, mixed and custom
// magnets, the connection flags with their undo names, the magnet images.
#include <gtest/gtest.h>

#include <functional>

#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "inspectors.subproj/canvas/ZDIConnections.h"
#include "kit/Button.h"
#include "kit/Control.h"
#include "kit/Image.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "tests/inspectors.subproj/canvas/PropertyPaneSupport.h"

using namespace proptest;

namespace {

// The tests pass modifier keys and checkbox states as plain arguments to the pane's action
// methods, so no events are needed. Changes under test run inside step(), after which the undo
// name can be read; preparation passes a null undo manager instead.
class ConnectionsPaneTest : public PropertyPaneFixture {
protected:
    // The pane is registered under a name that differs from its C++ type. Each call shows a new
    // selection, and the tests take the returned pointer afresh every time.
    ZDIConnections* pane(const Graphics& graphics) { return show<ZDIConnections>("ZDIMagnets", graphics); }
    std::shared_ptr<ShapedGraphic> shapeWithMagnetTag(int tag) {
        auto s = shape();
        s->setNewMagnets(s->magnetsWithTag(tag), false, false, nullptr);
        return s;
    }
};

TEST_F(ConnectionsPaneTest, ShiftAndOptionAddToAndTakeFromACountOfMagnets) {
    // From 9 upwards a tag stands for a number of magnets, the tag less 8. Tag 11 is 3 magnets and
    // tag 10 is 2, so Shift gives 3 + 2 = 5, tag 13, and Option gives 3 - 2 = 1, tag 9. A plain
    // choice of 2 reads back as tag 1, because the tag is worked out from the positions and these
    // match the top and bottom pattern.
    const struct {
        int had, chosen;
        bool option, shift;
        std::size_t magnets;
        int tag;
    } cases[] = {
        {11, 10, false, true, 5, 13},  // 3 magnets, the 2-magnet item with Shift
        {11, 10, true, false, 1, 9},   // with Option
        {9, 9, true, false, 0, -1},    // 1 magnet less 1: none
        {10, 10, true, false, 0, -1},  // 2 magnets (top and bottom) less the same 2: none
        {11, 10, false, false, 2, 1},  // no key: the chosen count (2 spread magnets are top and bottom)
        {13, 12, false, true, 9, 17},  // no upper bound
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.had << " " << c.chosen << " " << c.option << c.shift);
        auto s = shapeWithMagnetTag(c.had);
        // Checks the starting point first: tag 13, for example, must really have given 5 magnets.
        ASSERT_EQ(s->magnets().size(), std::size_t(c.had - 8));
        ZDIConnections* p = pane({s});
        step([&] { p->magnetPopUpAction(c.chosen, c.option, c.shift); });
        EXPECT_EQ(s->magnets().size(), c.magnets);
        // With no magnets left the tag is not compared; the -1 in the table only fills the column.
        if (c.magnets) {
            EXPECT_EQ(s->magnetTag(), c.tag);
        }
        EXPECT_EQ(undo.undoActionName(), "Magnet Change");
    }
}

TEST_F(ConnectionsPaneTest, PatternsShowMixedOrCustomAndOneChoiceSetsThemAll) {
    // Two different fixed patterns, so the selection has no common tag.
    auto a = shapeWithMagnetTag(1), b = shapeWithMagnetTag(2);
    ZDIConnections* p = pane({a, b});
    EXPECT_EQ(p->shownTab(), ZDIConnections::ObjectsTab);
    ASSERT_NE(p->magnetPopUpButton()->selectedItem(), nullptr);
    // Mixed and custom magnets share this one tag, so only the title tells the two states apart.
    EXPECT_EQ(p->magnetPopUpButton()->selectedItem()->tag(), ZDIConnections::CustomMagnetTag);
    EXPECT_EQ(p->magnetPopUpButton()->selectedItem()->title(), "Mixed magnets");
    step([&] { p->magnetPopUpAction(3, false, false); });
    EXPECT_EQ(a->magnets(), b->magnets());
    EXPECT_EQ(a->magnetTag(), 3);
    // A single undo gives each shape its own former pattern back, not a common one.
    undo.undo();
    EXPECT_EQ(a->magnetTag(), 1);
    EXPECT_EQ(b->magnetTag(), 2) << "one step";
    // Magnets of the graphic's own placing.
    a->setNewMagnets({{0.1, 0.2}}, false, false, nullptr);
    p = pane({a});
    EXPECT_EQ(p->magnetPopUpButton()->selectedItem()->title(), "Custom magnets");
    // Negative tags change nothing.
    p->magnetPopUpAction(ZDIConnections::DisabledMagnetTag, false, false);
    EXPECT_EQ(a->magnets().size(), 1u);
}

TEST_F(ConnectionsPaneTest, LineFlagsShowMixedAndEachChangeIsNamedByItsNewState) {
    auto l1 = line(), l2 = line();
    // The lines now differ in this flag but agree on labels, which gives one mixed and one plain
    // checkbox in the same selection.
    l2->setAllowConnectionsToBeMade(false, nullptr);
    ZDIConnections* p = pane({l1, l2});
    EXPECT_EQ(p->shownTab(), ZDIConnections::LinesTab);
    EXPECT_EQ(p->lineConnectCheckbox()->state(), kit::ControlState::Mixed);
    EXPECT_EQ(p->labelConnectCheckbox()->state(), kit::ControlState::On);
    EXPECT_FALSE(p->connectionsToObjectsCheckbox()->isEnabled());
    // The rows run in order on the same lines, so their effects add up: the first four switch two
    // flags off and on again, and the last leaves one off. The first and last rows share an undo
    // name but change different flags.
    const struct {
        void (ZDIConnections::*action)(bool);
        bool on;
        const char* name;
    } cases[] = {
        {&ZDIConnections::lineConnectCheckboxAction, false, "Disallow Connections"},
        {&ZDIConnections::lineConnectCheckboxAction, true, "Allow Connections"},
        {&ZDIConnections::labelConnectCheckboxAction, false, "Disallow Shape Labels"},
        {&ZDIConnections::labelConnectCheckboxAction, true, "Allow Shape Labels"},
        {&ZDIConnections::connectionsCheckboxAction, false, "Disallow Connections"},
    };
    for (const auto& c : cases) {
        step([&] { (p->*c.action)(c.on); });
        EXPECT_EQ(undo.undoActionName(), c.name);
    }
    // Making connections with its own ends and accepting connections from others are separate
    // flags of a line. Only the second was left off by the last row.
    EXPECT_TRUE(l1->allowConnectionsToBeMade());
    EXPECT_TRUE(l2->allowConnectionsToBeMade());
    EXPECT_FALSE(l1->allowConnections());
    // The checkboxes are read after an explicit refresh, which takes the state from the lines
    // again.
    p->runUpdate();
    EXPECT_EQ(p->connectionsToLinesCheckbox()->state(), kit::ControlState::Off);
}

TEST_F(ConnectionsPaneTest, PathLayoutBoxShowsTheNewLayoutAndSwitchesEveryUnlockedLine) {
    auto l1 = line(), l2 = line(), locked = line();
    // The flag in the model is the opposite of the box: a checked box means the old layout is off.
    // The first line keeps the new layout and the second gets the old one, hence the mixed state.
    l2->setUseOldBezierPathLayout(true, nullptr);
    locked->setUseOldBezierPathLayout(true, nullptr);
    locked->setIsLocked(true, nullptr);
    auto s = shape();
    ZDIConnections* p = pane({l1, l2, locked});
    ASSERT_NE(p->linePathLayoutCheckbox(), nullptr);
    EXPECT_TRUE(p->linePathLayoutCheckbox()->isEnabled());
    EXPECT_EQ(p->linePathLayoutCheckbox()->state(), kit::ControlState::Mixed);
    step([&] { p->linePathLayout(true); });
    EXPECT_EQ(undo.undoActionName(), "Use new line path layout");
    EXPECT_FALSE(l1->useOldBezierPathLayout());
    EXPECT_FALSE(l2->useOldBezierPathLayout());
    EXPECT_TRUE(locked->useOldBezierPathLayout()) << "locked lines are left alone";
    p->runUpdate();
    // The locked line still has the old layout, yet the box is fully on: locked lines count
    // neither for the change nor for the state shown.
    EXPECT_EQ(p->linePathLayoutCheckbox()->state(), kit::ControlState::On);
    step([&] { p->linePathLayout(false); });
    EXPECT_EQ(undo.undoActionName(), "Use old line path layout");
    EXPECT_TRUE(l1->useOldBezierPathLayout());
    // Only the latest step is taken back, which returns the first line to the new layout.
    undo.undo();
    EXPECT_FALSE(l1->useOldBezierPathLayout());
    // Without lines the box is off limits.
    p = pane({s});
    EXPECT_FALSE(p->linePathLayoutCheckbox()->isEnabled());
}

TEST_F(ConnectionsPaneTest, ShapesThatTakeNoConnectionsHaveNoMagnetChoice) {
    auto a = shape();
    a->setAllowConnections(false, nullptr);
    ZDIConnections* p = pane({a});
    EXPECT_FALSE(p->magnetPopUpButton()->isEnabled());
    // Tag 0 is the pattern without magnets, shown here as the disabled choice.
    EXPECT_EQ(p->magnetPopUpButton()->selectedItem()->tag(), 0);
    EXPECT_FALSE(p->connectToGroupRadioButton()->isEnabled());
}

TEST_F(ConnectionsPaneTest, AGroupTakesConnectionsAsAWholeOrThroughItsMembers) {
    // The members are made directly instead of with shape(), since only the group itself is added
    // to the layer.
    auto a = std::make_shared<ShapedGraphic>(), b = std::make_shared<ShapedGraphic>();
    auto g = Group::groupWithGraphics({a, b});
    layer->addGraphic(g, nullptr);
    g->setOnlyConnectToTheGroup(true, nullptr);
    ZDIConnections* p = pane({g});
    EXPECT_EQ(p->shownTab(), ZDIConnections::ObjectsTab);
    EXPECT_TRUE(p->connectToGroupRadioButton()->isEnabled());
    // The two radio buttons show one flag of the group, so exactly one of them is on.
    EXPECT_EQ(p->connectToGroupRadioButton()->state(), kit::ControlState::On);
    EXPECT_EQ(p->connectToComponentsRadioButton()->state(), kit::ControlState::Off);
    EXPECT_FALSE(p->magnetPopUpButton()->isEnabled()) << "a group has no magnets of its own";
    step([&] { p->groupConnectAction(false); });
    EXPECT_FALSE(g->onlyConnectToTheGroup());
    EXPECT_EQ(undo.undoActionName(), "Group Connection Behavior");
    // Lines may not connect to it: the choice goes.
    g->setAllowConnections(false, nullptr);
    // The group is still selected; the buttons go off only because its connection flag changed and
    // the pane was refreshed.
    p->runUpdate();
    EXPECT_FALSE(p->connectToGroupRadioButton()->isEnabled());
}

TEST_F(ConnectionsPaneTest, RanksShowTheSharedItemOrMixedRankUnderDot) {
    LayoutSettings settings(*canvas);
    // The rank menu depends on the canvas's layout engine: shown under dot, hidden once the engine
    // becomes neato at the end of the test.
    settings.setLayoutEngine("dot", nullptr);
    auto a = shape(), b = shape(), c = shape();
    settings.makeGraphicsMinRank({a.get(), b.get(), c.get()}, nullptr);
    ZDIConnections* p = pane({a, b, c});
    EXPECT_FALSE(p->rankPopUp()->isHidden());
    EXPECT_EQ(p->rankPopUp()->titleOfSelectedItem(), "Minimum Rank");
    EXPECT_TRUE(p->rankPopUp()->itemAtIndex(3)->isEnabled()) << "same rank needs two graphics";
    // Moving one of the three shapes to the maximum rank leaves no shared item, so the menu needs
    // its mixed entry.
    settings.makeGraphicsMaxRank({b.get()}, nullptr);
    p->runUpdate();
    EXPECT_EQ(p->rankPopUp()->titleOfSelectedItem(), "Mixed Rank");
    EXPECT_EQ(p->rankPopUp()->selectedItem()->tag(), ZDIConnections::MixedRankTag);
    // The action takes the position of the item in the menu, not its tag. With the mixed item on
    // top, 0 is that item and must leave every rank as it was, while 1 is the first real choice.
    p->rankMatrixAction(0);  // "Mixed Rank" again
    EXPECT_EQ(settings.rankForGraphic(*b), LayoutInfo::MaxRank);
    EXPECT_EQ(settings.rankForGraphic(*a), LayoutInfo::MinRank);
    step([&] { p->rankMatrixAction(1); });  // "Any Rank", below the mixed item
    for (const auto& g : {a, b, c}) EXPECT_EQ(settings.rankForGraphic(*g), LayoutInfo::AnyRank);
    p = pane({a});
    EXPECT_FALSE(p->rankPopUp()->itemAtIndex(3)->isEnabled()) << "the same-rank item for a single shape";
    settings.setLayoutEngine("neato", nullptr);
    p->runUpdate();
    EXPECT_TRUE(p->rankPopUp()->isHidden());
}

TEST_F(ConnectionsPaneTest, LinesUseTheLayoutsLengthOrTheirOwnUnderNeato) {
    LayoutSettings settings(*canvas);
    settings.setLayoutEngine("neato", nullptr);
    auto l1 = line(), l2 = line();
    ZDIConnections* p = pane({l1, l2});
    EXPECT_FALSE(p->neatoDefaultLineLengthCheckbox()->isHidden());
    // Neither line has a length of its own yet, so the layout's default applies and the individual
    // field is off.
    EXPECT_EQ(p->neatoDefaultLineLengthCheckbox()->state(), kit::ControlState::On);
    EXPECT_FALSE(p->neatoIndividualLineLength()->isEnabled());
    p->neatoDefaultLineLengthCheckboxAction(false);
    // Unchecking the default gives the lines a length of their own that starts at the layout's
    // constant, so nothing jumps until a value is entered.
    EXPECT_EQ(settings.lineLengthForLine(*l1), canvas->layoutInfo().lineLengthConstant());
    EXPECT_TRUE(p->neatoIndividualLineLength()->isEnabled());
    // The field works in points and the settings in inches: 144 / 72 = 2.
    p->neatoIndividualLineLengthAction(144);
    EXPECT_EQ(settings.lineLengthForLine(*l2), 2.0) << "points over 72: inches";
    // An empty optional removes the second line's own length. The first keeps its 2 inches, so the
    // default box is mixed.
    settings.setLineLength({l2.get()}, std::nullopt, nullptr);
    p->runUpdate();
    EXPECT_EQ(p->neatoDefaultLineLengthCheckbox()->state(), kit::ControlState::Mixed);
}

// The rank row (dot) and the line length rows (neato) share one place: at no
// time, refreshed or not yet, do two shown controls cover each other.
TEST_F(ConnectionsPaneTest, ShownControlsNeverOverlapWhateverTheLayoutEngine) {
    // The controls shown in the pane's view, in its coordinates.
    auto shownFrames = [](kit::View& root) {
        std::vector<std::pair<draw::Rect, std::string>> out;
        // A std::function, because the walk has to call itself. Skipping a hidden view also skips
        // everything inside it, and a control is not entered, so its own parts are never compared
        // with it. Frames are converted to the root's coordinates since the controls may have
        // different parents.
        std::function<void(kit::View&)> walk = [&](kit::View& v) {
            for (const auto& sub : v.subviews()) {
                if (sub->isHidden()) continue;
                if (auto* c = dynamic_cast<kit::Control*>(sub.get()))
                    out.emplace_back(c->convertRectToView(c->bounds(), &root), c->stringValue());
                else
                    walk(*sub);
            }
        };
        walk(root);
        return out;
    };
    auto expectNoOverlap = [&](kit::View& root) {
        const auto frames = shownFrames(root);
        // Guards against an empty or nearly empty list, for which the loop over pairs would pass
        // without checking anything.
        EXPECT_GE(frames.size(), 4u);
        for (std::size_t i = 0; i < frames.size(); ++i)
            for (std::size_t j = i + 1; j < frames.size(); ++j)
                EXPECT_FALSE(draw::intersectsRect(frames[i].first, frames[j].first))
                    << "\"" << frames[i].second << "\" and \"" << frames[j].second << "\"";
    };
    {
        SCOPED_TRACE("built, not refreshed yet (a window just torn off)");
        // Built directly from its dictionary and never given a selection, so the view must be free
        // of overlaps as it is constructed, before any refresh hides a row.
        ZDIConnections unrefreshed(fnd::dict({{"class", "ZDIMagnets"}, {"identifier", "com.zorvworks.ZorvDravel.MagnetInspector"}}));
        auto root = ZDIConnections::makeView(unrefreshed);
        expectNoOverlap(*root);
    }
    LayoutSettings settings(*canvas);
    for (const char* engine : {"dot", "neato", "circo"}) {
        SCOPED_TRACE(engine);
        settings.setLayoutEngine(engine, nullptr);
        // A line and a shape together, so that the rank row and the line length rows both have
        // something to apply to.
        ZDIConnections* p = pane({line(), shape()});
        expectNoOverlap(*p->contentView());
    }
}

// Each pattern is pictured by the image named for it.
TEST(MagnetImages, EachPatternHasTheImageNamedForIt) {
    // Magnets are placed relative to the centre of a unit square, so an edge lies at 0.5 from it
    // and a corner at 0.5 in both directions.
    const double h = 0.5;
    const struct {
        int tag;
        const char* name;
        std::vector<draw::Point> magnets;
    } cases[] = {
        {0, "Magnets-noneTemplate", {}},
        {1, "NSMagnetsTemplate", {{0, -h}, {0, h}}},
        {2, "EWMagnetsTemplate", {{-h, 0}, {h, 0}}},
        {3, "NSEWMagnetsTemplate", {{0, -h}, {h, 0}, {0, h}, {-h, 0}}},
        {4, "NeNwSeSwMagnetsTemplate", {{-h, -h}, {h, -h}, {h, h}, {-h, h}}},
        {5, "8magnetsTemplate", {{0, -h}, {h, -h}, {h, 0}, {h, h}, {0, h}, {-h, h}, {-h, 0}, {-h, -h}}},
        {8, "VertexMagnetsTemplate", {}},
        {9, "1MagnetTemplate", {}},
        {13, "5MagnetsTemplate", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(ZDImageNameForMagnets(c.tag), c.name);
        // Only tags 0 to 5 stand for fixed points, and these are compared in order as well as in
        // position. For 8, 9 and 13 the empty list is just a filler.
        if (c.tag <= 5) { EXPECT_EQ(ZDMagneticGraphic::cardinalMagnetsForTag(c.tag), c.magnets); }
    }
}

TEST(MagnetImages, EveryPatternHasATemplateImageAndOthersNone) {
    for (int tag : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13}) {
        auto image = ZDImageForMagnets(tag);
        ASSERT_NE(image, nullptr) << tag;
        EXPECT_TRUE(image->isTemplate()) << tag;
    }
    // Tags 6 and 7 are a gap between the patterns. 14 would mean 6 magnets, which a shape can
    // have, but the images end at 13, so callers must expect null for larger counts.
    for (int tag : {6, 7, -1, 14}) EXPECT_EQ(ZDImageForMagnets(tag), nullptr) << tag;
}

}  // namespace
