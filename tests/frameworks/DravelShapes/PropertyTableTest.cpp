// Properties by key over graphics and selections, and the one change notice
// each edit posts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "ZDModelTestSupport.h"

namespace K = ZDPropertyKey;

namespace {

// What an inspector sees: the graphics-change notices of one portfolio.
struct ChangeObserver {
    // Notices in the order they were delivered, so index 0 is the first edit after the observer
    // was created.
    std::vector<fnd::Notification> seen;
    fnd::ObserverToken token;
    // The callback captures this, so a ChangeObserver must stay where it was built. Copying or
    // moving one would leave the registered callback writing to the old object. Passing the
    // portfolio as the sender keeps out notices posted by another portfolio.
    explicit ChangeObserver(const ZDPortfolio* p) {
        token = fnd::NotificationCenter::defaultCenter().addObserver(
            GraphicsDidChangeNotification, p, [this](const fnd::Notification& n) { seen.push_back(n); });
    }
    // Changed keys of notice i, in the order the notice lists them. The lookup uses at(), so
    // asking for a notice that never came throws instead of reading past the end.
    std::vector<std::string> keys(std::size_t i) const {
        std::vector<std::string> out;
        for (const auto& k : seen.at(i).info(ChangedKeysKey).arrayValue()) out.push_back(k.stringValue());
        return out;
    }
    // Identity values of the graphics that notice i names. A notice carries either one graphic
    // under GraphicKey or an array under GraphicsKey, and both come back as a list so that tests
    // can compare them in the same way.
    std::vector<long long> graphics(std::size_t i) const {
        const auto& n = seen.at(i);
        if (n.userInfo.contains(GraphicKey)) return {n.info(GraphicKey).integerValue()};
        std::vector<long long> out;
        for (const auto& v : n.info(GraphicsKey).arrayValue()) out.push_back(v.integerValue());
        return out;
    }
};

// A canvas with two shapes (the second a label on the line), a line and a
// group of two shapes, all selected.
struct Scene {
    // Declared first so that it is destroyed last: the portfolio is handed a raw pointer to it and
    // must not outlive it.
    fnd::UndoManager um;
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    // Not owning. The shared pointer returned when the canvas is added goes out of scope in the
    // constructor, so this stays valid only while the portfolio keeps the canvas.
    ZDModel* model = nullptr;
    std::shared_ptr<ShapedGraphic> a, b, m1, m2;
    std::shared_ptr<LineGraphic> line;
    std::shared_ptr<Group> group;
    std::unique_ptr<ZDSelection> selection;

    // The order matters: the graphics join the layer before b becomes a label, because the
    // connection is made on the line, and the undo stack is cleared last so that each test starts
    // with nothing to undo.
    Scene() {
        portfolio->setUndoManager(&um);
        auto m = portfolio->addModelAtIndex(0, nullptr);
        model = m.get();
        a = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 60, 40});
        // Only a gets text, which is why the alignment, kerning and line spacing cases expect a
        // count of 1.
        a->setTextContents("A", nullptr);
        b = ShapedGraphic::graphicWithShapeName("Circle", {200, 10, 40, 40});
        line = LineGraphic::lineWithPoints({{20, 120}, {320, 160}});
        m1 = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 200, 30, 30});
        m2 = ShapedGraphic::graphicWithShapeName("Diamond", {60, 200, 30, 30});
        group = Group::groupWithGraphics({m1, m2});
        model->layers()[0]->addGraphics({a, b, line, group}, nullptr);
        // The line runs from (20, 120) to (320, 160), so (170, 140) is its midpoint. From here on
        // b is placed by its position along the line, not by the frame it was created with.
        b->setLabelConnection(line->createConnectionAtPoint({170, 140}, -1), nullptr);
        selection = std::make_unique<ZDSelection>(model);
        // The order is relied on: a mixed read over the selection reports the value of a, the
        // first graphic.
        selection->selectGraphics({a, b, line, group});
        um.removeAllActions();
    }
    // The main run loop is shared by all tests in the process. This body runs before the members
    // are destroyed, so work still queued for this scene is dropped while its objects exist and
    // cannot run during a later test.
    ~Scene() { fnd::RunLoop::main().removeAllPending(); }
};

// Runs fn inside one turn of the main run loop (what a menu command or an
// inspector's action does).
template <class F>
void inOneTurn(F&& fn) {
    auto& loop = fnd::RunLoop::main();
    loop.performOnNextTurn(std::forward<F>(fn));
    loop.processPending(fnd::DefaultRunLoopMode);
}

// Opaque colour in the property-list form that colour keys take and return, so the same value can
// be written and then compared with what is read back.
fnd::Value color(double r, double g, double b) { return colorPropertyList(draw::Color::calibratedRGB(r, g, b, 1)); }

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// One row of the table. The value is written and also expected back unchanged, so it has to be in
// the exact form a read gives.
struct Case {
    const char* key;
    fnd::Value value;
    // Counts top-level selected graphics, so the group counts once however many members change.
    // Over the scene, 4 is all of them, 3 leaves out the line, and 1 is a key that only a, b, the
    // line or the group takes.
    std::size_t graphicsSet;  // how many selected graphics take the key
};

// A shape of its own, not registered by name: a triangle.
fnd::Value triangleShape() {
    draw::BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({1, 0});
    path.lineTo({0.5, 1});
    path.closePath();
    return CustomShape("Own Triangle", path).propertyListRepresentation();
}

// A key may appear more than once with different values, as HopType and LabelRotationType do,
// since each row gets its own scene.
std::vector<Case> cases() {
    // The lookup may give null, so the HeadArrow row tests the pointer before asking for the name.
    auto arrow = LineEnd::lineEndForType(1);
    return {
        // geometry
        {K::Bounds, fnd::Value("{{15, 25}, {50, 30}}"), 4},
        {K::Rotation, fnd::Value(30.0), 3},  // a line has no rotation; a group's members do
        {K::FlippedHorizontally, fnd::Value(true), 4},
        {K::FlippedVertically, fnd::Value(true), 4},
        // shape (a group passes it to its shaped members)
        {K::ShapeName, fnd::Value("Circle"), 3},
        {K::Shape, triangleShape(), 3},  // its path goes with it
        // stroke (a group passes it to its members)
        {K::StrokeColor, color(1, 0, 0), 4},
        {K::StrokeWidth, fnd::Value(3.5), 4},
        {K::StrokePattern, fnd::Value(2), 4},
        {K::DrawsStroke, fnd::Value(false), 4},
        {K::CornerRadius, fnd::Value(6.0), 4},  // a line rounds its bends
        {K::LineJoin, fnd::Value(1), 4},
        {K::LineCap, fnd::Value(2), 4},
        // fill (no line has one)
        {K::FillColor, color(0, 0.5, 1), 3},
        {K::DrawsFill, fnd::Value(false), 3},
        {K::FillType, fnd::Value(2), 3},
        // shadow
        {K::DrawsShadow, fnd::Value(true), 3},
        {K::ShadowColor, color(0.2, 0.2, 0.2), 3},
        {K::ShadowOffset, fnd::Value("{3, 4}"), 3},
        {K::ShadowRadius, fnd::Value(5.0), 3},
        // text
        {K::Text, fnd::Value("Hello"), 3},
        // (alignment belongs to text there is: only a has some)
        {K::TextAlignment, fnd::Value(static_cast<int>(draw::TextAlignment::Right)), 1},
        {K::TextColor, color(0, 0.5, 0), 3},
        {K::TextPlacement, fnd::Value(0), 3},
        {K::FontSize, fnd::Value(21.0), 3},
        // line
        {K::LineType, fnd::Value(1), 1},
        {K::HeadArrow, fnd::Value(arrow ? arrow->lineEndName() : std::string()), 1},
        {K::TailScale, fnd::Value(2.0), 1},
        {K::HopType, fnd::Value(1), 1},
        {K::LabelsClipDrawing, fnd::Value(true), 1},
        // connections
        {K::AllowsConnections, fnd::Value(false), 4},
        {K::AllowsConnectionsToBeMade, fnd::Value(false), 4},
        {K::LabelPosition, fnd::Value(0.25), 1},
        {K::LabelOffset, fnd::Value(6.0), 1},
        // link, notes, user data and the rest of the content
        {K::Link, Link::linkWithURLString("https://example.com/x")->propertyListRepresentation(nullptr), 4},
        {K::Notes, fnd::Value("remember"), 4},
        {K::UserData, fnd::dict({{"owner", "ops"}, {"weight", 3}}), 4},
        {K::Name, fnd::Value("step"), 4},
        {K::Locked, fnd::Value(true), 4},
        {K::MaintainAspectRatio, fnd::Value(true), 4},
        {K::ScalingOptions, fnd::Value(3), 4},
        // fill filters and blending, shadow level
        {K::BlurRadius, fnd::Value(7), 3},
        {K::PixelateWidth, fnd::Value(4), 3},
        {K::MagnificationLevel, fnd::Value(3.0), 3},
        {K::BlendMode, fnd::Value(1), 3},
        {K::FilterMode, fnd::Value(2), 3},
        {K::ShadowType, fnd::Value(2), 3},
        // fill kinds' parameters
        {K::TripleBlend, fnd::Value(true), 3},
        {K::GradientCenter, fnd::Value("{0.5, -0.25}"), 3},
        {K::StippleWidth, fnd::Value(0.75), 3},
        {K::StippleDensity, fnd::Value(0.125), 3},
        {K::SquiggleWidth, fnd::Value(2.5), 3},
        {K::SquiggleSpacing, fnd::Value(0.25), 3},
        {K::MarkerWidth, fnd::Value(6.0), 3},
        {K::MarkerOverlap, fnd::Value(1.25), 3},
        {K::CrossHatchSize, fnd::Value(0.5), 3},
        {K::FillPlasticHighlightAngle, fnd::Value(60.0), 3},
        // stroke kinds (lines too)
        {K::StrokeType, fnd::Value(3), 4},
        {K::StrokeGapColor, color(0, 0, 1), 4},
        {K::StrokeGapWidth, fnd::Value(0.25), 4},
        {K::StrokeFreeHand, fnd::Value(true), 4},
        {K::StrokePlastic, fnd::Value(true), 4},
        {K::StrokePlasticCurve, fnd::Value(0.75), 4},
        {K::StrokePlasticHighlightAngle, fnd::Value(45.0), 4},
        {K::StrokePlasticHighlightColor, color(1, 1, 0), 4},
        {K::HopType, fnd::Value(103), 1},
        // text placement and spacing
        {K::HorizontalAlignment, fnd::Value(2), 3},
        {K::TextFlow, fnd::Value(3), 3},
        {K::AutoWrap, fnd::Value(false), 3},
        {K::TextPaddingTop, fnd::Value(8.0), 3},
        {K::TextPaddingLeft, fnd::Value(1.0), 3},
        {K::TextUseDefaultScale, fnd::Value(false), 3},
        {K::TextOffset, fnd::Value("{0.5, 0.25}"), 3},
        {K::TextScaleFactor, fnd::Value("{0.5, 0.75}"), 3},
        {K::TextRotation, fnd::Value(45.0), 3},
        {K::TextUseRelativeRotation, fnd::Value(false), 3},
        {K::TextKerning, fnd::Value(2.0), 1},
        {K::TextLineSpacing, fnd::Value(3.0), 1},
        // labels and groups
        {K::LabelRotationType, fnd::Value(10), 1},
        {K::LabelRotationType, fnd::Value(5), 1},
        {K::DrawMerged, fnd::Value(true), 1},
        {K::DrawMergedType, fnd::Value(2), 1},
    };
}

}  // namespace

TEST(PropertyTable, EveryKindOfKeySetsOverAMixedSelectionWithOneNoticeAndUndoes) {
    // A fatal assertion returns only from the function it stands in. With the checks in a lambda,
    // a failing key ends its own case and the loop goes on to the next key.
    auto check = [](const Case& c) {
        SCOPED_TRACE(c.key);
        // A fresh scene for each key, so no case sees values or undo steps left by another.
        Scene s;
        ZDPropertyValue before = valueForKey(*s.selection, c.key);
        // The whole portfolio is captured, not just the key, so the comparison after undo also
        // catches a side effect on another property that undo failed to restore.
        fnd::Value beforePlist = s.portfolio->propertyListRepresentation();
        // Created after the scene, so notices delivered while the scene was being built are not
        // counted.
        ChangeObserver observer(s.portfolio.get());

        std::size_t set = 0;
        inOneTurn([&] { set = setValueForKey(*s.selection, c.value, c.key, &s.um, "Change Property"); });
        EXPECT_EQ(set, c.graphicsSet);
        // Fatal, because the lines below index the first notice.
        ASSERT_EQ(observer.seen.size(), 1u);
        EXPECT_EQ(observer.seen[0].info(ModelKey).integerValue(), identityValue(s.model));
        // Compares the whole list: a setter that also reported a neighbouring key would fail here.
        EXPECT_EQ(observer.keys(0), std::vector<std::string>{c.key});
        EXPECT_NE(observer.seen[0].info(ChangeCodeKey).integerValue(), 0);
        EXPECT_EQ(s.um.undoActionName(), "Change Property");

        ZDPropertyValue after = valueForKey(*s.selection, c.key);
        // A mixed result means some graphic did not take the value. Each graphic's own answer is
        // printed before the assertion below stops the case, to show which one.
        if (after.isMixed())
            for (const auto& g : s.selection->selectedGraphics())
                ADD_FAILURE() << g->className() << ": " << valueForKey(*g, c.key).value.debugDescription();
        ASSERT_EQ(after.state, ZDPropertyValue::State::Value);
        EXPECT_EQ(after.value, c.value);

        // Undo is an edit like any other and posts one notice of its own, which brings the total
        // to two. Redo below makes it three.
        inOneTurn([&] { s.um.undo(); });
        EXPECT_EQ(observer.seen.size(), 2u);
        ZDPropertyValue undone = valueForKey(*s.selection, c.key);
        // The state is compared with the earlier one because it need not be a common value.
        // Bounds, for example, start out mixed, as the four graphics have different frames.
        EXPECT_EQ(undone.state, before.state);
        EXPECT_EQ(undone.value, before.value);
        EXPECT_EQ(s.portfolio->propertyListRepresentation(), beforePlist);

        // Redo must give every graphic the new value again, so the read is a common value even
        // where it was mixed before.
        inOneTurn([&] { s.um.redo(); });
        EXPECT_EQ(observer.seen.size(), 3u);
        ZDPropertyValue redone = valueForKey(*s.selection, c.key);
        EXPECT_EQ(redone.state, ZDPropertyValue::State::Value);
        EXPECT_EQ(redone.value, c.value);
    };
    for (const Case& c : cases()) check(c);
}

TEST(PropertyTable, ReadsAnswerCommonMixedOrNotApplicable) {
    Scene s;
    // With a, m1 and m2 all red, the group has one common fill that matches a. Blue on b is then
    // the only thing that makes the full selection mixed.
    s.a->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0, 1)), nullptr);
    s.m1->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0, 1)), nullptr);
    s.m2->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0, 1)), nullptr);
    // b differs: mixed over the selection, common over a and the group.
    s.b->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0, 1, 1)), nullptr);
    EXPECT_TRUE(valueForKey(*s.selection, K::FillColor).isMixed());
    // The list overload takes graphics that need not be the selection. The group's answer comes
    // from its members and is merged with a as if it were a single graphic.
    ZDPropertyValue common = valueForKey(std::vector<std::shared_ptr<Graphic>>{s.a, s.group}, K::FillColor);
    ASSERT_EQ(common.state, ZDPropertyValue::State::Value);
    EXPECT_EQ(common.value, color(1, 0, 0));

    // A line has no fill, only a label has a label position, nobody has an unknown key.
    EXPECT_FALSE(valueForKey(*s.line, K::FillColor).isApplicable());
    // A list in which no graphic has the key is not applicable, which is a different answer from
    // mixed.
    EXPECT_FALSE(valueForKey(std::vector<std::shared_ptr<Graphic>>{s.line}, K::FillColor).isApplicable());
    EXPECT_FALSE(valueForKey(*s.a, K::LabelPosition).isApplicable());
    EXPECT_TRUE(valueForKey(*s.b, K::LabelPosition).isApplicable());
    // An unknown key is answered in the same way as a key that does not fit, with no exception to
    // handle.
    EXPECT_FALSE(valueForKey(*s.selection, "noSuchKey").isApplicable());
    EXPECT_FALSE(valueForKey(*s.a, K::HeadArrow).isApplicable());
    // A group whose members differ answers mixed for a member key.
    s.m2->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 1, 0, 1)), nullptr);
    // m1 is still red while m2 is now green, so the disagreement inside the group shows in the
    // group's own answer.
    EXPECT_TRUE(valueForKey(*s.group, K::FillColor).isMixed());
}

TEST(PropertyTable, AMixedReadKeepsTheFirstGraphicsValue) {
    Scene s;
    // The red component alone tells the graphics apart: 1 for a, 0.5 for b, 0.25 for m1 and 0 for
    // m2. A wrong first value therefore shows whose value was taken.
    auto fill = [](const std::shared_ptr<ShapedGraphic>& g, double r) {
        g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(r, 0, 0, 1)), nullptr);
    };
    fill(s.a, 1);
    fill(s.b, 0.5);
    fill(s.m1, 0.25);
    fill(s.m2, 0);
    using List = std::vector<std::shared_ptr<Graphic>>;
    struct Case {
        List graphics;
        ZDPropertyValue::State state;
        // Expected value of the first graphic that has the key, in list order. It is a null Value
        // where none has it.
        fnd::Value first;
    };
    const std::vector<Case> cases = {
        // The line has no fill: the first graphic that has the key counts.
        {{s.line, s.b, s.a}, ZDPropertyValue::State::Mixed, color(0.5, 0, 0)},
        {{s.a, s.b}, ZDPropertyValue::State::Mixed, color(1, 0, 0)},
        // A mixed group hands on its first member's value.
        {{s.group, s.a}, ZDPropertyValue::State::Mixed, color(0.25, 0, 0)},
        {{s.b}, ZDPropertyValue::State::Value, color(0.5, 0, 0)},
        {{s.line}, ZDPropertyValue::State::NotApplicable, fnd::Value()},
        {{}, ZDPropertyValue::State::NotApplicable, fnd::Value()},
    };
    for (const Case& c : cases) {
        // For line, b, a the line is passed over, b supplies 0.5 as the first value, and a with 1
        // turns the state to mixed while the first value stays 0.5.
        ZDPropertyValue v = valueForKey(c.graphics, K::FillColor);
        EXPECT_EQ(v.state, c.state);
        EXPECT_EQ(v.first, c.first);
        // The common value is the first one; a mixed read has none.
        EXPECT_EQ(v.value, v.isMixed() ? fnd::Value() : c.first);
    }
    // Over the selection in its order: a comes first.
    EXPECT_EQ(valueForKey(*s.selection, K::FillColor).first, color(1, 0, 0));
    // Reads of a layer fill in the first value too, so callers need not treat them differently
    // from reads of graphics.
    EXPECT_EQ(valueForKey(*s.model->layers()[0], K::Visible).first, fnd::Value(true));
}

TEST(PropertyTable, WritesThatDoNotApplyOrDoNotFitChangeNothing) {
    Scene s;
    ChangeObserver observer(s.portfolio.get());
    struct Bad {
        const char* key;
        fnd::Value value;
    };
    // The rows cover a wrong type, text that does not parse, a name that is not registered, a
    // number out of range and an unknown key. Some sit near a limit: LabelRotationType refuses 11
    // while the table above sets 10, and SquiggleSpacing refuses 0 while 0.25 is accepted.
    const std::vector<Bad> bad = {
        {K::StrokeWidth, fnd::Value("wide")},      {K::StrokeWidth, fnd::Value(-1.0)},
        {K::Bounds, fnd::Value("not a rect")},     {K::FillColor, fnd::Value(3)},
        {K::HeadArrow, fnd::Value("NoSuchArrow")}, {K::TextPlacement, fnd::Value(9)},
        {K::LabelRotationType, fnd::Value(11)},     {"noSuchKey", fnd::Value(1)},
        {K::SquiggleSpacing, fnd::Value(0.0)},      {K::SquiggleSpacing, fnd::Value(-0.5)},
        {K::MarkerOverlap, fnd::Value(0.0)},        {K::StippleWidth, fnd::Value(1.5)},
        {K::StippleDensity, fnd::Value(-0.1)},      {K::GradientMiddleFraction, fnd::Value(2.0)},
        {K::GradientCenter, fnd::Value("{2, 0}")},  {K::SquiggleWidth, fnd::Value(-1.0)},
    };
    fnd::Value plist = s.portfolio->propertyListRepresentation();
    for (const auto& c : bad) {
        SCOPED_TRACE(c.key);
        // A refused value must count no graphic at all, not merely fewer of them.
        inOneTurn([&] { EXPECT_EQ(setValueForKey(*s.selection, c.value, c.key, &s.um, "Change"), 0u); });
    }
    // These hold over all the rows together: a refused write posts nothing, leaves no empty undo
    // step and does not touch the archive. The undo check depends on the scene having cleared its
    // stack.
    EXPECT_TRUE(observer.seen.empty());
    EXPECT_FALSE(s.um.canUndo());
    EXPECT_EQ(s.portfolio->propertyListRepresentation(), plist);
}

TEST(PropertyTable, MemberChangesReachTheirGroupAndCanvasWithTheirCode) {
    Scene s;
    ChangeObserver observer(s.portfolio.get());
    // Written outside a run loop turn, so the notice must have been posted by the time the call
    // returns.
    ASSERT_TRUE(setValueForKey(*s.group, color(0, 1, 0), K::FillColor, &s.um));
    ASSERT_EQ(observer.seen.size(), 1u);
    // The members are what changed, but the notice names only the group that holds them.
    EXPECT_EQ(observer.graphics(0), std::vector<long long>{identityValue(s.group.get())});
    // The change code is a set of bits, so the style bit is tested by masking and other bits may
    // be set as well.
    EXPECT_TRUE(observer.seen[0].info(ChangeCodeKey).integerValue() & GraphicChangeStyle);
    EXPECT_EQ(observer.keys(0), std::vector<std::string>{K::FillColor});
    EXPECT_EQ(valueForKey(*s.m1, K::FillColor).value, color(0, 1, 0));
    EXPECT_EQ(valueForKey(*s.m2, K::FillColor).value, color(0, 1, 0));
}

TEST(PropertyTable, LabelPlacementGoesThroughItsLineAndUndoes) {
    Scene s;
    ChangeObserver observer(s.portfolio.get());
    draw::Point before = s.b->center();
    // Taken from the connection itself rather than assumed to be one half, so that undo is checked
    // against the true starting position.
    double position = s.b->labelConnection()->position();
    inOneTurn([&] { ASSERT_TRUE(setValueForKey(*s.b, fnd::Value(0.9), K::LabelPosition, &s.um)); });
    ASSERT_EQ(observer.seen.size(), 1u);
    auto named = observer.graphics(0);
    // Only b is written, yet the notice must name the line as well, since the line carries the
    // connection that places the label.
    EXPECT_NE(std::find(named.begin(), named.end(), identityValue(s.b.get())), named.end());
    EXPECT_NE(std::find(named.begin(), named.end(), identityValue(s.line.get())), named.end());
    EXPECT_TRUE(observer.seen[0].info(ChangeCodeKey).integerValue() & GraphicChangeConnections);
    // The line's x runs from 20 to 320, a span of 300, so a position of 0.9 puts the centre at 20
    // + 270 = 290.
    EXPECT_NEAR(s.b->center().x, 20 + 0.9 * 300, 1e-6);
    inOneTurn([&] { s.um.undo(); });
    EXPECT_EQ(observer.seen.size(), 2u);
    EXPECT_DOUBLE_EQ(s.b->labelConnection()->position(), position);
    // The centre has to be computed again from the restored position, hence the small tolerance,
    // while the position itself must come back as it was.
    EXPECT_NEAR(s.b->center().x, before.x, 1e-6);
    EXPECT_NEAR(s.b->center().y, before.y, 1e-6);
    // Redo runs outside a turn here, and only the resulting placement is checked, not the number
    // of notices.
    s.um.redo();
    EXPECT_NEAR(s.b->center().x, 20 + 0.9 * 300, 1e-6);
}

TEST(PropertyTable, AnInspectorSeesOneNoticePerEditWithTheKeysChanged) {
    Scene s;
    ChangeObserver inspector(s.portfolio.get());
    // Two edits in one turn (an inspector's action setting colour and width): one notice naming both.
    inOneTurn([&] {
        setValueForKey(*s.selection, color(0, 0, 1), K::StrokeColor, &s.um, "Stroke Color");
        setValueForKey(*s.selection, fnd::Value(4.0), K::StrokeWidth, &s.um, "Stroke Width");
    });
    ASSERT_EQ(inspector.seen.size(), 1u);
    // Membership is tested rather than the whole list, so the test does not depend on the order in
    // which merged keys are named.
    EXPECT_TRUE(contains(inspector.keys(0), K::StrokeColor));
    EXPECT_TRUE(contains(inspector.keys(0), K::StrokeWidth));
    // Both edits touch the same four graphics, and the merged notice names each of them once, not
    // eight entries in all.
    EXPECT_EQ(inspector.graphics(0).size(), 4u);
    EXPECT_TRUE(GraphicsDidChangeNotificationAffectsModel(inspector.seen[0], s.model));
    // Each further edit in its own turn: one notice each.
    inOneTurn([&] { setValueForKey(*s.selection, fnd::Value("n"), K::Name, &s.um, "Name"); });
    // A write to a single graphic goes through the same path, and its notice names that graphic
    // alone even though the others are still selected.
    inOneTurn([&] { setValueForKey(*s.a, fnd::Value(true), K::Locked, &s.um); });
    ASSERT_EQ(inspector.seen.size(), 3u);
    EXPECT_EQ(inspector.keys(1), std::vector<std::string>{K::Name});
    EXPECT_EQ(inspector.keys(2), std::vector<std::string>{K::Locked});
    EXPECT_EQ(inspector.graphics(2), std::vector<long long>{identityValue(s.a.get())});
    // A typed setter outside the property layer still posts, naming no key.
    inOneTurn([&] { s.a->moveBy(5, 0, &s.um); });
    ASSERT_EQ(inspector.seen.size(), 4u);
    // An empty key list does not mean that nothing changed. An observer that filters by key has to
    // look at the change code as well, here the geometry bit.
    EXPECT_TRUE(inspector.keys(3).empty());
    EXPECT_TRUE(inspector.seen[3].info(ChangeCodeKey).integerValue() & GraphicChangeGeometry);
}

TEST(PropertyTable, OutsideATurnAWriteOverManyGraphicsStillPostsOnce) {
    Scene s;
    ChangeObserver observer(s.portfolio.get());
    int invalidations = 0;
    // Invalidation notices are sent by the canvas, not the portfolio, so they need an observer of
    // their own with the model as sender.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        GraphicsInvalidationNotification, s.model, [&](const fnd::Notification&) { ++invalidations; });
    EXPECT_EQ(setValueForKey(*s.selection, fnd::Value("x"), K::Notes, &s.um, "Notes"), 4u);
    // No turn is open to merge the work, so the write itself has to gather its four graphics into
    // one notice and one invalidation.
    EXPECT_EQ(observer.seen.size(), 1u);
    EXPECT_EQ(invalidations, 1);
    // The write must leave no accumulation open behind it, or later notices would be held back.
    EXPECT_FALSE(s.portfolio->isAccumulatingGraphicChanges());
}

TEST(PropertyTable, AnOpenAccumulationBracketHoldsTheNoticeUntilItCloses) {
    Scene s;
    ChangeObserver observer(s.portfolio.get());
    // While this is on, changes are collected and no graphics-change notice is posted. Each
    // opening needs its closing call, which is what releases the notice.
    s.portfolio->setIsAccumulatingGraphicChanges(true);
    setValueForKey(*s.selection, fnd::Value(2.0), K::StrokeWidth, &s.um, "Width");
    s.a->moveBy(1, 1, &s.um);
    EXPECT_TRUE(observer.seen.empty());
    // The write over several graphics inside the bracket must not end the accumulation that the
    // caller opened.
    EXPECT_TRUE(s.portfolio->isAccumulatingGraphicChanges());
    s.portfolio->setIsAccumulatingGraphicChanges(false);
    ASSERT_EQ(observer.seen.size(), 1u);
    // The move adds its geometry bit to the merged notice but no key, so the width is the only key
    // listed.
    EXPECT_EQ(observer.keys(0), std::vector<std::string>{K::StrokeWidth});
    // Both bits must be set at once. Masking first ignores other bits, and comparing with the full
    // mask fails if either one is absent.
    EXPECT_EQ(observer.seen[0].info(ChangeCodeKey).integerValue() & (GraphicChangeGeometry | GraphicChangeStyle),
              GraphicChangeGeometry | GraphicChangeStyle);
}

TEST(PropertyTable, InvalidationRectanglesAreCanvasPointsWithoutAHandleMargin) {
    Scene s;
    std::vector<fnd::Notification> seen;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        GraphicsInvalidationNotification, s.model, [&](const fnd::Notification& n) { seen.push_back(n); });
    // Has to be taken before the move, as both rectangles follow the graphic. The union covers
    // whichever reaches further, what is drawn or the frame.
    draw::Rect old = draw::unionRect(s.a->drawingBounds(), s.a->frame());
    s.a->moveBy(100, 0, nullptr);
    draw::Rect now = draw::unionRect(s.a->drawingBounds(), s.a->frame());
    ASSERT_EQ(seen.size(), 1u);
    std::vector<draw::Rect> rects;
    for (const auto& v : seen[0].info(DrawingBoundsKey).arrayValue()) {
        // Rectangles travel in the notice as strings. Parsing is asserted so that a malformed
        // entry fails here and not as a wrong rectangle later.
        fnd::RectValue r;
        ASSERT_TRUE(fnd::rectFromString(v.stringValue(), r));
        rects.push_back(draw::rectFromValue(r));
    }
    // Old and new areas come as two rectangles in that order, not as one union. The frame spans x
    // from 10 to 70 before the move and from 110 to 170 after it, so a union would also cover the
    // untouched gap between them.
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], old);
    EXPECT_EQ(rects[1], now);
    EXPECT_TRUE(seen[0].info(ChangeCodeKey).integerValue() & GraphicChangeGeometry);
}

TEST(PropertyTable, LayerAndPortfolioKeys) {
    Scene s;
    ZDLayer& layer = *s.model->layers()[0];
    EXPECT_TRUE(setValueForKey(layer, fnd::Value(false), K::Visible, &s.um));
    EXPECT_EQ(valueForKey(layer, K::Visible).value, fnd::Value(false));
    EXPECT_TRUE(setValueForKey(layer, fnd::Value("Back"), K::Name, &s.um));
    EXPECT_EQ(layer.name(), "Back");
    // A number is refused as a name and must leave no undo step. The two undos below rely on this:
    // the first takes back the name, the second the visibility.
    EXPECT_FALSE(setValueForKey(layer, fnd::Value(1.5), K::Name, &s.um));
    EXPECT_FALSE(valueForKey(layer, K::FillColor).isApplicable());
    s.um.undo();
    s.um.undo();
    EXPECT_TRUE(layer.isVisible());

    ZDModel& canvas = *s.model;
    EXPECT_TRUE(setValueForKey(canvas, fnd::Value("Plan"), K::Title, &s.um));
    EXPECT_EQ(canvas.sheetTitle(), "Plan");
    EXPECT_TRUE(setValueForKey(canvas, color(1, 1, 0), K::BackgroundColor, &s.um));
    EXPECT_EQ(valueForKey(canvas, K::BackgroundColor).value, color(1, 1, 0));
    // Refused as well, so the single undo further down reaches the background colour and brings
    // back a canvas with none set.
    EXPECT_FALSE(setValueForKey(canvas, fnd::Value(5), K::CanvasSizingMode, &s.um));
    EXPECT_FALSE(valueForKey(canvas, K::Visible).isApplicable());
    s.um.undo();
    EXPECT_FALSE(canvas.backgroundColor().has_value());

    EXPECT_TRUE(setValueForKey(*s.portfolio, fnd::Value(true), K::NotesVisible, &s.um));
    EXPECT_TRUE(s.portfolio->notesVisible());
    EXPECT_EQ(valueForKey(*s.portfolio, K::NotesVisible).value, fnd::Value(true));
}

TEST(PropertyTable, TablesDescribeTheirKeys) {
    const auto* shaped = ZDGraphicPropertyTable::tableForClassName("ShapedGraphic");
    const auto* lineTable = ZDGraphicPropertyTable::tableForClassName("LineGraphic");
    const auto* group = ZDGraphicPropertyTable::tableForClassName("Group");
    // Fatal, since the tables are dereferenced from here on.
    ASSERT_TRUE(shaped && lineTable && group);
    const auto* fill = shaped->descriptorForKey(K::FillColor);
    ASSERT_TRUE(fill);
    // A colour is passed as its property-list dictionary, which is why a plain number for
    // FillColor is refused on writing.
    EXPECT_EQ(fill->type, fnd::ValueType::Dictionary);
    EXPECT_EQ(fill->changeCode, GraphicChangeStyle);
    EXPECT_STREQ(fill->archiveKey, "Style");
    ASSERT_TRUE(shaped->descriptorForKey(K::Bounds));
    EXPECT_STREQ(shaped->descriptorForKey(K::Bounds)->archiveKey, "Bounds");
    // A key that the class does not have gives a null descriptor, so callers must test the result
    // before using it.
    EXPECT_EQ(lineTable->descriptorForKey(K::FillColor), nullptr);
    ASSERT_TRUE(lineTable->descriptorForKey(K::HopType));
    // Groups hold no style of their own: those keys go to the members.
    EXPECT_EQ(group->descriptorForKey(K::StrokeColor), nullptr);
    EXPECT_TRUE(group->descriptorForKey(K::Notes));
    // Every entry can be read on a graphic of its class.
    Scene s;
    for (const auto& d : shaped->descriptors()) {
        // The applies predicate is optional. An entry without one holds for every graphic of the
        // class, and an entry with one is skipped where the graphic does not meet its condition.
        if (!d.applies || d.applies(*s.a)) {
            EXPECT_TRUE(valueForKey(*s.a, d.key).isApplicable()) << d.key;
        }
    }
}

TEST(PropertyTable, AnImagesSizingOpacityAndOffsetAreKeysOfTheGraphicsThatShowOne) {
    Scene s;
    auto reference = ImageReference::referenceWithData(zdtest::makePNG(8, 6, 250, 180, 40), "png");
    ASSERT_TRUE(reference);
    // Set without an undo manager, so giving a its image is not a step that a later undo could
    // take back.
    s.a->setImageReference(*reference, nullptr);
    ASSERT_TRUE(s.a->imageFill());
    s.um.removeAllActions();
    struct Case {
        const char* key;
        fnd::Value value;
        // A value of the wrong form or range for the same key, tried first to show that it counts
        // no graphic and adds no undo step ahead of the valid write.
        fnd::Value refused;
    };
    const std::vector<Case> cases = {
        {K::ImageSizing, fnd::Value(ImageFill::Tile), fnd::Value(9)},
        {K::ImageOpacity, fnd::Value(0.25), fnd::Value(1.5)},
        {K::ImageOffset, fnd::Value("{0.5, -0.25}"), fnd::Value("nowhere")},
        {K::ImageScale, fnd::Value("{2, 0.5}"), fnd::Value("{0, 1}")},
    };
    for (const Case& c : cases) {
        // Only the graphic that shows an image has the key.
        EXPECT_TRUE(valueForKey(*s.a, c.key).isApplicable()) << c.key;
        EXPECT_FALSE(valueForKey(*s.b, c.key).isApplicable()) << c.key;
        const fnd::Value before = valueForKey(*s.a, c.key).value;
        EXPECT_EQ(setValueForKey(*s.selection, c.refused, c.key, &s.um, "Change"), 0u) << c.key;
        EXPECT_EQ(setValueForKey(*s.selection, c.value, c.key, &s.um, "Change"), 1u) << c.key;
        // The selection gives a common value although only a has the key, because graphics without
        // it are left out and do not make the read mixed.
        EXPECT_EQ(valueForKey(*s.selection, c.key).value, c.value) << c.key;
        // Kept in the archive's image fill; one step undoes it.
        fnd::Value plist = s.a->propertyListRepresentation(nullptr);
        EXPECT_TRUE(plist.contains("ImageFill")) << c.key;
        s.um.undo();
        EXPECT_EQ(valueForKey(*s.a, c.key).value, before) << c.key;
        // Undo leaves a redo step behind, so the stack is cleared before the next key is tried on
        // the same scene.
        s.um.removeAllActions();
    }
}

TEST(PropertyTable, AGradientsMiddleAndAPlasticCurveAreKeptWhereTheFillUsesThem) {
    // A fill keeps its middle colour and fraction only as a gradient through
    // them, its curve only as a plastic fill.
    struct Case {
        const char* key;
        fnd::Value value;
        // Settings the fill needs before the key is kept, written in the order given.
        std::vector<std::pair<const char*, fnd::Value>> fill;
    };
    const std::vector<Case> cases = {
        {K::MiddleColor, color(0.25, 0.5, 0.75), {{K::FillType, fnd::Value(2)}, {K::TripleBlend, fnd::Value(true)}}},
        {K::GradientMiddleFraction, fnd::Value(0.25), {{K::FillType, fnd::Value(3)}}},
        {K::FillPlasticCurve, fnd::Value(0.25), {{K::FillType, fnd::Value(6)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Scene s;
        // Written without an undo manager so that the edit under test is the only step on the
        // stack, and one undo leads back to this prepared fill and not to the plain scene.
        for (const auto& [key, value] : c.fill) ASSERT_EQ(setValueForKey(*s.selection, value, key, nullptr, ""), 3u);
        // The earlier value and archive are read after the preparation, since that is the state
        // undo has to return to.
        const ZDPropertyValue before = valueForKey(*s.selection, c.key);
        const fnd::Value plist = s.portfolio->propertyListRepresentation();
        ChangeObserver observer(s.portfolio.get());
        inOneTurn([&] { EXPECT_EQ(setValueForKey(*s.selection, c.value, c.key, &s.um, "Change Property"), 3u); });
        ASSERT_EQ(observer.seen.size(), 1u);
        EXPECT_EQ(observer.keys(0), std::vector<std::string>{c.key});
        EXPECT_EQ(valueForKey(*s.selection, c.key).value, c.value);
        // Reading the key back would not show whether it is stored. The archive must differ too,
        // which it would not if the fill dropped the value on writing.
        EXPECT_NE(s.portfolio->propertyListRepresentation(), plist) << "archived";
        inOneTurn([&] { s.um.undo(); });
        EXPECT_EQ(valueForKey(*s.selection, c.key).value, before.value);
        EXPECT_EQ(s.portfolio->propertyListRepresentation(), plist);
    }
}
