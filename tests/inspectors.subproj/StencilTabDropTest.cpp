// Stencil files dropped on a tab strip's buttons: a new tab beside them, a
// pane in the tab under the pointer, refusals, identifiers kept free, the
// ring while over the buttons, and the arrangement read back.
#include <gtest/gtest.h>

#include "ZorvInspector/ZIMatrix.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "kit/DraggingSession.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "stencils/ZDIStencil.h"
#include "stencils/ZDStencilTab.h"
#include "tests/inspectors.subproj/PaneTestSupport.h"

using namespace panetest;

namespace {

// Simulates drags of stencil files onto a strip of three tabs, "Object", "Type" and the stencils'
// own, shown in a window 296 points wide. A drop goes from a private pasteboard through the window
// to the button row, which either changes the strip's tabs and panes or refuses. The tests then
// read the strip, the panes and the row's ring. The registry must know the stencil tabs before the
// view is built, and the strip's layout callback keeps the buttons in step with its tabs.
const std::string kShapes = "/stencils/My Shapes.dvstencil";
// The identifier the first pane of kShapes gets. Further panes of the same file add ".2", ".3" and
// so on to it, so it also serves as a prefix to find them.
const std::string kBase = std::string(ZDIStencil::StencilInspectorIdentifier) + ".%4D%79 %53%68%61%70%65%73";

class StencilTabDropTest : public PaneFixture {
protected:
    void SetUp() override {
        PaneFixture::SetUp();
        // The stencil tabs as the application hands them to the registry.
        ZDInspectorRegistry::inspectorRegistryForMainWindow()->setStencilTabs(&stencilTabs);
        std::string error;
        // Each tab starts with a single pane, so a second pane in a tab can only come from a drop.
        strip = ZDTabbedInspector::makeWithDictionary(
            fnd::dict({{"class", "ZDTabbedInspector"},
                       {"identifier", "com.zorvworks.ZorvDravel.inspector.test"},
                       {"tabs", fnd::Array{groupDictionary("Object", {paneDictionary("A")}),
                                           groupDictionary("Type", {paneDictionary("D")}),
                                           groupDictionary(StencilInspectorGroupIdentifier, {paneDictionary("S")})}}}),
            &error);
        ASSERT_NE(strip, nullptr) << error;
        window = std::make_unique<kit::Window>(draw::Rect{100, 100, 296, 700});
        auto v = std::make_unique<ZDTabbedInspectorView>(draw::Rect{0, 0, 296, 700}, strip.get());
        // The pointer is taken before the window becomes the view's owner below.
        view = v.get();
        // The callback reads the view member when it runs, so it also serves a test that puts
        // another view in its place.
        strip->onLayout = [this] { view->reloadTabs(); };
        window->setContentView(std::move(v));
        view->reloadTabs();
    }
    // The order matters: the callback and the view let go of the strip first, then the window with
    // its view is freed, then the strip. The registry drops its pointer to stencilTabs before that
    // member goes away with the fixture, and work still queued in the run loop is removed before
    // it can reach freed objects.
    void TearDown() override {
        strip->onLayout = nullptr;
        view->setTabbedInspector(nullptr);
        window.reset();
        strip.reset();
        ZDInspectorRegistry::inspectorRegistryForMainWindow()->setStencilTabs(nullptr);
        fnd::RunLoop::main().removeAllPending();
        PaneFixture::TearDown();
    }
    // A pasteboard of its own for each drag keeps data of an earlier one out. The type is declared
    // before its data is set.
    kit::Pasteboard& carrying(const std::string& data) {
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        pb.declareTypes({ZDIStencil::StencilInspectorDragType}, nullptr);
        pb.setData(data, ZDIStencil::StencilInspectorDragType);
        return pb;
    }
    // A point of the button row in window coordinates, x from the row's left.
    draw::Point onButtons(double x) { return view->buttonMatrix()->convertPointToView({x, 16}, nullptr); }
    // Beside the three buttons: the room of a new tab at the row's right end.
    draw::Point beside() { return onButtons(296.0 - ZDTabbedInspectorView::NewTabRoomWidth / 2); }
    // Gives the operation the drop ended with: copy when the strip took the file, none when it
    // refused.
    kit::DragOperation drop(const std::string& data, draw::Point at) {
        return kit::testing::simulateDrop(*window, at, carrying(data), kit::DragOperationCopy);
    }
    // The tab must exist, since the result is dereferenced unchecked.
    ZDContainingInspector& group(const std::string& tab) { return *strip->groupWithIdentifier(tab); }
    ZDStencilTabDrops stencilTabs;
    std::unique_ptr<ZDTabbedInspector> strip;
    std::unique_ptr<kit::Window> window;
    // Belongs to the window, or to the window's new content view once a test has replaced it.
    ZDTabbedInspectorView* view = nullptr;
};

TEST_F(StencilTabDropTest, ADropBesideTheButtonsMakesASelectedTabShowingTheStencil) {
    int posted = 0;
    {
        // The observer lasts as long as this token. The inner block ends it right after the drop,
        // so later notices are not counted.
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            FloatingInfoConfigurationNotification, strip.get(), [&](const fnd::Notification&) { ++posted; });
        EXPECT_EQ(drop(kShapes, beside()), kit::DragOperationCopy);
    }
    ASSERT_EQ(strip->tabIdentifiers().size(), 4u);
    // A new tab is added at the end of the strip.
    const std::string tab = strip->tabIdentifiers().back();
    EXPECT_EQ(strip->selectedTabIdentifiers(), std::vector<std::string>{tab});
    // The tab is named after the file, without folder and extension.
    EXPECT_EQ(strip->displayNameForTab(tab), "My Shapes");
    ASSERT_EQ(group(tab).inspectors().size(), 1u);
    auto* pane = dynamic_cast<ZDIStencilInspector*>(group(tab).inspectors().front().get());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->identifier(), kBase);
    EXPECT_EQ(pane->stencils(), std::vector<std::string>{kShapes});
    // At least one notice is asked for, as a drop may change the arrangement in more than one
    // step.
    EXPECT_GE(posted, 1);
    // Drag mode is over: no slot, no ring.
    EXPECT_FALSE(strip->isActiveDrag());
    EXPECT_EQ(view->buttonMatrix()->dropTargetColumn(), -1);
}

TEST_F(StencilTabDropTest, ADropOnATabButtonJoinsThatTabAndTheStencilsTabRefuses) {
    // The points divide the row into four places of 296 / 4 = 74, the last one for a new tab. One
    // and a half places are 111, the middle of the second, which is "Type".
    EXPECT_EQ(drop(kShapes, onButtons(296.0 * 1.5 / 4)), kit::DragOperationCopy);
    EXPECT_EQ(strip->tabIdentifiers().size(), 3u);
    ASSERT_EQ(group("Type").inspectors().size(), 2u);
    EXPECT_EQ(group("Type").inspectors().back()->identifier(), kBase);
    EXPECT_EQ(strip->selectedTabIdentifiers(), std::vector<std::string>{"Type"});

    // Two and a half places are 185, the middle of the third, the stencils' own tab. The refusal
    // must leave both its panes and the number of tabs as they were.
    EXPECT_EQ(drop(kShapes, onButtons(296.0 * 2.5 / 4)), kit::DragOperationNone);
    EXPECT_EQ(group(StencilInspectorGroupIdentifier).inspectors().size(), 1u);
    EXPECT_EQ(strip->tabIdentifiers().size(), 3u);
}

TEST_F(StencilTabDropTest, DataThatNamesNoStencilFileIsRefused) {
    // In turn: no data, a path that is not absolute, a file URL without a path, a line break
    // inside the path, and a URL that is not a file URL.
    for (const std::string& bad : {std::string(), std::string("relative/A.dvstencil"), std::string("file://"),
                                  std::string("/a\nb.dvstencil"), std::string("http://host/A.dvstencil")}) {
        EXPECT_EQ(drop(bad, beside()), kit::DragOperationNone) << bad;
        EXPECT_EQ(strip->tabIdentifiers().size(), 3u) << bad;
        EXPECT_FALSE(strip->isActiveDrag());
    }
    // The URL form of the path is taken too, and comes back as the plain path.
    EXPECT_EQ(ZDStencilTab::stencilPathOnPasteboard(carrying("file://" + kShapes)), kShapes);
}

TEST_F(StencilTabDropTest, AStripMadeWithoutStencilTabsTakesNoStencil) {
    // Cleared before the second view is built, so that this view is made without them.
    ZDInspectorRegistry::inspectorRegistryForMainWindow()->setStencilTabs(nullptr);
    auto bare = std::make_unique<ZDTabbedInspectorView>(draw::Rect{0, 0, 296, 700}, strip.get());
    // The old view lets go of the strip before the new content view takes its place, and the
    // member moves on first so that nothing uses the old one.
    view->setTabbedInspector(nullptr);
    view = bare.get();
    window->setContentView(std::move(bare));
    view->reloadTabs();
    EXPECT_EQ(drop(kShapes, beside()), kit::DragOperationNone);
    EXPECT_EQ(drop(kShapes, onButtons(296.0 * 1.5 / 4)), kit::DragOperationNone);
    EXPECT_EQ(strip->tabIdentifiers().size(), 3u);
    EXPECT_EQ(group("Type").inspectors().size(), 1u);
}

TEST_F(StencilTabDropTest, TheSameStencilAgainGetsAFreeIdentifier) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(drop(kShapes, beside()), kit::DragOperationCopy);
    std::vector<std::string> ids;
    // Walks the tabs in strip order, so the identifiers come in the order of the drops. The rfind
    // at position 0 tests for the prefix.
    for (const auto& g : strip->groups())
        for (const auto& p : g->inspectors())
            if (p->identifier().rfind(kBase, 0) == 0) ids.push_back(p->identifier());
    EXPECT_EQ(ids, (std::vector<std::string>{kBase, kBase + ".2", kBase + ".3"}));
}

TEST_F(StencilTabDropTest, TheButtonOrSlotUnderTheDragIsRinged) {
    ZIMatrix* buttons = view->buttonMatrix();
    // A ringed column of -1 stands for no ring: the third button is the stencils' tab and refuses.
    // Column 3 is the place after the three buttons, where the new tab would go.
    struct Case {
        double x;
        int ringed;
    } cases[] = {{buttons->cellFrameAtRow(0, 0).midX(), 0}, {buttons->cellFrameAtRow(0, 2).midX(), -1},
                 {296.0 - ZDTabbedInspectorView::NewTabRoomWidth / 2, 3}};
    for (const Case& c : cases) {
        kit::Pasteboard& pb = carrying(kShapes);
        // The steps of a drag over the row, then its leaving.
        struct Info : kit::DraggingInfo {
            // The least a drag has to tell the row: a fixed point, the pasteboard and a source
            // that allows copying.
            draw::Point at;
            kit::Pasteboard* pb;
            draw::Point draggingLocation() const override { return at; }
            kit::Pasteboard* draggingPasteboard() const override { return pb; }
            kit::DragOperation draggingSourceOperationMask() const override { return kit::DragOperationCopy; }
            kit::View* draggingSource() const override { return nullptr; }
        } info;
        info.at = onButtons(c.x);
        info.pb = &pb;
        // Called directly because the ring exists during the drag, and a whole simulated drop
        // would have cleared it already.
        const kit::DragOperation op = buttons->draggingEntered(info);
        EXPECT_EQ(op, c.ringed < 0 ? kit::DragOperationNone : kit::DragOperationCopy) << c.x;
        // Drag mode is on even over the button that refuses.
        EXPECT_TRUE(strip->isActiveDrag());
        EXPECT_EQ(buttons->dropTargetColumn(), c.ringed) << c.x;
        buttons->draggingExited(&info);
        EXPECT_FALSE(strip->isActiveDrag());
        EXPECT_EQ(buttons->dropTargetColumn(), -1);
    }
}

TEST_F(StencilTabDropTest, TheArrangementComesBackFromTheConfiguration) {
    ASSERT_EQ(drop(kShapes, beside()), kit::DragOperationCopy);
    // Half a place is 37, the middle of the first button, so this file joins "Object".
    ASSERT_EQ(drop("/stencils/Arrows.dvstencil", onButtons(296.0 * 0.5 / 4)), kit::DragOperationCopy);
    const fnd::Value saved = strip->configuration();
    std::string error;
    // The second strip is built from the saved value alone while the first still exists, so the
    // two can be compared directly.
    auto again = ZDTabbedInspector::makeWithDictionary(saved, &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->tabIdentifiers(), strip->tabIdentifiers());
    EXPECT_EQ(again->selectedTabIdentifiers(), strip->selectedTabIdentifiers());
    const std::string tab = again->tabIdentifiers().back();
    EXPECT_EQ(again->displayNameForTab(tab), "My Shapes");
    auto* restored = dynamic_cast<ZDIStencilInspector*>(again->groupWithIdentifier(tab)->inspectors().front().get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->identifier(), kBase);
    EXPECT_EQ(restored->stencils(), std::vector<std::string>{kShapes});
    auto& object = *again->groupWithIdentifier("Object");
    // The pane "A" it began with, then the dropped one behind it.
    ASSERT_EQ(object.inspectors().size(), 2u);
    auto* arrows = dynamic_cast<ZDIStencilInspector*>(object.inspectors().back().get());
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(arrows->stencils(), std::vector<std::string>{"/stencils/Arrows.dvstencil"});
}

}  // namespace
