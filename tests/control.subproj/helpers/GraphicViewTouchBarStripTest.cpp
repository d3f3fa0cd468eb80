// The strip under the toolbar that shows the canvas view's Touch Bar: the
// current bar, popovers, stored customisations and the shown setting, on
// its own and in a document window.

#include "tests/control.subproj/ControlTestSupport.h"

#include <cmath>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "foundation/Log.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "helpers.subproj/CanvasCommands.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/GraphicViewTouchBar.h"
#include "tests/helpers.subproj/TouchBarTestSupport.h"
#include "control.subproj/GraphicViewTouchBarStrip.h"
#include "inspectors.subproj/controls/HFillView.h"
#include "kit/ColorWell.h"
#include "kit/Event.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/TouchBarItems.h"
#include "kit/Window.h"

namespace {

using controltest::ControlTest;
using Ids = std::vector<std::string>;
const std::string Flex = kit::TouchBarItemIdentifierFlexibleSpace;

// Opens a document window and builds a Touch Bar for its canvas view through the inherited driver.
// The view member is inherited too, and SetUp reads the canvas from it only after makeBar has run.
class TouchBarTest : public ControlTest, public touchbartest::TouchBarDriver {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        GraphicViewPasteboard::registerCommands();
        installCanvasCommands();
        wc = open();
        ASSERT_NE(wc->graphicView(), nullptr);
        makeBar(wc->graphicView());
        canvas = view->graphModel();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the bar was made for a view of the window, so it is dropped
        // before the base fixture cleans up.
        dropBar();
        ControlTest::TearDown();
    }
    std::shared_ptr<Graphic> addLine() { return addLineTo(canvas); }

    DravelWindowController* wc = nullptr;
    ZDModel* canvas = nullptr;
};
// ---- the strip

class TouchBarStripTest : public TouchBarTest {
protected:
    void SetUp() override {
        TouchBarTest::SetUp();
        // Written before the strip is made, so these tests start with the strip shown whatever
        // value the defaults held. TearDown removes the key again.
        fnd::UserDefaults::standardUserDefaults().setBool(GraphicViewTouchBarStrip::ShowTouchBarKey, true);
        strip = std::make_unique<GraphicViewTouchBarStrip>(draw::Rect{0, 0, 1000, 34}, view);
    }
    void TearDown() override {
        // The strip was built on the view, so it is destroyed before the base class drops the bar
        // and cleans up.
        strip.reset();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(GraphicViewTouchBarStrip::ShowTouchBarKey);
        TouchBarTest::TearDown();
    }
    // The item views now showing, from left to right. Views that stretch in width are left out, so
    // flexible spaces don't enter the counts.
    std::vector<kit::View*> visibleItems() const {
        std::vector<kit::View*> out;
        for (const auto& v : strip->row()->subviews())
            if (!v->isHidden() && !(v->autoresizingMask() & kit::View::WidthSizable)) out.push_back(v.get());
        // Sorted by position because the order of the subviews need not be the order on screen.
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->frame().origin.x < b->frame().origin.x; });
        return out;
    }
    std::unique_ptr<GraphicViewTouchBarStrip> strip;
};

TEST_F(TouchBarStripTest, ShowsTheCurrentBarAndANarrowStripHidesItemsFromTheRight) {
    auto shape = controltest::addBox(canvas, 10, 10);
    select({shape});
    // This strip is built by the test and not by the window, so the test tells it about each
    // change of selection.
    strip->windowSelectionDidChange();
    GraphicViewTouchBar* supplier = strip->touchBar();
    ASSERT_NE(supplier, nullptr);
    EXPECT_EQ(strip->shownIdentifiers(), supplier->shapeSelectionTouchBar()->defaultItemIdentifiers());
    // Colours give two pickers; the seven others one view each.
    EXPECT_EQ(visibleItems().size(), 9u);
    const std::vector<kit::View*> all = visibleItems();
    // At 69 an item, a width of 355 holds five items (345) with 10 to spare. A sixth would need
    // 414, so four of the nine have to hide.
    strip->setFrame({0, 0, 69 * 5 + 10, 34});
    const std::vector<kit::View*> narrow = visibleItems();
    ASSERT_EQ(narrow.size(), 5u);
    // Compares the view pointers: the five left over must be the same views as before and the
    // leftmost ones, not rebuilt copies.
    for (std::size_t i = 0; i < narrow.size(); ++i) EXPECT_EQ(narrow[i], all[i]) << i;
    strip->setFrame({0, 0, 1000, 34});
    EXPECT_EQ(visibleItems().size(), 9u);

    // Nothing selected: the empty-selection bar between its flexible spaces.
    select({});
    strip->windowSelectionDidChange();
    EXPECT_EQ(strip->shownIdentifiers(), supplier->emptySelectionTouchBar()->defaultItemIdentifiers());
    const auto items = visibleItems();
    ASSERT_EQ(items.size(), 3u);
    // Three items of 69 take 207, so half the group is 103.5 and the first should start near 396.5
    // in a strip 1000 wide. The tolerance leaves about one point for rounding.
    EXPECT_NEAR(items[0]->frame().origin.x + 69 * 1.5, 500, 1.01);  // centred by the stretching spaces
}

TEST_F(TouchBarStripTest, APopoverReplacesTheItemsUntilCloseOrEscape) {
    auto shape = controltest::addBox(canvas, 10, 10);
    select({shape});
    strip->windowSelectionDidChange();
    GraphicViewTouchBar* supplier = strip->touchBar();
    auto rotate = std::dynamic_pointer_cast<kit::PopoverTouchBarItem>(
        supplier->touchBarMakeItemForIdentifier(*supplier->currentTouchBar(), "touchBar.Rotate"));
    ASSERT_TRUE(rotate);
    // The strip is the item's host, which is how a click on the item's button ends up showing the
    // popover in the strip.
    EXPECT_EQ(rotate->popoverHost(), strip.get());
    // Its button opens it.
    static_cast<kit::Control*>(rotate->view())->performClick(nullptr);
    EXPECT_EQ(strip->shownPopover(), rotate.get());
    ASSERT_NE(strip->closeButton(), nullptr);
    // While a popover is open, shownIdentifiers gives the popover's items in place of those of the
    // bar below it.
    EXPECT_EQ(strip->shownIdentifiers(), Ids{"touchBar.RotateSlider"});
    // Escape ends it.
    strip->keyDown(kit::Event::key(kit::EventType::KeyDown, "\x1b", "\x1b", 0, 0, false, nullptr));
    EXPECT_EQ(strip->shownPopover(), nullptr);
    EXPECT_FALSE(rotate->isPopoverShown());
    EXPECT_EQ(strip->shownIdentifiers(), supplier->shapeSelectionTouchBar()->defaultItemIdentifiers());

    // The stencil popover (in no bar) reports its hide; its close button ends it.
    strip->chooseShapeFromStencil(nullptr);
    // Taken from the supplier's cache, since no bar lists this item and it can't be reached
    // through the current bar.
    auto* stencil = dynamic_cast<kit::PopoverTouchBarItem*>(supplier->cachedItem("touchBar.ChooseStencil"));
    ASSERT_NE(stencil, nullptr);
    EXPECT_TRUE(stencil->didHide());
    EXPECT_EQ(strip->shownPopover(), stencil);
    // Observing lasts as long as the popover is shown: true here, and false once the close button
    // has ended it.
    EXPECT_TRUE(stencil->isObserving());
    strip->closeButton()->performClick(nullptr);
    EXPECT_EQ(strip->shownPopover(), nullptr);
    EXPECT_FALSE(stencil->isObserving());
}

TEST_F(TouchBarStripTest, AStoredCustomisationIsShownUntilItIsRemoved) {
    auto shape = controltest::addBox(canvas, 10, 10);
    select({shape});
    GraphicViewTouchBarStrip::installCustomizationStore();
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    const std::string key = GraphicViewTouchBarStrip::customizationKey("com.zorvworks.ZorvDravel.ShapeSelection");
    // The key is a fixed prefix, a space and the bar's identifier. The exact text is checked
    // because a changed key would no longer find customisations stored under the old one.
    EXPECT_EQ(key, "ZDTouchBarItems com.zorvworks.ZorvDravel.ShapeSelection");
    defaults.setObject(key, fnd::Value(fnd::Array{fnd::Value(std::string("touchBar.Lock")),
                                                  fnd::Value(std::string("touchBar.MoveBack"))}));
    // The stored list is picked up when the strip is told of a selection change, so the call is
    // needed after storing the value and again after removing it.
    strip->windowSelectionDidChange();
    EXPECT_EQ(strip->shownIdentifiers(), (Ids{"touchBar.Lock", "touchBar.MoveBack"}));
    EXPECT_EQ(visibleItems().size(), 2u);
    defaults.removeObjectForKey(key);
    strip->windowSelectionDidChange();
    EXPECT_EQ(strip->shownIdentifiers(), strip->touchBar()->shapeSelectionTouchBar()->defaultItemIdentifiers());
    // The store belongs to the TouchBar class and not to this strip, so it is cleared to keep it
    // from later tests.
    kit::TouchBar::setCustomizationStore(nullptr);
}

TEST_F(TouchBarStripTest, TheShownSettingIsRememberedAndReachesEveryStrip) {
    // A second strip on the same view, to show that the static setter and the toggle of one strip
    // both reach the other.
    GraphicViewTouchBarStrip other(draw::Rect{0, 0, 500, 34}, view);
    EXPECT_FALSE(strip->isHidden());
    GraphicViewTouchBarStrip::setTouchBarShown(false);
    EXPECT_TRUE(strip->isHidden());
    EXPECT_TRUE(other.isHidden());
    EXPECT_FALSE(fnd::UserDefaults::standardUserDefaults().boolForKey(GraphicViewTouchBarStrip::ShowTouchBarKey));
    // The setting is false at this point, so the toggle turns it on for both strips.
    strip->toggleStripShown();
    EXPECT_FALSE(strip->isHidden());
    EXPECT_FALSE(other.isHidden());
}

}  // namespace

// ---- the strip of a document window

class TouchBarWindowTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().setBool(GraphicViewTouchBarStrip::ShowTouchBarKey, true);
        // Both the setting and the installation come before open(), so the window gets its strip
        // while it is being made and the lookup below can find it.
        GraphicViewTouchBarStrip::install();
        wc = open();
        view = wc->graphicView();
        ASSERT_NE(view, nullptr);
        strip = dynamic_cast<GraphicViewTouchBarStrip*>(ZDTouchBarStrip::of(*wc));
        ASSERT_NE(strip, nullptr);
        // With grouping by event off, the tests open and close the undo groups themselves and
        // decide exactly when a group ends.
        view->undoManager()->setGroupsByEvent(false);
    }
    void TearDown() override {
        // The base fixture cleans up first; the strip maker, the customisation store and the
        // setting are shared by the whole process and are reset after it.
        ControlTest::TearDown();
        ZDTouchBarStrip::setMaker(nullptr);
        kit::TouchBar::setCustomizationStore(nullptr);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(GraphicViewTouchBarStrip::ShowTouchBarKey);
    }
    void select(const std::shared_ptr<Graphic>& g) {
        ZDSelection* s = view->selection();
        // The begin and end calls make the clearing and the selecting one change, so nothing
        // reacts to the empty selection in between. display() then lets the window reload for the
        // new one.
        s->beginSelectionChange();
        s->clearSelection();
        s->selectGraphics({g});
        s->endSelectionChange();
        display();
    }
    DravelWindowController* wc = nullptr;
    GraphicView* view = nullptr;
    GraphicViewTouchBarStrip* strip = nullptr;
};

TEST_F(TouchBarWindowTest, TheResizeSliderDrivenInStepsScalesFromTheSizeAtTheSelection) {
    auto shape = controltest::addBox(view->graphModel(), 100, 100);  // 50 x 40
    select(shape);
    GraphicViewTouchBar* bar = strip->touchBar();
    ASSERT_NE(bar, nullptr);
    auto resize = std::dynamic_pointer_cast<kit::PopoverTouchBarItem>(
        bar->touchBarMakeItemForIdentifier(*bar->currentTouchBar(), "touchBar.Resize"));
    ASSERT_TRUE(resize);
    // Opening the popover makes its slider, which is why the slider can be found in the cache on
    // the next line.
    static_cast<kit::Control*>(resize->view())->performClick(nullptr);
    auto* slider = dynamic_cast<kit::SliderTouchBarItem*>(bar->cachedItem("touchBar.ResizeSlider"));
    ASSERT_NE(slider, nullptr);
    fnd::UndoManager* um = view->undoManager();
    // Each step changes the graphic, and the window reloads its inspectors in between.
    for (double value : {0.25, 0.5, 0.75, 1.0}) {
        // Setting the value alone doesn't resize anything, so the test calls the slider's action
        // itself, inside its own undo group.
        slider->setDoubleValue(value);
        um->beginUndoGrouping();
        bar->_touchBarResizeSliderChanged(slider);
        um->endUndoGrouping();
        display();
        // The value is a power of two applied to the width at selection: 0.5 gives about 70.7 and
        // 1 gives 100. Scaling from the current width each time would end near 283, as the steps
        // add up to 2.5.
        EXPECT_NEAR(shape->geometricBounds().size.width, 50 * std::exp2(value), 1e-4) << value;
        // The reload after a step must leave the slider where it is, because the selection is
        // still the same. Going back to 0 would lose the place in the middle of a drag.
        EXPECT_NEAR(slider->doubleValue(), value, 1e-6) << value;
    }
    EXPECT_NEAR(shape->geometricBounds().size.width, 100, 1e-4);
    EXPECT_NEAR(shape->geometricBounds().size.height, 80, 1e-4);
    // A real change of the selection starts again from the sizes it finds.
    select(controltest::addBox(view->graphModel(), 300, 100));
    // Zero stands for a factor of one, so the new graphic starts at its own size.
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 0);
}

TEST_F(TouchBarWindowTest, TheFirstShapeBarOfAWindowShowsTheSelectionsColours) {
    auto shape = controltest::addBox(view->graphModel(), 100, 100);
    const draw::Color pink = draw::Color::calibratedRGB(1, 0.7, 0.8), blue = draw::Color::calibratedRGB(0, 0, 1);
    // The colours are set before the shape is selected, so no later style change can bring them to
    // the items. They have to be read from the selection when the items are made.
    shape->setFillStyle(FillStyleElement::fillWithColor(pink), nullptr);
    shape->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithColor(blue), nullptr);
    // The strip's items are made when the shape bar first shows: they show
    // the shape's colours from the start, not their own defaults.
    select(shape);
    GraphicViewTouchBar* bar = strip->touchBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->currentTouchBar(), bar->shapeSelectionTouchBar());
    // Reads the cached items, which are the ones the strip made for itself, and not new ones made
    // by the test.
    auto* fill = dynamic_cast<kit::ColorPickerTouchBarItem*>(bar->cachedItem("touchBar.FillColor"));
    auto* stroke = dynamic_cast<kit::ColorPickerTouchBarItem*>(bar->cachedItem("touchBar.StrokeColor"));
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(fill->color(), pink);
    EXPECT_EQ(stroke->color(), blue);
    EXPECT_TRUE(fill->isEnabled());
}

TEST_F(TouchBarWindowTest, AnUndoGroupClosedWithANewSelectionTakesTheReferenceSizesOfThatSelection) {
    auto first = controltest::addBox(view->graphModel(), 100, 100);  // 50 x 40
    select(first);
    GraphicViewTouchBar* bar = strip->touchBar();
    ASSERT_NE(bar, nullptr);
    auto resize = std::dynamic_pointer_cast<kit::PopoverTouchBarItem>(
        bar->touchBarMakeItemForIdentifier(*bar->currentTouchBar(), "touchBar.Resize"));
    ASSERT_TRUE(resize);
    static_cast<kit::Control*>(resize->view())->performClick(nullptr);
    auto* slider = dynamic_cast<kit::SliderTouchBarItem*>(bar->cachedItem("touchBar.ResizeSlider"));
    ASSERT_NE(slider, nullptr);
    fnd::UndoManager* um = view->undoManager();
    // A command that adds a graphic and selects it in one undo group (paste,
    // duplicate): the group closes before the window reloads for the selection.
    const std::size_t records = fnd::backtraceRecordCount();
    um->beginUndoGrouping();
    auto second = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 100, 30, 20});
    view->graphModel()->addGraphic(second, um);
    // The selection is changed by hand because select() also calls display(), which would reload
    // the window before the undo group closes and hide the order under test.
    ZDSelection* s = view->selection();
    s->beginSelectionChange();
    s->clearSelection();
    s->selectGraphics({second});
    s->endSelectionChange();
    um->endUndoGrouping();
    EXPECT_EQ(fnd::backtraceRecordCount(), records) << fnd::lastBacktraceRecord().message;
    // Checked before display(): closing the group must already have moved the slider back to 0 for
    // the new selection.
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 0);
    display();
    // The slider scales the new graphic from its own size.
    slider->setDoubleValue(1);
    um->beginUndoGrouping();
    bar->_touchBarResizeSliderChanged(slider);
    um->endUndoGrouping();
    // A value of 1 doubles 30 x 20 to 60 x 40. Sizes kept from the first graphic would give 100 x
    // 80, and the first graphic itself must stay 50 wide.
    EXPECT_NEAR(second->geometricBounds().size.width, 60, 1e-4);
    EXPECT_NEAR(second->geometricBounds().size.height, 40, 1e-4);
    EXPECT_NEAR(first->geometricBounds().size.width, 50, 1e-4);
    EXPECT_EQ(fnd::backtraceRecordCount(), records);
}
