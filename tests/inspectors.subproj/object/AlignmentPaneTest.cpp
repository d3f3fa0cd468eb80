// The Alignment pane: which buttons are enabled for a selection and a
// reference (selection or canvas, one choice for every pane), the canvas's
// gaps shown and used, and the named steps its buttons make.
#include <gtest/gtest.h>

#include "../PaneTestSupport.h"
#include "DravelScale/ZDScale.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/object/ZDIAlign.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/SegmentedControl.h"

namespace {

// Hosts a group with a single Alignment pane. The tests call the pane's actions directly and close
// the automatic undo group after each one, so that the undo stack can be read step by step.
class AlignmentPaneTest : public panetest::PaneFixture {
protected:
    void SetUp() override {
        PaneFixture::SetUp();
        // At one point to the point, a number typed or shown in a gap field equals the number
        // stored on the canvas, so the tests can compare 7 with 7.
        ASSERT_TRUE(canvas->displayScale()->setScaleString("1pt=1pt", nullptr).ok());
        registerGeometryInspectorPanes();
        // The reference is static state of ZDIAlign and outlives a test, so it is put back to the
        // selection here and again in TearDown.
        ZDIAlign::setAlignsToCanvas(false);
        group = makeGroup();
        // Borrowed from the group: the pointer is good only as long as the group lives.
        pane = dynamic_cast<ZDIAlign*>(group->inspectors().at(0).get());
        ASSERT_TRUE(pane);
    }
    void TearDown() override {
        forgetModifiers();
        ZDIAlign::setAlignsToCanvas(false);
        // Released before the base's own teardown, so the group does not outlive what the base
        // takes down.
        group.reset();
        PaneFixture::TearDown();
    }
    // The last event taken stays the application's current event: a plain
    // one takes the place of an Option click, so that later panes reading
    // the modifiers see none held.
    static void forgetModifiers() {
        kit::Application& app = kit::Application::shared();
        app.postEvent(kit::Event::other(kit::EventType::ApplicationDefined));
        // The time limit is the present moment, so the call takes the event just posted and does
        // not wait for another.
        app.nextEventMatchingMask(kit::EventMasks::Any, fnd::RunLoop::main().now());
    }
    std::unique_ptr<ZDContainingInspector> makeGroup() {
        return ZDContainingInspector::fromDictionary(panetest::groupDictionary(
            "com.zorvworks.ZorvDravel.inspectorGroup.object",
            {fnd::dict({{"class", "ZDIAlign"}, {"identifier", "com.zorvworks.ZorvDravel.AlignInspector"}})}));
    }
    std::shared_ptr<ShapedGraphic> shapeAt(draw::Rect r, bool locked = false) {
        auto g = shape();
        g->setBounds(r, nullptr);
        // Locked last, after the frame is in place, so the lock has no say in where the shape
        // starts.
        if (locked) g->setIsLocked(true, nullptr);
        return g;
    }
    void inspect(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        group->inspectObjects(setOf(graphics));
        // Closes whatever automatic group is open, so that the next button action gets an undo
        // group of its own and can be counted alone.
        undo.endAutomaticGroupIfOpen();
    }
    void chooseCanvas(bool on) {
        // Segment 1 is the canvas and segment 0 the selection. The action is called by hand after
        // the segment is set, because it is the action that is given the control to read.
        pane->pageOrCanvasAlignSegmentedControl->setSelectedSegment(on ? 1 : 0);
        pane->pageOrCanvasAction(pane->pageOrCanvasAlignSegmentedControl);
    }

    std::unique_ptr<ZDContainingInspector> group;
    ZDIAlign* pane = nullptr;
};

// Saved workspaces of earlier versions name the pane's class ZDIAlignment:
// they still load it, and it is saved back under its own name.
TEST_F(AlignmentPaneTest, ThePaneLoadsUnderEitherNameAndIsSavedAsZDIAlign) {
    for (const char* name : {"ZDIAlign", "ZDIAlignment"}) {
        SCOPED_TRACE(name);
        auto g = ZDContainingInspector::fromDictionary(panetest::groupDictionary(
            "com.zorvworks.ZorvDravel.inspectorGroup.object",
            {fnd::dict({{"class", name}, {"identifier", "com.zorvworks.ZorvDravel.AlignInspector"}})}));
        ASSERT_EQ(g->inspectors().size(), 1u);
        auto* p = dynamic_cast<ZDIAlign*>(g->inspectors().at(0).get());
        ASSERT_NE(p, nullptr);
        // The identifier comes back as it was given, while the class is written as ZDIAlign even
        // for the pane loaded as ZDIAlignment.
        const fnd::Value saved = p->configuration();
        EXPECT_EQ(saved["class"].stringValue(), "ZDIAlign");
        EXPECT_EQ(saved["identifier"].stringValue(), "com.zorvworks.ZorvDravel.AlignInspector");
    }
}

TEST_F(AlignmentPaneTest, ButtonsAreEnabledByTheCountOfAlignableGraphics) {
    // Against the selection, aligning needs two unlocked graphics and the grid needs one.
    // Distributing needs three unlocked, or two unlocked and exactly one locked: 2 and 1 enables
    // it, 2 and 2 does not. Against the canvas one unlocked graphic is enough for all three, but a
    // locked one alone enables nothing.
    struct Case {
        int unlocked, locked;
        bool canvas;
        bool align, distribute, grid;
    } cases[] = {
        {0, 0, false, false, false, false}, {1, 0, false, false, false, true}, {1, 0, true, true, true, true},
        {2, 0, false, true, false, true},   {2, 1, false, true, true, true},   {3, 0, false, true, true, true},
        {2, 2, false, true, false, true},   {0, 1, true, false, false, false},
    };
    // Shapes of earlier rows stay on the canvas. The counts in a row are those of the set
    // inspected, not of the layer.
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<Graphic>> graphics;
        // Unlocked shapes stand 30 apart and 20 wide, with the locked ones in a second row at y
        // 50, so none of one row's shapes overlap.
        for (int i = 0; i < c.unlocked; ++i) graphics.push_back(shapeAt({double(i) * 30, 0, 20, 20}));
        for (int i = 0; i < c.locked; ++i) graphics.push_back(shapeAt({double(i) * 30, 50, 20, 20}, true));
        inspect(graphics);
        // Called for both values, since the choice is shared and would carry over: the row {1, 0,
        // true} leaves the canvas chosen, and the next row needs the selection again.
        chooseCanvas(c.canvas);
        const std::string what = std::to_string(c.unlocked) + " unlocked, " + std::to_string(c.locked) + " locked" +
                                 (c.canvas ? ", canvas" : "");
        EXPECT_EQ(pane->alignColumnLeftButton->isEnabled(), c.align) << what;
        EXPECT_EQ(pane->makeRowButton->isEnabled(), c.align) << what;
        EXPECT_EQ(pane->distributeColumnButton->isEnabled(), c.distribute) << what;
        EXPECT_EQ(pane->snapToGridButton->isEnabled(), c.grid) << what;
        // Only locked graphics: the pane base disables every control.
        EXPECT_EQ(pane->pageOrCanvasAlignSegmentedControl->isEnabled(), c.unlocked > 0 || c.locked == 0) << what;
    }
}

TEST_F(AlignmentPaneTest, AReadOnlyDocumentDisablesEveryButton) {
    auto a = shapeAt({0, 0, 20, 20});
    auto b = shapeAt({40, 10, 20, 20});
    // Set before inspecting, so the pane meets the read-only state when it reads the selection.
    // Two unlocked shapes would otherwise enable the align and stacking buttons, as the table in
    // the test above has it.
    portfolio->setReadOnly(true);
    inspect({a, b});
    for (kit::Button* button : {pane->alignColumnLeftButton, pane->distributeRowButton, pane->snapToGridButton, pane->makeColumnButton})
        EXPECT_FALSE(button->isEnabled());
    portfolio->setReadOnly(false);
}

TEST_F(AlignmentPaneTest, AlignButtonsStoreTheAlignmentAndMakeOneNamedStep) {
    auto a = shapeAt({0, 0, 20, 20});
    auto b = shapeAt({40, 10, 30, 20});
    // Left out of the inspected set; its frame is compared at the end to show that the actions
    // reach only what is inspected.
    auto locked = shapeAt({100, 100, 10, 10}, true);
    inspect({a, b});
    pane->alignColumn(pane->alignColumnRightButton);
    undo.endAutomaticGroupIfOpen();
    // The stored number follows the button: the right button of the column stores 2, the top
    // button of the row stores 0.
    EXPECT_EQ(canvas->columnAlignment(), 2);
    // The widths differ, 20 and 30, so equal right edges cannot be mistaken for equal left edges.
    EXPECT_DOUBLE_EQ(a->geometricBounds().origin.x + 20, b->geometricBounds().origin.x + 30) << "right edges meet";
    EXPECT_EQ(undo.undoActionName(), "Align Column");
    // Storing the alignment on the canvas and moving the shapes together make one step, not two.
    EXPECT_EQ(undo.undoStackDepth(), 1u);
    pane->alignRow(pane->alignRowTopButton);
    undo.endAutomaticGroupIfOpen();
    EXPECT_EQ(canvas->rowAlignment(), 0);
    EXPECT_DOUBLE_EQ(a->geometricBounds().origin.y, b->geometricBounds().origin.y);
    EXPECT_EQ(undo.undoActionName(), "Align Row");
    // Calls the action itself rather than clicking, so it runs whatever the button's enabled state
    // is.
    pane->distributeRow(pane->distributeRowButton);
    undo.endAutomaticGroupIfOpen();
    EXPECT_EQ(locked->geometricBounds(), (draw::Rect{100, 100, 10, 10}));
}

TEST_F(AlignmentPaneTest, ATypedGapIsStoredBeforeStacking) {
    auto a = shapeAt({0, 0, 20, 20});
    auto b = shapeAt({5, 100, 20, 20});
    inspect({a, b});
    // Only the text is set and the field's own action is not sent, so makeColumn has to take the
    // gap from the field before it stacks.
    pane->columnSpacingField->setStringValue("7");
    pane->makeColumn(pane->makeColumnButton);
    undo.endAutomaticGroupIfOpen();
    EXPECT_DOUBLE_EQ(canvas->spaceBetweenObjectsInColumn(), 7);
    // The first shape runs from y 0 to 20, and 20 plus the gap of 7 puts the second at 27.
    EXPECT_DOUBLE_EQ(b->geometricBounds().origin.y, 27) << "the stack uses the typed gap";
    // The field is filled again from the canvas, which shows that 7 was stored and is not just the
    // typed text left standing.
    group->setNeedsUpdate();
    EXPECT_DOUBLE_EQ(pane->columnSpacingField->doubleValue(), 7);
    pane->rowSpacingField->setStringValue("-4");
    // Here the gap is committed through the field's own action, with no stacking.
    pane->rowSpacingFieldAction(pane->rowSpacingField);
    EXPECT_DOUBLE_EQ(canvas->spaceBetweenObjectsInRow(), -4) << "gaps may be negative";
}

TEST_F(AlignmentPaneTest, TheCanvasChoiceIsSharedByEveryPane) {
    // A second group stands for another window's pane. It is inspected before the choice changes,
    // so its first pictures and tips are those for the selection.
    auto other = makeGroup();
    auto* second = dynamic_cast<ZDIAlign*>(other->inspectors().at(0).get());
    auto a = shapeAt({0, 0, 20, 20});
    inspect({a});
    other->inspectObjects(setOf({a}));
    EXPECT_EQ(second->imageNameOf(second->alignRowTopButton), "alignRowTopTemplate");
    EXPECT_EQ(second->alignRowTopButton->toolTip(), "Align top edges");
    chooseCanvas(true);
    EXPECT_TRUE(ZDIAlign::alignsToCanvas());
    // The static choice is already changed, but the second pane swaps its pictures, tips and
    // segment when it is next updated.
    other->setNeedsUpdate();
    EXPECT_EQ(second->imageNameOf(second->alignRowTopButton), "alignCanvasRowTopTemplate");
    EXPECT_EQ(second->alignRowTopButton->toolTip(), "Align to the top of the canvas");
    EXPECT_EQ(second->pageOrCanvasAlignSegmentedControl->selectedSegment(), 1);
    EXPECT_EQ(second->imageNameOf(second->makeColumnButton), "") << "keeps its own picture";
}

}  // namespace

namespace {

TEST_F(AlignmentPaneTest, AnAlignmentThatMovesNothingStillNamesItsStep) {
    auto a = shapeAt({0, 0, 20, 20});
    auto b = shapeAt({0, 40, 20, 20});  // left edges already meet
    inspect({a, b});
    // Both shapes are 20 wide at x 0, so their right edges meet at 20 as well and nothing moves.
    // The step comes from the canvas's stored alignment changing to 2.
    pane->alignColumn(pane->alignColumnRightButton);
    undo.endAutomaticGroupIfOpen();
    EXPECT_EQ(canvas->columnAlignment(), 2);
    EXPECT_EQ(undo.undoActionName(), "Align Column");
    const std::size_t steps = undo.undoStackDepth();
    // The second time the stored alignment is already 2, so neither the canvas nor a shape changes
    // and the depth stays the same.
    pane->alignColumn(pane->alignColumnRightButton);
    undo.endAutomaticGroupIfOpen();
    EXPECT_EQ(undo.undoStackDepth(), steps) << "nothing changed: no step";
}

}  // namespace

#include "ZorvFoundation/ZFPreference.h"
#include "helpers.subproj/AlignHelper.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"

namespace {

// Each align button's menu item does what an Option-click on the button
// does (the other reference), from the same start, for both settings of
// the reference preference; it is named after the reference it will use.
TEST_F(AlignmentPaneTest, EachAlignButtonsMenuItemDoesWhatItsOptionClickDoes) {
    auto preference = ZFPreference::preferenceForKey(AlignHelper::BehaviorPreferenceKey,
                                                     fnd::Value(AlignHelper::FirstSelectedObject));
    // The title names the reference the item will use, which is the opposite of the stored one:
    // with the first selected object stored, the item reads "Align to Farthest Object".
    struct Reference {
        const char* stored;
        const char* title;
    };
    const Reference references[] = {{AlignHelper::FirstSelectedObject, "Align to Farthest Object"},
                                    {AlignHelper::Selection, "Align to First Selected Object"}};
    kit::Application& app = kit::Application::shared();
    // Three shapes selected in this order; answers their frames after the alignment.
    auto run = [&](int button, bool byMenu, const std::string& title) {
        auto g = makeGroup();
        auto* p = dynamic_cast<ZDIAlign*>(g->inspectors().at(0).get());
        // The first selected shape lies between the other two for each edge and centre, so the
        // references cannot agree by chance: the left edges are 60, 0 and 200, the tops 50, 0 and
        // 120.
        std::vector<std::shared_ptr<Graphic>> shapes{shapeAt({60, 50, 20, 20}), shapeAt({0, 0, 30, 10}),
                                                     shapeAt({200, 120, 10, 40})};
        g->inspectObjects(setOf(shapes));
        kit::Window window(draw::Rect{100, 100, 296, 400});
        window.setContentView(g->takeView());
        if (!p->isExpanded()) p->expand();
        // The pane is expanded and laid out before the button's bounds are read, as the event
        // location is worked out from them.
        g->layoutInspectorViews();
        window.makeKeyAndOrderFront();
        kit::Button* buttons[] = {p->alignColumnLeftButton, p->alignColumnCenterButton, p->alignColumnRightButton,
                                  p->alignRowTopButton,     p->alignRowCenterButton,    p->alignRowBottomButton};
        kit::Button* b = buttons[button];
        const draw::Rect r = b->bounds();
        // The button's centre in window coordinates, where mouse events carry their location.
        const draw::Point at = b->convertPointToView({r.midX(), r.midY()}, nullptr);
        if (byMenu) {
            kit::Menu* menu = b->menuForEvent(kit::Event::mouse(kit::EventType::RightMouseDown, at, &window));
            EXPECT_NE(menu, nullptr);
            if (menu && menu->numberOfItems() == 1) {
                kit::MenuItem* item = menu->itemAt(0);
                EXPECT_TRUE(p->validateMenuItem(*item));
                EXPECT_EQ(item->title(), title);
                item->target()->tryToPerform(item->action(), item);
            }
        } else {
            // The press tracks to the release, which is then the current event: Option held.
            const unsigned option = kit::EventModifierFlags::Option;
            // The release is queued before the press is sent: mouseDown tracks inside the call and
            // needs a release to find, or it would not return.
            app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, at, &window, option));
            b->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at, &window, option));
            // Drops what is left in the queue, so the next run does not start with this one's
            // events.
            app.discardEventsMatchingMask(kit::EventMasks::Any);
        }
        undo.endAutomaticGroupIfOpen();
        std::vector<draw::Rect> frames;
        for (auto& s : shapes) frames.push_back(s->geometricBounds());
        window.orderOut(nullptr);
        return frames;
    };
    for (const Reference& ref : references) {
        preference->setStringValue(ref.stored);
        for (int button = 0; button < 6; ++button) {
            SCOPED_TRACE(std::string(ref.stored) + ", button " + std::to_string(button));
            // Each run makes new shapes in the same three frames, so the two lists of results can
            // be compared directly.
            const auto byClick = run(button, false, ref.title);
            const auto byMenu = run(button, true, ref.title);
            EXPECT_EQ(byMenu, byClick);
        }
    }
    // The two references give different results: the items are not plain alignments.
    preference->setStringValue(AlignHelper::FirstSelectedObject);
    // The same button under the two settings must give different frames; without this, the
    // comparisons above would also hold for an item that ignored the reference.
    const auto other = run(0, true, "Align to Farthest Object");
    preference->setStringValue(AlignHelper::Selection);
    EXPECT_NE(run(0, true, "Align to First Selected Object"), other);
    // The preference is shared with later tests, so the value used as its default above is put
    // back.
    preference->setStringValue(AlignHelper::FirstSelectedObject);

    // Aligning to the canvas: the items are disabled.
    inspect({shapeAt({0, 0, 10, 10}), shapeAt({50, 50, 10, 10})});
    ASSERT_NE(pane->pageOrCanvasAlignSegmentedControl, nullptr);
    // Checked first with the selection as reference, so that the refusal below can only come from
    // choosing the canvas.
    ASSERT_TRUE(pane->validateMenuItem(*pane->alignColumnLeftButton->menuForEvent(
        kit::Event::mouse(kit::EventType::RightMouseDown, {0, 0}, nullptr))->itemAt(0)));
    chooseCanvas(true);
    kit::Menu* menu = pane->alignColumnLeftButton->menuForEvent(
        kit::Event::mouse(kit::EventType::RightMouseDown, {0, 0}, nullptr));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(pane->validateMenuItem(*menu->itemAt(0)));
}

}  // namespace
