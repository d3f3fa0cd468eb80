// The mode controller as the document window holds it: the tool objects
// shared by two windows, the palette in the window's toolbar, and the text
// tool's defaults the window answers from it.

#include "tests/control.subproj/canvas/CanvasInteractionSupport.h"

#include <algorithm>
#include <map>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "draw/Targets.h"
#include "draw/Image.h"
#include "gadgets.subproj/ZDPenTool.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/StickyMatrix.h"
#include "gadgets.subproj/ZDBezierPointsTool.h"
#include "gadgets.subproj/ZDBrowseTool.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDHandTool.h"
#include "gadgets.subproj/ZDMagnetTool.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "gadgets.subproj/ZDToolsMenu.h"
#include "gadgets.subproj/ZDToolPaletteView.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/Toolbar.h"
#include "support/RealLoopSteps.h"
#include "tests/gadgets.subproj/ToolPaletteSupport.h"

#include <unistd.h>
#include "canvas/GraphicViewDirectEditing.h"

using namespace controltest;
using namespace interactiontest;

namespace {

fnd::UserDefaults& defaults() { return fnd::UserDefaults::standardUserDefaults(); }

// ---- switching

class Modes : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        defaults().setInteger(StickyBehaviorPreferenceKey, 1);
    }
    ZDTool* tool(const char* label) { return modes()->toolWithLabel(label); }
    StickyMatrix& palette() { return modes()->matrixView(); }
    void clickButton(const char* label) { toolpalette::clickButton(*modes(), label); }
    void hold(const std::string& k) { toolpalette::postKey(kit::EventType::KeyDown, k, wc->window()); }
    void release(const std::string& k) { toolpalette::postKey(kit::EventType::KeyUp, k, wc->window()); }
    void drawBox(double x = 100) { dragPath({x, 100}, {{x + 40, 130}}); }
};

TEST_F(Modes, TwoWindowsShareTheToolObjectsButNotTheCurrentTool) {
    auto first = doc;  // the fixture's document stays open
    DravelWindowController* other = open();
    std::swap(doc, first);
    ASSERT_NE(other, wc);
    ZDModeController* second = other->modeController();
    EXPECT_EQ(second->toolWithLabel("Shape"), tool("Shape"));
    modes()->switchToTool(tool("Shape"), true);
    EXPECT_EQ(toolLabel(), "Shape");
    EXPECT_EQ(second->currentTool()->label(), "Selection");
    // The inspect flag is the tool's own, so it shows in both.
    EXPECT_TRUE(second->toolWithLabel("Shape")->isInspecting());
    second->switchToSelectionMode();
    EXPECT_FALSE(tool("Shape")->isInspecting());
    if (other->window()) other->window()->orderOut();
}

// The real event loop and clock, ended by a timer; an alarm bounds a stall.
class ModesRealLoop : public Modes {
protected:
    void SetUp() override {
        Modes::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        Modes::TearDown();
    }
};

TEST_F(ModesRealLoop, TheToolbarPaletteAndAHeldKeySwitchToolsInTheProgramsOwnRun) {
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    ASSERT_NE(toolbar, nullptr);
    ZDToolPaletteView* palette = nullptr;
    for (const auto& item : toolbar->items())
        if (item->itemIdentifier() == "DrawingMode") palette = dynamic_cast<ZDToolPaletteView*>(item->view());
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(palette->segmentCount()), modes()->matrixView().buttons().size());
    std::vector<std::string> seen;
    const std::string s = "s";
    const std::size_t before = canvas->allGraphics().size();
    testsupport::runRealLoopSteps(app, {
        [&] { palette->clickSegment(2); },  // the line tool
        [&] {
            seen.push_back(toolLabel());
            app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, 0, 0, false, wc->window()));
        },
        [&] {
            seen.push_back(toolLabel());
            post(kit::EventType::LeftMouseDown, {100, 100});
            post(kit::EventType::LeftMouseDragged, {150, 140});
            post(kit::EventType::LeftMouseUp, {150, 140});
        },
        [&] { app->postEvent(kit::Event::key(kit::EventType::KeyUp, s, s, 0, 0, false, wc->window())); },
        [&] { seen.push_back(toolLabel()); },
    });
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(seen, (std::vector<std::string>{"Line", "Shape", "Line"}));
    EXPECT_EQ(canvas->allGraphics().size(), before + 1);  // the held shape tool drew once
    EXPECT_EQ(palette->segmentCount(), static_cast<int>(modes()->matrixView().buttons().size()));
}

}  // namespace

namespace {

// The palette's item in the toolbar is as large as its row of 28-point
// buttons, never stretched to the bar's height, and follows the row when
// the divider expands or collapses it.
// What the window hears from the keyboard shortcuts, the tools and the
// desktop, until its document goes.
TEST_F(Modes, ThePaletteAndTheToolFollowShortcutsPicturesAndTheApplicationsActivation) {
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    ASSERT_NE(toolbar, nullptr);
    ZDToolPaletteView* view = nullptr;
    for (const auto& i : toolbar->items())
        if (i->itemIdentifier() == "DrawingMode") view = dynamic_cast<ZDToolPaletteView*>(i->view());
    ASSERT_NE(view, nullptr);
    ZDTool* text = tool("Text");
    const auto segment = [&] {
        const auto& buttons = palette().buttons();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->tool() == text) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(segment(), 0);
    const char32_t was = text->hotKey();
    auto& center = fnd::NotificationCenter::defaultCenter();
    // A key changed in the shortcuts window shows in the tool tip at once.
    text->setHotKey('j');
    center.post("KeyboardShortcutsChanged", nullptr);
    EXPECT_EQ(view->toolTipForSegment(segment()), text->toolTip());
    EXPECT_NE(view->toolTipForSegment(segment()).find("(j)"), std::string::npos) << view->toolTipForSegment(segment());
    text->setHotKey(was);
    center.post("KeyboardShortcutsChanged", nullptr);
    EXPECT_EQ(view->toolTipForSegment(segment()).find("(j)"), std::string::npos);

    // A tool's new picture redraws the palette.
    int redrawn = 0;
    const int owner = 0;
    palette().setPresenter(&owner, [&] { ++redrawn; }, [](StickyButton&) {});
    center.post(ZDToolIconDidChangeNotification, tool("Style Brush"));
    EXPECT_EQ(redrawn, 1);
    palette().removePresenter(&owner);

    // Coming back to the program wakes the current tool; leaving it drops
    // the canvas's hover target.
    struct Recorder : ZDTool {
        Recorder() : ZDTool("Recorder") {}
        void becomeActiveToolInView(GraphicView&) override { ++woken; }
        int woken = 0;
    };
    auto* recorder = static_cast<Recorder*>(modes()->addTool(std::make_unique<Recorder>()));
    modes()->setCurrentTool(recorder, true);
    center.post(kit::ApplicationDidBecomeActiveNotification, app);
    EXPECT_EQ(recorder->woken, 1);
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 40, 40});
    canvas->addGraphic(shape, nullptr);
    // Every target the view shows goes: the hover target, the connection
    // target and the tool's highlight.
    auto other = ShapedGraphic::graphicWithShapeName("Circle", {200, 100, 40, 40});
    canvas->addGraphic(other, nullptr);
    gv->setHoverTargetGraphic(shape.get());
    gv->directEditing().setTargetGraphicForLine(other.get(), 1);
    gv->setHoverTargetGraphic(other, ZDTargetHighlightOutline);
    ASSERT_EQ(gv->targetGraphic(), shape.get());
    ASSERT_EQ(gv->directEditing().lineTarget(), other.get());
    ASSERT_EQ(gv->hoverTargetGraphic(), other);
    center.post(kit::ApplicationDidResignActiveNotification, app);
    EXPECT_EQ(gv->targetGraphic(), nullptr);
    EXPECT_EQ(gv->directEditing().lineTarget(), nullptr);
    EXPECT_EQ(gv->hoverTargetGraphic(), nullptr);

    // So does choosing another tool: the new tool starts with no target.
    gv->setHoverTargetGraphic(shape.get());
    gv->directEditing().setTargetGraphicForLine(other.get(), 1);
    gv->setHoverTargetGraphic(other, ZDTargetHighlightOutline);
    modes()->switchToTool(tool("Shape"), true);
    EXPECT_EQ(gv->targetGraphic(), nullptr);
    EXPECT_EQ(gv->directEditing().lineTarget(), nullptr);
    EXPECT_EQ(gv->hoverTargetGraphic(), nullptr);
    // The view's one target, outlined whole, and cleared in every form.
    gv->directEditing().setTargetGraphicForLine(other.get(), 1);
    gv->setTargetGraphic(shape.get());
    EXPECT_EQ(gv->directEditing().lineTarget(), nullptr);
    EXPECT_EQ(gv->hoverTargetGraphic(), shape);
    EXPECT_EQ(gv->targetHighlightMode(), ZDTargetHighlightOutline);
    gv->setTargetGraphic(nullptr);
    EXPECT_EQ(gv->hoverTargetGraphic(), nullptr);
    modes()->setCurrentTool(recorder, true);

    // At the end of the program the window controller is let go.
    center.post(kit::ApplicationWillTerminateNotification, app);
    EXPECT_EQ(modes()->controller(), nullptr);
    modes()->setController(wc);
    // A window whose document went hears none of it.
    modes()->invalidate();
    center.post(kit::ApplicationDidBecomeActiveNotification, app);
    EXPECT_EQ(recorder->woken, 1);
}

TEST_F(Modes, ThePalettesToolbarItemKeepsTheRowsSizeAsItExpandsAndCollapses) {
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    ASSERT_NE(toolbar, nullptr);
    std::shared_ptr<kit::ToolbarItem> item;
    for (const auto& i : toolbar->items())
        if (i->itemIdentifier() == "DrawingMode") item = i;
    ASSERT_TRUE(item);
    auto* view = dynamic_cast<ZDToolPaletteView*>(item->view());
    ASSERT_NE(view, nullptr);
    const bool wasExpanded = defaults().boolForKey(ExpandedToolsPreferenceKey);
    std::vector<double> widths;
    for (int turn = 0; turn < 3; ++turn) {
        if (turn > 0) {
            StickyButton* divider = palette().dividerButton();
            ASSERT_NE(divider, nullptr);
            palette().mouseDownOnButton(*divider, {6, 10});
            app->processEvents();
        }
        const draw::Size row = view->frame().size;
        EXPECT_DOUBLE_EQ(row.height, 28) << turn;
        EXPECT_EQ(item->maxSize(), row) << turn;
        EXPECT_EQ(item->minSize(), row) << turn;
        toolbar->bridge();
        if (auto at = toolbar->rectOfItemInContentView(*item)) {
            EXPECT_DOUBLE_EQ(at->height(), 28) << turn;
            EXPECT_DOUBLE_EQ(at->width(), row.width) << turn;
        }
        widths.push_back(row.width);
    }
    EXPECT_NE(widths[0], widths[1]) << "the divider changed the row";
    EXPECT_EQ(widths[0], widths[2]) << "and back";
    EXPECT_EQ(defaults().boolForKey(ExpandedToolsPreferenceKey), wasExpanded);
}

using TextToolDefaults = Modes;

// The text tool's defaults, for the window and its mode controller alike:
// the font and colour of the first character of the prototype's text; no
// font and black for a prototype without text.
TEST_F(TextToolDefaults, AreTheFontAndColourOfThePrototypesFirstCharacter) {
    auto* text = dynamic_cast<SolidGraphic*>(modes()->textToolPrototype().get());
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->textArea(), nullptr);
    const draw::AttributedString kept = text->textArea()->contents();
    draw::TextAttributes first;
    first.font = draw::Font::withNameOrFallback("Courier", 21);
    first.foregroundColor = draw::Color::calibratedRGB(0.8, 0.1, 0.1, 1);
    draw::TextAttributes rest;
    rest.font = draw::Font::withNameOrFallback("Helvetica", 9);
    rest.foregroundColor = draw::Color::calibratedRGB(0, 0.5, 0, 1);
    draw::AttributedString s("Ab", first);
    s.setAttributes(rest, {1, 1});
    text->textArea()->setContents(s, nullptr);
    for (auto font : {modes()->defaultFontFromTextToolPrototype(), wc->defaultFontFromTextToolPrototype()}) {
        ASSERT_TRUE(font);
        EXPECT_EQ(font->pointSize(), 21);
    }
    EXPECT_EQ(modes()->defaultTextColorFromTextToolPrototype(), *first.foregroundColor);
    EXPECT_EQ(wc->defaultTextColorFromTextToolPrototype(), *first.foregroundColor);
    text->textArea()->setContents(draw::AttributedString(), nullptr);
    EXPECT_FALSE(modes()->defaultFontFromTextToolPrototype());
    EXPECT_FALSE(wc->defaultFontFromTextToolPrototype());
    EXPECT_EQ(wc->defaultTextColorFromTextToolPrototype(), draw::Color::blackColor());
    text->textArea()->setContents(kept, nullptr);
}

}  // namespace
