#include <cmath>
#include <limits>

#include "ControlTestSupport.h"
#include "DravelShapes/ModelNotifications.h"
#include "gadgets.subproj/ZDModeController.h"

using namespace controltest;

namespace {

class ViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) portfolio.addModelAtIndex(static_cast<std::size_t>(i), nullptr);
        a = portfolio.models()[0];
        b = portfolio.models()[1];
        c = portfolio.models()[2];
        vm.setPortfolio(&portfolio);
    }
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> a, b, c;
    DravelViewModel vm;
};

TEST_F(ViewModelTest, SwitchingCanvasesKeepsOneSelectionPerCanvasAndNotifiesWithTheCanvas) {
    NotificationCounter will(CurrentModelWillChangeNotification, &vm);
    NotificationCounter did(CurrentModelDidChangeNotification, &vm);
    NotificationCounter selection(SelectionDidChangeNotification);

    vm.setCurrentModel(a);
    ASSERT_NE(vm.currentSelection(), nullptr);
    EXPECT_EQ(vm.currentSelection()->model(), a.get());
    EXPECT_EQ(will.count, 1);
    EXPECT_EQ(did.count, 1);
    ASSERT_EQ(selection.count, 1);
    EXPECT_EQ(selection.objects.back(), a.get());  // the canvas, not the view model
    auto first = vm.currentSelection();

    vm.setCurrentModel(b);
    EXPECT_EQ(selection.objects.back(), b.get());
    vm.setCurrentModel(a);
    EXPECT_EQ(vm.currentSelection(), first);  // the earlier selection object comes back
    EXPECT_EQ(vm.modelSelections().size(), 2u);

    // The same canvas again: nothing at all.
    int before = will.count + did.count + selection.count;
    vm.setCurrentModel(a);
    EXPECT_EQ(will.count + did.count + selection.count, before);
}

TEST_F(ViewModelTest, DisabledNotificationsSilenceCanvasAndSelectionButNotZoom) {
    vm.setCurrentModel(a);
    vm.setDisableNotifications(true);
    NotificationCounter did(CurrentModelDidChangeNotification);
    NotificationCounter selection(SelectionDidChangeNotification);
    NotificationCounter zoom(ZoomLevelDidChangeNotification, &vm);
    vm.setCurrentModel(b);
    vm.setCurrentSelection(std::make_shared<ZDSelection>(b.get()));
    EXPECT_EQ(did.count, 0);
    EXPECT_EQ(selection.count, 0);
    vm.setZoomLevel(2.0);
    EXPECT_EQ(zoom.count, 1);
}

TEST_F(ViewModelTest, ZoomLevelsAreKeptPerCanvasWithTheLastPositiveLevel) {
    vm.setCurrentModel(a);
    NotificationCounter zoom(ZoomLevelDidChangeNotification, &vm);

    // A canvas never seen gets its record with the initial values.
    EXPECT_DOUBLE_EQ(vm.zoomLevelForModel(c.get()), 1.0);
    EXPECT_FALSE(vm.fitInWindowForModel(c.get()));
    EXPECT_EQ(vm.settingsForModel(c.get()).scrollRect().size.width, 0);

    vm.setZoomLevel(2.0);
    EXPECT_DOUBLE_EQ(vm.lastZoomLevel(), 1.0);
    EXPECT_EQ(zoom.count, 1);
    vm.setZoomLevel(2.0);  // same level: no notice, last level unchanged
    EXPECT_EQ(zoom.count, 1);
    EXPECT_DOUBLE_EQ(vm.lastZoomLevel(), 1.0);

    vm.setZoomLevel(0.0);
    EXPECT_DOUBLE_EQ(vm.lastZoomLevel(), 2.0);
    vm.setZoomLevel(1.5);  // from 0: the last level stays what it was
    EXPECT_DOUBLE_EQ(vm.lastZoomLevel(), 2.0);

    // A canvas that is not current changes its record silently.
    int seen = zoom.count;
    vm.setZoomLevel(4.0, b.get());
    EXPECT_EQ(zoom.count, seen);
    EXPECT_DOUBLE_EQ(vm.zoomLevelForModel(b.get()), 4.0);
    EXPECT_DOUBLE_EQ(vm.zoomLevelForModel(a.get()), 1.5);

    // No number, infinity and below zero are no zoom: refused without a notice.
    seen = zoom.count;
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -1.0}) vm.setZoomLevel(bad);
    EXPECT_EQ(zoom.count, seen);
    EXPECT_DOUBLE_EQ(vm.zoomLevelForModel(a.get()), 1.5);
}

TEST_F(ViewModelTest, ScrollRectAndFitAreStoredPerCanvas) {
    vm.setCurrentModel(a);
    vm.setScrollRect({10, 20, 300, 200});
    vm.setScrollRect({1, 2, 3, 4}, b.get());
    vm.setFitInWindow(true, b.get());
    EXPECT_EQ(vm.scrollRect().origin.x, 10);
    EXPECT_EQ(vm.settingsForModel(b.get()).scrollRect().size.height, 4);
    EXPECT_TRUE(vm.fitInWindowForModel(b.get()));
    EXPECT_FALSE(vm.fitInWindow());
    EXPECT_EQ(vm.modelSettings().size(), 2u);
}

TEST_F(ViewModelTest, SettingsNeverKeepACanvasAliveNorMatchOneThatIsGone) {
    auto loose = ZDModel::makeModel();
    ZDModel* raw = loose.get();
    vm.setZoomLevel(3.0, raw);
    std::weak_ptr<ZDModel> weak = loose;
    loose.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(vm.modelSettings().front()->model(), nullptr);
}

TEST_F(ViewModelTest, ReadsWithNoCurrentCanvasShareOneRecord) {
    for (int i = 0; i < 3; ++i) {
        (void)vm.zoomLevel();
        (void)vm.scrollRect();
        (void)vm.fitInWindow();
    }
    vm.setZoomLevel(2.0);
    EXPECT_EQ(vm.modelSettings().size(), 1u);
    EXPECT_DOUBLE_EQ(vm.zoomLevel(), 2.0);
    vm.setCurrentModel(a);
    EXPECT_DOUBLE_EQ(vm.zoomLevel(), 1.0);  // a canvas never matches the record of none
    EXPECT_EQ(vm.modelSettings().size(), 2u);
}

TEST_F(ViewModelTest, RemovedGraphicsDropOtherCanvasesSelectionsOnly) {
    auto g = addBox(b.get(), 0, 0);
    auto onA = addBox(a.get(), 0, 0);
    vm.setCurrentModel(b);
    vm.currentSelection()->selectGraphic(g);
    vm.setCurrentModel(a);
    vm.currentSelection()->selectGraphic(onA);
    ASSERT_EQ(vm.modelSelections().size(), 2u);

    // The model reports g removed while a is current: b's stored selection goes,
    // a's selection stays (the window deselects there itself).
    fnd::Value info;
    info.set(GraphicKey, identityValue(g.get()));
    vm.modelRemovedGraphic({ModelRemovedGraphicsNotification, b.get(), info});
    ASSERT_EQ(vm.modelSelections().size(), 1u);
    EXPECT_EQ(vm.modelSelections().front()->model(), a.get());

    // A removal naming the current canvas's graphic leaves its selection alone.
    fnd::Value many;
    many.set(GraphicsKey, fnd::array({fnd::Value(identityValue(onA.get()))}));
    vm.modelRemovedGraphic({ModelRemovedGraphicsNotification, a.get(), many});
    EXPECT_EQ(vm.modelSelections().size(), 1u);
}

TEST_F(ViewModelTest, DeselectAllForgetsSelectionsAndInspectablesAreNeverNone) {
    vm.setCurrentModel(a);
    auto g = addBox(a.get(), 0, 0);
    vm.currentSelection()->selectGraphic(g);
    ASSERT_EQ(vm.inspectableGraphics().size(), 1u);
    vm.selectionForModel(b.get());
    vm.deselectAllGraphics();
    EXPECT_TRUE(vm.currentSelection()->isEmpty());
    EXPECT_TRUE(vm.modelSelections().empty());
    EXPECT_TRUE(vm.inspectableGraphics().empty());
    auto fresh = vm.selectionForModel(a.get());
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(fresh, vm.currentSelection());  // made for the current canvas, so it became current
}

// A click after a presentation (which deselects all) clears and selects
// through the current selection while the status text asks the view model
// for the canvas's selection: the object the click holds must stay current.
TEST_F(ViewModelTest, AfterDeselectAllTheCurrentCanvasKeepsItsSelectionObject) {
    vm.setCurrentModel(a);
    auto g = addBox(a.get(), 0, 0);
    vm.currentSelection()->selectGraphic(g);
    vm.selectionForModel(b.get());
    vm.deselectAllGraphics();
    ZDSelection* held = vm.currentSelection().get();
    int changes = 0;
    fnd::ObserverToken token = fnd::NotificationCenter::defaultCenter().addObserver(
        SelectionDidChangeNotification, nullptr, [&](const fnd::Notification&) { ++changes; });
    EXPECT_EQ(vm.selectionForModel(a.get()).get(), held);
    EXPECT_EQ(vm.currentSelection().get(), held);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(vm.modelSelections().size(), 1u);
    // Another canvas's selection was forgotten: it is made afresh.
    auto other = vm.selectionForModel(b.get());
    EXPECT_NE(other.get(), held);
    EXPECT_EQ(vm.currentSelection().get(), held);
    held->selectGraphic(g);
    EXPECT_EQ(vm.inspectableGraphics().size(), 1u);
}

TEST_F(ViewModelTest, ReadOnlyIsPassedToTheModeController) {
    auto mc = std::make_shared<ZDModeController>(nullptr);
    DravelViewModel withTools(mc);
    withTools.setReadOnly(true);
    EXPECT_TRUE(mc->isReadOnly());
    EXPECT_EQ(withTools.currentTool(), mc->currentTool());
}

}  // namespace
