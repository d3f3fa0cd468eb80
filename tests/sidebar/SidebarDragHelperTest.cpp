// The sidebar's drag pasteboard: what each kind of row writes, and what a
// drop reads back (drag order, canvases of the last drag only, stale rows
// skipped, wrong shapes refused).
#include <gtest/gtest.h>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "kit/Pasteboard.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarDragAndDrop.h"

namespace {

// A sidebar drag puts only references on the pasteboard: canvas ids, and layer names or graphic
// ids keyed by canvas id. SidebarDragHelper separately remembers the canvases of the last such
// drag, and readItems looks the references up among them, so reading depends on the most recent
// writeItems as well as on the pasteboard. Guides are the exception and travel as complete
// property lists. The remembered canvases are static state shared by all tests, which is why
// cleanup runs before and after each one.
class SidebarDragHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        SidebarDragHelper::cleanup();
        for (int i = 0; i < 2; ++i) portfolio.addModelAtIndex(static_cast<std::size_t>(i), nullptr);
        seven = portfolio.models()[0].get();
        three = portfolio.models()[1].get();
        // The ids run against the portfolio order, 7 before 3, so the tests can tell an order by
        // key from an order by position.
        seven->setUniqueID(7);
        three->setUniqueID(3);
        seven->addLayerAtCombinedIndex(1, nullptr);
    }
    void TearDown() override { SidebarDragHelper::cleanup(); }
    Graphic* box(ZDModel* m, ZDLayer* layer = nullptr) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
        if (layer) layer->addGraphic(g, nullptr);
        else m->addGraphic(g, nullptr);
        return g.get();
    }
    // Each test has a pasteboard of its own, so leftovers from other tests cannot be read by
    // mistake.
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    ZDPortfolio portfolio;
    ZDModel* seven = nullptr;
    ZDModel* three = nullptr;
};

TEST_F(SidebarDragHelperTest, RowsOfMixedKindsHaveNoDragTypeAndLeaveThePasteboardAlone) {
    pb.declareTypes({kit::PasteboardTypeString}, nullptr);
    // This text must survive the refused writes below, which shows that the pasteboard's types are
    // not declared before the rows have been found to be of one kind.
    pb.setString("kept");
    ZDLayer* l = seven->combinedLayers()[0].get();
    struct Case {
        const char* what;
        std::vector<SidebarDragRow> rows;
    };
    const std::vector<Case> cases = {
        {"a canvas and a layer", {seven, l}},
        {"nothing", {}},
        {"rows of no kind", {std::monostate{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(SidebarDragHelper::dragType(c.rows));
        EXPECT_FALSE(SidebarDragHelper::writeItems(c.rows, pb));
        EXPECT_EQ(pb.stringForType(), "kept");
    }
    // A row of no kind among canvases is ignored.
    EXPECT_EQ(SidebarDragHelper::dragType({std::monostate{}, seven}), SidebarDragType::model);
}

TEST_F(SidebarDragHelperTest, LayersAreKeyedByCanvasInDragOrderAndComeBackInLayerOrder) {
    ZDLayer* front = seven->combinedLayers()[0].get();
    ZDLayer* back = seven->combinedLayers()[1].get();
    ZDLayer* other = three->combinedLayers()[0].get();
    // The rows alternate between canvases. They are grouped by canvas id, with the drag order kept
    // inside each group: "7" gets back and then front, "3" gets other.
    ASSERT_TRUE(SidebarDragHelper::writeItems({back, other, front}, pb));
    const fnd::Value plist = pb.propertyListForType(ZDLayerOrderPboardType);
    ASSERT_TRUE(plist.isDictionary());
    EXPECT_EQ(plist.size(), 2u);
    EXPECT_EQ(plist["7"], fnd::array({fnd::Value(back->name()), fnd::Value(front->name())}));
    EXPECT_EQ(plist["3"], fnd::array({fnd::Value(other->name())}));
    // Canvas three comes first here although a layer of seven was dragged first, so this list does
    // not follow the drag order.
    EXPECT_EQ(SidebarDragHelper::draggedCanvases(), (std::vector<ZDModel*>{three, seven}));
    auto read = SidebarDragHelper::readItems(pb);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type, SidebarDragType::layer);
    // Canvas by canvas (in the dictionary's order), layers in each canvas's order.
    EXPECT_EQ(read->layers, (std::vector<ZDLayer*>{other, front, back}));

    // Two layers of one name both come back.
    back->setName(front->name(), nullptr);
    ASSERT_TRUE(SidebarDragHelper::writeItems({front}, pb));
    read = SidebarDragHelper::readItems(pb);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->layers, (std::vector<ZDLayer*>{front, back}));
}

TEST_F(SidebarDragHelperTest, GraphicsComeBackInDragOrderOnce) {
    Graphic* g4 = box(seven);
    Graphic* g9 = box(seven);
    g4->setUniqueID(4);
    g9->setUniqueID(9);
    // The ids were changed after the graphics had joined the canvas, so cached lookups are dropped
    // before graphics are searched for by id.
    seven->invalidateGraphicsCache();
    pb.declareTypes({ZDGraphicOrderPboardType}, nullptr);
    // The list is written by hand to hold a repeated id and one that no graphic has.
    pb.setPropertyList(fnd::dict({{"7", fnd::array({9, 4, 9, 12345})}}), ZDGraphicOrderPboardType);
    // This write goes to another pasteboard and serves only to make three the dragged canvas, so
    // that key "7" in pb cannot be resolved.
    ASSERT_TRUE(SidebarDragHelper::writeItems({three}, kit::Pasteboard::withUniqueName()));  // nothing of seven yet
    EXPECT_FALSE(SidebarDragHelper::readItems(pb));  // a key no dragged canvas has fails the whole read
    // Dragging a graphic of seven makes seven a dragged canvas, and the unchanged contents of pb
    // can now be read.
    ASSERT_TRUE(SidebarDragHelper::writeItems({g9}, kit::Pasteboard::withUniqueName()));
    auto read = SidebarDragHelper::readItems(pb);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type, SidebarDragType::graphic);
    // From 9, 4, 9, 12345 the second 9 and the unknown 12345 are dropped without failing the read,
    // which leaves g9 and g4 in the order written.
    EXPECT_EQ(read->graphics, (std::vector<Graphic*>{g9, g4}));
}

TEST_F(SidebarDragHelperTest, GraphicsOnLockedLayersAreNotDragged) {
    ZDLayer* l = seven->combinedLayers()[0].get();
    Graphic* g = box(seven, l);
    l->setIsLocked(true, nullptr);
    // Locked graphics are filtered out only after the type has been declared. Unlike a drag of
    // mixed rows, this failed write therefore does replace what was on the pasteboard.
    EXPECT_FALSE(SidebarDragHelper::writeItems({g}, pb));
    // The type was declared; nothing is under it.
    EXPECT_EQ(pb.types(), std::vector<std::string>{ZDGraphicOrderPboardType});
    EXPECT_TRUE(pb.propertyListForType(ZDGraphicOrderPboardType).isNull());
    // With an unlocked one, only that one goes.
    Graphic* free = box(three);
    ASSERT_TRUE(SidebarDragHelper::writeItems({g, free}, pb));
    auto read = SidebarDragHelper::readItems(pb);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->graphics, std::vector<Graphic*>{free});
}

TEST_F(SidebarDragHelperTest, GuidesTravelWholeAndComeBackAsNewGuides) {
    ZDManualGuide v(40, true), h(25, false);
    h.setGuideColor(draw::Color::deviceRGB(1, 0, 0), nullptr);
    ZDPositionGuide other(ZDGuide::Kind::Position);
    // One guide that is not a manual guide fails the whole write, and the manual one beside it is
    // not written alone. The casts pass the guides as base pointers, the form in which rows carry
    // them.
    EXPECT_FALSE(SidebarDragHelper::writeItems({static_cast<ZDGuide*>(&v), static_cast<ZDGuide*>(&other)}, pb));
    ASSERT_TRUE(SidebarDragHelper::writeItems({static_cast<ZDGuide*>(&v), static_cast<ZDGuide*>(&h)}, pb));
    auto read = SidebarDragHelper::readItems(pb);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type, SidebarDragType::guide);
    ASSERT_EQ(read->guides.size(), 2u);
    // Reading builds new guide objects from the property lists, so a drop never receives the guide
    // that was dragged.
    EXPECT_NE(read->guides[0].get(), &v);
    EXPECT_TRUE(read->guides[0]->isVertical());
    EXPECT_EQ(read->guides[0]->position(), 40);
    EXPECT_FALSE(read->guides[1]->isVertical());
    // Comparing the whole property lists also covers the colour set above, not just position and
    // direction.
    EXPECT_EQ(read->guides[1]->propertyListRepresentation(), h.propertyListRepresentation());
    // A guide drag leaves the dragged canvases as they were.
    ASSERT_TRUE(SidebarDragHelper::writeItems({seven}, kit::Pasteboard::withUniqueName()));
    ASSERT_TRUE(SidebarDragHelper::writeItems({static_cast<ZDGuide*>(&v)}, pb));
    EXPECT_EQ(SidebarDragHelper::draggedCanvases(), std::vector<ZDModel*>{seven});
}

TEST_F(SidebarDragHelperTest, AfterCleanupCanvasesReadAsNoneAndKeyedDragsNotAtAll) {
    kit::Pasteboard& canvases = kit::Pasteboard::withUniqueName();
    ASSERT_TRUE(SidebarDragHelper::writeItems({three, seven}, canvases));
    auto read = SidebarDragHelper::readItems(canvases);
    ASSERT_TRUE(read);
    // Canvases come back in drag order, three before seven, which is neither their order in the
    // portfolio nor a result of sorting by document position.
    EXPECT_EQ(read->canvases, (std::vector<ZDModel*>{three, seven}));
    ASSERT_TRUE(SidebarDragHelper::writeItems({seven->combinedLayers()[0].get()}, pb));
    SidebarDragHelper::cleanup();
    // A canvas drag is a plain list of ids, and ids that are not found are skipped, so the read
    // succeeds with an empty list. The layer drag in pb is keyed by canvas, and a key that cannot
    // be resolved fails the whole read.
    read = SidebarDragHelper::readItems(canvases);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type, SidebarDragType::model);
    EXPECT_TRUE(read->canvases.empty());
    EXPECT_FALSE(SidebarDragHelper::readItems(pb));
}

TEST_F(SidebarDragHelperTest, ACanvasDeletedSinceTheDragBeganIsSkipped) {
    ASSERT_TRUE(SidebarDragHelper::writeItems({three, seven}, pb));
    portfolio.deleteModels({three}, {}, nullptr);
    auto read = SidebarDragHelper::readItems(pb);
    ASSERT_TRUE(read);
    // The id of three is still on the pasteboard, but the canvas has left its portfolio, so only
    // seven is returned.
    EXPECT_EQ(read->canvases, std::vector<ZDModel*>{seven});
}

TEST_F(SidebarDragHelperTest, CanvasesOfADocumentClosedSinceTheDragBeganAreNotFound) {
    // This portfolio is held by pointer so that it can be destroyed in the middle of the test.
    // After that, gone no longer points to a canvas and must not be used.
    auto closing = std::make_unique<ZDPortfolio>();
    ZDModel* gone = closing->addModelAtIndex(0, nullptr).get();
    ASSERT_TRUE(SidebarDragHelper::writeItems({gone, seven}, pb));
    closing.reset();
    auto read = SidebarDragHelper::readItems(pb);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->canvases, std::vector<ZDModel*>{seven});
    // The remembered list itself leaves out canvases that no longer exist, so callers are not
    // handed dangling pointers.
    EXPECT_EQ(SidebarDragHelper::draggedCanvases(), std::vector<ZDModel*>{seven});
}

TEST_F(SidebarDragHelperTest, GraphicsArePreferredAndWrongShapesAreRefused) {
    Graphic* g = box(seven);
    ASSERT_TRUE(SidebarDragHelper::writeItems({g}, pb));
    // addTypes keeps the graphic data already there, whereas declareTypes would start the
    // pasteboard afresh. Both types are thus present at once, and the read must choose the
    // graphics.
    pb.addTypes({ZDPageOrderPboardType}, nullptr);
    pb.setPropertyList(fnd::array({fnd::Value("7")}), ZDPageOrderPboardType);
    auto read = SidebarDragHelper::readItems(pb);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->type, SidebarDragType::graphic);

    struct Case {
        const char* type;
        fnd::Value plist;
    };
    // The shapes are strict: canvas order is an array of strings, layers are a dictionary of
    // string arrays and graphics a dictionary of number arrays. A guide entry may not be a plain
    // string.
    const std::vector<Case> cases = {
        {ZDPageOrderPboardType, fnd::dict({{"7", fnd::array({1})}})},
        {ZDPageOrderPboardType, fnd::array({7})},
        {ZDGuidePboardType, fnd::array({fnd::Value("x")})},
        {ZDLayerOrderPboardType, fnd::array({fnd::Value("7")})},
        {ZDLayerOrderPboardType, fnd::dict({{"7", fnd::array({1})}})},
        {ZDGraphicOrderPboardType, fnd::dict({{"7", fnd::array({fnd::Value("1")})}})},
        {ZDGraphicOrderPboardType, fnd::dict({{"7", fnd::Value(1)}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.plist.debugDescription());
        kit::Pasteboard& bad = kit::Pasteboard::withUniqueName();
        bad.declareTypes({c.type}, nullptr);
        bad.setPropertyList(c.plist, c.type);
        // Canvas seven is still remembered from the graphic written above, so key "7" could be
        // resolved and the refusals come from the shape of the data.
        EXPECT_FALSE(SidebarDragHelper::readItems(bad));
    }
    EXPECT_FALSE(SidebarDragHelper::readItems(kit::Pasteboard::withUniqueName()));
}

TEST(SidebarDragType, PasteboardTypesMapBothWays) {
    for (SidebarDragType t : {SidebarDragType::layer, SidebarDragType::masterLayer, SidebarDragType::model,
                              SidebarDragType::graphic, SidebarDragType::guide, SidebarDragType::node,
                              SidebarDragType::outlinerXML})
        EXPECT_EQ(sidebarDragTypeForPasteboardType(pasteboardTypeOfDragType(t)), t);
    // The whole name has to match: a known type with one more letter is not recognised.
    EXPECT_FALSE(sidebarDragTypeForPasteboardType("ZDPageOrderPboardTypeX"));
    // The literal name is checked as well, because the round trip above would still pass if the
    // name changed in both directions.
    EXPECT_EQ(std::string(pasteboardTypeOfDragType(SidebarDragType::model)), "ZDPageOrderPboardType");
}

}  // namespace
