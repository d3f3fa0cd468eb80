/*
 * Calls the window controller's view commands and checks where each effect lands. Display flags
 * live in the document's portfolio, so they are checked through other windows, drawn pixels and
 * undo; the current canvas, zoom, sidebars and inspector tabs are checked on the window controller
 * or its parts. Drawing and delayed work happen only when a test asks for them, so tests call
 * display(), run the event loop or advance the fixture's clock before they look. Further tests
 * cover the order of inspected objects and a nested scroll view, the latter with plain views and
 * no document.
 */
#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/UndoManager.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/selection/ZDSelectionViewController.h"
#include "kit/PopUpButton.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/WindowPixelsTesting.h"
#include "DravelShapes/Link.h"
#include <functional>

using namespace controltest;

namespace {

using ViewTogglesTest = ControlTest;

// Extras does not invert each flag by itself: it moves all six to one common value, chosen from
// what shows at the moment.
TEST_F(ViewTogglesTest, ExtrasShowAllWhenOnlyOriginAndHandlesShowAndHideAllWhenNotesShow) {
    DravelWindowController* wc = open(1);
    ZDPortfolio& p = doc->portfolio;
    // Sets the flags directly and without an undo manager, so each half of the test starts from an
    // exact combination.
    auto set = [&](bool magnets, bool links, bool guides, bool notes, bool origin, bool handles) {
        p.setMagnetsVisible(magnets, nullptr);
        p.setLinksVisible(links, nullptr);
        p.setShowGuides(guides, nullptr);
        p.setNotesVisible(notes, nullptr);
        p.setOriginVisible(origin, nullptr);
        p.setMovementHandleVisible(handles, nullptr);
    };
    // Every flag must equal the argument: all(false) means that none shows, not merely that some
    // are hidden.
    auto all = [&](bool on) {
        return p.magnetsVisible() == on && p.linksVisible() == on && p.showGuides() == on && p.notesVisible() == on &&
               p.originVisible() == on && p.movementHandleVisible() == on;
    };
    set(false, false, false, false, true, true);
    // Two flags are already on, yet the command turns on the other four instead of hiding these
    // two.
    wc->toggleExtras(nullptr);
    EXPECT_TRUE(all(true));
    set(false, false, false, true, false, false);
    // Here the notes alone are on, and that one flag is enough to make the command hide
    // everything.
    wc->toggleExtras(nullptr);
    EXPECT_TRUE(all(false));
}

TEST_F(ViewTogglesTest, DisplayFlagsBelongToTheDocumentAndShowInEveryWindow) {
    DravelWindowController* first = open(1);
    DravelWindowController* second = attach();
    bool before = doc->portfolio.magnetsVisible();
    // The first window toggles and the second is asked, so a flag kept per window would give the
    // old state.
    first->toggleMagnetsVisible(nullptr);
    kit::MenuItem item("Magnets", "toggleMagnetsVisible:");
    EXPECT_TRUE(second->validateMenuItem(item));
    EXPECT_EQ(item.state(), before ? kit::ControlState::Off : kit::ControlState::On);
}

// Turning the links or the notes on or off shows at once in every window on
// the document, without waiting for another change to the canvas; so does
// the undo of the toggle.
TEST_F(ViewTogglesTest, LinksAndNotesShowAndHideInEveryWindowAtOnce) {
    DravelWindowController* first = open(1);
    auto box = addBox(doc->canvas(0), 100, 100);
    // The box carries both a link and a note, so either toggle has something to show or hide.
    box->setLink(Link::linkWithURLString("https://example.org/"), nullptr);
    box->setNotesString("a note", nullptr);
    first->newEditorWindow(nullptr);
    ASSERT_EQ(doc->windowControllers().size(), 2u);
    std::vector<DravelWindowController*> windows;
    for (const auto& c : doc->windowControllers())
        if (auto* w = DravelWindowController::fromWindowController(c.get())) windows.push_back(w);
    ASSERT_EQ(windows.size(), 2u);
    for (DravelWindowController* w : windows) {
        w->window()->orderFront();
        w->window()->display();
    }
    ZDPortfolio& p = doc->portfolio;
    // Both flags start off. Passing no undo manager keeps this setup out of the history that the
    // undo row uses.
    p.setLinksVisible(false, nullptr);
    p.setNotesVisible(false, nullptr);
    // Draws the starting state into both windows, so a window that misses a later change is left
    // with outdated pixels.
    for (DravelWindowController* w : windows) w->window()->display();
    fnd::UndoManager* um = first->undoManager();
    // The two flags are the values expected after the step has run.
    struct Step {
        const char* name;
        std::function<void()> run;
        bool links, notes;
    };
    // The rows build on each other and their order matters. Undoing "links off" returns to links
    // and notes both on, and Extras then hides everything because the notes show.
    const Step steps[] = {
        {"links on", [&] { first->toggleLinksVisible(nullptr); }, true, false},
        {"notes on", [&] { first->toggleNotesVisible(nullptr); }, true, true},
        {"links off", [&] { first->toggleLinksVisible(nullptr); }, false, true},
        {"undo of links off", [&] { um->undo(); }, true, true},
        {"extras off", [&] { first->toggleExtras(nullptr); }, false, false},
    };
    for (const Step& step : steps) {
        // Closes the group left open by the previous step. Otherwise several toggles could share
        // one group, and the undo row would take back more than "links off".
        if (um) um->endAutomaticGroupIfOpen();
        step.run();
        EXPECT_EQ(p.linksVisible(), step.links) << step.name;
        EXPECT_EQ(p.notesVisible(), step.notes) << step.name;
        display();
        for (std::size_t i = 0; i < windows.size(); ++i) {
            kit::Window& w = *windows[i]->window();
            // Draws only what has been marked as needing it. A window that was not told of the
            // change keeps its old pixels and then differs from the fresh render.
            w.displayIfNeeded();
            EXPECT_EQ(kit::testing::pixelsDifferingFromFreshRender(w), 0) << step.name << ", window " << i + 1;
        }
    }
}

// Each display flag of the View ▸ Extras menu changes as a named step: the
// Edit menu offers "Undo Show Links Change", never a bare "Undo", and Undo
// turns the flag back.
TEST_F(ViewTogglesTest, ExtrasTogglesAreNamedSteps) {
    DravelWindowController* wc = open(1);
    ZDPortfolio& p = doc->portfolio;
    fnd::UndoManager* um = wc->undoManager();
    ASSERT_NE(um, nullptr);
    p.setShowGuides(false, nullptr);  // nothing shown: Extras shows everything
    // Extras changes several flags, and its row watches the links flag as a sample.
    struct Toggle {
        void (DravelWindowController::*command)(kit::Object*);
        bool (ZDPortfolio::*flag)() const;
        const char* name;
    } toggles[] = {
        {&DravelWindowController::toggleMagnetsVisible, &ZDPortfolio::magnetsVisible, "Show Magnets Change"},
        {&DravelWindowController::toggleLinksVisible, &ZDPortfolio::linksVisible, "Show Links Change"},
        {&DravelWindowController::toggleNotesVisible, &ZDPortfolio::notesVisible, "Show Notes Change"},
        {&DravelWindowController::toggleOriginVisible, &ZDPortfolio::originVisible, "Show Canvas Origin Change"},
        {&DravelWindowController::toggleMovementHandleVisible, &ZDPortfolio::movementHandleVisible,
         "Show Movement Handles Change"},
        {&DravelWindowController::toggleExtras, &ZDPortfolio::linksVisible, "Show Extras Change"},
    };
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.name);
        um->endAutomaticGroupIfOpen();
        const bool before = (p.*t.flag)();
        (wc->*t.command)(nullptr);
        // The group has to be closed before the names are read and before undo, so that the toggle
        // stands as a finished step of its own.
        um->endAutomaticGroupIfOpen();
        EXPECT_NE((p.*t.flag)(), before);
        EXPECT_EQ(um->undoActionName(), t.name);
        EXPECT_EQ(um->undoMenuItemTitle(), std::string("Undo ") + t.name);
        um->undo();
        // This also resets the flag for the next row: the Extras row expects links to turn on, so
        // the links row must have been undone.
        EXPECT_EQ((p.*t.flag)(), before);
        EXPECT_EQ(um->redoMenuItemTitle(), std::string("Redo ") + t.name);
    }
}

// With three canvases, the end and beginning commands jump to canvas 2 and canvas 0, and the page
// commands move by one canvas.
TEST_F(ViewTogglesTest, PagingCommandsSwitchCanvases) {
    DravelWindowController* wc = open(3);
    wc->scrollToEndOfDocument(nullptr);
    EXPECT_EQ(wc->currentModel(), doc->canvas(2));
    wc->scrollPageUp(nullptr);
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));
    wc->scrollPageDown(nullptr);
    EXPECT_EQ(wc->currentModel(), doc->canvas(2));
    wc->scrollToBeginningOfDocument(nullptr);
    EXPECT_EQ(wc->currentModel(), doc->canvas(0));
}

// The keys themselves, pressed in the canvas, page through the canvases.
TEST_F(ViewTogglesTest, PagingKeysInTheCanvasSwitchCanvases) {
    DravelWindowController* wc = open(3);
    wc->window()->orderFront();
    // Key events go to the first responder of the key window, so the window must be key and the
    // canvas view focused before any key is posted.
    wc->window()->makeKeyWindow();
    wc->window()->display();
    GraphicView* view = wc->graphicView();
    ASSERT_NE(view, nullptr);
    wc->window()->makeFirstResponder(view);
    kit::Application& app = kit::Application::shared();
    // Runs the event loop until the queue is empty, with at least two turns so that work put off
    // by the last event also gets a chance. The limit of 100 turns of 0.05 seconds makes a queue
    // that never empties end in a failed check instead of a hang.
    auto settle = [&] {
        for (int i = 0; i < 100 && (app.queuedEventCount() > 0 || i < 2); ++i) app.runFor(0.05);
    };
    auto press = [&](char32_t key) {
        // The function key's character in UTF-8 (three bytes).
        std::string k;
        // Splits the code into 4, 6 and 6 bits. This form is right for characters from 0x0800 to
        // 0xFFFF; 0xF72B, for example, becomes EF 9C AB.
        k += char(0xE0 | (key >> 12));
        k += char(0x80 | ((key >> 6) & 0x3F));
        k += char(0x80 | (key & 0x3F));
        app.postEvent(kit::Event::key(kit::EventType::KeyDown, k, k, 0, 0, false, wc->window()));
        app.postEvent(kit::Event::key(kit::EventType::KeyUp, k, k, 0, 0, false, wc->window()));
        settle();
    };
    settle();
    ASSERT_EQ(wc->currentModel(), doc->canvas(0));
    struct Case {
        char32_t key;
        int canvas;
    };
    // Each case starts on the canvas the one before it left: End goes to 2, PageUp to 1, PageDown
    // to 2, Home to 0, and the last PageDown to 1.
    for (const Case& c : {Case{kit::FunctionKey::End, 2}, Case{kit::FunctionKey::PageUp, 1},
                          Case{kit::FunctionKey::PageDown, 2}, Case{kit::FunctionKey::Home, 0},
                          Case{kit::FunctionKey::PageDown, 1}}) {
        // Switching canvases may move the focus, so the controller is asked for its view again
        // before each key.
        if (wc->window()->firstResponder() != wc->graphicView()) wc->window()->makeFirstResponder(wc->graphicView());
        press(c.key);
        EXPECT_EQ(wc->currentModel(), doc->canvas(c.canvas)) << "key " << std::hex << unsigned(c.key);
    }
}

TEST_F(ViewTogglesTest, NewEditorWindowStartsFromThisWindowsInformationCascaded) {
    // A screen the frames below fit (windows are kept on their screen).
    DravelWindowController::setScreenFramesForTesting({{0, 0, 1440, 900}});
    DravelWindowController* wc = open(2);
    display();
    wc->window()->setFrame({100, 100, 1000, 600});
    wc->windowDidMove(*wc->window());
    // Sets the zoom of the canvas that is not current, so the new window must take over the
    // per-canvas records and not just the visible zoom.
    wc->viewModel()->setZoomLevel(2.0, doc->canvas(1));
    wc->newEditorWindow(nullptr);
    ASSERT_EQ(doc->windowControllers().size(), 2u);
    auto* other = DravelWindowController::fromWindowController(doc->windowControllers()[1].get());
    ASSERT_NE(other, nullptr);
    EXPECT_DOUBLE_EQ(other->viewModel()->zoomLevelForModel(doc->canvas(1)), 2.0);
    draw::Rect f = other->window()->frame();
    // The old frame starts at x 100 and its top edge is at 100 + 600 = 700. A cascade of 22 points
    // right and down gives 122 and 678. The top edge is checked because y grows upwards.
    EXPECT_EQ(f.origin.x, 122);
    EXPECT_EQ(f.origin.y + f.size.height, 678);  // top edge 22 points lower
    EXPECT_EQ(f.size.width, 1000);
}

// A document's first window starts it with no undo history (what was done
// while it loaded cannot be undone); another window on the open document
// keeps the history, in the new window and the old one alike.
TEST_F(ViewTogglesTest, AnotherWindowOnTheDocumentKeepsItsUndoHistory) {
    // The document is made by hand instead of through open(), so that a step can be recorded
    // before any window exists.
    doc = std::make_shared<TestDocument>(1);
    fnd::UndoManager* um = doc->undoManager();
    ASSERT_NE(um, nullptr);
    // Records one named undo step. Only the move is given the undo manager, and the explicit group
    // holds it together with its name.
    auto step = [&](const std::string& name, double x) {
        um->beginUndoGrouping();
        addBox(doc->canvas(0), x, 0);
        doc->canvas(0)->graphics().back()->moveBy(1, 0, um);
        um->setActionName(name);
        um->endUndoGrouping();
        um->endAutomaticGroupIfOpen();  // each step an event of its own
    };
    step("Loaded", 0);
    DravelWindowController* first = attach();
    EXPECT_FALSE(um->canUndo()) << "a freshly attached document cannot be undone";

    step("Move", 100);
    step("Nudge", 200);
    first->newEditorWindow(nullptr);
    ASSERT_EQ(doc->windowControllers().size(), 2u);
    ASSERT_TRUE(um->canUndo());
    EXPECT_EQ(um->undoActionName(), "Nudge");
    // Exactly "Move" and "Nudge" remain: "Loaded" went when the first window was attached, and the
    // second window neither cleared the history nor added to it.
    EXPECT_EQ(um->undoStackDepth(), 2u);
    um->undo();
    EXPECT_EQ(um->undoActionName(), "Move");
}

TEST_F(ViewTogglesTest, InspectedObjectsComeInTheirOrder) {
    DravelWindowController* wc = open(1);
    auto g = addBox(doc->canvas(0), 0, 0);
    auto h = addBox(doc->canvas(0), 60, 0);
    wc->viewModel()->currentSelection()->selectGraphics({g, h});
    ZDShownObjectSet set;
    wc->addInspectedObjects(set);
    // The expected order is the canvas view, the canvas, the selected graphics and last the
    // document. Objects are compared by address, and the cast to kit::Document matters because
    // converting to a base class can change the address.
    std::vector<const void*> expected = {wc->graphicView(), doc->canvas(0), g.get(), h.get(),
                                         static_cast<kit::Document*>(doc.get())};
    EXPECT_EQ(set.identities(), expected);

    // A read-only document gives the document alone.
    doc->portfolio.setReadOnly(true);
    ZDShownObjectSet readOnly;
    wc->addInspectedObjects(readOnly);
    EXPECT_EQ(readOnly.identities(), (std::vector<const void*>{static_cast<kit::Document*>(doc.get())}));
    // Makes the document writable again, or the sidebar case below would also give the document
    // alone.
    doc->portfolio.setReadOnly(false);

    // Canvases selected in the sidebar follow, each with its background graphic.
    doc->portfolio.addModelAtIndex(1, nullptr);
    wc->canvasController()->canvasOutlineView()->selectItems({doc->canvas(1)}, {});
    ZDShownObjectSet withSidebar;
    wc->addInspectedObjects(withSidebar);
    auto ids = withSidebar.identities();
    // Guards the index below: with fewer than two entries, the unsigned size minus 2 would wrap
    // round.
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[ids.size() - 2], doc->canvas(1));
    EXPECT_EQ(ids.back(), static_cast<kit::Document*>(doc.get()));
}

// The sidebar's selection view over all canvases: what is selected on the
// other canvases is inspected too, after the current canvas's graphics.
TEST_F(ViewTogglesTest, SelectionViewOverAllCanvasesAddsTheOtherCanvasesSelections) {
    DravelWindowController* wc = open(3);
    auto g = addBox(doc->canvas(0), 0, 0);
    auto k = addBox(doc->canvas(1), 0, 0);
    addBox(doc->canvas(2), 0, 0);  // nothing selected there: nothing added
    wc->viewModel()->currentSelection()->selectGraphic(g);
    // Gives the second canvas a selection of its own while the first one stays current.
    wc->viewModel()->selectionForModel(doc->canvas(1))->selectGraphic(k);
    ZDCanvasController* cc = wc->canvasController();
    cc->setViewType(3);
    ZDSelectionViewController* svc = cc->selectionViewController();
    ASSERT_NE(svc, nullptr);
    // Brings the pop-up's canvas names up to date before the cases pick entries by index.
    svc->updateModelNames();
    const void* document = static_cast<kit::Document*>(doc.get());
    struct Case {
        long menuIndex;  // 0 all canvases, 2 the first canvas
        std::vector<const void*> expected;
    };
    // Over all canvases, k from the second canvas follows g. Limited to the first canvas, k drops
    // out and the rest is unchanged.
    for (const Case& c : {Case{0, {wc->graphicView(), doc->canvas(0), g.get(), k.get(), document}},
                          Case{2, {wc->graphicView(), doc->canvas(0), g.get(), document}}}) {
        svc->modelNamesButton()->selectItemAtIndex(c.menuIndex);
        ZDShownObjectSet set;
        wc->addInspectedObjects(set);
        EXPECT_EQ(set.identities(), c.expected) << c.menuIndex;
    }
}

}  // namespace

#include "control.subproj/core/ZDScrollMyParentView.h"
#include "kit/Event.h"

namespace {

TEST_F(ViewTogglesTest, RedisplayWaitsForAQuietFifthOfASecondAfterScriptCommands) {
    DravelWindowController* wc = open(1);
    // Opening the window may already have asked for displays, so the test counts from here.
    int base = wc->displayRequestCount();
    DravelWindowController::noteScriptCommand();
    wc->setViewsNeedDisplay(true);
    wc->setViewsNeedDisplay(true);  // absorbed by the pending one
    EXPECT_TRUE(wc->hasDeferredDisplay());
    EXPECT_EQ(wc->displayRequestCount(), base);
    clock->advance(0.1);
    DravelWindowController::noteScriptCommand();  // another command: the quiet time starts again
    // Now 0.21 seconds have passed since the first command but only 0.11 since the second. If the
    // wait did not start again, the display would already have happened.
    clock->advance(0.11);
    app->processEvents();
    EXPECT_EQ(wc->displayRequestCount(), base);
    EXPECT_TRUE(wc->hasDeferredDisplay());
    // This makes 0.31 seconds since the last command, past the fifth of a second. The two requests
    // made earlier come out as one display.
    clock->advance(0.2);
    app->processEvents();
    EXPECT_FALSE(wc->hasDeferredDisplay());
    EXPECT_EQ(wc->displayRequestCount(), base + 1);
    // Long after the last command it goes through at once.
    wc->setViewsNeedDisplay(true);
    EXPECT_EQ(wc->displayRequestCount(), base + 2);
}

// Counts the wheel events it receives and does not scroll, so the count shows exactly what the
// inner view handed on.
class CountingScrollView : public kit::ScrollView {
public:
    using kit::ScrollView::ScrollView;
    void scrollWheel(const kit::Event&) override { ++received; }
    int received = 0;
};

TEST(ScrollMyParentViewTest, HandsVerticalScrollingOnAtItsEnds) {
    CountingScrollView outer({0, 0, 200, 200});
    auto innerOwned = std::make_unique<ZDScrollMyParentView>(draw::Rect{0, 0, 100, 100});
    // The outer view takes ownership, and the pointer that addSubview returns stays usable for as
    // long as the outer view lives.
    auto* inner = outer.addSubview(std::move(innerOwned));
    // A document 400 high in a view 100 high can scroll from 0 to 300, the two ends the test uses.
    inner->setDocumentView(std::make_unique<kit::View>(draw::Rect{0, 0, 100, 400}));
    kit::Event up = kit::Event::other(kit::EventType::ScrollWheel);
    up.deltaY = 3;
    kit::Event down = up;
    down.deltaY = -3;
    kit::Event sideways = up;
    sideways.deltaY = 0;
    sideways.deltaX = 3;

    inner->scrollWheel(up);  // already at the top
    EXPECT_EQ(outer.received, 1);
    // An event without vertical movement is not handed on, even though the view stands at its top
    // end.
    inner->scrollWheel(sideways);  // dropped
    EXPECT_EQ(outer.received, 1);
    inner->contentView()->scrollToPoint({0, 300});  // at the bottom
    inner->scrollWheel(down);
    EXPECT_EQ(outer.received, 2);
    // At 100 there is room in both directions, so the inner view uses both events itself and the
    // outer count stays at 2.
    inner->contentView()->scrollToPoint({0, 100});  // in the middle: scrolls itself
    inner->scrollWheel(up);
    inner->scrollWheel(down);
    EXPECT_EQ(outer.received, 2);
}

}  // namespace

#include "inspectors.subproj/ZDInspectorViewController.h"

namespace {

TEST_F(ViewTogglesTest, SidebarViewsAndInspectorTabs) {
    DravelWindowController* wc = open(1);
    display();
    // Hidden first, so that showOutline has to bring the sidebar back and not just change its
    // view.
    wc->setIsShowingOutlineSidebar(false);
    wc->showOutline(nullptr);
    EXPECT_TRUE(wc->isShowingOutlineSidebar());
    // The view types seen in this test are 0 for the list, 1 for the guides, 2 for the outline and
    // 3 for the selection.
    EXPECT_EQ(wc->canvasController()->viewType(), 2);
    wc->showGuideList(nullptr);
    EXPECT_EQ(wc->canvasController()->viewType(), 1);
    // Each view's command brings the hidden sidebar back on that view.
    const std::pair<void (DravelWindowController::*)(kit::Object*), int> views[] = {
        {&DravelWindowController::showSelection, 3}, {&DravelWindowController::showList, 0}};
    for (const auto& [show, type] : views) {
        wc->setIsShowingOutlineSidebar(false);
        (wc->*show)(nullptr);
        EXPECT_TRUE(wc->isShowingOutlineSidebar()) << type;
        EXPECT_EQ(wc->canvasController()->viewType(), type);
    }

    wc->setIsShowingInspectorSidebar(false);
    EXPECT_FALSE(wc->isShowingInspectorSidebar());
    kit::MenuItem canvasTab("Canvas", "switchToZDInspector:");
    // A represented string picks the inspector tab by its identifier.
    canvasTab.setRepresentedObject(std::string("Canvas"));
    wc->switchToZDInspector(&canvasTab);
    EXPECT_TRUE(wc->isShowingInspectorSidebar());
    EXPECT_EQ(wc->inspectorViewController()->selectedTabIdentifiers(), std::vector<std::string>{"Canvas"});
    EXPECT_TRUE(wc->validateMenuItem(canvasTab));
    EXPECT_EQ(canvasTab.state(), kit::ControlState::On);
    kit::MenuItem byIndex("First", "switchToZDInspector:");
    // Without a represented object, the item's tag picks the tab by position; position 0 is
    // "Object".
    byIndex.setTag(0);
    wc->switchToZDInspector(&byIndex);
    EXPECT_EQ(wc->inspectorViewController()->selectedTabIdentifiers(), std::vector<std::string>{"Object"});
    // The item's state is written by validation, so it has to be validated again to show that its
    // tab is no longer selected.
    EXPECT_TRUE(wc->validateMenuItem(canvasTab));
    EXPECT_EQ(canvasTab.state(), kit::ControlState::Off);
    kit::MenuItem unknown("Other", "switchToZDInspector:");
    unknown.setRepresentedObject(std::string("NoSuchTab"));
    // An identifier that matches no tab leaves "Object" selected.
    wc->switchToZDInspector(&unknown);
    EXPECT_EQ(wc->inspectorViewController()->selectedTabIdentifiers(), std::vector<std::string>{"Object"});
}

}  // namespace
