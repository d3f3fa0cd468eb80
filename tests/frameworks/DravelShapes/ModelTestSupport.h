/*
 * Gives the model tests a place to put graphics, a way to drive undo without a real event loop,
 * and a varied set of graphics to run over. TestOwner holds graphics strongly while they point
 * back to it as their owner, so it has to clear that pointer whenever it lets one go. UndoFixture
 * ties its undo manager to a run loop on a manual clock, and a test calls endEvent() when the
 * event it plays is over. graphicsOfEveryClass() builds its graphics with null undo managers, so
 * making them leaves nothing to undo.
 */
#pragma once
// Shared pieces of the model tests: a container standing in for a layer, an
// undo fixture with a manual run loop, and one graphic of every class.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"

// Holds graphics as a layer does and records the change notices it hears.
struct TestOwner : GraphicOwner {
    std::vector<std::shared_ptr<Graphic>> graphics;
    int willChanges = 0;
    int didChanges = 0;
    std::vector<draw::Rect> oldBounds;
    long nextID = 100;

    // Tests may hold the graphics longer than this owner lives; clearing the owner keeps them from
    // pointing at a destroyed object.
    ~TestOwner() override {
        for (auto& g : graphics) g->setOwner(nullptr);
    }
    // An index past the end is cut down to the size, so the default SIZE_MAX appends, and with 3
    // graphics an index of 10 inserts at 3. The owner is set first because g is moved from in the
    // insertion.
    void add(std::shared_ptr<Graphic> g, std::size_t index = SIZE_MAX) {
        g->setOwner(this);
        if (index > graphics.size()) index = graphics.size();
        graphics.insert(graphics.begin() + static_cast<long>(index), std::move(g));
    }
    // There is no real layer or canvas behind this container, so graphics in it have to cope with
    // null for both.
    ZDLayer* ownerLayer() const override { return nullptr; }
    ZDModel* ownerModel() const override { return nullptr; }
    void graphicWillChange(Graphic&) override { ++willChanges; }
    void graphicDidChange(Graphic&, int, const draw::Rect& old) override {
        ++didChanges;
        oldBounds.push_back(old);
    }
    // Returns false and registers nothing when the graphic is not here. Otherwise its position is
    // noted before the removal, so that undo can put it back where it was and not at the end.
    bool takeOutGraphic(Graphic& g, fnd::UndoManager* um) override {
        auto it = std::find_if(graphics.begin(), graphics.end(), [&](auto& p) { return p.get() == &g; });
        if (it == graphics.end()) return false;
        std::size_t index = static_cast<std::size_t>(it - graphics.begin());
        // Erasing drops the container's reference, which may be the last. This copy keeps the
        // graphic alive for setOwner() and then, captured in the undo action, for as long as that
        // action exists.
        std::shared_ptr<Graphic> keep = *it;
        graphics.erase(it);
        keep->setOwner(nullptr);
        // Undoing adds the graphic again and, from within the undo, registers the deletion so that
        // it can be redone. The actions keep plain pointers to this owner and to um, so both must
        // still exist when they run.
        if (um) um->registerUndo(this, [this, keep, index, um] {
            add(keep, index);
            um->registerUndo(this, [keep, um] { keep->deleteGraphicWithUndoManager(um); });
        });
        return true;
    }
    // Hands out 100, 101, 102 and so on, and never takes a number back when a graphic is removed.
    long nextUniqueID() override { return nextID++; }
};

struct UndoFixture : ::testing::Test {
    // The order of these three members matters: um is given the addresses of loop and center, so
    // it is built after them and destroyed before them.
    fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
    fnd::NotificationCenter center;
    fnd::UndoManager um{&loop, &center};
    // Nothing happens on its own here: work waiting in the loop runs only when a test calls this.
    void endEvent() { loop.processPending(fnd::DefaultRunLoopMode); }
};

// One graphic of every class, with styles, text, notes, user data and links.
inline std::vector<std::shared_ptr<Graphic>> graphicsOfEveryClass(const std::shared_ptr<ImageReference>& image) {
    std::vector<std::shared_ptr<Graphic>> out;
    auto shape = ShapedGraphic::graphicWithShapeName("Circle", {10, 20, 100, 60});
    shape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0))
                            ->styleWithFillType(FillStyleElement::LinearGradient)
                            ->styleWithGradientColor(draw::Color::blueColor())
                            ->styleWithGradientAngle(30),
                        nullptr);
    shape->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3)->styleWithLinePattern(4), nullptr);
    shape->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
    shape->setTextContents("Hello <%Page%>", nullptr);
    shape->setNotesString("a note", nullptr);
    shape->setUserData(fnd::dict({{"key", "value"}, {"n", 3}}), nullptr);
    shape->setGraphicName("First", nullptr);
    shape->setLink(Link::linkWithURLString("https://example.com/"), nullptr);
    shape->setRotation(30, nullptr);
    shape->setMagnetPositions({{0, -1}, {1, 0}}, nullptr);
    shape->getUID();
    out.push_back(shape);

    auto imageShape = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 20, 40, 40});
    // Callers may pass a null image; the shape is then still made, with its sizing and link but
    // without a picture.
    if (image) imageShape->setImageReference(image, nullptr);
    imageShape->setImageSizing(ImageFill::Fit, nullptr);
    imageShape->setLink(Link::linkWithDocumentJump(DocumentJump::jumpWithViewPoint({5, 6}, nullptr)), nullptr);
    imageShape->setIsLocked(true, nullptr);
    out.push_back(imageShape);

    auto bezier = ShapedGraphic::graphicWithShapeName("Star", {300, 20, 50, 50});
    bezier->convertToBezierShapeWithUndoManager(nullptr);
    bezier->setFlippedHorizontally(true, nullptr);
    out.push_back(bezier);

    auto line = LineGraphic::lineWithPoints({{0, 200}, {100, 220}, {150, 300}});
    line->setHeadArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr);
    line->setTailArrow(LineEnd::lineEndWithName("Ball"), nullptr);
    line->setLineType(StrokeStyleElement::OrthogonalLine, nullptr);
    out.push_back(line);

    auto connected = std::make_shared<ConnectedGraphic>();
    connected->setTailPoint({400, 100}, {500, 150}, nullptr);
    out.push_back(connected);

    auto a = ShapedGraphic::graphicWithShapeName("Diamond", {0, 400, 30, 30});
    auto b = ShapedGraphic::graphicWithShapeName("Hexagon", {50, 400, 30, 30});
    out.push_back(Group::groupWithGraphics({a, b}));

    auto sub = std::make_shared<Subgraph>();
    sub->setGraphics({ShapedGraphic::graphicWithShapeName("Rectangle", {100, 400, 20, 20})}, nullptr);
    sub->setMargin(7);
    out.push_back(sub);

    auto table = std::make_shared<TableGroup>();
    // The cells are made row by row, each 30 by 20 from (200, 400); row 1, column 1 is at (230,
    // 420). The list of 4 fits the 2 by 2 grid set below.
    std::vector<std::shared_ptr<Graphic>> cells;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {200.0 + c * 30, 400.0 + r * 20, 30, 20}));
    table->setGraphics(cells, nullptr);
    table->setGrid(2, 2);
    out.push_back(table);
    return out;
}
