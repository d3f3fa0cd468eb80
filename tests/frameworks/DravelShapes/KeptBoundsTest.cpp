// A graphic's bounds kept between its changes: whatever is asked after a
// change, its undo and its redo, or a move by any offset, equals a
// measurement afresh, to the bit, for every kind of graphic.

#include "ModelTestSupport.h"

#include <functional>
#include <string>

#include "DravelShapes/Connection.h"
#include "DravelShapes/GraphicCopier.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

// The five rectangles are gathered in one value, so one comparison covers them all. A rectangle
// added here enters that comparison by itself, but it also has to be added by hand to measure and
// to describe.
struct Measured {
    draw::Rect drawing, plain, frame, trueFrame, invalidation;
    bool operator==(const Measured&) const = default;
};

Measured measure(const Graphic& g) {
    // The values are matched to the fields by position. All five have one type, so two of them
    // swapped here would still compile and would only show as misleading text in a failure.
    return {g.drawingBounds(), g.drawingBoundsWithoutShadow(), g.frame(), g.trueFrame(), g.invalidationBounds()};
}

std::string describe(const Measured& m) {
    auto r = [](const draw::Rect& x) {
        char b[160];
        // Seventeen significant digits tell any two doubles apart, so a difference in the last bit
        // shows in the message. A number takes at most 24 characters this way; four of them with
        // braces and separators come to 104, well inside the 160.
        std::snprintf(b, sizeof b, "{%.17g, %.17g, %.17g, %.17g}", x.x(), x.y(), x.width(), x.height());
        return std::string(b);
    };
    return r(m.drawing) + " " + r(m.plain) + " " + r(m.frame) + " " + r(m.trueFrame) + " " + r(m.invalidation);
}

// Asked twice (the second from what the first kept), then afresh.
void expectKeptAsMeasured(const Graphic& g, const std::string& when) {
    // The declarators run from left to right, so the first round of questions is over before the
    // second begins, and both are over before the fresh measurement below.
    const Measured first = measure(g), asked = measure(g);
    Measured fresh;
    {
        // The guard lasts to the end of this inner block only, which is why fresh is declared
        // outside it: the value outlives the guard, and later questions are answered in the usual
        // way again.
        Graphic::BoundsMeasuredAfresh afresh;
        fresh = measure(g);
    }
    // Both checks are expectations, not assertions, so one run reports whether the first answer,
    // the second or both went astray. The descriptions are built only when a check fails.
    EXPECT_EQ(first, fresh) << when << ", " << g.className() << ": " << describe(first) << " against " << describe(fresh);
    EXPECT_EQ(asked, fresh) << when << ", asked again, " << g.className() << ": " << describe(asked) << " against "
                            << describe(fresh);
}

struct Kind {
    const char* name;
    // A factory and not a graphic, since the table is shared by the tests of this program: each
    // caller gets a new graphic, and no test sees what another did to one.
    std::function<std::shared_ptr<Graphic>()> make;
};

std::shared_ptr<ShapedGraphic> shape(const char* name, draw::Rect r) { return ShapedGraphic::graphicWithShapeName(name, r); }

const std::vector<Kind>& kinds() {
    // Built once, at the first call; the graphics themselves are made only when a caller runs
    // make. Several places are picked for how doubles round: 1023.5 + 40 passes 1024 and 511.75 +
    // 40 passes 512, and beyond each of these the step between neighbouring doubles is twice as
    // large.
    static const std::vector<Kind> list = {
        {"plain rectangle", [] { return shape("Rectangle", {10, 20, 17, 17}); }},
        {"circle at fractions", [] { return shape("Circle", {10.3, 20.7, 17.1, 16.9}); }},
        {"near a power of two", [] { return shape("Rectangle", {1023.5, 511.75, 40, 40}); }},
        {"at the origin", [] { return shape("Rectangle", {0, 0, 40, 40}); }},
        {"at negative places", [] { return shape("Hexagon", {-40.25, -3, 30, 30}); }},
        {"far away", [] { return shape("Rectangle", {123456789.125, 98765.5, 30, 30}); }},
        {"odd stroke", [] {
             auto g = shape("Diamond", {33, 44, 50, 20});
             // The null undo manager, here and in the other entries, keeps the preparation out of
             // any undo history. A width of 0.3 has no exact binary form, so sums made with it
             // round.
             g->setStrokeStyle(g->strokeStyle()->styleWithLineWidth(0.3), nullptr);
             return g;
         }},
        {"wide mitred stroke", [] {
             auto g = shape("Rectangle", {33.1, 44.9, 50, 20});
             // Each styleWith call gives a style for the next to build on, so the width set first
             // is still there when the join is changed.
             g->setStrokeStyle(g->strokeStyle()->styleWithLineWidth(7.77)->styleWithLineJoin(draw::LineJoinStyle::Miter),
                               nullptr);
             return g;
         }},
        {"no stroke", [] {
             auto g = shape("Cloud", {5, 5, 60, 40});
             g->setStrokeStyleDraws(false, nullptr);
             return g;
         }},
        {"shadow", [] {
             auto g = shape("Rectangle", {70, 80, 30, 30});
             g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
             return g;
         }},
        {"turned", [] {
             auto g = shape("Diamond", {40, 250, 90, 40});
             g->setRotation(30, nullptr);
             return g;
         }},
        {"turned with a shadow and text", [] {
             auto g = shape("Rectangle", {40.5, 250.25, 90, 40});
             g->setRotation(290, nullptr);
             g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
             g->setTextContents("turned", nullptr);
             return g;
         }},
        {"flipped", [] {
             auto g = shape("Star", {300, 20, 50, 50});
             g->setFlippedHorizontally(true, nullptr);
             return g;
         }},
        {"text inside", [] {
             auto g = shape("Rectangle", {10, 20, 17, 17});
             g->setTextContents("Item 12", nullptr);
             return g;
         }},
        {"text overflowing", [] {
             auto g = shape("Rectangle", {10, 20, 40, 17});
             g->setTextContents("A text that runs on past the edge of its shape, and on", nullptr);
             // The flow is changed on the style the graphic already has, and the text is made far
             // longer than a shape 40 wide can show on one line, so that it does run over.
             g->setTextPositionStyle(g->textPositionStyle()->styleWithTextFlow(TextPositionStyle::FlowOverflow), nullptr);
             return g;
         }},
        {"text on its outline", [] {
             auto g = shape("Circle", {10, 20, 60, 60});
             g->setTextContents("round and round", nullptr);
             g->setTextPositionStyle(g->textPositionStyle()->styleWithTextFlow(TextPositionStyle::FlowOnCurve), nullptr);
             return g;
         }},
        {"straight line", [] { return LineGraphic::lineWithPoints({{0, 200}, {15, 212}, {18, 200}}); }},
        {"line at fractions", [] { return LineGraphic::lineWithPoints({{0.1, 200.3}, {15.7, 212.9}}); }},
        {"line with heads", [] {
             auto l = LineGraphic::lineWithPoints({{0, 200}, {100, 220}, {150, 300}});
             l->setHeadArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr);
             l->setTailArrow(LineEnd::lineEndWithName("Ball"), nullptr);
             return l;
         }},
        {"elbowed line with a head", [] {
             auto l = LineGraphic::lineWithPoints({{10, 400}, {200, 470}, {260, 520}});
             // Neither stretch between the points is level or upright, so an orthogonal route
             // cannot run straight from one point to the next.
             l->setLineType(StrokeStyleElement::OrthogonalLine, nullptr);
             l->setHeadArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr);
             return l;
         }},
        {"curved line", [] {
             auto l = LineGraphic::lineWithPoints({{10, 400}, {200, 470}, {260, 520}});
             l->setLineType(StrokeStyleElement::CurvedLine, nullptr);
             return l;
         }},
        {"wide line", [] {
             auto l = LineGraphic::lineWithPoints({{10, 40}, {90, 70}});
             l->setStrokeStyle(l->strokeStyle()->styleWithLineWidth(5.5), nullptr);
             return l;
         }},
        {"connected shape", [] {
             auto c = std::make_shared<ConnectedGraphic>();
             c->setTailPoint({400, 100}, {500, 150}, nullptr);
             return c;
         }},
        {"group", [] {
             return Group::groupWithGraphics({shape("Diamond", {0, 400, 30, 30}), shape("Hexagon", {50.5, 400, 30, 30})});
         }},
        {"group with a line and a shadow", [] {
             // The shadow belongs to a member and not to the group, so the group's answers have to
             // take in what a member draws outside its own rectangle, and a line as well.
             auto s = shape("Rectangle", {0, 400, 30, 30});
             s->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
             return Group::groupWithGraphics({s, LineGraphic::lineWithPoints({{0, 500}, {40, 520}})});
         }},
    };
    return list;
}

// Offsets a nudge, a held key's batch, a drag and an undo move by.
const double kOffsets[][2] = {{1, 0}, {0, -1}, {10, 10}, {0.1, 0}, {1.125, -3.5}, {-0.3, 17}, {1e-9, 0}, {1e6, -1e6}};

TEST(KeptBounds, EveryKindMovedByEveryOffsetAnswersWhatAMeasurementGives) {
    for (const Kind& k : kinds()) {
        TestOwner owner;
        auto g = k.make();
        owner.add(g);
        fnd::UndoManager* none = nullptr;
        // The offsets are applied one after another to the same graphic. Some vanish in rounding:
        // at 123456789.125 neighbouring doubles lie about 1.5e-8 apart, so adding 1e-9 leaves that
        // x as it was, while an x of 10 does change.
        for (const auto& d : kOffsets) {
            const std::string when = std::string(k.name) + " moved by " + std::to_string(d[0]) + ", " + std::to_string(d[1]);
            // Besides checking, this gives the graphic something to keep, so that the move which
            // follows has kept values to deal with.
            expectKeptAsMeasured(*g, "before " + when);
            g->moveBy(d[0], d[1], none);
            expectKeptAsMeasured(*g, when);
            // Adding an offset and taking it away again need not give the starting number in
            // doubles. The check after it therefore compares with a measurement at the place
            // reached, not with the bounds from before.
            g->moveBy(-d[0], -d[1], none);
            expectKeptAsMeasured(*g, when + " and back");
        }
        // Members are asked after the whole run of offsets, so they are checked for what many
        // moves of their group have added up to.
        if (auto* group = dynamic_cast<Group*>(g.get()))
            for (const auto& member : group->graphics()) expectKeptAsMeasured(*member, std::string(k.name) + ", a member");
    }
}

// What a graphic answers while it changes: nothing kept stands inside the
// bracket, and the old bounds its notice carries are those before it.
TEST(KeptBounds, WithinAChangeTheBoundsFollowItsSteps) {
    TestOwner owner;
    auto g = shape("Diamond", {40, 250, 90, 40});
    owner.add(g);
    const draw::Rect before = g->invalidationBounds();
    g->willChange();
    // Narrower than the 90 it starts with, then wider, then between the two, so bounds kept from
    // any earlier step would be wrong at the next one.
    for (double w : {30.0, 140.0, 75.0}) {
        g->setBounds({40, 250, w, 40}, nullptr);
        expectKeptAsMeasured(*g, "width " + std::to_string(w));
    }
    g->didChange(GraphicChangeGeometry);
    // An assertion, because back() on an empty vector is undefined: without a notice the test has
    // to stop here.
    ASSERT_FALSE(owner.oldBounds.empty());
    EXPECT_EQ(owner.oldBounds.back(), before);
    expectKeptAsMeasured(*g, "after the change");
}

// A scene whose graphics depend on one another: a line tied to two shapes, two labels tied to that
// line, and a group. A change to one of them can thus alter the bounds of others, which is why the
// whole scene is checked after every step.
struct KeptScene : UndoFixture {
    // Declared ahead of the graphics, so it is destroyed after the handles to them, members being
    // destroyed in reverse order.
    TestOwner owner;
    std::shared_ptr<ShapedGraphic> a = shape("Rectangle", {0, 0, 100, 100});
    std::shared_ptr<ShapedGraphic> b = shape("Circle", {300, 0, 100, 100});
    std::shared_ptr<ShapedGraphic> turned = shape("Diamond", {40, 250, 90, 40});
    // The ends start at the middles of the two shapes: a spans 0 to 100, so 50, and b spans 300 to
    // 400, so 350.
    std::shared_ptr<LineGraphic> line = LineGraphic::lineWithPoints({{50, 50}, {350, 50}});
    std::shared_ptr<LineGraphic> elbow = LineGraphic::lineWithPoints({{10, 400}, {200, 470}, {260, 520}});
    std::shared_ptr<LineGraphic> loose = LineGraphic::lineWithPoints({{500, 400}, {520, 410}});
    std::shared_ptr<Group> group = Group::groupWithGraphics({shape("Rectangle", {600, 0, 20, 20}), shape("Circle", {630, 0, 20, 20})});
    // Beside the line, and another bent along it.
    std::shared_ptr<ShapedGraphic> label = shape("Rectangle", {0, 0, 30, 12});
    std::shared_ptr<ShapedGraphic> along = shape("Rectangle", {0, 0, 60, 12});

    void SetUp() override {
        // Every graphic has its owner before any of them are tied together. The setters below that
        // take an undo manager get null, so that undoing in a test takes back the test's change
        // and not this preparation.
        for (const auto& g : all()) owner.add(g);
        line->setTail(a.get(), nullptr);
        line->setHead(b.get(), nullptr);
        line->setHeadArrow(LineEnd::lineEndForType(1), nullptr);
        elbow->setStrokeStyle(elbow->strokeStyle()->styleWithLineType(StrokeStyleElement::OrthogonalLine)->styleWithTailArrow(
                                  LineEnd::lineEndForType(2)),
                              nullptr);
        a->setTextContents("A text that runs on past the edge of its shape, and on", nullptr);
        a->setTextPositionStyle(a->textPositionStyle()->styleWithTextFlow(TextPositionStyle::FlowOverflow), nullptr);
        b->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
        turned->setRotation(30, nullptr);
        turned->setStrokeStyle(turned->strokeStyle()->styleWithLineWidth(4), nullptr);
        turned->setTextContents("turned", nullptr);
        // The connection gets its position and offset before the label is tied to it. The change
        // "label offset" alters one already in use, and has to follow it with
        // placeOnLabelConnection.
        auto c = line->createConnectionAtPoint({150, 50}, -1);
        c->setPosition(0.25);
        c->setOffset(8);
        label->setTextContents("label", nullptr);
        label->setLabelConnection(c, nullptr);
        auto d = line->createConnectionAtPoint({250, 50}, -1);
        d->setPosition(0.7);
        d->setRotationType(Connection::RotationFollowsLine);
        along->setTextContents("text along the line", nullptr);
        along->setLabelConnection(d, nullptr);
        endEvent();
    }

    // Members of the group are not in this list, so whoever checks the whole scene has to go
    // through them separately. The vector is a copy, but its pointers share the scene's graphics.
    std::vector<std::shared_ptr<Graphic>> all() const { return {a, b, turned, line, elbow, loose, group, label, along}; }

    void expectAllKeptAsMeasured(const std::string& when) {
        for (const auto& g : all()) expectKeptAsMeasured(*g, when);
        for (const auto& m : group->graphics()) expectKeptAsMeasured(*m, when + ", a member");
    }
};

struct Change {
    const char* name;
    // The scene comes in as an argument and is not captured, since the table is static while each
    // test has a fixture object of its own.
    std::function<void(KeptScene&)> make;
};

// Each setter that changes what the bounds are measured from.
const std::vector<Change>& changes() {
    // Every entry has to hand the scene's undo manager to each setter it calls. A step left out of
    // the history would survive the undo and leave the next entry with an altered scene.
    static const std::vector<Change> list = {
        {"move of a shape its line and label follow", [](KeptScene& s) { s.b->moveBy(7.25, 130.5, &s.um); }},
        {"move of a lone shape", [](KeptScene& s) { s.turned->moveBy(-3.5, 1.125, &s.um); }},
        {"move of a line by its points", [](KeptScene& s) { s.loose->moveBy(1, 0, &s.um); }},
        {"move of a group", [](KeptScene& s) { s.group->moveBy(0.5, 2, &s.um); }},
        {"move of every graphic", [](KeptScene& s) {
             // The tied line and the labels are moved here in their own right, besides following
             // the graphics they are tied to.
             for (const auto& g : s.all()) g->moveBy(0.1, -0.3, &s.um);
         }},
        {"resize", [](KeptScene& s) { s.a->setBounds({0, 0, 60, 180}, &s.um); }},
        {"resize of a group member", [](KeptScene& s) {
             // The change is made on the member, not through the group. The member now reaches
             // from 600 to 645, still short of the circle's right edge at 650, so its own bounds
             // change while the two rectangles together still span 600 to 650.
             s.group->graphics().front()->setBounds({600, 0, 45, 20}, &s.um);
         }},
        {"stroke widened", [](KeptScene& s) {
             // Two graphics change within one entry; the grouping in the test makes a single undo
             // take both back.
             s.a->setStrokeStyle(s.a->strokeStyle()->styleWithLineWidth(11), &s.um);
             s.line->setStrokeStyle(s.line->strokeStyle()->styleWithLineWidth(6), &s.um);
         }},
        {"stroke hidden", [](KeptScene& s) { s.loose->setStrokeStyleDraws(false, &s.um); }},
        {"shadow added", [](KeptScene& s) { s.turned->setShadowStyle(ShadowStyleElement::defaultShadow(), &s.um); }},
        {"shadow hidden", [](KeptScene& s) { s.b->setShadowStyleDraws(false, &s.um); }},
        {"text", [](KeptScene& s) {
             s.a->setTextContents("short", &s.um);
             s.label->setTextContents("a much longer label than before", &s.um);
         }},
        {"text scaled", [](KeptScene& s) { s.a->scaleText(3, &s.um); }},
        {"text flow", [](KeptScene& s) {
             // The set-up gave this shape the overflowing flow and a long text, so clipping has
             // something to cut off.
             s.a->setTextPositionStyle(s.a->textPositionStyle()->styleWithTextFlow(TextPositionStyle::FlowClip), &s.um);
         }},
        {"rotation", [](KeptScene& s) { s.turned->setRotation(75, &s.um); }},
        {"rotation of an unturned shape", [](KeptScene& s) { s.b->setRotation(10, &s.um); }},
        {"flip", [](KeptScene& s) { s.turned->flipHorizontallyWithUndoManager(&s.um); }},
        {"line point", [](KeptScene& s) { s.elbow->setPoint({320, 600}, 2, &s.um); }},
        {"line point of the labelled line", [](KeptScene& s) { s.line->insertPoint({200, 190}, 1, &s.um); }},
        {"line type", [](KeptScene& s) { s.line->setLineType(StrokeStyleElement::CurvedLine, &s.um); }},
        {"head arrow put on", [](KeptScene& s) { s.loose->setHeadArrow(LineEnd::lineEndForType(1), &s.um); }},
        {"head arrow taken off", [](KeptScene& s) { s.line->setHeadArrow(nullptr, &s.um); }},
        {"label offset", [](KeptScene& s) {
             // The offset goes from 8 to -25, changing its sign. Setting it and placing the label
             // are two calls, and both are recorded for the undo.
             s.label->labelConnection()->setOffset(-25, &s.um);
             s.label->placeOnLabelConnection(&s.um);
         }},
        {"stroke scaled", [](KeptScene& s) { s.group->scaleStroke(4, &s.um); }},
    };
    return list;
}

TEST_F(KeptScene, EveryChangeUndoAndRedoLeavesEachGraphicsKeptBoundsAsMeasured) {
    // Each turn makes a change, undoes it, redoes it and undoes it again, so the next entry starts
    // from the scene as it was set up.
    for (const Change& c : changes()) {
        SCOPED_TRACE(c.name);
        // This fills the kept bounds before the change. Without it the change might meet graphics
        // with nothing kept, and a value wrongly left standing would go unseen.
        expectAllKeptAsMeasured(std::string("before ") + c.name);
        // The explicit group joins all the setters of one entry, so that one undo and one redo
        // cover the entry whole.
        um.beginUndoGrouping();
        c.make(*this);
        um.endUndoGrouping();
        endEvent();
        expectAllKeptAsMeasured(std::string("after ") + c.name);
        um.undo();
        endEvent();
        expectAllKeptAsMeasured(std::string("undo of ") + c.name);
        um.redo();
        endEvent();
        expectAllKeptAsMeasured(std::string("redo of ") + c.name);
        // What this last undo leaves is checked by the next entry's "before" round.
        um.undo();
        endEvent();
    }
}

// A canvas's lists changed: graphics added, taken out (a line's end among
// them), put in another order, grouped, and direct copies of them added, each
// with its undo and redo. A shape's measurements of itself stand through
// such changes (a line's, whose route may follow the graphics round it, are
// made again); whatever each graphic answers after every step is what a
// measurement afresh gives, and the copies of shapes took their originals'.
TEST(KeptBounds, ChangesOfTheListsOfGraphicsAndDirectCopiesLeaveEachGraphicsKeptBoundsAsMeasured) {
    fnd::UndoManager um;
    // Groups are opened and closed by hand in the loop below, with no events involved. The manager
    // is declared ahead of the portfolio that is given its address, so it outlives it.
    um.setGroupsByEvent(false);
    ZDPortfolio portfolio;
    portfolio.setUndoManager(&um);
    std::shared_ptr<ZDModel> canvas = portfolio.addModelAtIndex(0, nullptr);
    ZDLayer& layer = *canvas->layers()[0];
    std::vector<std::shared_ptr<Graphic>> all;
    for (const Kind& k : kinds()) all.push_back(k.make());
    auto a = shape("Rectangle", {600, 600, 40, 40}), b = shape("Circle", {800, 700, 40, 40});
    auto elbow = LineGraphic::lineWithPoints({{620, 620}, {820, 720}});
    auto plain = LineGraphic::lineWithPoints({{600, 800}, {820, 900}});
    // The shapes and the lines have different pointer types, and a braced list in a loop needs a
    // single one, hence the conversions to the base.
    for (const auto& g : {std::shared_ptr<Graphic>(a), std::shared_ptr<Graphic>(b), std::shared_ptr<Graphic>(elbow),
                          std::shared_ptr<Graphic>(plain)})
        all.push_back(g);
    for (const auto& g : all) layer.addGraphic(g, nullptr);
    elbow->setLineType(StrokeStyleElement::OrthogonalLine, nullptr);
    // The elbowed line runs from a to b, while the plain one is tied to a alone. Taking out a
    // therefore concerns two lines, and taking out b only one.
    elbow->setTail(a.get(), nullptr);
    elbow->setHead(b.get(), nullptr);
    plain->setTail(a.get(), nullptr);
    std::vector<std::shared_ptr<Graphic>> copies;
    // The graphics asked are those held by the test, whether or not they are in the layer at the
    // moment, so one that was taken out is still checked. The star and the new group made below
    // are not in the list; what counts there is their effect on the others.
    auto expectAll = [&](const std::string& when) {
        std::vector<std::shared_ptr<Graphic>> everyone = all;
        everyone.insert(everyone.end(), copies.begin(), copies.end());
        for (const auto& g : everyone) {
            expectKeptAsMeasured(*g, when);
            if (auto* group = dynamic_cast<Group*>(g.get()))
                for (const auto& m : group->graphics()) expectKeptAsMeasured(*m, when + ", a member");
        }
    };
    // Kept inside the test because the closures capture its locals by reference. Each closure runs
    // once; the later undo and redo work from the history alone.
    const struct {
        const char* name;
        std::function<void()> make;
    } changes[] = {
        {"a shape added", [&] { layer.addGraphic(shape("Star", {900, 20, 50, 50}), &um); }},
        {"the shape two lines end on taken out", [&] { layer.removeGraphics({a.get()}, &um); }},
        {"a line's end taken out", [&] { layer.removeGraphics({b.get()}, &um); }},
        {"put in front", [&] {
             // The first graphic goes to the last place and the elbowed line to the first, so the
             // two pass everything between them.
             layer.moveGraphic(*all.front(), layer.graphics().size() - 1, &um);
             layer.moveGraphic(*elbow, 0, &um);
         }},
        {"grouped", [&] { Group::groupGraphics({all[0], all[1], plain}, &um); }},
        {"direct copies moved and added", [&] {
             // One copier serves the whole batch of copies.
             GraphicCopier copier;
             copies.clear();
             for (const auto& g : all)
                 if (g->copiesDirectly() && g->layer() == &layer) copies.push_back(g->copiedDirectly(copier, nullptr));
             // The move comes before the copies join the layer and is not recorded, so undo takes
             // the copies out but leaves them at their shifted places.
             for (const auto& c : copies) c->moveBy(10, 10, nullptr);
             layer.addGraphics(copies, &um);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        expectAll(std::string("before ") + c.name);
        // The counter is a running total, so only its growth says anything. It is read after the
        // "before" round, when the originals have measurements to hand on, and compared before the
        // "after" round can add to it.
        const std::size_t taken = Graphic::keptMeasuresTaken();
        um.beginUndoGrouping();
        c.make();
        um.endUndoGrouping();
        // Most copies are of unturned shapes, whose measurements follow moves.
        if (!copies.empty()) {
            // Whole-number division rounds the bound down: for 25 copies at least 12 measurements
            // must have been taken over.
            EXPECT_GE(Graphic::keptMeasuresTaken() - taken, copies.size() / 2);
        }
        expectAll(std::string("after ") + c.name);
        um.undo();
        expectAll(std::string("undo of ") + c.name);
        um.redo();
        expectAll(std::string("redo of ") + c.name);
        um.undo();
        // Emptied so that a following entry neither checks these copies nor enters the count
        // above, which is meant for the entry that makes them.
        copies.clear();
    }
}

// A group moved whole tells its owner of a move where each member moved;
// where a member's change was more (a line whose end stays on a graphic
// outside), of a change.
TEST_F(KeptScene, AGroupsMoveIsAMoveOnlyWhereEachMemberMoved) {
    struct Case {
        const char* name;
        bool connectedOutside;
        bool noticedAsMove;
    };
    // In the second case the line's head is held by b, far to the left of the group. Its tail
    // moves with the group while its head stays, so the line changes its form and is not merely
    // shifted.
    for (const Case& c : {Case{"members alone", false, true}, Case{"a member line held by a shape outside", true, false}}) {
        SCOPED_TRACE(c.name);
        auto inner = LineGraphic::lineWithPoints({{700, 100}, {760, 100}, {760, 160}});
        auto g = Group::groupWithGraphics({shape("Rectangle", {700, 0, 20, 20}), inner});
        owner.add(g);
        if (c.connectedOutside) inner->setHead(b.get(), nullptr);
        struct Watch : GraphicOwner {
            GraphicOwner* inner;
            // Three outcomes are told apart: empty for no notice at all, false for a notice of a
            // change, true for a notice of a move. With several notices the last one counts.
            std::optional<bool> moved;
            ZDLayer* ownerLayer() const override { return nullptr; }
            ZDModel* ownerModel() const override { return nullptr; }
            void graphicDidChange(Graphic&, int, const draw::Rect&) override {
                // Asked inside the notice, because the answer concerns the notice being given at
                // that moment.
                moved = Graphic::translationBeingNoticed().has_value();
            }
            bool takeOutGraphic(Graphic&, fnd::UndoManager*) override { return false; }
        } watch;
        // Takes the place of the owner given by add, so the group's notice comes here.
        g->setOwner(&watch);
        g->moveBy(3, 4, &um);
        ASSERT_TRUE(watch.moved.has_value());
        EXPECT_EQ(*watch.moved, c.noticedAsMove);
        // The watch is a local of this turn of the loop, so the group has to be handed back before
        // it goes, or it would point to an owner that no longer exists.
        g->setOwner(&owner);
        expectKeptAsMeasured(*g, c.name);
        for (const auto& m : g->graphics()) expectKeptAsMeasured(*m, std::string(c.name) + ", a member");
    }
}

}  // namespace
