// A canvas's import command: the file's graphics come onto the canvas, and
// the canvas grows to hold them as the same file opened as a new document
// grows its own, in one undo step with the import.

#include "AppleScript/ZDScriptBridge.h"
#include "DravelShapes/ZDImportFilter.h"
#include "ScriptBridgeTestSupport.h"

namespace {

// One page of 200 x 150 points, not sizing itself.
void onePage(ZDModel& canvas) {
    canvas.setPageSize({200, 150}, nullptr);
    canvas.setHorizontalPages(1, 1, nullptr);
}

class ScriptCanvasImportTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        ZDScriptBridge::DocumentServices services;
        // The file read as a new document: its canvas holds a drawing wider
        // and taller than a page and, as every import ends, grew to hold it.
        services.readDocument = [this](const std::string&, std::string&) -> std::shared_ptr<ZDPortfolio> {
            auto p = std::make_shared<ZDPortfolio>();
            auto canvas = p->addModelWithUndoManager(nullptr);
            onePage(*canvas);
            for (draw::Rect r : {draw::Rect{20, 20, 40, 40}, draw::Rect{480, 20, 40, 40}, draw::Rect{250, 380, 40, 40}})
                canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", r), nullptr);
            ZDImportFilter::growCanvasToHoldImport(*canvas, nullptr);
            opened = canvas->finiteCanvasRect();
            return p;
        };
        ZDScriptBridge::setDocumentServices(std::move(services));
        onePage(*second);
        settle();
        um.removeAllActions();
    }
    void TearDown() override { ZDScriptBridge::setDocumentServices({}); }
    draw::Rect opened;
};

TEST_F(ScriptCanvasImportTest, TheCanvasGrowsToHoldTheImportAsANewDocumentsDoes) {
    const draw::Rect before = second->finiteCanvasRect();
    ASSERT_EQ(before.width(), 200);
    run("document.canvases[1].import('/files/tree')");
    settle();
    ASSERT_EQ(second->graphics().size(), 4u);
    ASSERT_GT(opened.width(), 200) << "the file's drawing is wider than a page";
    const draw::Rect after = second->finiteCanvasRect();
    for (const auto& g : second->graphics())
        EXPECT_TRUE(draw::containsRect(after, g->frame()))
            << g->frame().minX() << "," << g->frame().minY() << " outside " << after.width() << "x" << after.height();
    EXPECT_EQ(after, opened) << "the same pages as the file opened by itself";
    EXPECT_TRUE(second->canvasSizeIsMeasuredInPages());

    // One step: Undo takes back the graphics and the growth together.
    EXPECT_EQ(um.undoActionName(), "Run Script");
    um.undo();
    EXPECT_EQ(second->graphics().size(), 1u);
    EXPECT_EQ(second->finiteCanvasRect(), before);
    um.redo();
    EXPECT_EQ(second->graphics().size(), 4u);
    EXPECT_EQ(second->finiteCanvasRect(), after);
}

}  // namespace
