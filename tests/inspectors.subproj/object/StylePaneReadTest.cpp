// The style panes' read of a key over the inspected graphics answers what
// the property layer answers over them (common, mixed with the first
// graphic's value, or not applicable), whatever classes the graphics are of
// and in whatever order: selections mixing shapes, lines and groups.
#include <gtest/gtest.h>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"

namespace {

namespace K = ZDPropertyKey;
using Graphics = std::vector<std::shared_ptr<Graphic>>;

// Compares the reads in ZDStylePanes with valueForKey, the property layer's own answer, over the
// same graphics and keys. No expected values are written down: the layer is the reference, and the
// tests establish agreement with it, not that an answer is right in itself. selections supplies
// the graphics, keys the properties, and expectSame the comparison. The tests go from one key at a
// time, to several keys in one walk, to repeated reads while the graphics change.
std::shared_ptr<Graphic> shapeFilled(const draw::Color& c, double x = 0) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, 0, 40, 30});
    g->setFillStyle(FillStyleElement::fillWithColor(c), nullptr);
    return g;
}

// The graphics are held by shared pointer, so the bare addresses that a test takes from them stay
// valid as long as the case does.
struct Case {
    const char* what;
    Graphics graphics;
};

// Builds new graphics at each call, none of them on a canvas. The same line object appears in
// three of the selections, so a test that changed it in one would change the others.
std::vector<Case> selections() {
    const auto red = draw::Color::redColor(), blue = draw::Color::blueColor();
    auto line = LineGraphic::lineWithPoints({{0, 0}, {50, 40}});
    auto turned = shapeFilled(red, 60);
    // Rotation is common to the other shapes, so the turn makes that key mixed while the fill
    // stays common.
    turned->setRotation(30, nullptr);
    auto sameGroup = Group::groupWithGraphics({shapeFilled(red), shapeFilled(red, 50)});
    auto mixedGroup = Group::groupWithGraphics({shapeFilled(red), shapeFilled(blue, 50)});
    // Keys that differ at different places: the fill at once, the stroke's width only at the end.
    auto wide = shapeFilled(blue, 150);
    // In its selection the fill is already mixed at the second graphic, but the stroke width
    // differs only at the fourth. A walk that stopped as soon as one key was mixed would wrongly
    // call the width common.
    wide->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(4), nullptr);
    return {
        {"nothing", {}},
        {"shapes alike", {shapeFilled(red), shapeFilled(red, 50), shapeFilled(red, 100)}},
        {"shapes that differ last", {shapeFilled(red), shapeFilled(red, 50), shapeFilled(blue, 100)}},
        {"a line first, then shapes", {line, shapeFilled(red), shapeFilled(red, 50)}},
        {"shapes, a line between", {shapeFilled(blue), line, shapeFilled(blue, 50)}},
        {"a line alone", {line}},
        {"a group whose members agree, and a shape", {sameGroup, shapeFilled(red, 80)}},
        {"a shape, then a group whose members differ", {shapeFilled(red, 80), mixedGroup}},
        {"a turned shape among others", {shapeFilled(red), turned}},
        {"keys that differ first and last", {shapeFilled(red), shapeFilled(blue, 50), shapeFilled(red, 100), wide}},
    };
}

// Results are matched to keys by position. The calls below list the eight entries one by one, so a
// key added here has to be added to those lists as well.
const std::vector<const char*> keys{K::FillColor, K::StrokeWidth, K::ShadowType,     K::Rotation,
                                    K::Bounds,    K::HopType,     K::GradientCenter, K::ShadowOffset};

// The first graphic's value is compared as well as the state, so two mixed answers that start from
// different graphics do not pass as equal.
void expectSame(const ZDPropertyValue& pane, const ZDPropertyValue& layer) {
    EXPECT_EQ(pane.state, layer.state);
    EXPECT_EQ(pane.value, layer.value);
    EXPECT_EQ(pane.first, layer.first);
}

TEST(StylePaneRead, AnswersWhatThePropertyLayerAnswers) {
    for (const Case& c : selections()) {
        SCOPED_TRACE(c.what);
        for (const char* key : keys) {
            SCOPED_TRACE(key);
            expectSame(ZDStylePanes::read(c.graphics, key), valueForKey(c.graphics, key));
        }
    }
}

// Several keys read in one walk over the graphics, by shared pointer and by
// address, and graphic by graphic: each answer as the layer's for its key.
TEST(StylePaneRead, SeveralKeysInOneWalkAnswerWhatThePropertyLayerAnswers) {
    for (const Case& c : selections()) {
        SCOPED_TRACE(c.what);
        std::vector<const Graphic*> owners;
        for (const auto& g : c.graphics) owners.push_back(g.get());
        const auto together = ZDStylePanes::readKeys(c.graphics, {keys[0], keys[1], keys[2], keys[3], keys[4], keys[5],
                                                                  keys[6], keys[7]});
        const auto byAddress = ZDStylePanes::readKeys(owners, {keys[0], keys[1], keys[2], keys[3], keys[4], keys[5],
                                                               keys[6], keys[7]});
        // Stops the test if an answer is missing, since the loop below indexes both results by
        // key.
        ASSERT_EQ(together.size(), keys.size());
        ASSERT_EQ(byAddress.size(), keys.size());
        // One reader serves the whole selection. It is asked by key position, not by name, and
        // moves between shapes, lines and groups, so nothing it remembers from one class may leak
        // into the next.
        ZDStylePanes::KeyReader reader({keys[0], keys[1], keys[2], keys[3], keys[4], keys[5], keys[6], keys[7]});
        for (std::size_t k = 0; k < keys.size(); ++k) {
            SCOPED_TRACE(keys[k]);
            const ZDPropertyValue layer = valueForKey(c.graphics, keys[k]);
            expectSame(together[k], layer);
            expectSame(byAddress[k], layer);
            for (const auto& g : c.graphics) expectSame(reader(*g, k), valueForKey(*g, keys[k]));
        }
    }
}

// Over a large selection on a canvas the answers are kept while nothing on a
// canvas changes; after each step, and read twice, they are what the layer
// answers: changes of a shape, of a group's member, a move, the same graphics
// in another order, and a graphic taken off the canvas and changed there.
TEST(StylePaneRead, AnswersKeptForALargeSelectionFollowEveryChange) {
    const auto red = draw::Color::redColor(), blue = draw::Color::blueColor();
    auto portfolio = std::make_shared<ZDPortfolio>();
    std::shared_ptr<ZDModel> canvas = portfolio->addModelWithUndoManager(nullptr);
    ZDLayer* layer = canvas->layers().front().get();
    Graphics graphics;
    // Makes just enough shapes to reach the size from which answers are kept; the line and the
    // group added later take the selection above it. The shapes are 40 wide and 50 apart, so they
    // do not overlap.
    for (std::size_t i = 0; i < ZDStylePanes::KeptReadsFrom; ++i) {
        graphics.push_back(shapeFilled(red, double(i) * 50));
        layer->addGraphic(graphics.back(), nullptr);
    }
    auto line = LineGraphic::lineWithPoints({{0, 0}, {50, 40}});
    // Kept in its own variable so that a step can change it inside the group, although the
    // selection itself lists only the group.
    auto member = shapeFilled(red);
    auto group = Group::groupWithGraphics({member, shapeFilled(red, 50)});
    for (const auto& g : {std::shared_ptr<Graphic>(line), std::shared_ptr<Graphic>(group)}) {
        layer->addGraphic(g, nullptr);
        graphics.push_back(g);
    }
    // A copy of the pointer, not an index, so it names the same graphic whatever the order, and
    // keeps it alive once the layer lets it go.
    const std::shared_ptr<Graphic> second = graphics[1];
    auto fill = [](const std::shared_ptr<Graphic>& g, const draw::Color& c) {
        g->setFillStyle(FillStyleElement::fillWithColor(c), nullptr);
    };
    // The change is stored as a function and runs when the loop reaches it, so building the table
    // alters nothing.
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on one another and their order matters: later ones undo earlier ones, and
    // the two reversals must stay paired because the indexes assume the original order. Reversing
    // changes which graphic comes first, so an answer kept without regard to order would give a
    // stale first value. The graphic taken off the canvas stays in the selection, so its later
    // fills are changes that no canvas holds.
    const Step steps[] = {
        {"nothing changed", [] {}},
        {"the last shape's fill", [&] { fill(graphics[ZDStylePanes::KeptReadsFrom - 1], blue); }},
        {"a member of the group's fill", [&] { fill(member, blue); }},
        {"the first shape moved", [&] { graphics[0]->moveBy(5, 0, nullptr); }},
        {"the first shape's stroke wider",
         [&] { graphics[0]->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(4), nullptr); }},
        {"the last shape's fill back", [&] { fill(graphics[ZDStylePanes::KeptReadsFrom - 1], red); }},
        {"the same graphics in another order", [&] { std::reverse(graphics.begin(), graphics.end()); }},
        {"and back", [&] { std::reverse(graphics.begin(), graphics.end()); }},
        {"the group's member as the others", [&] { fill(member, red); }},
        {"a graphic taken off the canvas", [&] { layer->takeOutGraphic(*second, nullptr); }},
        {"its fill changed off the canvas", [&] { fill(second, blue); }},
        {"and back again", [&] { fill(second, red); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Collected again after each change, since a step may have reversed the graphics and the
        // addresses must follow the same order.
        std::vector<const Graphic*> owners;
        for (const auto& g : graphics) owners.push_back(g.get());
        // The second round reads with nothing changed in between, which is when a kept answer can
        // be given; the first shows that the change was noticed.
        for (int round = 0; round < 2; ++round) {
            const auto together = ZDStylePanes::readKeys(graphics, {keys[0], keys[1], keys[2], keys[3], keys[4], keys[5],
                                                                    keys[6], keys[7]});
            const auto byAddress = ZDStylePanes::readKeys(owners, {keys[0], keys[1], keys[2], keys[3], keys[4], keys[5],
                                                                   keys[6], keys[7]});
            for (std::size_t k = 0; k < keys.size(); ++k) {
                SCOPED_TRACE(keys[k]);
                const ZDPropertyValue layerAnswer = valueForKey(graphics, keys[k]);
                expectSame(together[k], layerAnswer);
                expectSame(byAddress[k], layerAnswer);
                // The single-key read must agree as well, right after the same key was read
                // together with the others.
                expectSame(ZDStylePanes::read(graphics, keys[k]), layerAnswer);
            }
        }
    }
}

}  // namespace
