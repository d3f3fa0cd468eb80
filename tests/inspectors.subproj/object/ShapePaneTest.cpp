// The Shape pane and its shape matrix: the button's title and enabling for
// mixed and grouped selections, a chosen shape keeping each graphic's
// bounds (arrow heads follow the bounds, wedges keep their parameters),
// icons drawn once, and the matrix's grid, hit testing and arrow keys.
#include <gtest/gtest.h>

#include "../PaneTestSupport.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/controls/ZDShapeWindowButton.h"
#include "inspectors.subproj/object/ZDIShape.h"
#include "inspectors.subproj/object/ZDShapeMatrix.h"
#include "kit/Menu.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/Application.h"
#include "kit/Popover.h"
#include "kit/ScrollView.h"
#include "kit/ViewController.h"
#include "kit/Window.h"

namespace {

// Runs the shape pane inside a real inspector group built from a dictionary, and the shape matrix
// both on its own and in the button's popover. Selections enter through inspect(); a shape chosen
// in the pane or the matrix goes to the graphics, where the tests read it back. The matrix's
// categories are shared static state, so they are reset before and after each test. The pane
// pointer is borrowed from the group and is good only while the group lives.
class ShapePaneTest : public panetest::PaneFixture {
protected:
    // The pane classes are registered before the group is built, because the dictionary names the
    // pane by its class string. A failed ASSERT here keeps the test body from running with a null
    // pane.
    void SetUp() override {
        PaneFixture::SetUp();
        registerGeometryInspectorPanes();
        ZDShapeMatrix::resetCategoriesForTesting();
        group = ZDContainingInspector::fromDictionary(panetest::groupDictionary(
            "com.zorvworks.ZorvDravel.inspectorGroup.object",
            {fnd::dict({{"class", "ZDIShape"}, {"identifier", "com.zorvworks.ZorvDravel.ShapeInspector"}})}));
        ASSERT_TRUE(group);
        pane = dynamic_cast<ZDIShape*>(group->inspectors().at(0).get());
        ASSERT_TRUE(pane);
    }
    // The group, and the pane it owns, go before the base fixture takes down what they were using.
    void TearDown() override {
        group.reset();
        ZDShapeMatrix::resetCategoriesForTesting();
        PaneFixture::TearDown();
    }
    // Sets the bounds first and the shape after, so the named shape takes the given box. This
    // setup must leave no undo step, as a later test expects a stack depth of exactly 1.
    std::shared_ptr<ShapedGraphic> shapeNamed(const char* name, draw::Rect r = {0, 0, 40, 40}) {
        auto g = shape();
        g->setBounds(r, nullptr);
        g->setShape(Shape::shapeWithShapeName(name), nullptr);
        return g;
    }
    void inspect(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        group->inspectObjects(setOf(graphics));
        // Closes a group that inspecting may have left open, so that the next change starts an
        // undo step of its own.
        undo.endAutomaticGroupIfOpen();
    }
    kit::Event key(char32_t c) {
        kit::Event e;
        e.type = kit::EventType::KeyDown;
        std::string s;
        // Encodes the character as UTF-8, in one byte below 0x80 and otherwise in three. U+F702,
        // for example, becomes EF 9C 82. Three bytes are right for 0x800 to 0xFFFF, so callers
        // must pass an ASCII character or one from that range.
        if (c < 0x80) s += char(c);
        else s += char(0xE0 | (c >> 12)), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
        e.characters = s;
        return e;
    }

    std::unique_ptr<ZDContainingInspector> group;
    // Points into the group above; not owned.
    ZDIShape* pane = nullptr;
};

TEST_F(ShapePaneTest, MixedShapesShowTheFirstIconAndNoRepresentedShape) {
    auto rect = shapeNamed("Rectangle");
    auto circle = shapeNamed("Circle");
    inspect({rect, circle});
    EXPECT_EQ(pane->shapeButton->title(), "Mixed shapes");
    // With different shapes there is no single shape to represent, so the pane gives null and the
    // button an empty name, while the icon still comes from the first graphic.
    EXPECT_EQ(pane->representedShape(), nullptr);
    EXPECT_EQ(pane->shapeButton->representedShape(), "");
    EXPECT_TRUE(kit::ImageRegistry::shared().hasImageNamed("iconRectangle")) << "the rectangle's icon";
    // Two separate graphics with the same shape name are not mixed: the title and the represented
    // shape come back.
    inspect({rect, shapeNamed("Rectangle")});
    EXPECT_EQ(pane->shapeButton->title(), shortHumanReadableDescriptionForShapeName("Rectangle"));
    ASSERT_NE(pane->representedShape(), nullptr);
    EXPECT_EQ(pane->representedShape()->shapeName(), "Rectangle");
    EXPECT_EQ(shortHumanReadableDescriptionForShapeName("DoubleHorizontalArrow"), "Double Horizontal Arrow");
    EXPECT_EQ(shortHumanReadableDescriptionForShapeName(""), "Shape");
}

TEST_F(ShapePaneTest, BooleansNeedTwoShapesOutsideAGroupAndACombinedShapeToSplit) {
    auto a = shapeNamed("Rectangle");
    auto b = shapeNamed("Circle");
    inspect({a});
    EXPECT_FALSE(pane->uniteButton->isEnabled());
    EXPECT_FALSE(pane->uncombineButton->isEnabled());
    EXPECT_FALSE(pane->validateShapeCommand("uniteAction:"));
    inspect({a, b});
    // Whether the two can be combined is asked of the pane, and the buttons must agree with that
    // answer. Button state and command validation are thus held to one rule.
    const bool combinable = pane->validateShapeCommand("uniteAction:");
    EXPECT_EQ(pane->uniteButton->isEnabled(), combinable);
    EXPECT_EQ(pane->subtractButton->isEnabled(), combinable);
    EXPECT_FALSE(pane->validateShapeCommand("uncombineAction:"));
    // A command the pane doesn't know is refused, not passed as valid.
    EXPECT_FALSE(pane->validateShapeCommand("copy:"));
}

TEST_F(ShapePaneTest, ThePanesOwnMenuOffersTheFourBooleansValidatedByThePane) {
    auto a = shapeNamed("Rectangle");
    auto b = shapeNamed("Circle");
    inspect({a});
    ASSERT_NE(pane->booleanMenu, nullptr);
    EXPECT_EQ(pane->uniteButton->superview()->menu(), pane->booleanMenu.get()) << "a right click in the pane";
    EXPECT_EQ(pane->shapeButton->menu(), pane->booleanMenu.get());
    const struct {
        kit::MenuItem* item;
        const char* action;
    } items[] = {{pane->uniteMenuItem, "uniteAction:"},
                 {pane->intersectMenuItem, "intersectAction:"},
                 {pane->subtractMenuItem, "subtractAction:"},
                 {pane->uncombineMenuItem, "uncombineAction:"}};
    for (const auto& i : items) {
        ASSERT_NE(i.item, nullptr);
        EXPECT_EQ(i.item->action().name(), i.action);
        EXPECT_EQ(i.item->target(), pane);
    }
    // The items' enabled state is brought up to date by update(), which asks their target, the
    // pane. Without this call after each new selection the items could still show the state for
    // the previous one.
    pane->booleanMenu->update();
    for (const auto& i : items) EXPECT_FALSE(i.item->isEnabled()) << i.action << ": one shape";
    inspect({a, b});
    pane->booleanMenu->update();
    const bool combinable = pane->validateShapeCommand("uniteAction:");
    EXPECT_TRUE(combinable) << "a rectangle and a circle combine";
    // The comparison binds tighter than the &&, so splitting is expected to be off and the other
    // three follow combinable. Neither graphic is a combined shape that could be split.
    for (const auto& i : items)
        EXPECT_EQ(i.item->isEnabled(), std::string(i.action) != "uncombineAction:" && combinable) << i.action;
}

TEST_F(ShapePaneTest, AChosenShapeKeepsEachGraphicsBoundsInOneNamedStep) {
    auto a = shapeNamed("Rectangle", {10, 20, 300, 60});
    auto b = shapeNamed("Circle", {0, 100, 90, 200});
    auto locked = shapeNamed("Rectangle", {0, 400, 50, 50});
    locked->setIsLocked(true, nullptr);
    inspect({a, b, locked});
    // One shape object is passed in, yet the two arrows end with different head widths, so it
    // serves as a pattern that is fitted to each graphic's box.
    pane->setShape(std::make_shared<ZDAdjustableArrowShape>());
    // The step must be closed before its name and the stack depth are read.
    undo.endAutomaticGroupIfOpen();
    EXPECT_EQ(undo.undoActionName(), "Set Shape");
    EXPECT_EQ(undo.undoStackDepth(), 1u);
    EXPECT_EQ(a->geometricBounds(), (draw::Rect{10, 20, 300, 60}));
    auto* arrowA = dynamic_cast<const ZDAdjustableArrowShape*>(a->shape().get());
    auto* arrowB = dynamic_cast<const ZDAdjustableArrowShape*>(b->shape().get());
    ASSERT_TRUE(arrowA && arrowB);
    // arrowWidth() is a fraction of the box width, so multiplying by the width gives the head
    // length. A third of 300 is about 100, more than the height, so the height of 60 wins and the
    // fraction is 0.2.
    EXPECT_DOUBLE_EQ(arrowA->arrowWidth() * 300, 60) << "the head as long as the box is high";
    // 90 times the factor is 29.997, rounded up to 30; the height of 200 is no limit here.
    EXPECT_DOUBLE_EQ(arrowB->arrowWidth() * 90, 30) << "at most a third of the width, rounded up";
    EXPECT_EQ(locked->shape()->shapeName(), "Rectangle");
    // The factor is a float's 0.3333 widened to double, hence the long digits. It lies just under
    // a third, which is why the rounding up above matters.
    EXPECT_DOUBLE_EQ(ZDIShape::ArrowHeadFactor, 0.33329999446868896);
    undo.undo();
    EXPECT_EQ(a->shape()->shapeName(), "Rectangle");
    EXPECT_EQ(b->shape()->shapeName(), "Circle");
}

TEST_F(ShapePaneTest, AWedgeOntoAWedgeKeepsItsParameters) {
    auto w = shape();
    w->setShape(std::make_shared<ZDAdjustableWedgeShape>(30, 200), nullptr);
    auto r = shapeNamed("Rectangle");
    // Taken before the new shape is applied, so the comparison is with the wedge's own parameters.
    const fnd::Value kept = w->shape()->shapeData();
    auto fresh = std::make_shared<ZDAdjustableWedgeShape>();
    ZDIShape::applyShape(fresh, *w);
    ZDIShape::applyShape(fresh, *r);
    EXPECT_EQ(w->shape()->shapeData(), kept);
    EXPECT_EQ(r->shape()->shapeData(), fresh->shapeData()) << "a rectangle takes the wedge's own";
}

TEST_F(ShapePaneTest, IconsOfNamedShapesAreDrawnOnce) {
    auto circle = Shape::shapeWithShapeName("Circle");
    auto first = ZDIShape::imageForShape(circle);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(kit::ImageRegistry::shared().hasImageNamed("iconCircle"));
    // Compares pointers, not pixels: the second call must return the very picture kept from the
    // first.
    EXPECT_EQ(ZDIShape::imageForShape(circle), first) << "the kept picture";
    EXPECT_EQ(ZDIShape::imageForShape(nullptr), nullptr);
}

TEST_F(ShapePaneTest, TheMatrixGridHitsAndLocatesShapes) {
    // Five cells of 64 leave 30 points over, which is too little for a sixth column. That strip is
    // where the test finds no shape.
    ZDShapeMatrix m({0, 0, 5 * 64 + 30, 100});
    m.setShapeInspector(pane);
    m.buildShapeCategories();
    const auto& lists = ZDShapeMatrix::categories();
    // These checks are fatal because the code below indexes into the lists; a missing category
    // would otherwise read out of bounds.
    ASSERT_EQ(lists.size(), 4u);
    ASSERT_FALSE(lists[0].empty());
    ASSERT_FALSE(lists[1].empty()) << "the adjustable shapes";
    EXPECT_EQ(m.numberOfColumns(), 5);
    double height = 0;
    // A category with shapes takes a 23 point header plus 64 for each row. An empty one takes no
    // room, not even a header.
    for (std::size_t i = 0; i < 4; ++i)
        if (!lists[i].empty()) height += 23 + 64 * m.rowsForCategory(i);
    EXPECT_DOUBLE_EQ(m.requiredHeight(), height);
    m.setFrameSize({5 * 64 + 30, m.requiredHeight()});
    // y 30 is below the 23 point header and so in the first row; x 10 falls in column 0, and x 70
    // in column 1, which starts at 64.
    EXPECT_EQ(m.shapeForPoint({10, 30}), lists[0][0]);
    EXPECT_EQ(m.shapeForPoint({70, 30}), lists[0][1]);
    EXPECT_EQ(m.shapeForPoint({10, 10}), nullptr) << "the header";
    EXPECT_EQ(m.shapeForPoint({5 * 64 + 10, 30}), nullptr) << "right of the last column";
    // Index 6 with five columns is row 1, column 1: x is 64 and y is 23 + 64 = 87.
    EXPECT_EQ(m.rectForShape(lists[0][6]), (draw::Rect{64, 23 + 64, 64, 64}));
    EXPECT_EQ(m.rectForShape(nullptr), (draw::Rect{}));
}

TEST_F(ShapePaneTest, ClicksAndKeysChooseShapesAndHandThemToThePane) {
    auto g = shapeNamed("Rectangle");
    inspect({g});
    ZDShapeMatrix m({0, 0, 5 * 64, 100});
    m.setShapeInspector(pane);
    m.buildShapeCategories();
    m.setFrameSize({5 * 64, m.requiredHeight()});
    const auto& lists = ZDShapeMatrix::categories();
    m.setSelectedShape(pane->representedShape());
    // Compares pointers, so the selection has to be the list's own object and not an equal copy.
    // It also fixes the rectangle as the first shape of the first category, from which the clicks
    // below count.
    ASSERT_EQ(m.selectedShape(), lists[0][0]);

    m.clickAtPoint({70, 30}, 1);
    EXPECT_EQ(m.selectedShape(), lists[0][1]);
    EXPECT_TRUE(g->shape()->isEqualToShape(*lists[0][1])) << "applied at once";
    // A single click applies the shape but leaves the matrix open for another choice.
    EXPECT_FALSE(m.closed());
    m.clickAtPoint({70, 5}, 1);
    EXPECT_EQ(m.selectedShape(), lists[0][1]) << "a header keeps the selection";

    // Right from the last shape of Common is the first of Adjustable; left goes back.
    m.setSelectedShape(lists[0].back());
    m.keyDown(key(kit::FunctionKey::RightArrow));
    EXPECT_EQ(m.selectedShape(), lists[1].front());
    EXPECT_EQ(g->shape()->shapeName(), lists[1].front()->shapeName());
    m.keyDown(key(kit::FunctionKey::LeftArrow));
    EXPECT_EQ(m.selectedShape(), lists[0].back());
    // Up from the first row of Adjustable stays.
    m.setSelectedShape(lists[1].front());
    // The header above isn't crossed: moving up doesn't enter the previous category, although left
    // does from the same cell.
    m.keyDown(key(kit::FunctionKey::UpArrow));
    EXPECT_EQ(m.selectedShape(), lists[1].front());
    // Down from the last full row of Common lands below, skipping a header when needed.
    m.setSelectedShape(lists[0][0]);
    m.keyDown(key(kit::FunctionKey::DownArrow));
    // Down moves by one row of five, from index 0 to index 5. If the first category had just one
    // row, the next shape below would be the first of the second category.
    EXPECT_EQ(m.selectedShape(), lists[0].size() > 5 ? lists[0][5] : lists[1][0]);
    // Character 13, the return key, closes the matrix.
    m.keyDown(key(13));
    EXPECT_TRUE(m.closed());
    const std::size_t steps = undo.undoStackDepth();
    m.keyDown(key('x'));
    EXPECT_EQ(undo.undoStackDepth(), steps) << "other keys do nothing";
}

}  // namespace

namespace {

TEST_F(ShapePaneTest, TheShapeButtonOpensTheMatrixInAPopover) {
    auto g = shapeNamed("Circle");
    inspect({g});
    kit::Window window({100, 100, 320, 300});
    // takeView() hands the pane's view over to the window, which gives the button a window to open
    // its popover from. The view has to go back at the end of the test.
    window.contentView()->addSubview(pane->takeView());
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(pane->shapeButton->isEnabled());
    pane->shapeButton->performClick(nullptr);
    ASSERT_NE(pane->shapeButton->popover(), nullptr);
    EXPECT_TRUE(pane->shapeButton->popover()->isShown());
    kit::ViewController* vc = pane->shapeButton->popover()->contentViewController();
    ASSERT_NE(vc, nullptr);
    // A click on the second cell of the matrix chooses its shape.
    auto* scroll = dynamic_cast<kit::ScrollView*>(vc->view());
    ASSERT_NE(scroll, nullptr);
    auto* matrix = dynamic_cast<ZDShapeMatrix*>(scroll->documentView());
    ASSERT_NE(matrix, nullptr);
    // The matrix opens with the inspected graphic's shape selected.
    EXPECT_EQ(matrix->selectedShape()->shapeName(), "Circle");
    kit::Window* popoverWindow = matrix->window();
    ASSERT_NE(popoverWindow, nullptr);
    // The point is in the matrix's own coordinates, in the first column and below the 23 point
    // header, so it hits the first shape of the first category. The events need it in window
    // coordinates, which is what the null view asks for.
    const draw::Point p = matrix->convertPointToView({10, 30}, nullptr);
    kit::Application& app = kit::Application::shared();
    // Both halves of the click are queued before any event is handled, so the release is already
    // waiting when the press is processed.
    app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, popoverWindow));
    app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, popoverWindow));
    app.processEvents();
    EXPECT_EQ(g->shape()->shapeName(), ZDShapeMatrix::categories()[0][0]->shapeName());
    if (pane->shapeButton->popover()->isShown()) pane->shapeButton->popover()->close();
    // The pane's view was added last, so it is the last subview. Removing it yields its ownership,
    // which returns to the pane before the window is destroyed.
    pane->giveBackView(window.contentView()->subviews().back()->removeFromSuperview());
}

}  // namespace
