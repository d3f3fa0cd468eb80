// The switching rules of the mode controller on a canvas view of its own
// ("Sticky Behavior", held and tapped hot keys, digits, selection changes,
// presentation) and the palette's buttons, on the manual clock.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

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
#include "tests/gadgets.subproj/ToolPaletteSupport.h"
#include "kit/Application.h"
#include "kit/Menu.h"

using namespace canvashost;

namespace {

// Drives a window's mode controller with key, mouse, palette and menu input, then reads back which
// tool is current and whether it is sticky. Most tests go to a known tool, act once on the canvas
// and see whether the tool stays or gives way to Selection. The sticky preference and the expanded
// flag live in the shared user defaults, and the tools in the shared tool list, so state can reach
// beyond one test. That is why SetUp writes the preference anew, and why a test that shortens the
// tool list or changes the shape styles puts them back at its end.
fnd::UserDefaults& defaults() { return fnd::UserDefaults::standardUserDefaults(); }

// Order is kept, so a comparison also checks the sequence in which a window offers its tools.
std::vector<std::string> labels(const std::vector<ZDTool*>& tools) {
    std::vector<std::string> out;
    for (ZDTool* t : tools) out.push_back(t->label());
    return out;
}

// ---- switching

class Modes : public ToolCanvasHostTest {
protected:
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        setCanvasArea({640, 560});  // a document window's on the test screen
        // Tests below end with 0, 2 or 5 in this preference. Writing 1 here keeps the outcome of a
        // test from depending on which one ran before it.
        defaults().setInteger(StickyBehaviorPreferenceKey, 1);
    }
    // Gives null for a label the window does not offer, as Selection is in a read-only window.
    ZDTool* tool(const char* label) { return modes()->toolWithLabel(label); }
    StickyMatrix& palette() { return modes()->matrixView(); }
    void clickButton(const char* label) { toolpalette::clickButton(*modes(), label); }
    // Sends the key down alone, so the tool counts as held until release sends the matching key
    // up.
    void hold(const std::string& k) { toolpalette::postKey(kit::EventType::KeyDown, k, window()); }
    void release(const std::string& k) { toolpalette::postKey(kit::EventType::KeyUp, k, window()); }
    // Drags out a box 40 by 30 with its top left corner at (x, 100). Tests that draw several pass
    // values of x 100 apart, so the boxes never touch.
    void drawBox(double x = 100) { dragPath({x, 100}, {{x + 40, 130}}); }
};

// The tool a graphic's style belongs to: text alone (no fill, no line, no
// image) is the text tool's; a picture makes it a shape again, a drawn
// outline the pen's; lines are the line tool's.
TEST_F(Modes, EachGraphicGoesToTheToolThatMakesIt) {
    // Each argument is one thing the choice of tool may depend on, so two cases can differ in a
    // single trait.
    auto shape = [](bool fill, bool stroke, const char* text, bool picture, bool bezier) {
        std::shared_ptr<Graphic> g;
        if (bezier) {
            // The pen's prototype belongs to the shared tool. The copy takes the changes made
            // below, and the prototype stays as it was.
            g = dynamic_cast<ZDGraphicTool&>(*ZDToolManager::sharedToolManager().firstToolOfClass<ZDPenTool>())
                    .prototype()
                    ->copy();
        } else {
            g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 30});
        }
        auto* solid = dynamic_cast<SolidGraphic*>(g.get());
        // Fill, stroke and text are set in every case, even to off or empty, so the starting style
        // of the rectangle or the pen's prototype has no say in the result.
        solid->setFillStyleDraws(fill, nullptr);
        solid->setStrokeStyleDraws(stroke, nullptr);
        solid->setTextContents(text, nullptr);
        if (picture) {
            // The size and content of the bitmap do not matter; the shape only has to hold some
            // image.
            auto bitmap = draw::BitmapTarget::create({4, 4}, draw::BitmapOptions{});
            EXPECT_TRUE(bitmap);
            solid->setImageReference(ImageReference::referenceWithImage(*(*bitmap)->makeImage()), nullptr);
        }
        return g;
    };
    struct Case {
        const char* name;
        std::shared_ptr<Graphic> graphic;
        const char* tool;  // null: none
    };
    // Text alone wins over a drawn outline, but an image cancels the text rule: the outline with
    // text goes to Text, and the same outline with an image added goes back to Pen.
    const Case cases[] = {
        {"unfilled, unstroked, with text", shape(false, false, "Note", false, false), "Text"},
        {"the same with an image fill", shape(false, false, "Note", true, false), "Shape"},
        {"a drawn outline with text and an image", shape(false, false, "Note", true, true), "Pen"},
        {"a drawn outline with text alone", shape(false, false, "Note", false, true), "Text"},
        {"unfilled, unstroked, no text", shape(false, false, "", false, false), "Shape"},
        {"filled with text", shape(true, false, "Note", false, false), "Shape"},
        {"stroked with text", shape(false, true, "Note", false, false), "Shape"},
        {"a drawn outline", shape(true, true, "", false, true), "Pen"},
        {"a line", LineGraphic::lineWithPoints({{0, 0}, {40, 0}}), "Line"},
        {"a connected shape", std::make_shared<ConnectedGraphic>(), "Line"},
        {"a group", Group::groupGraphics({shape(true, true, "", false, false), shape(true, true, "", false, false)},
                                         nullptr),
         nullptr},
    };
    for (const Case& c : cases) {
        // Grouping can give back nothing, so the graphic is checked before it is dereferenced.
        ASSERT_TRUE(c.graphic) << c.name;
        ZDTool* t = modes()->toolForGraphic(*c.graphic);
        // A group belongs to no tool. It is settled here because the label check below needs a
        // tool to ask.
        if (!c.tool) {
            EXPECT_EQ(t, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->label(), c.tool) << c.name;
    }
}

TEST_F(Modes, StickyBehaviorDecidesWhetherAPaletteToolStaysAfterOneUse) {
    struct Case {
        long long preference;
        int clicks;
        bool staysAfterDrawing;
    };
    // Under 1 the second click makes the tool stay, under 0 the first one does, and under 2 no
    // number of clicks is enough. The value 5 behaves just as 1 does.
    const Case cases[] = {{1, 1, false}, {1, 2, true}, {0, 1, true}, {2, 1, false}, {2, 2, false}, {5, 1, false}, {5, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preference " << c.preference << ", clicks " << c.clicks);
        defaults().setInteger(StickyBehaviorPreferenceKey, c.preference);
        // Going back to Selection makes the next click on Shape count as the first, whatever the
        // case before left behind.
        modes()->switchToSelectionMode();
        for (int i = 0; i < c.clicks; ++i) clickButton("Shape");
        ASSERT_EQ(toolLabel(), "Shape");
        drawBox();
        EXPECT_EQ(toolLabel(), c.staysAfterDrawing ? "Shape" : "Selection");
    }
}

TEST_F(Modes, PaletteButtonsMoveByTheirBehaviourAndAThirdClickDoesNothing) {
    using S = kit::ControlState;
    struct Case {
        long long preference;
        std::vector<S> states;  // after each click
    };
    // Mixed marks a tool chosen for one use and On a sticky one. Under 1 the clicks give Mixed, On
    // and On again, so a third click does not switch the tool off.
    const Case cases[] = {{1, {S::Mixed, S::On, S::On}}, {0, {S::On, S::On}}, {2, {S::Mixed, S::Mixed}}};
    for (const Case& c : cases) {
        defaults().setInteger(StickyBehaviorPreferenceKey, c.preference);
        modes()->switchToSelectionMode();
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            clickButton("Line");
            StickyButton* b = palette().buttonForTool(tool("Line"));
            EXPECT_EQ(b->state(), c.states[i]) << "preference " << c.preference << ", click " << i + 1;
            // One button at a time.
            for (const auto& other : palette().buttons())
                if (other.get() != b) {
                    // Choosing Line must also have switched off the Selection button that was on
                    // before the first click.
                    EXPECT_EQ(other->state(), S::Off);
                }
        }
    }
    // Selection is always sticky on one click.
    defaults().setInteger(StickyBehaviorPreferenceKey, 1);
    // The preference is 1, where other tools need two clicks to become sticky.
    clickButton("Selection");
    EXPECT_TRUE(palette().isSticky());
    // Under 2, even an explicit sticky selection stays mixed.
    defaults().setInteger(StickyBehaviorPreferenceKey, 2);
    // The first flag asks for a sticky choice, and the preference still overrules it.
    palette().selectTool(tool("Shape"), true, false);
    EXPECT_EQ(palette().buttonForTool(tool("Shape"))->state(), S::Mixed);
}

TEST_F(Modes, ThePaletteStopsAtTheDividerUntilExpandedAndIsThirtyPointsAButton) {
    defaults().setBool(ExpandedToolsPreferenceKey, false);
    // The flag is stored before the palette is built, because building it is what decides how many
    // buttons it gets.
    modes()->createStickyMatrix();
    ASSERT_EQ(palette().buttons().size(), 7u);  // six tools and the divider
    EXPECT_TRUE(palette().buttons().back()->tool()->isDivider());
    // Buttons are 28 wide in steps of 30, so the sixth starts at 5 x 30 + 2 = 152.
    EXPECT_EQ(palette().buttons()[5]->frame(), (draw::Rect{152, 0, 28, 28}));
    EXPECT_EQ(palette().buttons().back()->tool()->imageName(), "DividerArrowRight");
    // The divider's button expands the set and returns to selection mode.
    clickButton("Shape");
    // Shape was chosen just before, so finding Selection afterwards shows that the divider's press
    // changed the mode and not merely the palette.
    palette().mouseDownOnButton(*palette().dividerButton(), {6, 10});
    EXPECT_TRUE(defaults().boolForKey(ExpandedToolsPreferenceKey));
    EXPECT_EQ(palette().buttons().size(), 15u);
    EXPECT_EQ(toolLabel(), "Selection");
    EXPECT_EQ(palette().dividerButton()->tool()->imageName(), "DividerArrowLeft");
    // A rebuild keeps the chosen tool and its stickiness.
    clickButton("Magnet");
    // With the preference at 1 the second click makes Magnet sticky, which gives the rebuild a
    // state other than its default to keep.
    clickButton("Magnet");
    modes()->createStickyMatrix();
    EXPECT_EQ(palette().selectedTool(), tool("Magnet"));
    EXPECT_TRUE(palette().isSticky());
}

TEST_F(Modes, ChoosingAnotherToolOnThePaletteResignsThePreviousOne) {
    // Counts how often it is told to give up the view. It does nothing else there, so the count
    // shows the controller's calls alone.
    struct Recorder : ZDTool {
        Recorder() : ZDTool("Recorder") {}
        void resignActiveToolInView(GraphicView&) override { ++resigned; }
        int resigned = 0;
    };
    // The controller takes ownership and returns the tool as its base type. The cast back is sound
    // because the object was made as a Recorder in this very call.
    auto* recorder = static_cast<Recorder*>(modes()->addTool(std::make_unique<Recorder>()));
    defaults().setBool(ExpandedToolsPreferenceKey, true);
    // An added tool gets its button when the palette is built, so the rebuild has to come before
    // the click.
    modes()->createStickyMatrix();
    clickButton("Recorder");
    ASSERT_EQ(modes()->currentTool(), recorder);
    // The mark is set by hand so that the check below can see the switch clear it.
    recorder->setIsTemporary(true);
    clickButton("Shape");
    EXPECT_EQ(recorder->resigned, 1);
    EXPECT_EQ(modes()->lastTool(), recorder);
    EXPECT_FALSE(recorder->isTemporary());
    EXPECT_TRUE(tool("Shape")->isInspecting());
}

TEST_F(Modes, ATappedHotKeyStaysOnceAndTwiceMakesItSticky) {
    key('s');
    EXPECT_EQ(toolLabel(), "Shape");
    // A tap chooses the tool for one use: it is not sticky, yet not temporary either, because the
    // key was let go before the tool was used.
    EXPECT_FALSE(modes()->isSticky());
    EXPECT_FALSE(tool("Shape")->isTemporary());
    drawBox();
    EXPECT_EQ(toolLabel(), "Selection");
    key('s');
    // The second tap comes while Shape is already current, and that is what turns the single use
    // into a sticky one.
    key('s');
    EXPECT_TRUE(modes()->isSticky());
    drawBox(200);
    EXPECT_EQ(toolLabel(), "Shape");
    // Under 0 one tap is enough.
    modes()->switchToSelectionMode();
    defaults().setInteger(StickyBehaviorPreferenceKey, 0);
    key('c');
    EXPECT_TRUE(modes()->isSticky());
}

TEST_F(Modes, HoldingTheHandOverAStickyShapeToolComesBackToItSticky) {
    key('s');
    key('s');
    ASSERT_TRUE(modes()->isSticky());
    // Enlarged four times, the canvas no longer fits the view, which gives the hand room to drag.
    gv->setZoom(4);
    display();
    hold(" ");
    EXPECT_EQ(toolLabel(), "Hand");
    EXPECT_TRUE(tool("Hand")->isTemporary());
    const draw::Rect visible = gv->visibleRect();
    // The hand is really used while the key is down, so coming back must depend on the release and
    // not on the hand being idle.
    dragPath(visible.center(), {{visible.midX() - 5, visible.midY()}});
    release(" ");
    EXPECT_EQ(toolLabel(), "Shape");
    // The stickiness is restored along with the tool; with the tool alone, Shape would give way
    // after its next box.
    EXPECT_TRUE(modes()->isSticky());
    EXPECT_FALSE(tool("Hand")->isTemporary());
}

TEST_F(Modes, AHeldTextToolGivesWayAfterItsClickAndTheReleaseChangesNothing) {
    // These are the two preferences under which one press of a key does not make a tool sticky.
    for (long long preference : {1LL, 2LL}) {
        SCOPED_TRACE(preference);
        defaults().setInteger(StickyBehaviorPreferenceKey, preference);
        modes()->switchToSelectionMode();
        hold("t");
        ASSERT_EQ(toolLabel(), "Text");
        // The click, then the key let go while the new text is open.
        post(kit::EventType::LeftMouseDown, {400, 400});
        post(kit::EventType::LeftMouseUp, {400, 400});
        // The key goes up while the new text is still being edited, so the release must not bring
        // another tool back.
        app->postEvent(kit::Event::key(kit::EventType::KeyUp, "t", "t", 0, 0, false, window()));
        app->processEvents();
        EXPECT_EQ(toolLabel(), "Selection") << preference;
        // Editing is ended and the canvas made first responder, so that the next key event goes to
        // the canvas and not to the text.
        gv->endEditing();
        window()->makeFirstResponder(gv);
        release("t");
        EXPECT_EQ(toolLabel(), "Selection") << preference;
        // Nothing is left pending: the next held key works.
        EXPECT_EQ(modes()->lastRealTool(), nullptr);
    }
}

TEST_F(Modes, DigitsCountTheToolsWithoutTheDivider) {
    // The divider is seventh in the full list, yet 7 chooses the Point Editor because dividers are
    // not counted. The digit 0 stands for the tenth tool.
    const std::pair<char32_t, const char*> cases[] = {{'1', "Selection"},   {'2', "Shape"},       {'6', "Diagramming"},
                                                      {'7', "Point Editor"}, {'9', "Style Brush"}, {'0', "Rubber Stamp"}};
    for (auto [digit, label] : cases) {
        modes()->switchToSelectionMode();
        key(digit);
        EXPECT_EQ(toolLabel(), label) << static_cast<char>(digit);
    }
    // A shorter list: past its end nothing.
    defaults().setObject(ToolOrderingPreferenceKey,
                         fnd::array({"ZDSelectionTool", "ZDShapeTool", "ZDDividerTool", "ZDLineTool"}));
    ZDToolManager::sharedToolManager().reloadTools(false);
    // Line is fourth in the stored order but third once the divider is passed over, so 4 already
    // lies beyond the end.
    EXPECT_EQ(modes()->toolForChar('3')->label(), "Line");
    EXPECT_EQ(modes()->toolForChar('4'), nullptr);
    EXPECT_EQ(modes()->toolForChar('0'), nullptr);
    // The tool list is shared by the whole process, so the default order has to be back before
    // another test uses it.
    ZDToolManager::sharedToolManager().reloadTools(true);
}

TEST_F(Modes, ModifiersPresentationAndTextEditingKeepHotKeysFromTheTools) {
    namespace F = kit::EventModifierFlags;
    // Each modifier is tried by itself, so one that lets the key through is named by the failure
    // message.
    for (unsigned flags : {unsigned(F::Command), unsigned(F::Option), unsigned(F::Control)}) {
        key('s', flags);
        EXPECT_EQ(toolLabel(), "Selection") << flags;
    }
    // Shift is allowed, but the shifted character must be the hot key itself.
    key('S', F::Shift);
    // Shift turns the key into S, and the hot key is the small s, so nothing matches.
    EXPECT_EQ(toolLabel(), "Selection");
    // Presenting: only the tools allowed there.
    gv->setPresentationMode(true);
    // The handler is called directly because its return value tells whether the key was taken: s
    // is refused while presenting, z is accepted.
    EXPECT_FALSE(modes()->handleKeyDown(kit::Event::key(kit::EventType::KeyDown, "s", "s", 0, 0, false, window())));
    EXPECT_TRUE(modes()->handleKeyDown(kit::Event::key(kit::EventType::KeyDown, "z", "z", 0, 0, false, window())));
    gv->setPresentationMode(false);
}

TEST_F(Modes, ASelectionMadeWhileAToolIsNotStickySendsTheWindowBackUnlessTheToolAllowsIt) {
    auto a = addBox(canvas, 20, 20);
    struct Case {
        const char* tool;
        const char* after;
    };
    for (const Case& c : {Case{"Shape", "Selection"}, Case{"Magnet", "Magnet"}}) {
        modes()->switchToSelectionMode();
        // Without this the box would still be selected from the first round, and selecting it
        // again in the second would be no change.
        sel->clearSelection();
        modes()->switchToTool(tool(c.tool), false);
        ASSERT_FALSE(modes()->isSticky());
        sel->selectGraphic(a);
        EXPECT_EQ(toolLabel(), c.after) << c.tool;
    }
    // An emptied selection changes nothing.
    modes()->switchToTool(tool("Shape"), false);
    // Clearing also changes the selection, but there is nothing to work on with the selection
    // tool, so Shape stays.
    sel->clearSelection();
    EXPECT_EQ(toolLabel(), "Shape");
}

// Shapes drawn with a sticky shape tool that shows its style in the
// inspectors are collected, not selected one by one; going back to the
// selection tool selects the ones on the current canvas. A shape drawn
// with the tool chosen once is selected at once.
TEST_F(Modes, ShapesDrawnWithAStickyInspectedToolAreSelectedWhenTheSelectionToolReturns) {
    modes()->switchToSelectionMode();
    clickButton("Shape");
    clickButton("Shape");
    ASSERT_TRUE(modes()->isSticky());
    // Collecting the shapes depends on both conditions, sticky and inspecting, so both are made
    // sure of before drawing.
    ASSERT_TRUE(tool("Shape")->isInspecting());
    const std::size_t before = canvas->allGraphics().size();
    drawBox(100);
    drawBox(200);
    ASSERT_EQ(canvas->allGraphics().size(), before + 2);
    EXPECT_TRUE(sel->selectedGraphics().empty());
    EXPECT_EQ(toolLabel(), "Shape");
    // Leaving the tool is what hands over the collected shapes, so the selection grows from none
    // to two in this one call.
    modes()->switchToSelectionMode();
    EXPECT_EQ(sel->selectedGraphics().size(), 2u);

    // Chosen once (not sticky): the new shape alone is selected.
    sel->clearSelection();
    clickButton("Shape");
    ASSERT_FALSE(modes()->isSticky());
    // A copy of the list from before the drag. The selected graphic must be missing from it, which
    // proves that it is the new shape and not an old one.
    const auto old = canvas->allGraphics();
    drawBox(300);
    ASSERT_EQ(sel->selectedGraphics().size(), 1u);
    EXPECT_EQ(std::find(old.begin(), old.end(), sel->selectedGraphics().front().get()), old.end());
    EXPECT_EQ(toolLabel(), "Selection");
}

// The shape tool's styles are 32 points square, the shipped ones too: a
// drag makes the size dragged, smaller or larger than that, whatever the
// style (the new shape is no smart guide to its own size); a click without
// a drag makes nothing.
TEST_F(Modes, AShapeDragMakesTheSizeDraggedAndAClickMakesNothing) {
    auto* shape = dynamic_cast<ZDGraphicTool*>(tool("Shape"));
    ASSERT_NE(shape, nullptr);
    // Stored styles would take the place of the shipped ones, so they are removed before the
    // reset.
    defaults().removeObjectForKey(shape->prototypesDefaultsKey());
    shape->resetDefaults();
    ASSERT_EQ(shape->prototype()->geometricBounds().size, (draw::Size{32, 32}));
    ASSERT_GT(shape->favorites().size(), 3u);
    struct Case {
        const char* name;
        std::size_t style;  // 0 the current style, else a favourite
        draw::Point from, to;
    };
    // In the last case the height of 30 is only 2 short of the style's 32, so a shape that guided
    // itself would snap to the wrong size.
    const Case cases[] = {
        {"wider and taller", 0, {100, 100}, {190, 150}},
        {"smaller", 0, {300, 100}, {320, 110}},
        {"a favourite", 3, {100, 250}, {170, 290}},
        {"narrow and tall", 0, {300, 250}, {310, 330}},
        {"within a guide's reach of the style's own size", 0, {100, 400}, {160, 430}},
    };
    for (const Case& c : cases) {
        // Favourites are counted from 1 in the table, since 0 means the current style, so style 3
        // is the favourite at index 2.
        if (c.style) shape->setCurrentPrototype(*shape->favorites()[c.style - 1]);
        // A tool that is not sticky gives way after one shape, so it is chosen again for each
        // case. It also means the new shape is selected at once, which the checks below rely on.
        modes()->switchToTool(tool("Shape"), false);
        const std::size_t before = canvas->allGraphics().size();
        // The pointer passes through the halfway point first, as in a real drag: from (100, 100)
        // to (190, 150) it goes by way of (145, 125), and the shape must end up 90 by 50.
        dragPath(c.from, {{(c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2}, c.to});
        ASSERT_EQ(canvas->allGraphics().size(), before + 1) << c.name;
        ASSERT_EQ(sel->selectedGraphics().size(), 1u) << c.name;
        EXPECT_EQ(sel->selectedGraphics().front()->geometricBounds(),
                  (draw::Rect{c.from.x, c.from.y, c.to.x - c.from.x, c.to.y - c.from.y}))
            << c.name;
    }
    modes()->switchToTool(tool("Shape"), false);
    const std::size_t before = canvas->allGraphics().size();
    click({400, 400});
    EXPECT_EQ(canvas->allGraphics().size(), before) << "a click";
    // One of the cases changed the shared tool's current style, so the shipped styles are put
    // back.
    shape->resetDefaults();
}

TEST_F(Modes, TheModeMenuIsBuiltAfreshAndItsChoiceRunsTheToolChange) {
    auto menu = modes()->modeMenu();
    // All fourteen tools are listed, although the palette may be showing only the first six; the
    // divider has no item.
    ASSERT_EQ(menu->numberOfItems(), 14u);
    EXPECT_EQ(menu->itemAt(0)->state(), kit::ControlState::On);
    int changes = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ZDModeControllerCurrentToolDidChangeNotification, modes(), [&](const fnd::Notification&) { ++changes; });
    kit::MenuItem* zoom = menu->itemWithTitle("Zoom");
    ASSERT_NE(zoom, nullptr);
    gv->chooseToolFromMenu(zoom);
    EXPECT_EQ(toolLabel(), "Zoom");
    // A choice from the menu is sticky at once, although the preference of 1 asks for two clicks
    // on the palette.
    EXPECT_TRUE(modes()->isSticky());
    EXPECT_EQ(changes, 1);
    // The tick is looked for in a new menu, since the one fetched earlier was built while
    // Selection was current.
    EXPECT_EQ(modes()->modeMenu()->itemWithTitle("Zoom")->state(), kit::ControlState::On);
    // View > Tools names the same tools with their keys.
    kit::Menu tools;
    ZDToolsMenuDelegate::fillMenu(tools);
    ASSERT_EQ(tools.numberOfItems(), 14u);
    EXPECT_EQ(tools.itemAt(12)->title(), "Hand (Space)");
    // The same action serves both menus, so an item filled in by the delegate must carry what the
    // view needs to find its tool.
    gv->chooseToolFromMenu(tools.itemAt(1));
    EXPECT_EQ(toolLabel(), "Shape");
}

TEST_F(Modes, AReadOnlyWindowOffersItsReadOnlyToolsBrowseFirst) {
    modes()->setReadOnly(true);
    EXPECT_EQ(labels(modes()->tools()), (std::vector<std::string>{"Browse", "Hand", "Zoom"}));
    // Selection is not offered to a read-only window, so the controller has to move to a tool that
    // is, here the first in the list.
    EXPECT_EQ(toolLabel(), "Browse");
    EXPECT_EQ(modes()->toolWithLabel("Selection"), nullptr);
    // Shape is not among the tools of this window, so its hot key finds nothing and Browse stays.
    key('s');
    EXPECT_EQ(toolLabel(), "Browse");
    modes()->setReadOnly(false);
}

TEST_F(Modes, TheMiddleButtonPansLikeTheFourthWhateverTheTool) {
    key('s');
    key('s');
    gv->setZoom(4);
    display();
    // Button numbers start at 0 for the left button, so 2 is the middle one and 3 the fourth.
    for (int button : {2, 3}) {
        const draw::Rect before = gv->visibleRect();
        const draw::Point w = win(before.center());
        auto ev = [&](kit::EventType t, draw::Point at) {
            kit::Event e = kit::Event::mouse(t, at, window());
            // The number is set after the event is made because the factory call does not take
            // one.
            e.buttonNumber = button;
            return e;
        };
        app->postEvent(ev(kit::EventType::OtherMouseDown, w));
        app->postEvent(ev(kit::EventType::OtherMouseDragged, {w.x - 40, w.y}));
        app->postEvent(ev(kit::EventType::OtherMouseUp, {w.x - 40, w.y}));
        app->processEvents();
        // The content follows the pointer 40 window points to the left, so the visible part moves
        // right by 40 / 4 = 10 canvas points.
        EXPECT_NEAR(gv->visibleRect().x(), before.x() + 10, 1e-6) << button;  // 40 window points at 400 %
        EXPECT_EQ(toolLabel(), "Shape");
        EXPECT_TRUE(modes()->isSticky());
    }
    // An empty undo history shows that panning is not recorded as an edit and that the sticky
    // Shape tool drew nothing during the drags.
    EXPECT_FALSE(undo->canUndo());
}

}  // namespace
