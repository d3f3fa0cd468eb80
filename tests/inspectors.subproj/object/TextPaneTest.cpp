// The text pane: flow enabling, mixed values, and the values its fields
// write (held within the model's ranges), each one named step.
#include <algorithm>
#include <cmath>

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "foundation/NotificationCenter.h"

#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDTypeInspectors.h"
#include "draw/Targets.h"
#include "kit/Button.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/SystemColors.h"
#include "draw/Image.h"
#include "tests/inspectors.subproj/object/TypePaneTestSupport.h"

using namespace typetest;

namespace {

// Builds a text pane on real shapes, puts a value into one of its controls, calls the action as an
// event would, and compares the graphics, the undo name and the controls afterwards. Graphics are
// prepared before the pane is asked for, because making the pane also shows it the selection.
// Edits run inside step(), which closes the automatic undo group, so that undoActionName() and
// undo() see one finished step. Setting a control by code is kept apart from calling its action,
// and runUpdate() is called where a test wants the pane to read the model again. The picture tests
// near the end measure pixels of the segment images and put the light appearance back when they
// finish.
class TextPaneTest : public TypePaneTest {
protected:
    // The pane belongs to group_, and the next call replaces that group, so a pointer from an
    // earlier call must not be used again. The result passes through a dynamic_cast and is null if
    // the class made for the name is not a ZDITypeText.
    ZDITypeText* textPane(const Graphics& graphics) {
        return pane<ZDITypeText>("ZDITypeText", "TypeTextInspector", graphics);
    }
};

// The segments are not in the order of the flow numbers: the table pairs them as segment = (flow +
// 1) % 5, so flow 4 shows segment 0 and flow 2 shows segment 3. A change to either order has to
// keep this mapping.
TEST_F(TextPaneTest, FlowChoosesWhatElseCanBeChanged) {
    struct Case {
        int flow;
        int segment;
        bool wrapEnabled, wrapOn, positionsEnabled, defaultsEnabled, defaultsMixed, placementEnabled;
    } cases[] = {
        {4, 0, false, true, false, false, true, true},
        {0, 1, true, true, true, true, false, true},
        {1, 2, true, true, true, true, false, true},
        {2, 3, true, true, true, true, false, true},
        {3, 4, false, false, true, true, false, false},  // wrapping keeps the state it had (a new box: off)
    };
    for (const Case& c : cases) {
        auto g = textShape("flow", helvetica(12));
        g->setTextFlow(c.flow, nullptr);
        // The table holds for shapes with a scale and offset of their own. Even then flow 4 keeps
        // the position controls disabled and shows the defaults button as mixed.
        g->setTextUseDefaultTextScaleAndOffset(false, nullptr);
        ZDITypeText* p = textPane({g});
        EXPECT_TRUE(p->textFlowMatrix->isEnabled()) << c.flow;
        EXPECT_EQ(p->textFlowMatrix->selectedSegment(), c.segment) << c.flow;
        EXPECT_EQ(p->textWrapButton->isEnabled(), c.wrapEnabled) << c.flow;
        // Both sides are booleans, so a false wrapOn accepts Off as well as Mixed. The defaults
        // check below works the same way: a false defaultsMixed does not say whether the button is
        // on or off.
        EXPECT_EQ(p->textWrapButton->state() == kit::ControlState::On, c.wrapOn) << c.flow;
        EXPECT_EQ(p->xTextField->isEnabled(), c.positionsEnabled) << c.flow;
        EXPECT_EQ(p->heightTitleButton->isEnabled(), c.positionsEnabled) << c.flow;
        EXPECT_EQ(p->useDefaultsButton->isEnabled(), c.defaultsEnabled) << c.flow;
        EXPECT_EQ(p->useDefaultsButton->state() == kit::ControlState::Mixed, c.defaultsMixed) << c.flow;
        EXPECT_EQ(p->textPlacementMatrix->isEnabled(), c.placementEnabled) << c.flow;
        EXPECT_EQ(p->textAlignmentMatrix->isEnabled(), c.placementEnabled) << c.flow;
        EXPECT_EQ(p->horizontalPaddingTextField->isEnabled(), c.placementEnabled) << c.flow;
        EXPECT_EQ(p->rotationSlider->isEnabled(), c.placementEnabled) << c.flow;
        EXPECT_TRUE(p->textFlowMatrix->isEnabledForSegment(3)) << "a shape can fit its text";
    }
}

// The canvas is still in the shown set, so this is a document with no graphic selected. Empty
// fields mean that there is nothing to show, while "--" is kept for graphics that differ.
TEST_F(TextPaneTest, AnEmptySelectionDisablesTheFlowAndEmptiesTheFields) {
    ZDITypeText* p = textPane({});
    EXPECT_FALSE(p->textFlowMatrix->isEnabled());
    // A segment of -1 also stands for mixed values, so the enabled state is what tells an empty
    // selection from a mixed one.
    EXPECT_EQ(p->textFlowMatrix->selectedSegment(), -1);
    EXPECT_FALSE(p->textWrapButton->isEnabled());
    EXPECT_EQ(p->textWrapButton->state(), kit::ControlState::Off);
    for (ZDTextField* f : {p->xTextField, p->yTextField, p->widthTextField, p->heightTextField, p->rotationTextField,
                           p->horizontalPaddingTextField})
        EXPECT_EQ(f->stringValue(), "");
    EXPECT_FALSE(p->textAlignmentMatrix->isEnabled());
}

// A label whose text runs along its line: the flow shows "Fit" but cannot
// be changed, wrapping is off, and nothing that places the text in a box
// applies.
TEST_F(TextPaneTest, TextAlongItsLineShowsAFixedFlowAndNothingToPlace) {
    auto line = LineGraphic::lineWithPoints({{0, 0}, {200, 0}});
    layer->addGraphic(line, nullptr);
    auto label = textShape("along", helvetica(12));
    // Wrapping is turned on in the model so that the Off expected below has to come from the
    // pane's rule for text along a line, not from the stored value.
    label->setAutoWrap(true, nullptr);
    label->setLabelConnection(line->createConnectionAtPoint(line->getPointForPosition(0.5, 0), 0), nullptr);
    // This has to follow setLabelConnection, since the rotation type is set on the connection the
    // label now holds.
    label->labelConnection()->setRotationType(Connection::RotationFollowsLine);
    // Stops the test here if the label does not follow the line, because the checks below would
    // then describe an ordinary shape.
    ASSERT_TRUE(label->followsPath());
    ZDITypeText* p = textPane({label});
    EXPECT_FALSE(p->textFlowMatrix->isEnabled());
    EXPECT_EQ(p->textFlowMatrix->selectedSegment(), 3);
    EXPECT_FALSE(p->textWrapButton->isEnabled());
    EXPECT_EQ(p->textWrapButton->state(), kit::ControlState::Off);
    EXPECT_FALSE(p->textWrapButton->allowsMixedState());
    // The list names its element type because the controls are of different classes, and a plain
    // braced list could not settle on one pointer type.
    for (kit::Control* c : std::initializer_list<kit::Control*>{p->textAlignmentMatrix, p->textPlacementMatrix,
                                                                p->horizontalPaddingTextField, p->verticalPaddingTextField,
                                                                p->rotationSlider, p->rotationTextField})
        EXPECT_FALSE(c->isEnabled());
}

// Two shapes differ in some values and agree in others, so mixed and common values are checked in
// one pane. The x offsets 0 and 0.25 give "--", while the y offset 0 in both gives "0%".
TEST_F(TextPaneTest, DifferingShapesShowMixedValues) {
    auto a = textShape("a", helvetica(12)), b = textShape("b", helvetica(12));
    a->setHorizontalAlignment(0, nullptr);
    b->setHorizontalAlignment(2, nullptr);
    b->setPaddingAroundTextInPixels(9, nullptr);
    a->setTextUseDefaultTextScaleAndOffset(false, nullptr);
    b->setTextUseDefaultTextScaleAndOffset(false, nullptr);
    b->setTextOffsetProportionalToGraphicCenter({0.25, 0}, nullptr);
    b->setTextRotation(30, nullptr);
    ZDITypeText* p = textPane({a, b});
    EXPECT_TRUE(p->textAlignmentMatrix->isEnabled());
    // Differing alignments leave the control enabled with no segment selected, so the user can
    // still choose one value for both shapes, as the next lines do.
    EXPECT_EQ(p->textAlignmentMatrix->selectedSegment(), -1);
    EXPECT_EQ(p->horizontalPaddingTextField->stringValue(), "--");
    EXPECT_EQ(p->xTextField->stringValue(), "--");
    EXPECT_EQ(p->yTextField->stringValue(), "0%");
    EXPECT_EQ(p->widthTextField->stringValue(), "100%");
    EXPECT_EQ(p->rotationTextField->stringValue(), "--");
    p->textAlignmentMatrix->setSelectedSegment(1);
    step([&] { p->setTextAlignmentAction(p->textAlignmentMatrix); });
    EXPECT_EQ(undo.undoActionName(), "Set Text Alignment");
    EXPECT_EQ(a->horizontalAlignment(), 1);
    EXPECT_EQ(b->horizontalAlignment(), 1);
}

TEST_F(TextPaneTest, PaddingsAndAlignmentGoThroughThePropertyLayerForShapesAndPlainText) {
    std::vector<std::string> keys;
    // The callback holds a reference to keys, so keys is declared first and outlives the token.
    // Names from several notifications pile up in it until a test step clears it.
    fnd::ObserverToken token = fnd::NotificationCenter::defaultCenter().addObserver(
        GraphicsDidChangeNotification, portfolio.get(), [&](const fnd::Notification& n) {
            for (const auto& k : n.info(ChangedKeysKey).arrayValue()) keys.push_back(k.stringValue());
        });
    auto has = [&](const char* key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    // A shape, an empty shape (its alignment kept by the graphic: no runs hold it) and a plain text graphic.
    auto shapeWithText = textShape("a", helvetica(12)), empty = textShape("", helvetica(12));
    // Made by hand because textShape() builds ShapedGraphics only; this one therefore needs its
    // own bounds, its place in the layer and its text.
    auto plain = std::make_shared<SolidGraphic>();
    plain->setBounds({0, 0, 120, 30}, nullptr);
    layer->addGraphic(plain, nullptr);
    draw::TextAttributes attributes;
    attributes.font = helvetica(12);
    plain->textArea()->setContents(draw::AttributedString("plain words", attributes), nullptr);
    // The order matters: solidTextGraphics() is compared with this list element by element, by
    // pointer, so it has to return the graphics in the order they were shown.
    const Graphics all{shapeWithText, empty, plain};
    ZDITypeText* p = textPane(all);
    EXPECT_EQ(group_->solidTextGraphics(), all);
    EXPECT_TRUE(p->horizontalPaddingTextField->isEnabled());
    EXPECT_TRUE(p->textAlignmentMatrix->isEnabled());

    p->horizontalPaddingTextField->setStringValue("6");
    step([&] { p->horizontalPaddingAction(p->horizontalPaddingTextField); });
    EXPECT_EQ(undo.undoActionName(), "Set Side Padding");
    // One field stands for two model properties, so a single typed 6 has to report and write both
    // the left and the right padding.
    EXPECT_TRUE(has(ZDPropertyKey::TextPaddingLeft) && has(ZDPropertyKey::TextPaddingRight));
    for (const auto& g : all) {
        EXPECT_EQ(valueForKey(*g, ZDPropertyKey::TextPaddingLeft).value, fnd::Value(6.0)) << g->className();
        EXPECT_EQ(valueForKey(*g, ZDPropertyKey::TextPaddingRight).value, fnd::Value(6.0)) << g->className();
    }
    // No event loop turns in this test, so the pane is told to read the model again before its
    // field is checked.
    p->runUpdate();
    EXPECT_EQ(p->horizontalPaddingTextField->stringValue(), "6");

    // Without clearing, key names left from the previous edit could satisfy the checks of the next
    // one.
    keys.clear();
    p->verticalPaddingTextField->setStringValue("4");
    step([&] { p->verticalPaddingAction(p->verticalPaddingTextField); });
    EXPECT_TRUE(has(ZDPropertyKey::TextPaddingTop) && has(ZDPropertyKey::TextPaddingBottom));
    EXPECT_EQ(static_cast<SolidGraphic&>(*plain).verticalPadding(), 4.0);

    keys.clear();
    p->textAlignmentMatrix->setSelectedSegment(2);
    step([&] { p->setTextAlignmentAction(p->textAlignmentMatrix); });
    EXPECT_EQ(undo.undoActionName(), "Set Text Alignment");
    EXPECT_TRUE(has(ZDPropertyKey::TextAlignment));
    EXPECT_TRUE(has(ZDPropertyKey::HorizontalAlignment)) << "the empty shape";
    // The cast is unchecked, so whatever is added to this list must be a SolidGraphic;
    // ShapedGraphic is one too.
    for (const auto& g : all) EXPECT_EQ(static_cast<SolidGraphic&>(*g).horizontalAlignment(), 2) << g->className();
    p->runUpdate();
    EXPECT_EQ(p->textAlignmentMatrix->selectedSegment(), 2);
    // A single undo has to take the alignment back in all three graphics, although they hold it in
    // different ways. The paddings were earlier steps and stay.
    undo.undo();
    for (const auto& g : all) EXPECT_NE(static_cast<SolidGraphic&>(*g).horizontalAlignment(), 2) << g->className();
}

// Runs the same course for five fields: type, commit, compare, undo, then commit "--". The locked
// shape stands in the same selection and must never take the typed value.
TEST_F(TextPaneTest, TypedValuesAreHeldAndWrittenPerGraphic) {
    struct Case {
        const char* name;
        // Pointers to members let one loop drive different fields and actions; they are bound to a
        // pane only inside the loop, as each case makes a new one.
        ZDTextField* ZDITypeText::*field;
        void (ZDITypeText::*action)(kit::Object*);
        const char* typed;
        const char* undoName;
        // Typed percentages become fractions: 20 gives 0.2, compared as double(0.2f) because the
        // value passes through a float and would not equal the double 0.2. A rotation of -90 is
        // stored as 270, and a padding of 3.9 is cut to 3, not rounded to 4.
        std::function<bool(const SolidGraphic&)> check;
    } cases[] = {
        {"width 20", &ZDITypeText::widthTextField, &ZDITypeText::widthTextFieldAction, "20", "Text Position",
         [](const SolidGraphic& g) { return g.textScaleFactor().width == double(0.2f) && g.textScaleFactor().height == 0.5; }},
        {"x -30", &ZDITypeText::xTextField, &ZDITypeText::xTextFieldAction, "-30", "Text Position",
         [](const SolidGraphic& g) { return g.textOffsetProportionalToGraphicCenter() == draw::Point{-0.3, 0.1}; }},
        {"rotation -90", &ZDITypeText::rotationTextField, &ZDITypeText::rotationAction, "-90", "Text Rotation",
         [](const SolidGraphic& g) { return g.textRotation() == 270; }},
        {"side padding 3.9", &ZDITypeText::horizontalPaddingTextField, &ZDITypeText::horizontalPaddingAction, "3.9",
         "Set Side Padding", [](const SolidGraphic& g) { return g.paddingAroundTextInModelPoints() == 3; }},
        {"top padding 7", &ZDITypeText::verticalPaddingTextField, &ZDITypeText::verticalPaddingAction, "7",
         "Set Top/Bottom Padding", [](const SolidGraphic& g) { return g.verticalPadding() == 7; }},
    };
    for (const Case& c : cases) {
        auto a = textShape("a", helvetica(12)), locked = textShape("l", helvetica(12), true);
        for (auto& g : {a, locked}) {
            g->setTextUseDefaultTextScaleAndOffset(false, nullptr);
            // The width and x cases change one half of a pair, so the other half starts at a
            // distinct value: the height scale 0.5 and the y offset 0.1 must survive the edit.
            g->setTextScaleFactor(draw::Size{1.0, 0.5}, nullptr);
            g->setTextOffsetProportionalToGraphicCenter({0.4, 0.1}, nullptr);
        }
        ZDITypeText* p = textPane({a, locked});
        ZDTextField* f = p->*c.field;
        f->setStringValue(c.typed);
        step([&] { (p->*c.action)(f); });
        EXPECT_EQ(undo.undoActionName(), c.undoName) << c.name;
        EXPECT_TRUE(c.check(*a)) << c.name;
        EXPECT_FALSE(c.check(*locked)) << c.name;
        // This also empties the undo stack, so that canUndo() at the end of the case speaks for
        // the "--" commit alone.
        undo.undo();
        EXPECT_FALSE(c.check(*a)) << c.name;
        // "--" committed writes nothing.
        f->setStringValue("--");
        step([&] { (p->*c.action)(f); });
        EXPECT_FALSE(undo.canUndo()) << c.name;
    }
}

TEST_F(TextPaneTest, TheSliderRoundsToWholeDegreesAndShowsItInTheField) {
    auto a = textShape("a", helvetica(12));
    ZDITypeText* p = textPane({a});
    p->rotationSlider->setDoubleValue(47.6);
    // The slider and the field share one action, which takes its value from the sender. Here 47.6
    // becomes 48 in the model.
    step([&] { p->rotationAction(p->rotationSlider); });
    EXPECT_EQ(a->textRotation(), 48);
    // There is no runUpdate() before this check, so the field has to follow the slider within the
    // step itself.
    EXPECT_EQ(p->rotationTextField->doubleValue(), 48);
}

TEST_F(TextPaneTest, FlowAndWrapAreNamedStepsOfTheUnlockedGraphics) {
    auto a = textShape("a", helvetica(12)), locked = textShape("l", helvetica(12), true);
    ZDITypeText* p = textPane({a, locked});
    p->textFlowMatrix->setSelectedSegment(3);
    step([&] { p->autosizingAction(p->textFlowMatrix); });
    EXPECT_EQ(undo.undoActionName(), "Set Text Autosizing");
    // Segment 3 writes flow 2, the reverse of the mapping the pane uses when it shows a flow.
    EXPECT_EQ(a->textFlow(), 2);
    EXPECT_NE(locked->textFlow(), 2);
    p->textWrapButton->setState(kit::ControlState::Off);
    step([&] { p->wrapAction(p->textWrapButton); });
    EXPECT_EQ(undo.undoActionName(), "Set Text Wrapping");
    EXPECT_FALSE(a->textPositionStyle()->autoWrap());
    p->relativeButton->setState(kit::ControlState::Off);
    // The relative button is cleared and the absolute button is the sender; together they leave
    // relative rotation off. The step shares its undo name with the rotation field and slider.
    step([&] { p->relativeAction(p->absoluteButton); });
    EXPECT_EQ(undo.undoActionName(), "Text Rotation");
    EXPECT_FALSE(a->textUseRelativeRotation());
}

// Each flow segment sets the flow its name and tip promise: the second
// lets the text run past the shape (flow 0), the third cuts it at the
// outline (flow 1).
TEST_F(TextPaneTest, EachFlowSegmentSetsTheFlowItNames) {
    struct Case {
        int segment;
        int flow;
        const char* label;
        const char* toolTip;
    };
    const Case cases[] = {
        {0, TextPositionStyle::FlowWrapToShape, "Shape", "Wrap to shape"},
        {1, 0, "Over", "Overflow the shape"},
        {2, 1, "Clip", "Clip to shape"},
        {3, TextPositionStyle::FlowResizeToFit, "Fit", "Resize the shape to fit the text"},
        {4, TextPositionStyle::FlowOnCurve, "Path", "Text along the outline"},
    };
    for (const Case& c : cases) {
        auto a = textShape("a", helvetica(12));
        // Starts from a flow other than the expected one, so the check cannot pass unless the
        // action wrote something. Only segment 3 expects resizing, so it alone starts from
        // clipping.
        a->setTextFlow(c.segment == 3 ? TextPositionStyle::FlowClip : TextPositionStyle::FlowResizeToFit, nullptr);
        ZDITypeText* p = textPane({a});
        EXPECT_EQ(p->textFlowMatrix->labelForSegment(c.segment), c.label);
        EXPECT_EQ(p->textFlowMatrix->toolTipForSegment(c.segment), c.toolTip);
        p->textFlowMatrix->setSelectedSegment(c.segment);
        step([&] { p->autosizingAction(p->textFlowMatrix); });
        EXPECT_EQ(a->textFlow(), c.flow) << c.label;
        // Holds in both directions: "Over" must give FlowOverflow, and no other segment may.
        EXPECT_EQ(a->textFlow() == TextPositionStyle::FlowOverflow, std::string(c.label) == "Over");
    }
}

// An action can arrive while no segment is selected. It must then leave the model alone instead of
// writing -1, and the single check after the loop covers all three controls.
TEST_F(TextPaneTest, NoSegmentChangesNothing) {
    auto a = textShape("a", helvetica(12));
    ZDITypeText* p = textPane({a});
    for (kit::SegmentedControl* m : {p->textAlignmentMatrix, p->textPlacementMatrix, p->textFlowMatrix}) {
        m->setSelectedSegment(-1);
        step([&] {
            if (m == p->textAlignmentMatrix) p->setTextAlignmentAction(m);
            else if (m == p->textPlacementMatrix) p->setTextPlacementAction(m);
            else p->autosizingAction(m);
        });
    }
    EXPECT_FALSE(undo.canUndo());
}

}  // namespace

namespace {

// Reads the limits set on the fields. Positions and sizes are in percent, so 20 to 200 means a
// scale of 0.2 to 2. Paddings may not be negative, and 1e9 leaves them practically without an
// upper limit.
TEST_F(TextPaneTest, TheFieldsRefuseValuesOutsideTheirLimits) {
    auto a = textShape("a", helvetica(12));
    ZDITypeText* p = textPane({a});
    struct Case {
        ZDTextField* field;
        double min, max;
    } cases[] = {{p->xTextField, -100, 100},
                 {p->yTextField, -100, 100},
                 {p->widthTextField, 20, 200},
                 {p->heightTextField, 20, 200},
                 {p->horizontalPaddingTextField, 0, 1e9},
                 {p->verticalPaddingTextField, 0, 1e9}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.field->minimumValue(), c.min);
        EXPECT_EQ(c.field->maximumValue(), c.max);
    }
}


// The separators found anywhere under a view.
static std::vector<ZDTypeTextSeparator*> separatorsIn(kit::View& v) {
    // Searches depth first and does not test the starting view itself. The pointers belong to the
    // view tree and last only as long as it does.
    std::vector<ZDTypeTextSeparator*> out;
    for (const auto& sub : v.subviews()) {
        if (auto* s = dynamic_cast<ZDTypeTextSeparator*>(sub.get())) out.push_back(s);
        auto more = separatorsIn(*sub);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

TEST_F(TextPaneTest, SeparatorLinesStandBetweenTheGroupsInBothLayouts) {
    ZDITypeText* p = textPane({});
    const auto vertical = separatorsIn(*p->view());
    EXPECT_EQ(vertical.size(), 3u);
    // Built directly and not through textPane(), which would replace the group and with it the
    // pane whose separators were just collected. It lives to the end of the test, and so do the
    // views found in it.
    ZDITypeText ruler(fnd::dict({{"class", "ZDITypeText"}, {"identifier", "com.zorvworks.ZorvDravel.TypeTextInspector"}}));
    ruler.setHorizontal(true);
    const auto bar = separatorsIn(*ruler.view());
    EXPECT_EQ(bar.size(), 2u);
    for (auto* s : vertical) EXPECT_EQ(s->frame().size.width, 1.0);
    // The line is one point wide along the left edge, the full height.
    ZDTypeTextSeparator wide(draw::Rect{0, 0, 6, 20});
    draw::BitmapOptions o;
    o.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::create({6, 20}, o);
    ASSERT_TRUE(target.ok());
    wide.drawRect(wide.bounds(), (*target)->context());
    // The points are pixel centres in the first, a middle and the last row. At x 0.5 the white
    // background must be darkened; at x 2.5 it must still be exactly 255.
    for (double y : {0.5, 10.5, 19.5}) {
        EXPECT_LT((*target)->colorAtPoint({0.5, y}).r, 250) << y;
        EXPECT_EQ((*target)->colorAtPoint({2.5, y}).r, 255) << y;
    }
}

}  // namespace

namespace {

class TextPanePictureTest : public TextPaneTest {
protected:
    // The appearance is shared by the whole process, so it is reset here, where it also happens
    // after a failed check.
    void TearDown() override {
        kit::setDarkAppearance(false);
        TextPaneTest::TearDown();
    }
    // Where a picture's ink lies (pixels) and how bright it is at most (0 black .. 1 white).
    struct Ink {
        // The starting bounds are inside out, so the first ink pixel replaces all of them. A
        // picture that is missing or has no ink keeps them, with a brightness of -1.
        int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
        double brightest = -1;
        draw::Size size;
    };
    static Ink ink(kit::SegmentedControl* s, int segment) {
        Ink out;
        auto image = s->imageForSegment(segment);
        if (!image) return out;
        out.size = {double(image->pixelWidth()), double(image->pixelHeight())};
        for (int y = 0; y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x) {
                const draw::Rgba8 c = image->colorAt(x, y);
                // Pixels less than about half opaque are skipped, so faint smoothed edges do not
                // widen the bounds or shift the brightness.
                if (c.a < 128) continue;
                out.minX = std::min(out.minX, x), out.maxX = std::max(out.maxX, x);
                out.minY = std::min(out.minY, y), out.maxY = std::max(out.maxY, y);
                // The weights add up to 1, so white gives 1.0 and black 0. Alpha plays no part,
                // and the brightest pixel decides the result.
                out.brightest = std::max(out.brightest, (0.3 * c.r + 0.59 * c.g + 0.11 * c.b) / 255.0);
            }
        return out;
    }
};

TEST_F(TextPanePictureTest, AlignmentAndPlacementPicturesShowWhereTheTextGoesInTheAppearancesInk) {
    ZDITypeText* p = textPane({textShape("a", helvetica(12))});
    const Ink left = ink(p->textAlignmentMatrix, 0), centre = ink(p->textAlignmentMatrix, 1),
              right = ink(p->textAlignmentMatrix, 2), justified = ink(p->textAlignmentMatrix, 3);
    EXPECT_EQ(left.size, draw::Size(32, 32)) << "16 points at twice the pixels";
    // Lines of two lengths: set flush left, centred and flush right; justified fills the width.
    EXPECT_EQ(left.minX, justified.minX);
    EXPECT_EQ(right.maxX, justified.maxX);
    EXPECT_EQ(left.maxX, right.maxX);
    // The longest lines reach both margins in either picture, so these bounds show that the
    // pictures share their margins; they do not tell left from right.
    EXPECT_EQ(left.minX, right.minX);
    EXPECT_EQ(centre.minX, left.minX);
    // Placement: the text lines move from the top of the frame to its bottom.
    auto lineRows = [&](int segment) {
        auto image = p->textPlacementMatrix->imageForSegment(segment);
        int first = -1;
        // Looks down the middle column for the first text line, skipping 8 rows at each end to
        // stay clear of the frame's own edges. In a picture 32 pixels high it tries rows 8 to 23,
        // and the result is -1 if none has ink.
        for (int y = 8; y < image->pixelHeight() - 8 && first < 0; ++y)
            if (image->colorAt(image->pixelWidth() / 2, y).a > 128) first = y;
        return first;
    };
    EXPECT_LT(lineRows(0), lineRows(1));
    EXPECT_LT(lineRows(1), lineRows(2));

    EXPECT_LT(left.brightest, 0.5) << "dark ink in light appearance";
    kit::setDarkAppearance(true);
    // The picture is fetched from the control again, with no pane update in between, so the images
    // themselves have to follow the appearance. The earlier measurement holds plain numbers and
    // does not change.
    EXPECT_GT(ink(p->textAlignmentMatrix, 0).brightest, 0.5) << "light ink in dark appearance";
    EXPECT_GT(ink(p->textPlacementMatrix, 2).brightest, 0.5);
}

}  // namespace
