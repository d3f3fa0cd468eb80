// Canvases' own and shared layers and their grid settings through scripts.

#include "DravelShapes/ZDLayer.h"
#include "ScriptBridgeTestSupport.h"

namespace {

using kit::JSValue;

TEST_F(ScriptBridgeTest, SharedLayersAreMadeShownElsewhereAndRemoved) {
    const std::size_t before = first->combinedLayers().size();
    run("var shared = c.addSharedLayer('Header', 0)");
    // A shared layer has two parts: a master canvas kept by the document, and a clone that stands
    // for it among the layers of the canvas. The checks that follow look at both.
    EXPECT_EQ(portfolio->masterModels().size(), 1u);
    ASSERT_EQ(first->combinedLayers().size(), before + 1);
    EXPECT_TRUE(first->combinedLayers().front()->isLayerClone());
    EXPECT_EQ(run("shared.shared + ' ' + shared.name + ' ' + (c.layers[0] === shared)"), JSValue("true Header true"));
    // Shown on the second canvas as well; a layer of its own is ignored there.
    run("var d = document.canvases[1]; var shown = d.insertLayer(shared, 0)");
    // Showing the layer on a second canvas adds a clone there, and the layer is still the same
    // shared one.
    EXPECT_EQ(second->sharedLayers().size(), 1u);
    // The shared Header is at index 0 of c, so index 1 is a layer of c's own. Inserting that
    // elsewhere answers null instead of raising an error.
    EXPECT_EQ(run("d.insertLayer(c.layers[1])"), JSValue::null());
    // The two are the second canvas's own layer and the clone of Header.
    EXPECT_EQ(second->combinedLayers().size(), 2u);
    // An own layer moves.
    run("var own = c.addLayer('Notes'); c.insertLayer(own, 0)");
    EXPECT_EQ(first->combinedLayers().front()->name(), "Notes");
    run("d.removeLayer(0)");
    EXPECT_TRUE(second->sharedLayers().empty());
    // The clone that was at index 0 is gone, so the same call now meets the canvas's last own
    // layer and is refused.
    EXPECT_EQ(failure("d.removeLayer(0)"), "-10024|A canvas keeps at least one layer of its own.");
    EXPECT_EQ(failure("c.removeLayer(9)"), "3|The canvas has no layer 9.");
    // An insertion index may equal the number of layers, which puts the layer at the end. The
    // limit is therefore taken from the current count and not written out.
    EXPECT_EQ(failure("c.addLayer('x', 9)"), "3|The index must be from 0 to " + std::to_string(first->combinedLayers().size()) + ".");
    undoAll();
    EXPECT_EQ(first->combinedLayers().size(), before);
    // Undoing removes the master canvas from the document too, not just the clones that showed it.
    EXPECT_TRUE(portfolio->masterModels().empty());
    EXPECT_TRUE(second->sharedLayers().empty());
}

TEST_F(ScriptBridgeTest, GridSettingsAreSetOneByOneFromAnotherCanvasOrFromARecord) {
    run("c.grid.gridSpacing = 10; c.grid.majorGridSpacing = 5; c.grid.showsGrid = true; c.grid.snapsToGrid = true");
    EXPECT_EQ(first->gridInfo().gridSpacing, 10);
    EXPECT_EQ(first->gridInfo().majorGridSpacing, 5);
    EXPECT_TRUE(first->gridInfo().showsGrid && first->gridInfo().snapsToGrid);
    EXPECT_EQ(failure("c.grid.gridSpacing = 0"), "6|The grid spacing must be greater than 0.");
    run("var d = document.canvases[1]; d.grid = c.grid");
    // Assigning another canvas's grid hands over its values: the two are equal now, but they do
    // not become one shared object.
    EXPECT_EQ(second->gridInfo(), first->gridInfo());
    // Later changes stay separate.
    run("c.grid.gridAbove = true");
    EXPECT_FALSE(second->gridInfo().gridAbove);
    // A record works in place of a settings object, and its keys are the property names. A colour
    // with three parts gets an alpha of 1.
    run("d.grid = {gridSpacing: 36, gridColor: [0, 1, 0]}");
    EXPECT_EQ(second->gridInfo().gridSpacing, 36);
    EXPECT_EQ(run("d.grid.gridColor.join()"), JSValue("0,1,0,1"));
    EXPECT_EQ(failure("d.grid = {spacing: 3}"), "6|GridSettings has no property \"spacing\".");
    EXPECT_EQ(failure("d.grid = 4"), "6|Attempted to set grid to a value of type number (must be GridSettings or a record)");
    undoAll();
    // Both canvases started with the default grid, so a fresh GridInfo is what undoing must bring
    // back.
    EXPECT_EQ(first->gridInfo(), GridInfo());
    EXPECT_EQ(second->gridInfo(), GridInfo());
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, DocumentFlagsSharedCanvasesAndGraphicsByText) {
    const bool smart = portfolio->smartGuidesEnabled(), guides = portfolio->showGuides();
    // Smart guides are set to the opposite of their present value, so the write is a real change
    // whatever the default is.
    run("document.smartGuidesEnabled = " + std::string(smart ? "false" : "true") + "; document.pageBreaksVisible = true; document.guidesVisible = false");
    EXPECT_NE(portfolio->smartGuidesEnabled(), smart);
    EXPECT_TRUE(portfolio->pageBreaksVisible());
    EXPECT_FALSE(portfolio->showGuides());
    run("c.addSharedLayer('One'); c.addSharedLayer('Two')");
    EXPECT_EQ(run("document.sharedCanvases.map(s => s.name).join()"), JSValue("One,Two"));
    run("document.removeSharedCanvas(0)");
    EXPECT_EQ(run("document.sharedCanvases.map(s => s.name).join()"), JSValue("Two"));
    // Removing the shared canvas also takes its layer off the canvas that showed it, so of the two
    // layers added one is left.
    EXPECT_EQ(first->sharedLayers().size(), 1u);
    EXPECT_EQ(failure("document.removeSharedCanvas(4)"), "3|The document has no shared canvas 4.");
    EXPECT_EQ(run("c.graphicNamed('A') === a && c.graphicNamed('zz') === null"), JSValue(true));
    run("c.assemble([a, b])");
    EXPECT_EQ(run("c.groups.length + ' ' + c.subgraphs.length"), JSValue("1 0"));
    undoAll();
    EXPECT_TRUE(portfolio->masterModels().empty());
    EXPECT_EQ(portfolio->smartGuidesEnabled(), smart);
    (void)guides;
    EXPECT_FALSE(portfolio->showGuides()) << "showing the guides is not undone";
}

TEST_F(ScriptBridgeTest, EveryDocumentFlagButTheGuidesIsOneUndoStep) {
    const struct {
        const char* name;
        // A pointer to the getter lets one loop compare what the script wrote with what the
        // document itself reports.
        bool (ZDPortfolio::*get)() const;
        bool undoable;
    } cases[] = {
        {"smartGuidesEnabled", &ZDPortfolio::smartGuidesEnabled, true},
        {"distanceGuidesEnabled", &ZDPortfolio::distanceGuidesEnabled, true},
        {"linksVisible", &ZDPortfolio::linksVisible, true},
        {"magnetsVisible", &ZDPortfolio::magnetsVisible, true},
        {"pageBreaksVisible", &ZDPortfolio::pageBreaksVisible, true},
        {"guidesVisible", &ZDPortfolio::showGuides, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        // Empties the history so that canUndo() below speaks for this row's flag and no earlier
        // one. settle() comes first to finish whatever is still open.
        um.removeAllActions();
        const bool before = (portfolio.get()->*c.get)();
        run(std::string("document.") + c.name + " = " + (before ? "false" : "true"));
        EXPECT_NE((portfolio.get()->*c.get)(), before);
        settle();
        EXPECT_EQ(um.canUndo(), c.undoable);
        // The guides flag has no step to undo, so it keeps its new value and the check for the old
        // one is skipped.
        if (!c.undoable) continue;
        um.undo();
        EXPECT_EQ((portfolio.get()->*c.get)(), before);
    }
}

}  // namespace
