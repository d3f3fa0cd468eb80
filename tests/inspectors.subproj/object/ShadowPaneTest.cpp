// The shadow pane: levels, mixed offsets, typed offsets and fuzziness, colour.
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/object/ZDIShadow.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"

using namespace stylepanetest;

namespace {

// Opens the shadow pane on shapes with prepared shadows and checks both directions: what its
// controls show for a selection, and what an action writes to the shadow styles and names in the
// undo manager. A shadow that is switched off keeps its style object with drawing turned off, so
// tests look at draws() as well as at the style. Enabling follows the first graphic, while the
// level menu and the offset fields compare the whole selection.
class ShadowPaneTest : public StylePaneTest {
protected:
    // The defaults give a drawn shadow of level 1 with fuzziness 3, so a test names just the
    // offset it cares about. Each styleWith call returns a new style, and the last one in the
    // chain is what the shape gets.
    std::shared_ptr<ShapedGraphic> shadowed(draw::Point v, double fuzz = 3, int level = 1) {
        auto s = shape();
        setShadow(s, [&](const ShadowStyleElement& e) {
            return e.styleWithDraws(true)->styleWithShadowType(level)->styleWithShadowVector(v)->styleWithFuzziness(fuzz);
        });
        return s;
    }
    // Finds the item by its tag, which is the shadow level, so the tests don't depend on the order
    // of the menu.
    static kit::MenuItem* item(kit::PopUpButton* p, long tag) { return p->itemAtIndex(p->indexOfItemWithTag(tag)); }
};

TEST_F(ShadowPaneTest, NothingSelectedDisablesEveryControl) {
    auto* p = open<ZDIShadow>("ZDIShadow", {});
    for (kit::Control* c : std::initializer_list<kit::Control*>{p->shadowPopUpButton, p->shadowColorPopUp, p->xField,
                                                                p->yField, p->fuzzyTextField})
        EXPECT_FALSE(c->isEnabled());
    EXPECT_FALSE(p->shadowVectorView->isEnabled());
    EXPECT_EQ(p->xField->stringValue(), "");
    EXPECT_EQ(p->yField->stringValue(), "");
}

TEST_F(ShadowPaneTest, AFirstGraphicWithoutShadowShowsMixedLevelsAndDisablesTheRest) {
    auto plain = shape(), withShadow = shadowed({2, 3});
    // The undrawn shadow counts as level 0 and the other has level 1. Those two items are
    // therefore marked mixed, and level 2, which neither has, stays off.
    plain->setShadowStyleDraws(false, nullptr);
    auto* p = open<ZDIShadow>("ZDIShadow", {plain, withShadow});
    EXPECT_EQ(p->shadowPopUpButton->title(), "");
    EXPECT_TRUE(p->shadowPopUpButton->isEnabled());
    EXPECT_EQ(item(p->shadowPopUpButton, 0)->state(), kit::ControlState::Mixed);
    EXPECT_EQ(item(p->shadowPopUpButton, 1)->state(), kit::ControlState::Mixed);
    EXPECT_EQ(item(p->shadowPopUpButton, 2)->state(), kit::ControlState::Off);
    EXPECT_FALSE(p->shadowVectorView->isEnabled());
    EXPECT_FALSE(p->shadowColorPopUp->isEnabled());
    EXPECT_FALSE(p->fuzzyTextField->isEnabled());
}

// The X, Y and Blur labels are buttons; they are greyed with the fields they
// name, and a greyed one takes no keyboard focus.
TEST_F(ShadowPaneTest, TheFieldLabelsAreEnabledWithTheirFields) {
    auto plain = shape(), withShadow = shadowed({2, 3});
    plain->setShadowStyleDraws(false, nullptr);
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Graphic>> graphics;
        bool enabled;
    };
    // The last two cases both start with the drawn shadow and expect the labels enabled. With the
    // graphics the other way round, as in the test above, the fields are off, so the first graphic
    // decides.
    const Case cases[] = {{"nothing selected", {}, false},
                          {"no shadow", {plain}, false},
                          {"a shadow", {withShadow}, true},
                          {"a shadow, then none", {withShadow, plain}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = open<ZDIShadow>("ZDIShadow", c.graphics);
        for (kit::Control* label : std::initializer_list<kit::Control*>{p->fuzzyButton, p->xLabelButton, p->yLabelButton})
            EXPECT_EQ(label->isEnabled(), c.enabled);
        EXPECT_EQ(p->fuzzyTextField->isEnabled(), c.enabled);
    }
}

TEST_F(ShadowPaneTest, OffsetsCompareEachCoordinateByItself) {
    // The x offsets agree at 4 and are shown as a number; the y offsets 1 and 9 differ and give
    // the "--" mark. The vector view can't show half a vector, so it draws the first graphic's and
    // is flagged as multiple.
    auto a = shadowed({4, 1}), b = shadowed({4, 9});
    auto* p = open<ZDIShadow>("ZDIShadow", {a, b});
    EXPECT_EQ(p->xField->doubleValue(), 4.0);
    EXPECT_EQ(p->yField->stringValue(), "--");
    EXPECT_TRUE(p->shadowVectorView->isMultiple());
    EXPECT_EQ(p->shadowVectorView->shadowVector().y, 1.0);
}

TEST_F(ShadowPaneTest, TypedOffsetsBeyondTenThousandBeepAndChangeNothing) {
    auto a = shadowed({4, 1});
    auto* p = open<ZDIShadow>("ZDIShadow", {a});
    // Clearing the stack makes canUndo() below speak for the typed value alone, not for anything
    // done while the pane was set up.
    undo.removeAllActions();
    const int beeps = app->beepCount();
    p->xField->setStringValue("20000");
    step([&] { p->shadowTextFieldAction(p->xField); });
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(a->shadowStyle()->shadowVector().x, 4.0);
    EXPECT_FALSE(undo.canUndo());
    // -9999 is just inside the limit, so it is stored. The x field writes its own coordinate and
    // leaves y at 1.
    p->xField->setStringValue("-9999");
    step([&] { p->shadowTextFieldAction(p->xField); });
    EXPECT_EQ(a->shadowStyle()->shadowVector().x, -9999.0);
    EXPECT_EQ(a->shadowStyle()->shadowVector().y, 1.0);
    EXPECT_EQ(undo.undoActionName(), "Shadow Vector");
}

TEST_F(ShadowPaneTest, FuzzinessIsAppliedAsAWholeNumberHalvesToEven) {
    auto a = shadowed({0, 2});
    auto* p = open<ZDIShadow>("ZDIShadow", {a});
    // The two ties tell the rounding rules apart: rounding halves up would turn 2.5 into 3, and
    // rounding them down would turn 3.5 into 3. Only halves to even gives 2 and 4.
    struct Case {
        const char* typed;
        double stored;
    } cases[] = {{"2.6", 3}, {"2.5", 2}, {"3.5", 4}};
    for (const auto& c : cases) {
        p->fuzzyTextField->setStringValue(c.typed);
        step([&] { p->shadowBlurAction(p->fuzzyTextField); });
        EXPECT_EQ(a->shadowStyle()->fuzziness(), c.stored) << c.typed;
    }
    EXPECT_EQ(undo.undoActionName(), "Shadow Fuzziness");
}

TEST_F(ShadowPaneTest, AColourMakesUndrawnShadowsDrawnInOneStep) {
    auto a = shadowed({0, 2}), b = shadowed({1, 1});
    // Both styles stay in place with drawing off, so the colour action has to turn drawing on as
    // well as set the colour.
    a->setShadowStyleDraws(false, nullptr);
    b->setShadowStyleDraws(false, nullptr);
    auto* p = open<ZDIShadow>("ZDIShadow", {a, b});
    p->shadowColorPopUp->setSelectedColor(draw::Color::blackColor().withAlpha(0.5));
    step([&] { p->shadowColorWellAction(p->shadowColorPopUp); });
    EXPECT_TRUE(a->shadowStyle()->draws());
    EXPECT_TRUE(b->shadowStyle()->draws());
    EXPECT_EQ(b->shadowStyle()->color(), draw::Color::blackColor().withAlpha(0.5));
    EXPECT_EQ(undo.undoActionName(), "Shadow Color");
    // One undo must take back the drawing flag together with the colour; were they separate steps,
    // the shadow could still be drawn here.
    undo.undo();
    EXPECT_FALSE(a->shadowStyle()->draws());
}

TEST_F(ShadowPaneTest, TheVectorViewWritesEveryGraphicAndTheFieldsFollow) {
    auto a = shadowed({0, 2}), b = shadowed({1, 1});
    auto* p = open<ZDIShadow>("ZDIShadow", {a, b});
    // Called on the pane directly, in place of a drag in the vector view. Unlike a typed x or y,
    // it replaces both coordinates on both graphics, and the two fields must then show the common
    // vector.
    step([&] { p->setShadowVector({5, -6}); });
    EXPECT_EQ(a->shadowStyle()->shadowVector().x, 5.0);
    EXPECT_EQ(b->shadowStyle()->shadowVector().y, -6.0);
    EXPECT_EQ(p->xField->doubleValue(), 5.0);
    EXPECT_EQ(p->yField->doubleValue(), -6.0);
}

TEST_F(ShadowPaneTest, ALevelTurnsTheShadowOnAndLevelZeroOff) {
    auto a = shape();
    auto* p = open<ZDIShadow>("ZDIShadow", {a});
    p->shadowPopUpButton->selectItemWithTag(2);
    step([&] { p->shadowPopUpAction(p->shadowPopUpButton); });
    // A fatal check, because the lines after it dereference the style and the shape started
    // without a prepared shadow.
    ASSERT_TRUE(a->shadowStyle());
    EXPECT_EQ(a->shadowStyle()->shadowType(), 2);
    EXPECT_TRUE(a->shadowStyle()->draws());
    EXPECT_EQ(undo.undoActionName(), "Shadow Level");
    // Inspecting again makes the pane read the level back from the graphic, so the tag below shows
    // the stored level and not just the selection made above.
    reinspect({a});
    EXPECT_EQ(p->shadowPopUpButton->selectedItem()->tag(), 2);
    p->shadowPopUpButton->selectItemWithTag(0);
    step([&] { p->shadowPopUpAction(p->shadowPopUpButton); });
    // Level 0 turns drawing off but leaves the style object, which is why it can be dereferenced
    // here.
    EXPECT_FALSE(a->shadowStyle()->draws());
}

}  // namespace

namespace {

TEST_F(ShadowPaneTest, TheInsideLevelIsOfferedForShapesAndSetOnShapesOnly) {
    auto* p = open<ZDIShadow>("ZDIShadow", {line()});
    EXPECT_TRUE(item(p->shadowPopUpButton, 3)->isHidden()) << "only lines";
    auto s = shape();
    auto l = line();
    // The line comes first and the shape second: a single shape anywhere in the selection is
    // enough to bring the inside level back.
    reinspect({l, s});
    EXPECT_FALSE(item(p->shadowPopUpButton, 3)->isHidden());
    p->shadowPopUpButton->selectItemWithTag(3);
    step([&] { p->shadowPopUpAction(p->shadowPopUpButton); });
    EXPECT_EQ(s->shadowStyle()->shadowType(), 3);
    EXPECT_EQ(undo.undoActionName(), "Shadow Level");
    reinspect({s});
    EXPECT_EQ(p->shadowPopUpButton->selectedItem()->tag(), 3);
}

}  // namespace
