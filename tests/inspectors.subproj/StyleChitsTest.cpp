// Style chits and the style shelf: the chit pictures' prototypes (width
// limits, table icon, font and text placement), style lists both ways with
// missing keys, selection tracking by scripted drags, double clicks, drags
// of one and of several chits, and the shelf's slots in the user defaults.
#include "InspectorTestSupport.h"

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "foundation/PropertyList.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "inspectors.subproj/controls/ZDStyleShelf.h"
#include "kit/DragAndDrop.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"

using namespace inspectortest;

namespace {

// The width is the only thing set here, so two shapes made with the same width share their other
// styles too.
std::shared_ptr<ShapedGraphic> shapeWithStroke(double width) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 60});
    g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(width), nullptr);
    return g;
}

std::shared_ptr<LineGraphic> lineWithStroke(double width) {
    auto l = LineGraphic::lineWithPoints({{0, 0}, {100, 100}});
    l->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(width), nullptr);
    return l;
}

std::shared_ptr<ZDStyleCell> chit(unsigned kinds, std::shared_ptr<Graphic> g) {
    auto c = std::make_shared<ZDStyleCell>();
    c->setCellStyle(kinds, std::move(g));
    return c;
}

// A missing prototype or stroke gives -1, which is no possible width, so the comparison fails
// plainly instead of crashing.
double protoWidth(const Graphic& g, unsigned kinds, bool outline = false) {
    auto p = ZDStyleCell::prototypeForChit(g, kinds, outline);
    return p && p->strokeStyle() ? p->strokeStyle()->lineWidth() : -1;
}

// Reads the style list from the first item of the drag in progress. No session, no item, no style
// data and unreadable data all give a null value, so a test can check the result without knowing
// which step failed.
fnd::Value decodeDrag() {
    auto* session = kit::currentDraggingSession();
    if (!session || session->draggingItems().empty()) return {};
    for (const auto& [type, data] : session->draggingItems().front().pasteboardData)
        if (type == GraphicStyleType) {
            auto list = fnd::readPropertyList(data);
            return list.ok() ? list.value() : fnd::Value();
        }
    return {};
}

class StyleChitsTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // The shelf class keeps a plain pointer to this fixture's defaults, so TearDown has to
        // take it away again before the fixture is destroyed.
        ZDStyleShelfMatrix::setUserDefaults(&defaults);
        ZDStyleCell::setScreenScale(1);
        window = std::make_unique<kit::Window>(draw::Rect{100, 100, 300, 200});
    }
    void TearDown() override {
        // The drag is ended first, while the window and the view that started it still exist.
        // Destroying the window with a session open would leave the session with a source that is
        // gone.
        kit::cancelDraggingSession();
        window.reset();
        ZDStyleShelfMatrix::setUserDefaults(nullptr);
        ZDStyleCell::setScreenScale(1);
        RegistryTest::TearDown();
    }
    // Mouse events carry positions in the window, so points given in a view's own coordinates are
    // converted first.
    draw::Point at(kit::View& v, draw::Point p) { return v.convertPointToView(p, nullptr); }
    // A press at the first point, drags through the rest, a release at the last.
    void press(kit::View& v, std::vector<draw::Point> points, unsigned flags = 0, int clicks = 1) {
        // The drags and the release are posted before mouseDown is called, because the view tracks
        // the mouse inside that call and takes these events from the queue. Posted later, they
        // would come too late for the tracking. With a single point the result is a plain click;
        // the list must hold at least that one point.
        for (std::size_t i = 1; i < points.size(); ++i)
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, at(v, points[i]), window.get(), flags));
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at(v, points.back()), window.get(), flags));
        v.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(v, points[0]), window.get(), flags, clicks));
        // Tracking may end before the queue is used up, for instance when a style drag begins. The
        // leftovers are thrown away so the next press does not read them as its own.
        app->discardEventsMatchingMask(kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp);
    }
    // The window owns the matrix, and the returned pointer is good until the window is replaced.
    // Several matrices in one test lie on top of each other, which does no harm because press
    // calls the chosen view directly.
    ZDStyleMatrix* rowOfChits(std::size_t n, bool horizontal = true) {
        auto* m = window->contentView()->addSubview(std::make_unique<ZDStyleMatrix>(draw::Rect{0, 0, 200, 200}, horizontal));
        std::vector<std::shared_ptr<ZDStyleCell>> chits;
        for (std::size_t i = 0; i < n; ++i) chits.push_back(chit(ZDStyleKind::Fill, shapeWithStroke(1)));
        m->setChits(chits);
        return m;
    }
    // Gives the positions along the matrix's running direction, in rising order. It expects a chit
    // in each cell, as setChits leaves them in these tests.
    std::vector<int> selected(const ZDStyleMatrix& m) {
        std::vector<int> out;
        for (int i = 0; i < int(m.chitCount()); ++i) {
            auto* c = m.isHorizontal() ? m.chitAtRow(0, i) : m.chitAtRow(i, 0);
            if (c->state() == kit::ControlState::On) out.push_back(i);
        }
        return out;
    }
    std::unique_ptr<kit::Window> window;
};

TEST_F(StyleChitsTest, StrokeWidthsAreReducedByKindAndForOutlineIcons) {
    struct Case {
        std::shared_ptr<Graphic> g;
        unsigned kinds;
        bool outline;
        double width;
    };
    // The same stroke is held to a different limit for each kind: 30 points become 6, 4 or 10,
    // while 3 is kept as it is. Outline icons use fixed steps instead, so 15 gives 9, 8 gives 6,
    // and 7.9 gives 3. Thin lines are even raised, from 0.5 to 3, and the pair 7.9 and 8 pins down
    // where a step lies.
    const Case cases[] = {
        {shapeWithStroke(30), ZDStyleKind::All, false, 6},
        {shapeWithStroke(30), ZDStyleKind::Shape, false, 4},
        {shapeWithStroke(30), ZDStyleKind::Stroke, false, 10},
        {shapeWithStroke(3), ZDStyleKind::Stroke, false, 3},
        {lineWithStroke(20), ZDStyleKind::All, false, 10},
        {lineWithStroke(20), ZDStyleKind::All, true, 9},
        {lineWithStroke(15), ZDStyleKind::Stroke, true, 9},
        {lineWithStroke(8), ZDStyleKind::Stroke, true, 6},
        {lineWithStroke(7.9), ZDStyleKind::Stroke, true, 3},
        {lineWithStroke(0.5), ZDStyleKind::Stroke, true, 3},
        {lineWithStroke(20), ZDStyleKind::LineType, false, 4},
        {lineWithStroke(20), ZDStyleKind::Arrows, false, 2},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(protoWidth(*c.g, c.kinds, c.outline), c.width)
            << c.g->className() << " kinds " << c.kinds << (c.outline ? " outline" : "");

    // An inside stroke is shown on the small square, at most 4 points.
    auto inside = shapeWithStroke(12);
    // The position decides the limit here: the table above lets a Stroke chit of a shape reach 10,
    // but with the stroke inside, 12 points come out as 4.
    inside->setStrokeStyle(inside->strokeStyle()->styleWithOutlinePosition(StrokeStyleElement::StrokeInside), nullptr);
    auto p = ZDStyleCell::prototypeForChit(*inside, ZDStyleKind::Stroke, false);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isSolidGraphic());
    EXPECT_DOUBLE_EQ(p->strokeStyle()->lineWidth(), 4);
}

TEST_F(StyleChitsTest, PrototypesFollowTheLineTypeAndTheShadowFallsIntoThePicture) {
    // The source line has two points, which would look straight whatever its type. The prototype
    // brings points of its own so that the type can be seen.
    auto curved = lineWithStroke(2);
    curved->setLineType(StrokeStyleElement::CurvedLine, nullptr);
    auto p = std::dynamic_pointer_cast<LineGraphic>(ZDStyleCell::prototypeForChit(*curved, ZDStyleKind::All, false));
    ASSERT_TRUE(p);
    // A curve needs a point between its ends to bend around, hence three.
    EXPECT_EQ(p->pointCount(), 3u);
    auto ortho = lineWithStroke(2);
    ortho->setLineType(StrokeStyleElement::OrthogonalLine, nullptr);
    p = std::dynamic_pointer_cast<LineGraphic>(ZDStyleCell::prototypeForChit(*ortho, ZDStyleKind::LineType, false));
    ASSERT_TRUE(p);
    // One right-angled corner: across from (8, 8) to (64, 8), then down to (64, 64).
    EXPECT_EQ(p->points(), (std::vector<draw::Point>{{8, 8}, {64, 8}, {64, 64}}));

    auto shadowed = shapeWithStroke(1);
    shadowed->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
    auto s = ZDStyleCell::prototypeForChit(*shadowed, ZDStyleKind::Shadow, false);
    ASSERT_TRUE(s && s->shadowStyle());
    // The shape is moved up by 100 and its shadow is thrown down by the same 100. The shape starts
    // at 12 - 100 = -88, outside the picture, and the shadow starts at -88 + 100 = 12, inside it.
    // The two numbers must change together.
    EXPECT_EQ(s->shadowStyle()->shadowVector(), (draw::Point{0, 100}));
    EXPECT_DOUBLE_EQ(s->bounds().origin.y, 12 - 100);
    EXPECT_FALSE(s->strokeStyle()->draws());

    // The fill chit has a light grey frame and no shadow.
    auto f = ZDStyleCell::prototypeForChit(*shadowed, ZDStyleKind::Fill, false);
    ASSERT_TRUE(f);
    // A square of 14 points starting at 2 ends at 16, which leaves 2 points on every side of an 18
    // point chit.
    EXPECT_EQ(f->bounds(), (draw::Rect{2, 2, 14, 14}));
    EXPECT_FALSE(f->shadowStyle() && f->shadowStyle()->draws());
    EXPECT_DOUBLE_EQ(f->strokeStyle()->lineWidth(), 1);
}

TEST_F(StyleChitsTest, ChitImagesAreEighteenPointsAtTheScreenScale) {
    for (double scale : {1.0, 2.0}) {
        // The scale is set before the chits are made, so each pass gets new cells. At scale 1 a
        // picture has 18 pixels a side, at scale 2 it has 36.
        ZDStyleCell::setScreenScale(scale);
        for (unsigned k : {ZDStyleKind::All, ZDStyleKind::Fill, ZDStyleKind::Stroke, ZDStyleKind::Font,
                           ZDStyleKind::Shape, ZDStyleKind::TextPlacement, ZDStyleKind::Arrows}) {
            // Arrows exist on lines only, so that kind gets a line while the others get a shape.
            auto c = chit(k, k == ZDStyleKind::Arrows ? std::shared_ptr<Graphic>(lineWithStroke(2)) : shapeWithStroke(2));
            ASSERT_TRUE(c->image()) << "kind " << k;
            EXPECT_EQ(c->image()->pixelWidth(), int(18 * scale)) << "kind " << k;
            EXPECT_EQ(c->image()->pixelHeight(), int(18 * scale)) << "kind " << k;
        }
    }
    // The stroke chit of a red stroke shows red in the middle row.
    ZDStyleCell::setScreenScale(1);
    auto red = shapeWithStroke(4);
    red->setStrokeStyle(red->strokeStyle()->styleWithColor(draw::Color::redColor()), nullptr);
    auto c = chit(ZDStyleKind::Stroke, red);
    const auto px = c->image()->colorAt(9, 9);
    // The limits are loose on purpose of the comparison: the pixel must clearly be red, not match
    // an exact value after drawing and colour conversion.
    EXPECT_GT(px.r, 200);
    EXPECT_LT(px.g, 60);
    // The shadow chit shows the shadow alone, below where the shape would be.
    auto shadowed = shapeWithStroke(1);
    // An opaque black makes the shadow easy to tell from an empty picture: high alpha together
    // with low red.
    shadowed->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithColor(draw::Color::blackColor()), nullptr);
    auto sc = chit(ZDStyleKind::Shadow, shadowed);
    ASSERT_TRUE(sc->image());
    EXPECT_EQ(sc->image()->pixelWidth(), 18);
    EXPECT_GT(sc->image()->colorAt(9, 9).a, 100) << "the shadow in the middle";
    EXPECT_LT(sc->image()->colorAt(9, 9).r, 60);
    EXPECT_EQ(sc->image()->colorAt(0, 0).a, 0) << "outside the shadow";
    shadowed->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
    // The text is there to show that a labelled shape still gives its shadow. The default shadow
    // is paler, so the alpha limit is 30 here and not 100.
    shadowed->setTextContents("Shape", nullptr);
    EXPECT_GT(chit(ZDStyleKind::Shadow, shadowed)->image()->colorAt(9, 9).a, 30) << "a light shadow too";
    // Nothing to show: a named picture; no graphic: no picture.
    auto none = shapeWithStroke(1);
    // A fill that is not drawn is still a style one can copy, so its chit must show something.
    none->setFillStyleDraws(false, nullptr);
    EXPECT_TRUE(chit(ZDStyleKind::Fill, none)->image());
    EXPECT_FALSE(ZDStyleCell().styleChitImage(false));
}

TEST_F(StyleChitsTest, ATableAlwaysShowsTheTableIconAndItsTitles) {
    // The table is built from the cell class's own prototype shapes. Two columns of 52 and one row
    // of 52 fill its 104 by 52 bounds.
    auto cells = std::vector<std::shared_ptr<Graphic>>{ZDStyleCell::protoShape(), ZDStyleCell::protoShape()};
    auto table = TableGroup::tableWithGraphics(cells, {0, 0, 104, 52}, 1, {52}, 2, {52, 52});
    ASSERT_TRUE(table);
    // Three kinds are combined so that the icon cannot come from any one of them.
    auto c = chit(ZDStyleKind::Fill | ZDStyleKind::Stroke | ZDStyleKind::Shadow, table);
    ASSERT_TRUE(c->image());
    // White inside, black frame, black rule at y 6.
    EXPECT_EQ(c->image()->colorAt(9, 3).r, 255);
    EXPECT_EQ(c->image()->colorAt(0, 9).r, 0);
    EXPECT_EQ(c->image()->colorAt(9, 6).r, 0);
    // A tool tip has one line for each kind in the chit. For a table each kind has the same title,
    // so it appears three times.
    EXPECT_EQ(c->toolTipString(), "Table style\nTable style\nTable style");

    fnd::Dictionary d;
    // The list holds the class name and the numbers of rows and columns, which is what an empty
    // cell needs to build a table again. The second half reads it back to prove that.
    c->addPropertyListRepresentation(d);
    EXPECT_EQ(d["GraphicType"].stringValue(), "TableGroup");
    EXPECT_EQ(d["TableStyle"]["RowCount"].intValue(), 1);
    EXPECT_EQ(d["TableStyle"]["ColumnCount"].intValue(), 2);
    ZDStyleCell back;
    ASSERT_TRUE(back.setPropertyListRepresentation(fnd::Value(d)));
    auto* t = dynamic_cast<TableGroup*>(back.graphic().get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows(), 1);
    EXPECT_EQ(t->columns(), 2);
}

TEST_F(StyleChitsTest, StyleListsWithMissingKeysTakeTheDefaults) {
    struct Case {
        const char* name;
        fnd::Value list;
        bool accepted;
        const char* graphicClass;
        unsigned kinds;
    };
    // A dictionary is accepted whatever is missing or of the wrong type, and each unusable key
    // falls back by itself: an unknown class becomes a ShapedGraphic, an unusable StyleType
    // becomes All. Anything that is not a dictionary is refused.
    const Case cases[] = {
        {"empty", fnd::dict({}), true, "ShapedGraphic", ZDStyleKind::All},
        {"line", fnd::dict({{"GraphicType", "LineGraphic"}, {"StyleType", 2}}), true, "LineGraphic", 2},
        {"unknown class", fnd::dict({{"GraphicType", "Wobble"}}), true, "ShapedGraphic", ZDStyleKind::All},
        {"wrong types", fnd::dict({{"GraphicType", 7}, {"StyleType", "x"}}), true, "ShapedGraphic", ZDStyleKind::All},
        {"table without sizes", fnd::dict({{"GraphicType", "TableGroup"}}), true, "TableGroup", ZDStyleKind::All},
        {"not a dictionary", fnd::array({1, 2}), false, "", 0},
    };
    for (const auto& c : cases) {
        ZDStyleCell cell;
        EXPECT_EQ(cell.setPropertyListRepresentation(c.list), c.accepted) << c.name;
        if (!c.accepted) {
            // A refused list must leave the new cell without a graphic. The remaining checks
            // follow the graphic pointer, so this case ends here.
            EXPECT_FALSE(cell.graphic()) << c.name;
            continue;
        }
        ASSERT_TRUE(cell.graphic()) << c.name;
        EXPECT_STREQ(cell.graphic()->className(), c.graphicClass) << c.name;
        EXPECT_EQ(cell.cellStyle(), c.kinds) << c.name;
    }
    // The styles themselves come back.
    auto red = shapeWithStroke(5);
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    fnd::Dictionary d;
    // The shape also has a 5 point stroke, but the chit covers Fill alone, so only that style may
    // be written. A list with more in it would change strokes when dropped on another graphic.
    chit(ZDStyleKind::Fill, red)->addPropertyListRepresentation(d);
    EXPECT_TRUE(d.count("Fill"));
    EXPECT_FALSE(d.count("Stroke")) << "only the chit's kinds";
    ZDStyleCell back;
    back.setPropertyListRepresentation(fnd::Value(d));
    EXPECT_EQ(back.cellStyle(), ZDStyleKind::Fill);
    EXPECT_TRUE(back.graphic()->fillStyle()->color() == draw::Color::redColor());
}

TEST_F(StyleChitsTest, TitlesAndToolTips) {
    auto g = shapeWithStroke(2);
    g->setFillStyleDraws(false, nullptr);
    auto c = chit(ZDStyleKind::Fill | ZDStyleKind::Stroke | ZDStyleKind::Shape, g);
    // One line for each kind, fill first, then stroke, then shape. A fill that is not drawn is
    // called No Fill instead of naming its colour.
    EXPECT_EQ(c->toolTipString(), "No Fill\n2 pt. Stroke\nShape:Rectangle");
    EXPECT_EQ(chit(ZDStyleKind::All, g)->titleForStyle(ZDStyleKind::All), "All Styles");
    // A line has no shape to name: the title is a single space, while the tool tip for a kind that
    // does not apply is empty.
    EXPECT_EQ(chit(ZDStyleKind::Shape, lineWithStroke(1))->titleForStyle(ZDStyleKind::Shape), " ");
    EXPECT_EQ(chit(ZDStyleKind::Image, lineWithStroke(1))->toolTipString(), "");

    struct Place {
        int placement, alignment;
        const char* words;
    };
    // The middle position is left unsaid in either direction: placement 2 with alignment 1 is just
    // Bottom, and placement 1 with alignment 2 is just Right. Only when both are in the middle
    // does the text say Centered.
    for (const Place& p : {Place{1, 1, "Centered"}, Place{0, 0, "Top-Left"}, Place{2, 1, "Bottom"}, Place{1, 2, "Right"},
                           Place{0, 3, "Top-Justified"}}) {
        auto s = shapeWithStroke(1);
        s->setTextPlacement(p.placement, nullptr);
        s->setHorizontalAlignment(p.alignment, nullptr);
        EXPECT_EQ(ZDStyleCell::shortHumanReadableTextDescription(*s), p.words);
    }
    auto rotated = shapeWithStroke(1);
    // Rotation is added behind the placement, whereas resizing to fit replaces the whole text,
    // even for a shape that is still rotated.
    rotated->setTextRotation(30, nullptr);
    EXPECT_EQ(ZDStyleCell::shortHumanReadableTextDescription(*rotated), "Centered, Rotated");
    rotated->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    EXPECT_EQ(ZDStyleCell::shortHumanReadableTextDescription(*rotated), "Autosizing");
}

TEST_F(StyleChitsTest, DraggingTwoSelectedChitsWritesOneList) {
    auto* m = window->contentView()->addSubview(std::make_unique<ZDStyleMatrix>(draw::Rect{0, 0, 200, 30}, true));
    // The selected chits differ in kind and in the class of their graphic, so the list shows what
    // is merged and what is taken from one of them.
    m->setChits({chit(ZDStyleKind::Fill, shapeWithStroke(1)), chit(ZDStyleKind::Stroke, lineWithStroke(3)),
                 chit(ZDStyleKind::Shadow, shapeWithStroke(1))});
    m->chitAtRow(0, 0)->setState(kit::ControlState::On);
    m->chitAtRow(0, 1)->setState(kit::ControlState::On);
    // Press on the second chit and move: a drag, not a selection.
    press(*m, {{30, 10}, {34, 30}});
    const fnd::Value list = decodeDrag();
    ASSERT_TRUE(list.isDictionary());
    // The kinds are bits, and Fill and Stroke together give 1 + 2 = 3. The class comes from the
    // first selected chit although the press was on the second.
    EXPECT_EQ(list["StyleType"].intValue(), 3);
    EXPECT_EQ(list["GraphicType"].stringValue(), "ShapedGraphic") << "the first chit's";
    EXPECT_EQ(selected(*m), (std::vector<int>{0, 1})) << "a drag leaves the selection";
    // Ends this session, so that the next decodeDrag cannot read the old list.
    kit::cancelDraggingSession();

    // An unselected chit drags alone.
    press(*m, {{50, 10}, {60, 10}});
    // The two other chits are still selected, but the list holds 4, the bit of Shadow alone. A
    // press outside the selection does not take the selection along.
    EXPECT_EQ(decodeDrag()["StyleType"].intValue(), 4);
    EXPECT_EQ(m->sourceOperationMaskForDraggingContext(*kit::currentDraggingSession(), kit::DraggingContext::OutsideApplication),
              kit::DragOperationCopy);
}

TEST_F(StyleChitsTest, SelectionTrackingByClicksAndDrags) {
    auto* m = rowOfChits(6);
    // A click selects one; dragging selects the run to the pointer (clamped).
    press(*m, {{25, 5}}, kit::EventModifierFlags::Shift);  // Shift with nothing selected: a plain rectangle
    EXPECT_EQ(selected(*m), (std::vector<int>{1}));
    // The selection is emptied because a Command click changes one chit and keeps the others; chit
    // 1 would otherwise still be in the next result.
    m->deselectAllCells();
    press(*m, {{50, 5}}, kit::EventModifierFlags::Command);
    EXPECT_EQ(selected(*m), (std::vector<int>{2})) << "Ctrl toggles on";
    press(*m, {{50, 5}}, kit::EventModifierFlags::Command);
    EXPECT_TRUE(selected(*m).empty()) << "and off";

    // Shift-dragging keeps what was selected and adds the run from the first selected chit.
    m->chitAtRow(0, 1)->setState(kit::ControlState::On);
    // Chits 1 and 5 are selected before the drag, which stays within chit 3. The run reaches from
    // chit 1 to chit 3 and chit 5 is kept, which gives 1, 2, 3 and 5.
    m->chitAtRow(0, 5)->setState(kit::ControlState::On);
    press(*m, {{70, 5}, {80, 5}}, kit::EventModifierFlags::Shift);
    EXPECT_EQ(selected(*m), (std::vector<int>{1, 2, 3, 5}));

    // A vertical matrix takes a drag down as selection, a drag sideways as a style drag.
    auto* v = rowOfChits(4, false);
    // The pointer moves 1 point across and 45 down, along the matrix, and ends in the third cell,
    // so chits 0 to 2 are selected and no session starts.
    press(*v, {{5, 5}, {6, 50}});
    EXPECT_FALSE(kit::currentDraggingSession());
    EXPECT_EQ(selected(*v), (std::vector<int>{0, 1, 2}));
    // Now 25 points across and only 3 down: the pointer moves against the running direction, which
    // starts a style drag.
    press(*v, {{5, 5}, {30, 8}});
    EXPECT_TRUE(kit::currentDraggingSession());
    kit::cancelDraggingSession();

    // A matrix of one chit keeps no selection.
    auto* one = rowOfChits(1);
    press(*one, {{5, 5}});
    EXPECT_TRUE(selected(*one).empty());
}

TEST_F(StyleChitsTest, DoubleClicksShowTheChitsInspectors) {
    auto* m = window->contentView()->addSubview(std::make_unique<ZDStyleMatrix>(draw::Rect{0, 0, 200, 30}, true));
    m->setChits({chit(ZDStyleKind::Stroke, shapeWithStroke(1)), chit(ZDStyleKind::Fill, shapeWithStroke(1)),
                 chit(ZDStyleKind::Font | ZDStyleKind::Arrows, lineWithStroke(1))});
    std::vector<std::set<std::string>> shown;
    // Each call is recorded as one set, so the tests can tell how often the handler ran and what
    // it was given each time.
    m->setShowInspectorsHandler([&](const std::set<std::string>& ids) { shown.push_back(ids); });
    press(*m, {{5, 5}}, 0, 2);
    EXPECT_TRUE(shown.empty()) << "a stroke chit opens none";
    press(*m, {{27, 5}}, 0, 2);
    // This chit has two kinds. They lead to a single call with both inspectors in the set, not to
    // two calls.
    press(*m, {{49, 5}}, 0, 2);
    // Three double clicks, but two calls, as the stroke chit made none. Stopping here on another
    // count keeps the lines below from reading past the end.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (std::set<std::string>{"com.zorvworks.ZorvDravel.FillInspector"}));
    EXPECT_EQ(shown[1], (std::set<std::string>{"com.zorvworks.ZorvDravel.LineInspector",
                                               "com.zorvworks.ZorvDravel.TypeFontInspector"}));
    // The registry finds the sidebar tab of a pane.
    EXPECT_EQ(ZDInspectorRegistry::tabIdentifierForPane("com.zorvworks.ZorvDravel.FillInspector"), "Object");
}

TEST_F(StyleChitsTest, TheShelfKeepsItsSlotsInTheDefaults) {
    auto style = fnd::dict({{"GraphicType", "LineGraphic"}, {"StyleType", 2}});
    {
        // Four slots over 96 points are 24 wide, so x 30 falls into slot 1 and x 200 lies beyond
        // the last one.
        auto* shelf = window->contentView()->addSubview(std::make_unique<ZDStyleShelfMatrix>(draw::Rect{0, 0, 96, 24}, 1, 4));
        EXPECT_FALSE(shelf->dropStyleAtPoint(style, {200, 5})) << "outside the slots";
        EXPECT_FALSE(shelf->dropStyleAtPoint(fnd::Value("x"), {30, 5})) << "not a style list";
        // Neither refused drop may write to the defaults; the key must still be unset.
        EXPECT_TRUE(defaults.objectForKey(StyleShelfDefaultsKey).isNull());
        ASSERT_TRUE(shelf->dropStyleAtPoint(style, {30, 5}));
        const fnd::Value stored = defaults.objectForKey(StyleShelfDefaultsKey);
        // All slots are stored, with an empty dictionary for each empty one. The position in the
        // array is the slot's number, so leaving out empty slots would move the others.
        ASSERT_EQ(stored.arrayValue().size(), 4u);
        EXPECT_TRUE(stored[0].dictionaryValue().empty());
        EXPECT_EQ(stored[1]["GraphicType"].stringValue(), "LineGraphic");
        EXPECT_EQ(stored[1]["StyleType"].intValue(), 2);
        // The dropped list names no stroke, so the slot shows the default width of 1 point.
        EXPECT_EQ(shelf->toolTipAtPoint({30, 5}), "1 pt. Stroke");

        // Dragging from an empty slot does nothing; a click on a full one does nothing.
        press(*shelf, {{5, 5}, {10, 20}});
        EXPECT_FALSE(kit::currentDraggingSession());
        press(*shelf, {{30, 5}});
        EXPECT_FALSE(kit::currentDraggingSession());
        press(*shelf, {{30, 5}, {40, 20}});
        ASSERT_TRUE(kit::currentDraggingSession());
        EXPECT_EQ(decodeDrag()["GraphicType"].stringValue(), "LineGraphic");
        auto& s = *kit::currentDraggingSession();
        // The slot's picture, of its size, starting at its bottom edge.
        const draw::Rect slotFrame = shelf->cellFrameAtRow(0, 1);
        ASSERT_EQ(s.draggingItems().size(), 1u);
        const kit::DraggingItem& item = s.draggingItems().front();
        // The frame starts at the slot's maxY, not at its y, while its width and height are those
        // of the slot.
        EXPECT_EQ(item.draggingFrame, (draw::Rect{slotFrame.x(), slotFrame.maxY(), slotFrame.width(), slotFrame.height()}));
        ASSERT_TRUE(item.image);
        EXPECT_EQ(item.image->pixelWidth(), int(slotFrame.width() * ZDStyleCell::screenScale()));
        // Unlike a chit in the widget's matrix, which allows copying outside the application too,
        // a shelf slot can be dropped only within it.
        EXPECT_EQ(shelf->sourceOperationMaskForDraggingContext(s, kit::DraggingContext::OutsideApplication),
                  kit::DragOperationNone);
        EXPECT_EQ(shelf->sourceOperationMaskForDraggingContext(s, kit::DraggingContext::WithinApplication),
                  kit::DragOperationCopy);
        kit::cancelDraggingSession();
    }
    // Replacing the window destroys the first shelf. The fixture's defaults remain, so the next
    // shelf has to fill itself from them as after a new start.
    window = std::make_unique<kit::Window>(draw::Rect{100, 100, 300, 200});
    // A shelf of fewer slots reads what fits and drops the rest on the next store.
    auto* small = window->contentView()->addSubview(std::make_unique<ZDStyleShelfMatrix>(draw::Rect{0, 0, 48, 24}, 1, 2));
    // The style comes back in slot 1, where it was dropped, and slot 0 stays empty: the stored
    // positions were respected.
    ASSERT_TRUE(small->slotAtIndex(1)->graphic()) << "relaunch";
    EXPECT_FALSE(small->slotAtIndex(0)->graphic());
    small->storeDefaults();
    // Storing writes as many entries as this shelf has slots, so the array shrinks from four to
    // two.
    EXPECT_EQ(defaults.objectForKey(StyleShelfDefaultsKey).arrayValue().size(), 2u);
}

TEST_F(StyleChitsTest, AChitDroppedOnTheShelfThroughTheDropPathIsCopiedThere) {
    // Four slots of 24 points again: x 80 lies between 72 and 96, which is slot 3.
    auto* shelf = window->contentView()->addSubview(std::make_unique<ZDStyleShelfMatrix>(draw::Rect{0, 0, 96, 24}, 1, 4));
    auto& pb = kit::Pasteboard::withUniqueName();
    // The type has to be declared before its data is set.
    pb.declareTypes({GraphicStyleType}, nullptr);
    fnd::Dictionary d;
    chit(ZDStyleKind::Fill, shapeWithStroke(1))->addPropertyListRepresentation(d);
    pb.setData(fnd::writeBinaryPropertyList(fnd::Value(d)).value(), GraphicStyleType);
    // The drop goes through the window at a window position, so finding the view and asking it for
    // an operation are tested as well, unlike with dropStyleAtPoint above.
    EXPECT_EQ(kit::testing::simulateDrop(*window, at(*shelf, {80, 5}), pb, kit::DragOperationEvery), kit::DragOperationCopy);
    ASSERT_TRUE(shelf->slotAtIndex(3)->graphic());
    EXPECT_EQ(shelf->slotAtIndex(3)->cellStyle(), ZDStyleKind::Fill);

    // A drag without a style is refused.
    auto& other = kit::Pasteboard::withUniqueName();
    other.declareTypes({"public.utf8-plain-text"}, nullptr);
    other.setData("hello", "public.utf8-plain-text");
    // Every operation is offered, so the refusal comes from the missing style type and not from
    // the mask.
    EXPECT_EQ(kit::testing::simulateDrop(*window, at(*shelf, {5, 5}), other, kit::DragOperationEvery), kit::DragOperationNone);
    EXPECT_FALSE(shelf->slotAtIndex(0)->graphic());
    // Pasteboards with unique names are handed out by reference and not owned by the test, so they
    // are released explicitly.
    pb.releaseGlobally();
    other.releaseGlobally();
}

}  // namespace
