// Guides and the display scale of a canvas: forwarding to the guide list,
// change notices, undo, archiving and duplication.

#include <gtest/gtest.h>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuideList.h"
#include "DravelShapes/ZDModel.h"
#include "ModelTestSupport.h"
#include "foundation/NotificationCenter.h"

namespace {

// Changes manual guides and the display scale through the canvas and checks what can be seen from
// outside: notices, undo steps, nearest-guide lookups and the plist round trip. positions reduces
// a guide list to its coordinates in list order, so lists compare by value although the guides are
// shared objects. The tests on UndoFixture pass its um to the changes they take back and call
// endEvent to close an undo group; the others pass nullptr.
std::vector<double> positions(const std::vector<std::shared_ptr<ZDManualGuide>>& guides) {
    std::vector<double> out;
    for (const auto& g : guides) out.push_back(g->position());
    return out;
}

TEST_F(UndoFixture, CanvasGuidesChangeUndoablyAndAnnounceTheChange) {
    auto model = ZDModel::makeModel();
    int changes = 0;
    // Observing with this canvas as the object keeps notices sent by other canvases out of the
    // count.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(ModelDidChangeNotification, model.get(),
                                                                      [&](const fnd::Notification&) { ++changes; });
    auto h = std::make_shared<ZDManualGuide>(100, true);  // the list sets the orientation
    auto v = std::make_shared<ZDManualGuide>(50, false);
    model->addHorizontalGuide(h, &um);
    model->addVerticalGuide(v, &um);
    endEvent();
    EXPECT_EQ(changes, 2);
    // h was built with true and v with false, the reverse of what is expected here, so both checks
    // hold only if adding to a list overwrote the flag.
    EXPECT_FALSE(h->isVertical());
    EXPECT_TRUE(v->isVertical());
    EXPECT_EQ(positions(model->horizontalGuides()), std::vector<double>{100});
    EXPECT_EQ(positions(model->verticalGuides()), std::vector<double>{50});

    // The removal is an event of its own, so the first undo brings back just this guide and leaves
    // the additions in place.
    model->removeHorizontalGuide(h, &um);
    endEvent();
    EXPECT_TRUE(model->horizontalGuides().empty());
    um.undo();
    EXPECT_EQ(model->horizontalGuides().size(), 1u);
    um.undo();  // the two additions were one event
    EXPECT_TRUE(model->horizontalGuides().empty());
    EXPECT_TRUE(model->verticalGuides().empty());
    um.redo();
    EXPECT_EQ(model->horizontalGuides().size(), 1u);
    EXPECT_EQ(model->verticalGuides().size(), 1u);
    // One notice for each step gives six: two additions, one removal, two undos and one redo. The
    // bound is a minimum because undoing or redoing both additions may post one for each guide.
    EXPECT_GE(changes, 6);

    int before = changes;
    // The notice does not depend on undo: with nullptr there is still exactly one more.
    model->addVerticalGuide(std::make_shared<ZDManualGuide>(10, true), nullptr);
    EXPECT_EQ(changes, before + 1);
}

TEST(ZDModelGuides, NearestGuideCountsTheCanvasEdgesOnlyWhenAsked) {
    auto model = ZDModel::makeModel();
    model->setPageSize({600, 800}, nullptr);
    model->addVerticalGuide(std::make_shared<ZDManualGuide>(200, true), nullptr);
    model->addHorizontalGuide(std::make_shared<ZDManualGuide>(300, false), nullptr);

    auto g = model->verticalGuideNearPosition(203, std::nullopt, 4, false);
    ASSERT_TRUE(g);
    // delta leads from the asked position to the guide: 200 - 203 = -3, within the distance of 4.
    // From 210 the guide is 10 away, so nothing is found.
    EXPECT_DOUBLE_EQ(g->delta().x, -3);
    EXPECT_FALSE(model->verticalGuideNearPosition(210, std::nullopt, 4, false));
    g = model->horizontalGuideNearPosition(298, std::nullopt, 4, false);
    ASSERT_TRUE(g);
    // A horizontal guide reports its offset in y: 300 - 298 = 2.
    EXPECT_DOUBLE_EQ(g->delta().y, 2);

    draw::Rect canvas = model->finiteCanvasRect();
    // Taken from the canvas rectangle instead of the page width, so the test holds wherever the
    // canvas begins and however many pages it has.
    double right = canvas.origin.x + canvas.size.width;
    EXPECT_FALSE(model->verticalGuideNearPosition(right - 1, std::nullopt, 4, false));
    g = model->verticalGuideNearPosition(right - 1, std::nullopt, 4, true);
    ASSERT_TRUE(g) << "the canvas's right edge is a guide with alignments";
    EXPECT_DOUBLE_EQ(g->delta().x, 1);
    EXPECT_FALSE(model->verticalGuideNearPosition(right - 1, std::nullopt, 4, true, true, false))
        << "only the flagged edges count";
}

TEST(ZDModelScale, EveryCanvasHasItsOwnScale) {
    auto a = ZDModel::makeModel(), b = ZDModel::makeModel();
    ASSERT_TRUE(a->displayScale());
    // This compares the pointers, not the scales' contents; two fresh scales may well be equal.
    EXPECT_NE(a->displayScale(), b->displayScale());
    EXPECT_FALSE(a->displayScale()->scaleEnabled());
}

TEST_F(UndoFixture, ScaleChangesUndo) {
    auto model = ZDModel::makeModel();
    // The starting string is read, not assumed, so the test does not depend on the default scale.
    std::string before = model->displayScale()->scaleString();
    ASSERT_TRUE(model->displayScale()->setScaleString("1 in = 1 ft", &um));
    endEvent();
    EXPECT_TRUE(model->displayScale()->scaleEnabled());
    um.undo();
    EXPECT_EQ(model->displayScale()->scaleString(), before);
}

TEST(ZDModelGuidesScale, ArchiveAndDuplicateKeepGuidesAndScale) {
    auto model = ZDModel::makeModel();
    model->addHorizontalGuide(std::make_shared<ZDManualGuide>(72, false), nullptr);
    auto colored = std::make_shared<ZDManualGuide>(144, true);
    model->addVerticalGuide(colored, nullptr);
    // Only the first vertical guide gets a colour, so the read canvas must show one guide with its
    // own colour and one without.
    model->guideList()->setGuideColor(colored, draw::Color::calibratedRGB(1, 0, 0), nullptr);
    model->addVerticalGuide(std::make_shared<ZDManualGuide>(-20.5, true), nullptr);
    ASSERT_TRUE(model->displayScale()->setScaleString("1 cm = 2 m", nullptr));

    PropertyListExportContext out;
    fnd::Value plist = model->propertyListRepresentation(&out);
    ASSERT_TRUE(plist["Guides"].isDictionary());
    EXPECT_EQ(plist["Guides"]["Horizontal"].arrayValue().size(), 1u);
    EXPECT_EQ(plist["Guides"]["Vertical"].arrayValue().size(), 2u);
    // Enabled was not set directly: giving the scale a string switched it on.
    EXPECT_TRUE(plist["DisplayScale"]["Enabled"].boolValue(false));

    auto back = ZDModel::create();
    PropertyListImportContext in(plist);
    ASSERT_TRUE(back->loadPropertyListRepresentation(plist, &in, false));
    EXPECT_EQ(positions(back->horizontalGuides()), std::vector<double>{72});
    // Guides come back in the order they were added, not sorted: 144 stays before -20.5.
    EXPECT_EQ(positions(back->verticalGuides()), (std::vector<double>{144, -20.5}));
    ASSERT_TRUE(back->verticalGuides()[0]->ownColor());
    EXPECT_FALSE(back->verticalGuides()[1]->ownColor());
    EXPECT_EQ(*back->displayScale(), *model->displayScale());
    EXPECT_EQ(back->displayScale()->scaleString(), model->displayScale()->scaleString());
    PropertyListExportContext again;
    // Exporting the canvas just read must give the same plist, so a value lost, added or changed
    // by either direction shows up here. The second export gets a context of its own.
    EXPECT_EQ(back->propertyListRepresentation(&again), plist);

    auto copy = model->duplicate();
    EXPECT_EQ(positions(copy->verticalGuides()), (std::vector<double>{144, -20.5}));
    EXPECT_NE(copy->verticalGuides()[0], model->verticalGuides()[0]) << "the copy has guides of its own";
    EXPECT_NE(copy->displayScale(), model->displayScale());
    EXPECT_EQ(*copy->displayScale(), *model->displayScale());

    // A canvas written before guides and scales were kept reads with none and a fresh scale.
    fnd::Value old = plist;
    old.remove("Guides");
    old.remove("DisplayScale");
    auto plain = ZDModel::create();
    ASSERT_TRUE(plain->loadPropertyListRepresentation(old, nullptr, false));
    EXPECT_TRUE(plain->horizontalGuides().empty());
    EXPECT_EQ(*plain->displayScale(), ZDScale());
}

TEST(ZDModelGuides, TheListOutlivingItsCanvasStaysSafe) {
    std::shared_ptr<ZDGuideList> list;
    {
        auto model = ZDModel::makeModel();
        // The canvas pointer ends with this block while list holds on to the guide list, so the
        // addition below has to work with no canvas to tell.
        list = model->guideList();
    }
    list->addHorizontalGuide(std::make_shared<ZDManualGuide>(1, false), nullptr);
    EXPECT_EQ(list->horizontalGuides().size(), 1u);
}

}  // namespace
