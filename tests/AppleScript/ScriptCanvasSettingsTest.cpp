// A canvas's size, pages, spacing and automatic layout settings through scripts.

#include "ScriptBridgeTestSupport.h"

#include <map>

#include "DravelShapes/layout/LayoutManager.h"

namespace {

using kit::JSValue;

// Runs short scripts against a document and checks the result twice: through the model's own
// getters, and through what a later script reads back. Settings go in as codes or numbers and come
// back as words, and a refused value has to leave the model as it was. Most of the tests then
// undo, and there the order matters: settle() ends the current undo step, so runs that must be
// undone separately need it between them. The later tests cover page fitting, localizations, the
// background's style and the lists of graphics in the same way.
TEST_F(ScriptBridgeTest, CanvasSizePagesAndSpacing) {
    run("c.sizeMeasuredInPages = true; c.horizontalPages = 3; c.verticalPages = 2");
    EXPECT_TRUE(first->canvasSizeIsMeasuredInPages());
    EXPECT_EQ(first->horizontalPages(), 3);
    EXPECT_EQ(first->verticalPages(), 2);
    // Zero is the first count refused. failure() gives the error number and its message joined by
    // a bar, or "no error" when the script goes through.
    EXPECT_EQ(failure("c.verticalPages = 0"), "6|A canvas is at least one page across and down.");
    // For these two codes the last digit is the stored number: 'ZTa1' is stored as 1 and read as
    // "middle" for rows, 'ZTa2' as 2 and read as "right" for columns.
    run("c.rowAlignment = 'ZTa1'; c.columnAlignment = 'ZTa2'; c.rowSpacing = 7; c.columnSpacing = 9");
    EXPECT_EQ(first->rowAlignment(), 1);
    EXPECT_EQ(first->columnAlignment(), 2);
    EXPECT_EQ(run("c.rowAlignment + ' ' + c.columnAlignment + ' ' + c.rowSpacing + ' ' + c.columnSpacing"),
              JSValue("middle right 7 9"));
    run("c.autoAdjustCanvasSize = true");
    EXPECT_EQ(first->canvasSizingMode(), 1);
    EXPECT_EQ(run("c.pageSize.length"), JSValue(2));
    undoAll();
    // The two settings are tested as a pair: this holds as soon as either the measuring in pages
    // or the count of 3 is gone.
    EXPECT_FALSE(first->canvasSizeIsMeasuredInPages() && first->horizontalPages() == 3);
    EXPECT_EQ(first->rowAlignment(), 0);
    EXPECT_EQ(first->canvasSizingMode(), 0);
}

TEST_F(ScriptBridgeTest, LayoutSettingsTravelAsCodes) {
    run("var s = c.layoutSettings; s.layoutType = 'ZDl2'; s.layoutDirection = 'ZDd2'; s.hierarchicalRankSeparation = 1.5; "
        "s.forceDirectedShapeRepulsion = 0");
    // Here a code's digit is not the stored number, unlike the alignments: 'ZDl2' selects the
    // engine "twopi", and 'ZDd2' gives orientation 0, read back as "left to right".
    EXPECT_EQ(first->layoutInfo().layoutEngine(), "twopi");
    EXPECT_EQ(first->layoutInfo().hierarchicalOrientation, 0);
    EXPECT_EQ(first->layoutInfo().dotRankSep, 1.5);
    EXPECT_TRUE(first->layoutInfo().neatoOverlap);
    EXPECT_EQ(run("s.layoutType + ' ' + s.layoutDirection"), JSValue("radial left to right"));
    run("s.forceDirectedShapeRepulsion = 2");
    EXPECT_FALSE(first->layoutInfo().neatoOverlap);
    EXPECT_EQ(failure("s.radialLineLength = -1"), "6|A layout spacing cannot be negative.");
    undoAll();
    EXPECT_EQ(first->layoutInfo().layoutEngine(), "dot");
    // The variable s comes from the first run. It outlives that run and reads the settings as they
    // now stand, so after the undo it gives the defaults.
    EXPECT_EQ(run("s.layoutType + ' ' + s.layoutDirection"), JSValue("hierarchical top to bottom"));
}

TEST_F(ScriptBridgeTest, ALayoutIsPartOfItsRunsOneUndoStep) {
    // The script reads the laid out places, and one undo takes back the
    // new graphics and the layout together.
    const draw::Rect aBefore = a->geometricBounds();
    // The move is judged inside the same script, so the layout must have placed its graphics by
    // the time c.layout() returns. The variable before has to keep the old origin; if it followed
    // the shape, both comparisons would be false.
    const JSValue moved = run(
        "var x = c.makeShape({origin: [500, 500], size: [40, 40]}); a.connect(x); var before = x.origin; "
        "c.layout(); x.origin[0] != before[0] || x.origin[1] != before[1]");
    EXPECT_EQ(moved, JSValue(true));
    // Checked before settle(), so the run itself must have finished the layout and not left it to
    // a later event.
    EXPECT_EQ(LayoutManager::layoutsInFlight(), 0u);
    settle();
    // Two graphics at the start, plus the new shape and the line that connects it, make 4.
    EXPECT_EQ(first->graphics().size(), 4u);
    ASSERT_TRUE(um.canUndo());
    EXPECT_EQ(um.undoActionName(), "Run Script");
    um.undo();
    EXPECT_EQ(first->graphics().size(), 2u);
    EXPECT_EQ(a->geometricBounds(), aBefore);
    // A layout that recorded a step of its own would still be undoable here.
    EXPECT_FALSE(um.canUndo());
    // A list is laid out the same way.
    run("var y = c.makeShape({origin: [600, 600], size: [40, 40]}); a.connect(y); c.layout([a, y])");
    settle();
    EXPECT_EQ(LayoutManager::layoutsInFlight(), 0u);
    um.undo();
    EXPECT_EQ(first->graphics().size(), 2u);
    EXPECT_FALSE(um.canUndo());
}

TEST_F(ScriptBridgeTest, AListIsLaidOutWhereItIsAndACanvasInsideItsQuadrant) {
    // Two connected shapes far up and left of the canvas's origin: laying out
    // the list leaves them there; laying out the canvas brings them in.
    run("var p = c.makeShape({origin: [-900, -800], size: [40, 40]}); "
        "var q = c.makeShape({origin: [-700, -800], size: [40, 40]}); p.connect(q); c.layout([p, q])");
    // Gives the smallest left and top edges of the shapes made in this test, passing over lines
    // and the fixture's two shapes. The edges may come from different shapes. With none found it
    // returns 1e9, which fails the less-than checks that follow.
    auto topLeft = [&] {
        double x = 1e9, y = 1e9;
        for (const auto& g : first->graphics()) {
            if (g->isLineGraphic() || g.get() == a.get() || g.get() == b.get()) continue;
            x = std::min(x, g->geometricBounds().minX());
            y = std::min(y, g->geometricBounds().minY());
        }
        return draw::Point{x, y};
    };
    // The shapes start with their left edge at -900 and top at -800. The limit of -600 lets the
    // layout shift them a little but not carry them to the origin.
    EXPECT_LT(topLeft().x, -600);
    EXPECT_LT(topLeft().y, -600);
    run("c.layout()");
    EXPECT_GE(topLeft().x, 0);
    EXPECT_GE(topLeft().y, 0);
}

TEST_F(ScriptBridgeTest, ShapeRepulsionOfZeroLetsTheGraphicsOverlap) {
    // Both repulsions store their separation and, with it, whether the
    // engine may leave graphics overlapping (exactly when it is 0).
    struct Case {
        const char* property;
        // Pointers to members let one loop body check both settings, each with its own pair of
        // fields.
        double LayoutInfo::*separation;
        bool LayoutInfo::*overlap;
    };
    const Case cases[] = {
        {"forceDirectedShapeRepulsion", &LayoutInfo::neatoSeparation, &LayoutInfo::neatoOverlap},
        {"radialShapeRepulsion", &LayoutInfo::twopiSeparation, &LayoutInfo::twopiOverlap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const std::string p = std::string("c.layoutSettings.") + c.property;
        // Each case counts on starting from 0; the undoAll() at the end of the loop also keeps the
        // settings clean for the next case.
        EXPECT_EQ(run(p), JSValue(0));
        run(p + " = 18.5");
        EXPECT_EQ(first->layoutInfo().*c.separation, 18.5);
        EXPECT_FALSE(first->layoutInfo().*c.overlap);
        EXPECT_EQ(run(p), JSValue(18.5));
        settle();
        run(p + " = 0");
        EXPECT_EQ(first->layoutInfo().*c.separation, 0);
        EXPECT_TRUE(first->layoutInfo().*c.overlap);
        settle();
        run(p + " = 1e-50");  // not 0, though 0 as a float
        // The smallest positive float is about 1.4e-45, so 1e-50 becomes 0 when narrowed. Overlap
        // therefore stays allowed, while the separation keeps the double as it was given.
        EXPECT_TRUE(first->layoutInfo().*c.overlap);
        EXPECT_EQ(failure(p + " = -3"), "6|A layout spacing cannot be negative.");
        // The refused -3 must leave the value from the run before it, and it adds no undo step
        // either; the count of undos below relies on that.
        EXPECT_EQ(first->layoutInfo().*c.separation, 1e-50);
        settle();
        run(p + " = 7");
        // Both fields must survive the trip through the property list, since the engine choice
        // depends on the flag as well as the number.
        const LayoutInfo read = LayoutInfo::fromPropertyList(first->layoutInfo().propertyListRepresentation());
        EXPECT_EQ(read.*c.separation, 7);
        EXPECT_FALSE(read.*c.overlap);
        // One step back per script run.
        settle();
        // The runs stored 18.5, 0, 1e-50 and 7. The first undo goes from 7 to 1e-50, the second to
        // 0 and the third to 18.5.
        um.undo();
        EXPECT_EQ(first->layoutInfo().*c.separation, 1e-50);
        um.undo();
        um.undo();
        EXPECT_EQ(first->layoutInfo().*c.separation, 18.5);
        EXPECT_FALSE(first->layoutInfo().*c.overlap);
        undoAll();
        EXPECT_EQ(first->layoutInfo(), LayoutInfo{});
    }
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, PageAdjustFitsThePagesToTheGraphicsInOneUndoStep) {
    EXPECT_EQ(run("typeof c.pageAdjust"), kit::JSValue("function"));
    first->setCanvasSizeIsMeasuredInPages(true, nullptr);
    first->setHorizontalPages(1, 1, nullptr);
    // Past the first page across (a page is 612 points wide).
    a->moveBy(1500 - a->frame().origin.x, 0, nullptr);
    // Drops whatever the setup recorded, so the undo below can only take back the script's own
    // change.
    um.removeAllActions();
    run("c.pageAdjust()");
    // Two pages reach 2 x 612 = 1224 points and three reach 1836, so a shape starting at 1500
    // needs the third.
    EXPECT_EQ(first->horizontalPages(), 3);
    EXPECT_EQ(first->verticalPages(), 1);
    ASSERT_TRUE(um.canUndo());
    EXPECT_EQ(um.undoActionName(), "Run Script");
    um.undo();
    EXPECT_EQ(first->horizontalPages(), 1);
    um.redo();
    EXPECT_EQ(first->horizontalPages(), 3);
}

TEST_F(ScriptBridgeTest, UndoingPageAdjustPutsBackTheCanvasOriginAndSize) {
    // A canvas that grows left and up moves its origin to hold a graphic
    // there; one undo brings back origin and extent, one redo the grown ones.
    struct Case {
        const char* name;
        bool inPages;
    };
    for (const Case& k : {Case{"points", false}, Case{"pages", true}}) {
        SCOPED_TRACE(k.name);
        first->setCanvasSizeIsMeasuredInPages(k.inPages, nullptr);
        first->setFiniteCanvasRect({0, 0, 600, 400}, nullptr);
        first->setAutosizingBehavior(ZDAutosizeLeft | ZDAutosizeUp | ZDAutosizeRight | ZDAutosizeDown, nullptr);
        // The offset is worked out from where the shape is now, so it lands at -900, -700 in the
        // second case too, though nothing moved it back after the first.
        a->moveBy(-900 - a->frame().origin.x, -700 - a->frame().origin.y, nullptr);
        um.removeAllActions();
        const draw::Rect before = first->finiteCanvasRect();
        run("c.pageAdjust()");
        const draw::Rect grown = first->finiteCanvasRect();
        // If the canvas had not grown both left and up, the checks after the undo would hold
        // without proving anything.
        ASSERT_LT(grown.minX(), before.minX());
        ASSERT_LT(grown.minY(), before.minY());
        ASSERT_TRUE(um.canUndo());
        EXPECT_EQ(um.undoActionName(), "Run Script");
        um.undo();
        EXPECT_TRUE(draw::nearlyEqual(first->finiteCanvasRect(), before))
            << first->finiteCanvasRect().minX() << "," << first->finiteCanvasRect().minY() << " "
            << first->finiteCanvasRect().width() << "x" << first->finiteCanvasRect().height();
        EXPECT_FALSE(um.canUndo());
        um.redo();
        EXPECT_TRUE(draw::nearlyEqual(first->finiteCanvasRect(), grown));
        // Leaves the canvas at its old extent and without automatic growth before the other unit
        // is tried.
        um.undo();
        first->setAutosizingBehavior(0, nullptr);
    }
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, TheDocumentsPortfolioAndItsLocalizations) {
    // Strict equality asks for the same script object each time, not merely another one for the
    // same document.
    EXPECT_EQ(run("document.portfolio.document === document && document.portfolio === document.portfolio"),
              kit::JSValue(true));
    struct Case {
        const char* text;
        const char* error;  // "" when it is taken
    };
    // The order matters, as all cases add to one portfolio: the second replaces the first's "Box",
    // and the two unreadable ones must leave both keys alone.
    const Case cases[] = {
        {"\"Title\" = \"Titel\";\n\"Box\" = \"Kiste\";", ""},
        {R"("Box" = "Schachtel";)", ""},  // a key given again takes the new text
        {R"("Open" = ;)", "6|The localizations could not be read"},
        {R"("Open" = ("a", "b");)", "6|The localizations could not be read"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // Handing the text over as a global spares escaping its quotes and line breaks inside the
        // script.
        context->engine().setGlobal("text", kit::JSValue(k.text));
        const std::string said = failure("document.addLocalizations(text)");
        if (!*k.error) { EXPECT_EQ(said, "no error"); }
        else EXPECT_EQ(said.rfind(k.error, 0), 0u) << said;
        settle();  // each addition its own undo step
    }
    EXPECT_EQ(failure("document.addLocalizations(3)").rfind("6|", 0), 0u);
    // The reason is told once, ending in one full stop.
    const std::string unreadable = failure(R"(document.addLocalizations('nonsense ='))");
    EXPECT_EQ(unreadable.find(".."), std::string::npos) << unreadable;
    EXPECT_EQ(unreadable.back(), '.') << unreadable;
    const std::map<std::string, std::string> expected{{"Title", "Titel"}, {"Box", "Schachtel"}};
    EXPECT_EQ(portfolio->localizations(), expected);
    // Saved with the document and read back with it.
    ZDPortfolio reread;
    ASSERT_TRUE(reread.loadPropertyListRepresentation(portfolio->propertyListRepresentation()));
    EXPECT_EQ(reread.localizations(), expected);
    // Each addition is a change of the document: undo takes it back.
    settle();
    ASSERT_TRUE(um.canUndo());
    // The latest step is the second addition, so "Box" goes back from "Schachtel" to "Kiste". The
    // refused texts left no step in between.
    um.undo();
    EXPECT_EQ(portfolio->localizations(), (std::map<std::string, std::string>{{"Title", "Titel"}, {"Box", "Kiste"}}));
    undoAll();
    EXPECT_TRUE(portfolio->localizations().empty());
    // A read-only document refuses them.
    portfolio->setReadOnly(true);
    EXPECT_EQ(failure(R"(document.addLocalizations('"Box" = "Caja";'))"), "6|The document is read-only.");
    EXPECT_TRUE(portfolio->localizations().empty());
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, TheCanvasBackgroundTakesTheStyleOfAGraphic) {
    // Whether a fresh canvas has a background is not assumed; the check after the undo depends on
    // it.
    const bool hadBackground = first->canvasBackgroundGraphic() != nullptr;
    run("a.fillColor = [1, 0, 0, 1]; a.strokeColor = [0, 0, 1, 1]");
    settle();
    const std::size_t graphics = first->graphics().size();
    run("c.canvasBackground = a");
    ASSERT_NE(first->canvasBackgroundGraphic(), nullptr);
    // The background must be a graphic of its own that only takes over the style, so later changes
    // to one are not changes to the other.
    EXPECT_NE(first->canvasBackgroundGraphic(), a);
    // The script yields the joined colours only if the two objects differ, and false otherwise, so
    // one comparison covers identity, fill and stroke.
    EXPECT_EQ(run("var g = c.canvasBackground; g !== a && g.fillColor.join() + ' ' + g.strokeColor.join()"),
              JSValue("1,0,0,1 0,0,1,1"));
    EXPECT_EQ(first->graphics().size(), graphics) << "the graphic stays where it is";
    EXPECT_EQ(failure("c.canvasBackground = 3").rfind("6|", 0), 0u);
    // One undo step takes the background's style back.
    settle();
    um.undo();
    if (hadBackground) {
        EXPECT_NE(run("c.canvasBackground.fillColor.join()"), JSValue("1,0,0,1"));
    } else {
        EXPECT_EQ(first->canvasBackgroundGraphic(), nullptr);
    }
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, PolygonsAreTheShapesAndSolidsLeaveLinesOut) {
    run("c.makeLine({source: a, destination: b})");
    EXPECT_EQ(run("c.graphics.length"), JSValue(3));
    // Compares element by element, so the two lists must hold the same objects in the same order,
    // not just equally many.
    EXPECT_EQ(run("c.polygons.length === c.shapes.length && c.polygons.every(function (g, i) { return g === c.shapes[i]; })"),
              JSValue(true));
    // A count of 2 with both shapes present leaves no room for the line.
    EXPECT_EQ(run("c.solids.length + ' ' + (c.solids.indexOf(a) >= 0) + ' ' + (c.solids.indexOf(b) >= 0)"),
              JSValue("2 true true"));
}

}  // namespace
