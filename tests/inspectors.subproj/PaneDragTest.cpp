// Pane drags by synthetic events in kit's in-program drag session: a new
// place in the group, a tab drop, a copy into the ruler bar, a tear-off,
// Escape and a refused drop; the saved order is the screen order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "ZorvInspector/ZIMatrix.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDInspectorController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDInspectorViews.h"
#include "inspectors.subproj/framework/ZDPaneDrag.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/InProgramDrag.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Screen.h"
#include "kit/Window.h"
#include "foundation/NotificationCenter.h"
#include "tests/inspectors.subproj/PaneTestSupport.h"

using namespace panetest;

namespace {

class PaneDragTest : public PaneFixture {
protected:
    void SetUp() override {
        PaneFixture::SetUp();
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        ZIWorkspace::setUserDefaults(&defaults);
        std::string error;
        strip = ZDTabbedInspector::makeWithDictionary(
            fnd::dict({{"class", "ZDTabbedInspector"},
                       {"identifier", "com.zorvworks.ZorvDravel.inspector.test"},
                       {"tabs", fnd::Array{groupDictionary("Object", {paneDictionary("A"), paneDictionary("B"),
                                                                     paneDictionary("C")}),
                                           groupDictionary("Type", {paneDictionary("D")}),
                                           groupDictionary(StencilInspectorGroupIdentifier, {paneDictionary("S")})}}}),
            &error);
        ASSERT_NE(strip, nullptr) << error;
        window = std::make_unique<kit::Window>(draw::Rect{100, 100, 296, 700});
        auto v = std::make_unique<ZDTabbedInspectorView>(draw::Rect{0, 0, 296, 700}, strip.get());
        view = v.get();
        strip->onLayout = [this] { view->reloadTabs(); };
        window->setContentView(std::move(v));
        window->orderFront();
        view->reloadTabs();
    }
    void TearDown() override {
        strip->onLayout = nullptr;
        view->setTabbedInspector(nullptr);
        window.reset();
        rulerWindow.reset();
        ZDInspectorRegistry::inspectorRegistryForMainWindow()->removeAllFloatingWindows();
        fnd::RunLoop::main().removeAllPending();
        ZIWorkspace::setUserDefaults(nullptr);
        PaneFixture::TearDown();
    }
    ZDContainingInspector& object() { return *strip->groupWithIdentifier("Object"); }
    std::string order(ZDContainingInspector& g) {
        std::string s;
        for (const auto& sub : g.view()->subviews())
            if (auto* dv = dynamic_cast<ZDDisclosableView*>(sub.get()); dv && dv->disclosableInspector())
                s += dv->disclosableInspector()->identifier().back();
        return s;
    }
    // A point of a view in its window's coordinates.
    static draw::Point inWindow(kit::View* v, draw::Point p) { return v->convertPointToView(p, nullptr); }
    kit::Event mouse(kit::EventType t, draw::Point p, kit::Window* w) { return kit::Event::mouse(t, p, w); }
    // Where a pane is dragged from: its header's drag area, at the right.
    static draw::Point dragArea(ZDDisclosableView* header) { return {header->bounds().size.width - 20, 16}; }
    // Presses pane's header, posts the events that follow and lets the header handle the press.
    void dragHeader(ZDDisclosableInspector& pane, const std::vector<kit::Event>& then) {
        ZDDisclosableView* header = pane.disclosableView();
        const draw::Point down = inWindow(header, dragArea(header));
        for (const auto& e : then) app->postEvent(e);
        header->mouseDown(mouse(kit::EventType::LeftMouseDown, down, window.get()));
    }
    std::vector<kit::Event> moveAndRelease(draw::Point to, kit::Window* w) {
        return {mouse(kit::EventType::LeftMouseDragged, to, w), mouse(kit::EventType::LeftMouseUp, to, w)};
    }
    TestPane& paneNamed(ZDContainingInspector& g, char last) {
        for (const auto& p : g.inspectors())
            if (p->identifier().back() == last) return *dynamic_cast<TestPane*>(p.get());
        throw std::runtime_error("no pane");
    }

    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
    fnd::UserDefaults defaults{""};
    std::unique_ptr<ZDTabbedInspector> strip;
    std::unique_ptr<kit::Window> window, rulerWindow;
    ZDTabbedInspectorView* view = nullptr;
};

TEST_F(PaneDragTest, ADropBelowAnotherPaneMovesItThereAndIsSavedInThatOrder) {
    ASSERT_EQ(order(object()), "ABC");
    // A onto the lower half of C.
    kit::View* c = paneNamed(object(), 'C').view();
    // Four points short of C's far edge is well past its middle, so the pane goes in after C and
    // ABC becomes BCA.
    dragHeader(paneNamed(object(), 'A'), moveAndRelease(inWindow(c, {100, c->frame().size.height - 4}), window.get()));
    EXPECT_EQ(order(object()), "BCA");
    std::string saved;
    // Kept in a variable so that the array walked in the loop belongs to a value that outlives it.
    const fnd::Value configuration = object().configuration();
    for (const auto& p : configuration["subInspectors"].arrayValue()) saved += p["identifier"].stringValue().back();
    EXPECT_EQ(saved, "BCA") << "the saved order is the screen order";
    EXPECT_FALSE(paneNamed(object(), 'A').view()->isHidden());
    EXPECT_FALSE(paneNamed(object(), 'B').disclosableView()->showsSeparator()) << "the new first pane";
}

// The same drop in a floating strip and in the sidebar's embedded one: a
// tab button takes the pane into that tab's group and selects the tab. The
// user aims at the button as it stands before the drag starts: its left
// edge, its middle or near its right edge.
TEST_F(PaneDragTest, ADropOnATabButtonMovesThePaneToThatTab) {
    struct Case {
        bool embedded;
        char pane;
        int button;
        double across;  // where on the button, as a fraction of its width
        const char* tab;
        const char* objectAfter;
        const char* tabAfter;
    };
    const Case cases[] = {
        {false, 'B', 1, 0.1, "Type", "AC", "DB"},
        {false, 'B', 1, 0.5, "Type", "AC", "DB"},
        {false, 'C', 1, 0.9, "Type", "AB", "DC"},
        {true, 'B', 1, 0.1, "Type", "AC", "DB"},
        {true, 'A', 1, 0.5, "Type", "BC", "DA"},
        {true, 'C', 1, 0.9, "Type", "AB", "DC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.embedded ? "embedded, " : "floating, ") + c.pane + " at " +
                     std::to_string(c.across));
        TearDown();
        SetUp();
        strip->setEmbedded(c.embedded);
        view->reloadTabs();
        ZIMatrix* tabs = view->buttonMatrix();
        const draw::Rect button = tabs->cellFrameAtRow(0, c.button);
        const draw::Point at = inWindow(tabs, {button.origin.x + button.size.width * c.across, 10});
        dragHeader(paneNamed(object(), c.pane), moveAndRelease(at, window.get()));
        EXPECT_EQ(order(object()), c.objectAfter);
        ZDContainingInspector& to = *strip->groupWithIdentifier(std::string(c.tab));
        EXPECT_EQ(order(to), c.tabAfter);
        EXPECT_EQ(strip->selectedTabIdentifiers(), std::vector<std::string>{c.tab});
        EXPECT_EQ(strip->configuration()["tabs"][c.button]["subInspectors"][1]["identifier"].stringValue(),
                  std::string("com.zorvworks.ZorvDravel.") + c.pane)
            << "the new arrangement is what is saved";
    }
}

TEST_F(PaneDragTest, TheStencilsTabRefusesAndThePaneStays) {
    ZIMatrix* tabs = view->buttonMatrix();
    // Column 2 is the stencils tab. The refused drop must leave the order alone and also make the
    // pane visible again.
    const draw::Rect stencils = tabs->cellFrameAtRow(0, 2);
    dragHeader(paneNamed(object(), 'B'),
               moveAndRelease(inWindow(tabs, {stencils.origin.x + 10, 10}), window.get()));
    EXPECT_EQ(order(object()), "ABC");
    EXPECT_FALSE(paneNamed(object(), 'B').view()->isHidden());
}

TEST_F(PaneDragTest, EscapePutsThePaneBack) {
    kit::View* c = paneNamed(object(), 'C').view();
    const draw::Point to = inWindow(c, {100, c->frame().size.height - 4});
    // The move has already put A behind C when Escape arrives, so the order and the y of 0 checked
    // below show that the old place was restored.
    dragHeader(paneNamed(object(), 'A'), {mouse(kit::EventType::LeftMouseDragged, to, window.get()),
                                          kit::Event::key(kit::EventType::KeyDown, "\x1b", "\x1b"),
                                          mouse(kit::EventType::LeftMouseUp, to, window.get())});
    EXPECT_EQ(order(object()), "ABC");
    EXPECT_FALSE(paneNamed(object(), 'A').view()->isHidden());
    EXPECT_DOUBLE_EQ(paneNamed(object(), 'A').view()->frame().origin.y, 0);
    // The tracking ends at the key, which can leave the release unread. It is thrown away so that
    // nothing handles it later.
    app->discardEventsMatchingMask(kit::EventMasks::Any);
}

TEST_F(PaneDragTest, AReleaseOverNoWindowTearsThePaneOffIntoAFloatingWindow) {
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    // The registry is shared, so the test compares with the count before the drag and not with a
    // fixed number.
    const std::size_t before = registry->controllers().size();
    // Right of the sidebar's window, on the screen, over no window (screen coordinates).
    const draw::Rect screen = kit::Screen::mainScreenVisibleFrame();
    // Screen y grows upwards, so this is 20 points below the top edge and 320 in from the right
    // one. The result is floored to whole points, which lets the window's origin be compared
    // exactly.
    const draw::Point at{std::floor(screen.origin.x + screen.size.width - 320), std::floor(screen.origin.y + screen.size.height - 20)};
    ASSERT_GT(at.x, 400) << "the screen leaves room right of the window";
    // A null window stands for a pointer that is over none of the program's windows.
    dragHeader(paneNamed(object(), 'B'), moveAndRelease(at, nullptr));
    EXPECT_EQ(order(object()), "AC");
    ASSERT_EQ(registry->controllers().size(), before + 1);
    auto controller = registry->controllers().back();
    EXPECT_TRUE(controller->isVisible());
    ZDTabbedInspector* torn = controller->inspector();
    ASSERT_EQ(torn->groups().size(), 1u);
    ASSERT_EQ(torn->groups()[0]->inspectors().size(), 1u);
    EXPECT_EQ(torn->groups()[0]->inspectors()[0]->identifier(), "com.zorvworks.ZorvDravel.B");
    const draw::Rect f = controller->window()->frame();
    EXPECT_DOUBLE_EQ(f.origin.x, at.x);
    // The frame's origin is its lower left corner, so the top edge is the origin plus the height.
    EXPECT_DOUBLE_EQ(f.origin.y + f.size.height, at.y) << "its top left where the pane was let go";
    app->runFor(0.1);  // the old pane goes on the next turn
}

// Where the pane is let go decides: over a window that takes no pane (a
// document window, which may fill the screen) it tears off there as over no
// window; a refusal by the inspectors themselves and Escape put it back.
TEST_F(PaneDragTest, APaneLetGoWhereNothingTakesPanesTearsOffThere) {
    struct Case {
        const char* where;
        bool escape;
        bool tornOff;
    };
    const Case cases[] = {
        {"document window", false, true},
        {"document window", true, false},
        {"stencils tab", false, false},
        {"other group of the sidebar", false, false},
    };
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + (c.escape ? ", Escape" : ""));
        TearDown();
        SetUp();
        const std::size_t before = registry->controllers().size();
        // A document window beside the sidebar's: a plain view, no inspectors.
        const draw::Rect visible = kit::Screen::mainScreenVisibleFrame();
        std::unique_ptr<kit::Window> document;
        kit::Window* over = window.get();
        draw::Point at{};
        if (std::string(c.where) == "document window") {
            document = std::make_unique<kit::Window>(draw::Rect{420, visible.maxY() - 620, 700, 600});
            document->setContentView(std::make_unique<kit::View>(draw::Rect{0, 0, 700, 600}));
            document->orderFront();
            over = document.get();
            at = {300, 580};  // near its top: a window hung from there fits the screen
        } else if (std::string(c.where) == "stencils tab") {
            const draw::Rect stencils = view->buttonMatrix()->cellFrameAtRow(0, 2);
            at = inWindow(view->buttonMatrix(), {stencils.origin.x + 10, 10});
        } else {
            strip->setEmbedded(true);
            strip->setSelectedTabIdentifiers({"Object", "Type"}, {});
            view->reloadTabs();
            kit::View* d = paneNamed(*strip->groupWithIdentifier("Type"), 'D').view();
            at = inWindow(d, {100, 10});
            kit::View* hit = window->contentView()->hitTest(at);
            ASSERT_TRUE(hit && (hit == d || hit->isDescendantOf(d))) << "the release is over the other group's pane";
        }
        std::vector<kit::Event> then{mouse(kit::EventType::LeftMouseDragged, at, over)};
        if (c.escape) then.push_back(kit::Event::key(kit::EventType::KeyDown, "\x1b", "\x1b"));
        then.push_back(mouse(kit::EventType::LeftMouseUp, at, over));
        dragHeader(paneNamed(object(), 'B'), then);
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        if (!c.tornOff) {
            EXPECT_EQ(order(object()), "ABC");
            EXPECT_FALSE(paneNamed(object(), 'B').view()->isHidden());
            EXPECT_EQ(registry->controllers().size(), before);
            continue;
        }
        EXPECT_EQ(order(object()), "AC");
        ASSERT_EQ(registry->controllers().size(), before + 1);
        auto controller = registry->controllers().back();
        EXPECT_TRUE(controller->isVisible());
        ASSERT_EQ(controller->inspector()->groups().size(), 1u);
        ASSERT_EQ(controller->inspector()->groups()[0]->inspectors().size(), 1u);
        EXPECT_EQ(controller->inspector()->groups()[0]->inspectors()[0]->identifier(), "com.zorvworks.ZorvDravel.B");
        const draw::Point screen = over->convertPointToScreen(at);
        const draw::Rect f = controller->window()->frame();
        EXPECT_DOUBLE_EQ(f.origin.x, std::floor(screen.x));
        EXPECT_DOUBLE_EQ(f.maxY(), std::floor(screen.y)) << "its top left where the pane was let go";
        app->runFor(0.1);  // the old pane goes on the next turn
    }
}

// A torn-off window is titled with its pane's name, opens inside the screen
// even when the pane is let go near the corner, and its title follows its
// tabs and the tab button under the pointer.
TEST_F(PaneDragTest, ATornOffWindowIsTitledWithItsPaneAndStaysOnTheScreen) {
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    const draw::Rect screen = kit::Screen::mainScreenVisibleFrame();
    // Near the bottom right corner: a window with its top left there would reach past the screen.
    const draw::Point at{std::floor(screen.maxX() - 20), std::floor(screen.minY() + 40)};
    strip->setSelectedTabIdentifiers({"Object"}, {});
    strip->inspectSet(setOf({shape(), shape()}));
    auto inspectorsItem = std::make_shared<kit::MenuItem>("Inspectors", kit::Selector());
    registry->setInspectorMainMenu(inspectorsItem);
    dragHeader(paneNamed(object(), 'B'), moveAndRelease(at, nullptr));
    ASSERT_FALSE(registry->controllers().empty());
    auto controller = registry->controllers().back();
    ZDContainingInspector* tornGroup = controller->inspector()->groups().front().get();
    ASSERT_EQ(tornGroup->inspectors().size(), 1u);
    EXPECT_EQ(pane(*tornGroup, 0)->lastShown, 2u) << "the pane shows at once what it showed before";
    kit::Window* w = controller->window();
    EXPECT_EQ(w->title(), "B") << "a strip of one pane is named after it";
    // Window > Inspectors lists it under that name once the menu is rebuilt,
    // and the window's menu name follows.
    app->runFor(0.6);
    std::vector<std::string> listed;
    bool floating = false;
    for (const auto& i : inspectorsItem->submenu()->items()) {
        if (i->isSeparatorItem()) continue;
        if (i->title() == "Floating" && i->indentationLevel() == 0) floating = true;
        else if (floating && i->indentationLevel() > 0) listed.push_back(i->title());
        else if (floating) break;
    }
    EXPECT_EQ(listed, std::vector<std::string>{"B"});
    EXPECT_EQ(controller->menuName(), "B");
    const draw::Rect f = w->frame();
    EXPECT_GE(f.minX(), screen.minX());
    EXPECT_LE(f.maxX(), screen.maxX());
    EXPECT_GE(f.minY(), screen.minY());
    EXPECT_LE(f.maxY(), screen.maxY());
    app->runFor(0.1);

    // A second tab: the name of the selected tab, then the tabs shown.
    ZDTabbedInspector* torn = controller->inspector();
    torn->addTabWithInspector(strip->takeInspector("com.zorvworks.ZorvDravel.A"));
    ASSERT_EQ(torn->tabIdentifiers().size(), 2u);
    torn->setSelectedTabIdentifiers({torn->tabIdentifiers()[0]}, {});
    EXPECT_EQ(w->title(), "B: B ");
    torn->setSelectedTabIdentifiers({torn->tabIdentifiers()[1]}, {torn->tabIdentifiers()[0]});
    EXPECT_EQ(w->title(), "A: B A ") << "selected and pinned tabs, in tab order";
    // The pointer over a tab button names that tab; leaving the buttons puts the tabs shown back.
    ZIMatrix* buttons = controller->tabView()->buttonMatrix();
    const draw::Rect first = buttons->cellFrameAtRow(0, 0);
    const draw::Point over = buttons->convertPointToView({first.midX(), first.midY()}, nullptr);
    buttons->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, over, w));
    EXPECT_EQ(w->title(), "A: B");
    buttons->mouseExited(kit::Event::mouse(kit::EventType::MouseMoved, over, w));
    EXPECT_EQ(w->title(), "A: B A ");
    EXPECT_EQ(controller->tabView()->buttonMatrix()->cellAtRow(0, 0)->title(), "B") << "the tab button's name";
    // A pane dropped into the window's group: a group of the user's making, named by its panes.
    ZDContainingInspector* firstTab = torn->groupWithIdentifier(torn->tabIdentifiers()[0]);
    ASSERT_NE(firstTab, nullptr);
    firstTab->addInspector(strip->takeInspector("com.zorvworks.ZorvDravel.C"));
    torn->setSelectedTabIdentifiers({torn->tabIdentifiers()[0]}, {});
    EXPECT_EQ(w->title(), "B, C: B, C ");
}

TEST_F(PaneDragTest, ADropOnTheRulerBarAddsACopyOfPanesWithARulerLayout) {
    auto ruler = ZDContainingInspector::fromDictionary(groupDictionary("com.zorvworks.ZorvDravel.inspectorGroup.ruler", {}), true);
    // Starts at x = 500, clear of the sidebar's window, which ends at 100 + 296 = 396.
    rulerWindow = std::make_unique<kit::Window>(draw::Rect{500, 100, 900, 40});
    auto bar = std::make_unique<kit::View>(draw::Rect{0, 0, 900, 40});
    // The plain pointer is taken before takeView gives the view away; it is still needed to work
    // out the drop point.
    ZDContainingInspectorView* rulerView = ruler->containingView();
    rulerView->setFrame({0, 0, 900, 40});
    bar->addSubview(ruler->takeView());
    rulerWindow->setContentView(std::move(bar));
    rulerWindow->orderFront();
    const draw::Point at = inWindow(rulerView, {50, 20});
    dragHeader(paneNamed(object(), 'A'), moveAndRelease(at, rulerWindow.get()));
    EXPECT_EQ(order(object()), "ABC") << "the sidebar keeps its pane";
    ASSERT_EQ(ruler->inspectors().size(), 1u);
    EXPECT_EQ(ruler->inspectors()[0]->identifier(), "com.zorvworks.ZorvDravel.A");
    // The pane in the ruler has the same identifier but is another object, and the sidebar's pane
    // stays in its group.
    EXPECT_NE(ruler->inspectors()[0].get(), object().inspectors()[0].get()) << "a copy";
    EXPECT_TRUE(dynamic_cast<TestPane*>(ruler->inspectors()[0].get())->isHorizontal());
    // Twice the same pane is refused.
    dragHeader(paneNamed(object(), 'A'), moveAndRelease(at, rulerWindow.get()));
    EXPECT_EQ(ruler->inspectors().size(), 1u);
    // The window is a member and would outlive the local ruler group. Closing it here destroys the
    // group's view while the group still exists.
    rulerWindow.reset();
}

// The header's areas: the left 60 points open and close the pane on the
// release, however far the pointer went, and never drag it; the right 60
// points drag it once the pointer has gone more than 5 points and do nothing
// on a click; a press elsewhere does nothing, held or dragged.
TEST_F(PaneDragTest, TheHeadersAreasAndTheDragDistance) {
    struct Move {
        double dx, dy;
    };
    struct Case {
        const char* name;
        double x, y;  // the press, in the pane (negative x: from its right edge)
        std::vector<Move> moves;
        bool toggled;
        bool dragged;
    };
    const Case cases[] = {
        {"disclosure area, a click", 30, 16, {}, true, false},
        {"disclosure area, dragged far", 30, 16, {{0, 3}, {0, 60}, {40, 90}}, true, false},
        {"disclosure area's right edge", 59, 16, {}, true, false},
        {"drag area, a click", -20, 16, {}, false, false},
        {"drag area, moved exactly 5", -20, 16, {{3, 4}}, false, false},
        {"drag area, moved 5.1", -20, 16, {{0, 5.1}}, false, true},
        {"drag area's left edge, dragged", -60, 16, {{0, 20}}, false, true},
        {"header's middle, dragged", 150, 16, {{0, 60}}, false, false},
        {"below the header, held", 30, 40, {}, false, false},
        {"below the header, dragged", 30, 40, {{0, 60}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ZDDisclosableView* header = paneNamed(object(), 'A').disclosableView();
        ASSERT_GT(header->bounds().size.height, 40.0);
        const double x = c.x < 0 ? header->bounds().size.width + c.x : c.x;
        const draw::Point down = inWindow(header, {x, c.y});
        draw::Point at = down;
        for (const Move& m : c.moves) {
            at = {down.x + m.dx, down.y - m.dy};  // window coordinates: up is positive
            app->postEvent(mouse(kit::EventType::LeftMouseDragged, at, window.get()));
        }
        app->postEvent(mouse(kit::EventType::LeftMouseUp, at, window.get()));
        const int layouts = strip->layoutCount();
        header->mouseDown(mouse(kit::EventType::LeftMouseDown, down, window.get()));
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        EXPECT_EQ(!paneNamed(object(), 'A').isExpanded(), c.toggled);
        // A drag puts the strip in drag mode and back: two layouts at least.
        if (!c.toggled) {
            EXPECT_EQ(strip->layoutCount() > layouts, c.dragged);
        }
        EXPECT_EQ(order(object()), "ABC");
        EXPECT_FALSE(header->activeHit());
        EXPECT_FALSE(paneNamed(object(), 'A').view()->isHidden());
    }
}

// A floating window right of the sidebar's, holding one tab of the given panes' group.
ZDInspectorController* floatingWith(const std::string& pane) {
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    // The registry owns the controller, so the returned pointer is good until the floating windows
    // are removed, which the fixture's TearDown does.
    ZDInspectorController* controller = registry->addANewTabbedInspectorWithInspector(paneDictionary(pane));
    if (!controller) return nullptr;
    controller->setExpanded(true, {600, 750});
    registry->showGroup(*controller);
    return controller;
}
// Reads the inspector list where the fixture's order() reads the subviews, so it gives the group's
// own order and needs no view.
std::string orderOf(ZDContainingInspector& g) {
    std::string s;
    for (const auto& p : g.inspectors()) s += p->identifier().back();
    return s;
}

TEST_F(PaneDragTest, AReleaseInAFloatingWindowBelowItsPanesJoinsItsGroupAtTheEnd) {
    ZDInspectorController* floating = floatingWith("E");
    ASSERT_NE(floating, nullptr);
    kit::Window* w = floating->window();
    // The two windows must not overlap, or a point meant for the floating one could fall on the
    // sidebar's window.
    ASSERT_FALSE(draw::intersectsRect(w->frame(), window->frame()));
    ZDContainingInspector& there = *floating->inspector()->groups().at(0);
    // Near the window's bottom: below the one pane, over the scroll view's empty part.
    const draw::Rect content = w->contentView()->bounds();
    // Window y grows upwards, so 6 is just above the bottom edge. The check that follows makes
    // sure the group's own view doesn't reach that far down.
    const draw::Point at{content.size.width / 2, 6};
    ASSERT_FALSE(draw::pointInRect(there.view()->convertPointFromView(at, nullptr), there.view()->bounds()))
        << "the release is outside the group's own view";
    dragHeader(paneNamed(object(), 'A'), moveAndRelease(at, w));
    EXPECT_EQ(order(object()), "BC");
    // With no pane under the pointer the dropped one goes to the end, so E becomes EA.
    EXPECT_EQ(orderOf(there), "EA");
    EXPECT_EQ(floating->inspector()->configuration()["tabs"][0]["subInspectors"][1]["identifier"].stringValue(),
              "com.zorvworks.ZorvDravel.A");
}

TEST_F(PaneDragTest, APaneDroppedOnAFloatingGroupWithOneOfItsKindReplacesIt) {
    ZDInspectorController* floating = floatingWith("B");
    ASSERT_NE(floating, nullptr);
    ZDContainingInspector& there = *floating->inspector()->groups().at(0);
    // Only the address is kept for the comparison at the end. The pane may be gone by then and
    // must not be used through this pointer.
    const ZIInspector* old = there.inspectors().at(0).get();
    const ZIInspector* dragged = &paneNamed(object(), 'B');
    kit::View* target = there.inspectors().at(0)->view();
    // The floating group already has a B, and the drop is on that very pane. The result is one B,
    // the dragged object itself, with the old one out of the group.
    dragHeader(paneNamed(object(), 'B'), moveAndRelease(inWindow(target, {100, 10}), floating->window()));
    EXPECT_EQ(order(object()), "AC") << "the source loses its pane";
    ASSERT_EQ(orderOf(there), "B");
    EXPECT_EQ(there.inspectors()[0].get(), dragged);
    EXPECT_NE(there.inspectors()[0].get(), old);
    app->runFor(0.1);
}

TEST_F(PaneDragTest, AOneTabFloatingStripShowsItsTabButtonsOnlyWhileAPaneIsDraggedOverIt) {
    ZDInspectorController* floating = floatingWith("E");
    ASSERT_NE(floating, nullptr);
    ZDTabbedInspectorView* tabView = floating->tabView();
    ASSERT_NE(tabView, nullptr);
    EXPECT_FALSE(tabView->showsButtons());
    EXPECT_TRUE(tabView->buttonMatrix()->isHidden());
    ZDContainingInspector& there = *floating->inspector()->groups().at(0);
    // Both origins are converted to window coordinates, where equal y values mean that no strip of
    // hidden buttons is left above the group.
    EXPECT_DOUBLE_EQ(there.view()->convertPointToView({0, 0}, nullptr).y,
                     floating->window()->contentView()->convertPointToView({0, 0}, nullptr).y)
        << "the group starts at the top of the window when there are no buttons";
    EXPECT_TRUE(view->showsButtons()) << "a strip of several tabs always shows them";
    // Over the floating window the buttons appear; the release on the one
    // button puts the pane into that tab's group.
    const draw::Rect one = tabView->buttonMatrix()->cellFrameAtRow(0, 0);
    // Worked out before the drag, while the button is still hidden; the release later uses this
    // same point when the button has appeared.
    const draw::Point button = tabView->buttonMatrix()->convertPointToView({one.origin.x + 20, 10}, nullptr);
    const draw::Point over = there.view()->convertPointToView({100, 10}, nullptr);
    bool shownDuringDrag = false;
    // Layouts happen while the drag is being tracked, which makes this callback the place to look
    // at the buttons in mid-drag. It still rebuilds the tabs, as the strip depends on that.
    floating->inspector()->onLayout = [&] {
        tabView->reloadTabs();
        if (floating->inspector()->isActiveDrag()) shownDuringDrag = !tabView->buttonMatrix()->isHidden();
    };
    // The move goes over the group first so that the buttons come out, and only the release is on
    // the button. A release is thus judged by its own point and not by that of the last move.
    dragHeader(paneNamed(object(), 'A'), {mouse(kit::EventType::LeftMouseDragged, over, floating->window()),
                                          mouse(kit::EventType::LeftMouseUp, button, floating->window())});
    EXPECT_TRUE(shownDuringDrag);
    EXPECT_FALSE(floating->inspector()->isActiveDrag()) << "the drag ended";
    EXPECT_FALSE(strip->isActiveDrag());
    EXPECT_EQ(order(object()), "BC");
    EXPECT_EQ(orderOf(there), "EA");
    EXPECT_FALSE(tabView->showsButtons()) << "hidden again after the drop";
    EXPECT_TRUE(tabView->buttonMatrix()->isHidden());
    // The callback above refers to a local variable and the strip lives on until TearDown, so it
    // is replaced before the test returns.
    floating->inspector()->onLayout = [tabView] { tabView->reloadTabs(); };
    app->runFor(0.1);
}

TEST_F(PaneDragTest, TheTabButtonUnderADraggedPaneIsRingedExceptTheStencilsTab) {
    ZIMatrix* tabs = view->buttonMatrix();
    // Asks for the button's frame on each call, so the point fits the present layout of the
    // buttons.
    auto buttonPoint = [&](int column) { return inWindow(tabs, {tabs->cellFrameAtRow(0, column).origin.x + 10, 10}); };
    kit::View* c = paneNamed(object(), 'C').view();
    struct Step {
        const char* where;
        std::optional<draw::Point> at;  // none: over no window
        int ringed;
    };
    // The ring is checked after every step in turn, so each one also shows that the ring of the
    // step before was cleared. B's own tab, Object, is ringed too; the stencils tab never is.
    const std::vector<Step> steps{{"Type button", buttonPoint(1), 1},
                                  {"Object button", buttonPoint(0), 0},
                                  {"stencils button", buttonPoint(2), -1},
                                  {"a pane", inWindow(c, {100, 10}), -1},
                                  {"Type button again", buttonPoint(1), 1},
                                  {"no window", std::nullopt, -1}};
    {
        // The drag is driven by hand without a tracking session. The braces end its life before
        // the checks below, which rely on its destructor to clear the ring and the active state.
        ZDPaneDrag drag(paneNamed(object(), 'B'));
        for (const auto& step : steps) {
            drag.dragMoved(step.at ? window.get() : nullptr, step.at.value_or(draw::Point{}));
            EXPECT_EQ(tabs->dropTargetColumn(), step.ringed) << step.where;
        }
        // Puts the ring back after the step off every window, so that the end of the drag has
        // something to clear.
        drag.dragMoved(window.get(), buttonPoint(1));
        EXPECT_TRUE(strip->isActiveDrag());
    }
    EXPECT_EQ(tabs->dropTargetColumn(), -1) << "the ring goes with the drag";
    EXPECT_FALSE(strip->isActiveDrag());
    // A whole drag over a button and released on a pane leaves no ring.
    dragHeader(paneNamed(object(), 'A'), {mouse(kit::EventType::LeftMouseDragged, buttonPoint(1), window.get()),
                                          mouse(kit::EventType::LeftMouseUp, inWindow(c, {100, 10}), window.get())});
    EXPECT_EQ(tabs->dropTargetColumn(), -1);
    app->runFor(0.1);
}

// Records what the session shows while it tracks.
struct ImageRecorder : kit::InProgramDragDestination {
    std::vector<draw::Rect> imageFrames;
    kit::Window* droppedOn = nullptr;
    void dragMoved(kit::Window*, draw::Point) override {
        kit::Window* w = kit::InProgramDragSession::dragImageWindow();
        // An absent or hidden picture is stored as an empty rectangle. The number of frames still
        // equals the number of moves, and the size checks would then fail.
        imageFrames.push_back(w && w->isVisible() ? w->frame() : draw::Rect{});
    }
    // Accepting every drop makes the session report Dropped, and the window kept here is the one
    // the session found under the pointer.
    bool dropAt(kit::Window& w, draw::Point) override {
        droppedOn = &w;
        return true;
    }
};

TEST_F(PaneDragTest, ThePictureOfThePaneFollowsThePointerWhereItWasHeldAndGoesAtTheEnd) {
    kit::View* b = paneNamed(object(), 'B').view();
    const draw::Rect r = b->convertRectToView(b->bounds(), nullptr);
    // The last value is the point inside the picture at which it is held: 30 points from its left
    // edge and its height less 10 from its lower one.
    kit::InProgramDragImage image{window->snapshot(1), r, {30, r.size.height - 10}};
    const draw::Point p1{150, 300}, p2{160, 320};
    app->postEvent(mouse(kit::EventType::LeftMouseDragged, p1, window.get()));
    app->postEvent(mouse(kit::EventType::LeftMouseDragged, p2, window.get()));
    app->postEvent(mouse(kit::EventType::LeftMouseUp, p2, window.get()));
    ImageRecorder recorder;
    EXPECT_EQ(kit::InProgramDragSession::track(recorder, nullptr, &image), kit::InProgramDragOutcome::Dropped);
    // Two moves were posted, so two frames are expected; the release adds none.
    ASSERT_EQ(recorder.imageFrames.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const draw::Point s = window->convertPointToScreen(i == 0 ? p1 : p2);
        // The held point stays under the pointer, so the origin is the pointer less the hold
        // offset. From p1 to p2 the picture thus moves by 10 points across and 20 up.
        EXPECT_DOUBLE_EQ(recorder.imageFrames[i].origin.x, s.x - 30) << i;
        EXPECT_DOUBLE_EQ(recorder.imageFrames[i].origin.y, s.y - (r.size.height - 10)) << i;
        EXPECT_DOUBLE_EQ(recorder.imageFrames[i].size.width, r.size.width) << i;
        EXPECT_DOUBLE_EQ(recorder.imageFrames[i].size.height, r.size.height) << i;
    }
    EXPECT_EQ(recorder.droppedOn, window.get()) << "the picture under the pointer is not a drop target";
    EXPECT_EQ(kit::InProgramDragSession::dragImageWindow(), nullptr);
    // A pane drag shows one too, and none is left after it.
    kit::View* c = paneNamed(object(), 'C').view();
    // The same check for a real pane drag, which makes its own picture; the session must not keep
    // that window once the drop is done.
    dragHeader(paneNamed(object(), 'A'), moveAndRelease(inWindow(c, {100, c->frame().size.height - 4}), window.get()));
    EXPECT_EQ(order(object()), "BCA");
    EXPECT_EQ(kit::InProgramDragSession::dragImageWindow(), nullptr);
    app->runFor(0.1);
}

TEST_F(PaneDragTest, InsideTheSidebarAPaneMovesToAnotherGroupOnlyThroughTheTabButtons) {
    strip->setEmbedded(true);
    // Both tabs are selected, so both groups are on the screen and a pane could be let go directly
    // on the other group.
    strip->setSelectedTabIdentifiers({"Object", "Type"}, {});
    view->reloadTabs();
    ZDContainingInspector& type = *strip->groupWithIdentifier("Type");
    kit::View* d = paneNamed(type, 'D').view();
    const draw::Point at = inWindow(d, {100, 10});
    // Makes sure that the point really lies on D. Otherwise the unchanged order below could just
    // mean that the drop missed.
    kit::View* hit = window->contentView()->hitTest(at);
    ASSERT_TRUE(hit && (hit == d || hit->isDescendantOf(d))) << "the release is over the other group's pane";
    // The drop on D is refused in an embedded strip, so both groups keep their panes and A is
    // shown again.
    dragHeader(paneNamed(object(), 'A'), moveAndRelease(at, window.get()));
    EXPECT_EQ(order(object()), "ABC");
    EXPECT_EQ(order(type), "D");
    EXPECT_FALSE(paneNamed(object(), 'A').view()->isHidden());
}

TEST_F(PaneDragTest, ARulerBarPaneNeverEntersATabGroup) {
    auto ruler = ZDContainingInspector::fromDictionary(
        groupDictionary("com.zorvworks.ZorvDravel.inspectorGroup.ruler", {paneDictionary("R")}), true);
    rulerWindow = std::make_unique<kit::Window>(draw::Rect{500, 100, 900, 40});
    auto bar = std::make_unique<kit::View>(draw::Rect{0, 0, 900, 40});
    ZDContainingInspectorView* rulerView = ruler->containingView();
    rulerView->setFrame({0, 0, 900, 40});
    bar->addSubview(ruler->takeView());
    rulerWindow->setContentView(std::move(bar));
    rulerWindow->orderFront();
    ASSERT_EQ(ruler->inspectors().size(), 1u);
    // The ruler's pane has no header, so the press is given to its whole view.
    ZDDisclosableInspector& r = *dynamic_cast<ZDDisclosableInspector*>(ruler->inspectors()[0].get());
    kit::View* b = paneNamed(object(), 'B').view();
    const draw::Point to = inWindow(b, {100, 10});
    const draw::Point down = r.disclosableView()->convertPointToView({10, 10}, nullptr);
    // The release must lie on B for the refusal to mean anything; a drop beside every pane would
    // leave the groups unchanged as well.
    kit::View* hit = window->contentView()->hitTest(to);
    ASSERT_TRUE(hit && (hit == b || hit->isDescendantOf(b))) << "the release is over a tab group's pane";
    // Posted by hand because dragHeader presses in the sidebar's window, while this press belongs
    // to the ruler's window and only the move and the release to the sidebar's.
    app->postEvent(mouse(kit::EventType::LeftMouseDragged, to, window.get()));
    app->postEvent(mouse(kit::EventType::LeftMouseUp, to, window.get()));
    r.disclosableView()->mouseDown(mouse(kit::EventType::LeftMouseDown, down, rulerWindow.get()));
    EXPECT_EQ(order(object()), "ABC");
    EXPECT_EQ(ruler->inspectors().size(), 1u);
    app->discardEventsMatchingMask(kit::EventMasks::Any);
    // Destroys the window, and the group's view inside it, before the local ruler group goes out
    // of scope.
    rulerWindow.reset();
}

// The ruler bar's panes are dragged by the grip at their left edge: across
// the bar to a new place, or off it (over a window that takes no pane) out of
// the bar. Each change is reported with the bar's new order.
TEST_F(PaneDragTest, ARulerBarPaneIsDraggedByItsGrip) {
    // Ruler-bar panes with a body of their own, side by side.
    ZDDisclosableInspector::registerNib("TestPane-Ruler", [](ZDDisclosableInspector&) {
        return std::make_unique<kit::View>(draw::Rect{0, 0, 150, 28});
    });
    struct Case {
        const char* name;
        double pressX;  // in pane R
        const char* where;
        bool escape;
        const char* orderAfter;
        bool reported;
    };
    const Case cases[] = {
        {"grip, past the next pane's middle", 4, "S right half", false, "SRT", true},
        {"grip, short of the next pane's middle", 4, "S left half", false, "RST", true},  // dropped in its own place
        {"grip, past two panes", 4, "T right half", false, "STR", true},
        {"grip, onto a document window", 4, "document", false, "ST", true},
        {"grip, onto a document window, Escape", 4, "document", true, "RST", false},
        {"grip, onto a tab group", 4, "tab group", false, "RST", false},
        {"grip's right edge, onto a document window", 19, "document", false, "ST", true},
        {"right of the grip, onto a document window", 25, "document", false, "RST", false},
        {"grip, a click", 4, "", false, "RST", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ruler = ZDContainingInspector::fromDictionary(
            groupDictionary("com.zorvworks.ZorvDravel.inspectorGroup.ruler",
                            {paneDictionary("R"), paneDictionary("S"), paneDictionary("T")}),
            true);
        rulerWindow = std::make_unique<kit::Window>(draw::Rect{500, 100, 900, 40});
        auto bar = std::make_unique<kit::View>(draw::Rect{0, 0, 900, 40});
        ZDContainingInspectorView* rulerView = ruler->containingView();
        rulerView->setFrame({0, 0, 900, 40});
        bar->addSubview(ruler->takeView());
        rulerWindow->setContentView(std::move(bar));
        rulerWindow->orderFront();
        ruler->layoutInspectorViews();
        auto rulerOrder = [&] {
            std::string o;
            for (const auto& sub : rulerView->subviews())
                if (auto* dv = dynamic_cast<ZDDisclosableView*>(sub.get()); dv && dv->disclosableInspector())
                    o += dv->disclosableInspector()->identifier().back();
            return o;
        };
        ASSERT_EQ(rulerOrder(), "RST");
        std::vector<std::string> reported;
        fnd::ObserverToken token = fnd::NotificationCenter::defaultCenter().addObserver(
            RulerConfigurationNotification, ruler.get(), [&](const fnd::Notification& n) {
                std::string o;
                for (const auto& p : n.userInfo["subInspectors"].arrayValue()) o += p["identifier"].stringValue().back();
                reported.push_back(o);
            });
        std::unique_ptr<kit::Window> document;
        kit::Window* over = rulerWindow.get();
        draw::Point at{};
        const std::string where = c.where;
        ZDDisclosableView* r = dynamic_cast<ZDDisclosableInspector&>(*ruler->inspectors()[0]).disclosableView();
        const draw::Point down = r->convertPointToView({c.pressX, 4}, nullptr);
        auto paneView = [&](char name) {
            for (const auto& p : ruler->inspectors())
                if (p->identifier().back() == name) return p->view();
            return static_cast<kit::View*>(nullptr);
        };
        if (where == "S right half") at = inWindow(paneView('S'), {paneView('S')->frame().size.width * 0.75, 10});
        else if (where == "S left half") at = inWindow(paneView('S'), {paneView('S')->frame().size.width * 0.25, 10});
        else if (where == "T right half") at = inWindow(paneView('T'), {paneView('T')->frame().size.width * 0.75, 10});
        else if (where == "tab group") {
            over = window.get();
            at = inWindow(paneNamed(object(), 'B').view(), {100, 10});
        } else if (where == "document") {
            const draw::Rect visible = kit::Screen::mainScreenVisibleFrame();
            document = std::make_unique<kit::Window>(draw::Rect{500, visible.maxY() - 420, 600, 300});
            document->setContentView(std::make_unique<kit::View>(draw::Rect{0, 0, 600, 300}));
            document->orderFront();
            over = document.get();
            at = {300, 150};
        } else {
            at = down;
        }
        if (!where.empty()) app->postEvent(mouse(kit::EventType::LeftMouseDragged, at, over));
        if (c.escape) app->postEvent(kit::Event::key(kit::EventType::KeyDown, "\x1b", "\x1b"));
        app->postEvent(mouse(kit::EventType::LeftMouseUp, at, over));
        r->mouseDown(mouse(kit::EventType::LeftMouseDown, down, rulerWindow.get()));
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        EXPECT_EQ(rulerOrder(), c.orderAfter);
        std::string panes;
        for (const auto& p : ruler->inspectors()) panes += p->identifier().back();
        EXPECT_EQ(panes, c.orderAfter) << "the group's panes";
        if (c.reported) EXPECT_EQ(reported, std::vector<std::string>{c.orderAfter});
        else EXPECT_TRUE(reported.empty());
        for (const auto& p : ruler->inspectors()) EXPECT_FALSE(p->view()->isHidden()) << p->identifier();
        EXPECT_EQ(order(object()), "ABC") << "the sidebar keeps its panes";
        token.reset();
        document.reset();
        rulerWindow.reset();
        app->runFor(0.1);
    }
}

// In the ruler bar every pane but the leftmost draws a one-point divider
// line at its left edge.
TEST_F(PaneDragTest, RulerBarPanesButTheFirstDrawADividerAtTheirLeftEdge) {
    // Ruler-bar panes with a body of their own, side by side.
    ZDDisclosableInspector::registerNib("TestPane-Ruler", [](ZDDisclosableInspector&) {
        return std::make_unique<kit::View>(draw::Rect{0, 0, 150, 28});
    });
    auto ruler = ZDContainingInspector::fromDictionary(
        groupDictionary("com.zorvworks.ZorvDravel.inspectorGroup.ruler", {paneDictionary("R"), paneDictionary("S")}), true);
    rulerWindow = std::make_unique<kit::Window>(draw::Rect{500, 100, 400, 40});
    auto bar = std::make_unique<kit::View>(draw::Rect{0, 0, 400, 40});
    ZDContainingInspectorView* rulerView = ruler->containingView();
    rulerView->setFrame({0, 0, 400, 40});
    bar->addSubview(ruler->takeView());
    rulerWindow->setContentView(std::move(bar));
    rulerWindow->orderFront();
    ruler->layoutInspectorViews();
    app->processEvents();
    auto shot = rulerWindow->snapshot(1);
    ASSERT_TRUE(shot);
    // The column of pixels at a pane's left edge against the one beside it, half-way down.
    auto edgeDiffers = [&](kit::View* pane) {
        const draw::Point p = pane->convertPointToView({0, pane->bounds().size.height / 2}, nullptr);
        const int x = int(std::lround(p.x)), y = int(std::lround(rulerWindow->contentView()->frame().size.height - p.y));
        return shot->colorAt(x, y) != shot->colorAt(x + 3, y);
    };
    kit::View* r = ruler->inspectors()[0]->view();
    kit::View* s = ruler->inspectors()[1]->view();
    ASSERT_DOUBLE_EQ(r->frame().origin.x, 0);
    ASSERT_GT(s->frame().origin.x, 0);
    EXPECT_FALSE(edgeDiffers(r)) << "the leftmost draws none";
    EXPECT_TRUE(edgeDiffers(s));
    rulerWindow.reset();
}

}  // namespace

#include <unistd.h>

namespace {

// On the real event loop and clock: the press, the drag and the release go
// through the window's own dispatch. A hard bound (an alarm) ends a run that stalls.
class PaneDragRealLoopTest : public PaneDragTest {
protected:
    // The real clock has to be set after the base SetUp, which installs the manual one. The alarm
    // then sends a signal after 20 s, which by default ends the process, so a stalled loop can't
    // hang the run.
    void SetUp() override {
        PaneDragTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        // The alarm is called off first, so that it can't go off during the teardown or in a later
        // test.
        PaneDragTest::TearDown();
    }
};

TEST_F(PaneDragRealLoopTest, AHeaderDraggedOnTheRealLoopLandsInItsNewPlace) {
    ZDDisclosableView* header = paneNamed(object(), 'A').disclosableView();
    kit::View* c = paneNamed(object(), 'C').view();
    const draw::Point down = inWindow(header, dragArea(header));
    const draw::Point to = inWindow(c, {100, c->frame().size.height - 4});
    app->postEvent(mouse(kit::EventType::LeftMouseDown, down, window.get()));
    app->postEvent(mouse(kit::EventType::LeftMouseDragged, {down.x, down.y - 20}, window.get()));
    app->postEvent(mouse(kit::EventType::LeftMouseDragged, to, window.get()));
    app->postEvent(mouse(kit::EventType::LeftMouseUp, to, window.get()));
    app->runFor(0.3);
    EXPECT_EQ(order(object()), "BCA");
    EXPECT_EQ(app->queuedEventCount(), 0u);
    // A plain click on the header's disclosure area closes the pane.
    ZDDisclosableView* b = paneNamed(object(), 'B').disclosableView();
    const draw::Point title = inWindow(b, {40, 16});
    app->postEvent(mouse(kit::EventType::LeftMouseDown, title, window.get()));
    app->postEvent(mouse(kit::EventType::LeftMouseUp, title, window.get()));
    app->runFor(0.3);
    EXPECT_FALSE(paneNamed(object(), 'B').isExpanded());
}

// A press on a ruler-bar pane's grip held still past 0.2 s: a move after it
// still drags the pane (off the bar: it goes), a release after it drags
// nothing. The events come once the press has waited with nothing queued.
TEST_F(PaneDragTest, AGripHeldStillPastTheWaitStillDragsButAReleaseDoesNot) {
    ZDDisclosableInspector::registerNib("TestPane-Ruler", [](ZDDisclosableInspector&) {
        return std::make_unique<kit::View>(draw::Rect{0, 0, 150, 28});
    });
    for (const bool moveAfterTheWait : {true, false}) {
        SCOPED_TRACE(moveAfterTheWait ? "moved after the wait" : "released after the wait");
        auto ruler = ZDContainingInspector::fromDictionary(
            groupDictionary("com.zorvworks.ZorvDravel.inspectorGroup.ruler", {paneDictionary("R"), paneDictionary("S")}),
            true);
        rulerWindow = std::make_unique<kit::Window>(draw::Rect{500, 100, 600, 40});
        auto bar = std::make_unique<kit::View>(draw::Rect{0, 0, 600, 40});
        ZDContainingInspectorView* rulerView = ruler->containingView();
        rulerView->setFrame({0, 0, 600, 40});
        bar->addSubview(ruler->takeView());
        rulerWindow->setContentView(std::move(bar));
        rulerWindow->orderFront();
        ruler->layoutInspectorViews();
        const draw::Rect visible = kit::Screen::mainScreenVisibleFrame();
        auto document = std::make_unique<kit::Window>(draw::Rect{500, visible.maxY() - 420, 600, 300});
        document->setContentView(std::make_unique<kit::View>(draw::Rect{0, 0, 600, 300}));
        document->orderFront();
        ZDDisclosableView* r = dynamic_cast<ZDDisclosableInspector&>(*ruler->inspectors()[0]).disclosableView();
        const draw::Point down = r->convertPointToView({4, 10}, nullptr);
        const double pressedAt = fnd::RunLoop::main().now();
        double postedAt = -1;
        int idle = 0;
        // Nothing queued while the press waits: the first wait runs out; at the next, the pointer acts.
        app->setIdleHandler([&] {
            if (++idle == 1 || postedAt >= 0) return false;
            postedAt = fnd::RunLoop::main().now();
            if (moveAfterTheWait) {
                app->postEvent(mouse(kit::EventType::LeftMouseDragged, {300, 150}, document.get()));
                app->postEvent(mouse(kit::EventType::LeftMouseUp, {300, 150}, document.get()));
            } else {
                app->postEvent(mouse(kit::EventType::LeftMouseUp, down, rulerWindow.get()));
            }
            return true;
        });
        r->mouseDown(mouse(kit::EventType::LeftMouseDown, down, rulerWindow.get()));
        app->setIdleHandler(nullptr);
        EXPECT_GE(postedAt - pressedAt, ZDDisclosableView::PeekTime) << "the press was held past the wait";
        std::string panes;
        for (const auto& p : ruler->inspectors()) panes += p->identifier().back();
        EXPECT_EQ(panes, moveAfterTheWait ? "S" : "RS");
        app->discardEventsMatchingMask(kit::EventMasks::Any);  // a release the window takes as usual
        document.reset();
        rulerWindow.reset();
        app->runFor(0.1);
    }
}

// In the sidebar's strip, on the real loop: the only pane of Type dropped on
// the Object button joins Object, Object is selected and the emptied Type goes.
TEST_F(PaneDragRealLoopTest, InTheSidebarAPaneDroppedOnAnotherTabsButtonJoinsThatTab) {
    strip->setEmbedded(true);
    strip->setSelectedTabIdentifiers({"Type"}, {});
    view->reloadTabs();
    ZDContainingInspector& type = *strip->groupWithIdentifier("Type");
    ZDDisclosableView* header = paneNamed(type, 'D').disclosableView();
    ZIMatrix* tabs = view->buttonMatrix();
    const draw::Point down = inWindow(header, dragArea(header));
    const draw::Point to = inWindow(tabs, {tabs->cellFrameAtRow(0, 0).origin.x + 10, 10});
    app->postEvent(mouse(kit::EventType::LeftMouseDown, down, window.get()));
    app->postEvent(mouse(kit::EventType::LeftMouseDragged, {down.x, down.y - 20}, window.get()));
    app->postEvent(mouse(kit::EventType::LeftMouseDragged, to, window.get()));
    app->postEvent(mouse(kit::EventType::LeftMouseUp, to, window.get()));
    app->runFor(0.3);
    EXPECT_EQ(order(object()), "ABCD");
    EXPECT_EQ(strip->tabIdentifiers(), (std::vector<std::string>{"Object", StencilInspectorGroupIdentifier}));
    EXPECT_EQ(strip->selectedTabIdentifiers(), std::vector<std::string>{"Object"});
    EXPECT_EQ(app->queuedEventCount(), 0u);
}

// On the real loop, a floating window's last pane dragged away: into the
// sidebar's strip by a tab button, or into another floating window's group,
// the window it leaves empty closes and the workspace forgets it; the only
// pane of one of its two tabs takes just that tab, and the window stays,
// named after what is left.
TEST_F(PaneDragRealLoopTest, AFloatingWindowLeftWithoutPanesCloses) {
    enum class To { SidebarTabButton, OtherWindowsGroup, LeavingOneTab };
    struct Case {
        const char* name;
        To to;
    };
    const Case cases[] = {
        {"onto the sidebar's Type button", To::SidebarTabButton},
        {"into another floating window's group", To::OtherWindowsGroup},
        {"the only pane of one of two tabs", To::LeavingOneTab},
    };
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    const draw::Rect screen = kit::Screen::mainScreenVisibleFrame();
    ASSERT_GT(screen.maxX(), 700) << "the screen leaves room right of the sidebar's window";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        strip->setEmbedded(true);
        view->reloadTabs();
        const std::size_t before = registry->controllers().size();
        // B torn off into a window of its own right of the sidebar's window,
        // C into another in front of it, a little lower and further right.
        ASSERT_TRUE(ZDPaneDrag(paneNamed(object(), 'B')).tearOff({400, std::floor(screen.maxY() - 20)}));
        ASSERT_TRUE(ZDPaneDrag(paneNamed(object(), 'C')).tearOff({480, std::floor(screen.maxY() - 120)}));
        app->runFor(0.1);
        ASSERT_EQ(registry->controllers().size(), before + 2);
        auto first = registry->controllers()[before];
        auto second = registry->controllers()[before + 1];
        ZDTabbedInspector* firstStrip = first->inspector();
        if (c.to == To::LeavingOneTab) {
            // A second tab holding A alone, shown.
            firstStrip->addTabWithInspector(strip->takeInspector("com.zorvworks.ZorvDravel.A"));
            firstStrip->setSelectedTabIdentifiers({firstStrip->tabIdentifiers()[1]}, {});
            app->runFor(0.1);
        }
        ZDContainingInspector& dragged = *firstStrip->groupWithIdentifier(firstStrip->selectedTabIdentifiers().front());
        ZDDisclosableInspector& pane = dynamic_cast<ZDDisclosableInspector&>(*dragged.inspectors().front());
        const char paneName = pane.identifier().back();
        kit::Window* from = first->window();
        ZDDisclosableView* header = pane.disclosableView();
        const draw::Point down = inWindow(header, dragArea(header));
        kit::Window* over = window.get();
        draw::Point to{};
        ZIMatrix* tabs = view->buttonMatrix();
        if (c.to == To::OtherWindowsGroup) {
            over = second->window();
            kit::View* cView = second->inspector()->groups().front()->inspectors().front()->view();
            to = inWindow(cView, {100, cView->frame().size.height - 4});
        } else {
            to = inWindow(tabs, {tabs->cellFrameAtRow(0, c.to == To::LeavingOneTab ? 0 : 1).origin.x + 10, 10});
        }
        app->postEvent(mouse(kit::EventType::LeftMouseDown, down, from));
        app->postEvent(mouse(kit::EventType::LeftMouseDragged, {down.x, down.y - 20}, from));
        app->postEvent(mouse(kit::EventType::LeftMouseDragged, to, over));
        app->postEvent(mouse(kit::EventType::LeftMouseUp, to, over));
        app->runFor(0.3);
        EXPECT_EQ(app->queuedEventCount(), 0u);
        const std::vector<std::shared_ptr<ZDInspectorController>> left = registry->controllers();
        const bool firstStays = std::find(left.begin(), left.end(), first) != left.end();
        const fnd::Value stored = registry->workspace().floatingInspectorConfiguration();
        std::vector<std::string> storedWindows;
        for (const auto& w : stored.arrayValue()) storedWindows.push_back(w["identifier"].stringValue());
        const bool firstStored =
            std::find(storedWindows.begin(), storedWindows.end(), first->inspectorIdentifier()) != storedWindows.end();
        switch (c.to) {
        case To::SidebarTabButton:
            EXPECT_EQ(order(*strip->groupWithIdentifier("Type")), std::string("D") + paneName);
            EXPECT_EQ(strip->selectedTabIdentifiers(), std::vector<std::string>{"Type"});
            break;
        case To::OtherWindowsGroup:
            EXPECT_EQ(order(*second->inspector()->groups().front()), std::string(1, paneName) + "C");
            break;
        case To::LeavingOneTab:
            EXPECT_EQ(order(object()), std::string(1, paneName));
            break;
        }
        if (c.to == To::LeavingOneTab) {
            ASSERT_TRUE(firstStays) << "a window with a tab left stays";
            EXPECT_TRUE(from->isVisible());
            EXPECT_EQ(firstStrip->tabIdentifiers().size(), 1u) << "the emptied tab goes";
            EXPECT_EQ(from->title(), "B") << "named after the pane left in it";
            EXPECT_TRUE(firstStored);
        } else {
            EXPECT_FALSE(firstStays) << "the emptied window is closed";
            EXPECT_FALSE(from->isVisible());
            EXPECT_FALSE(firstStored) << "and not brought back at the next launch";
            EXPECT_EQ(registry->controllers().size(), before + 1);
        }
        first.reset();
        second.reset();
    }
    // Torn off again, the window's only pane leaves it empty: it closes too.
    auto last = registry->controllers().back();
    ZDContainingInspector& group = *last->inspector()->groups().front();
    ASSERT_EQ(group.inspectors().size(), 1u);
    const std::size_t count = registry->controllers().size();
    ASSERT_TRUE(ZDPaneDrag(dynamic_cast<ZDDisclosableInspector&>(*group.inspectors().front()))
                    .tearOff({200, std::floor(screen.maxY() - 60)}));
    app->runFor(0.1);
    EXPECT_EQ(registry->controllers().size(), count);
    const auto now = registry->controllers();
    EXPECT_EQ(std::find(now.begin(), now.end(), last), now.end()) << "the window it left is closed";
}

}  // namespace

namespace {

// While dragged over its own group the pane's place follows the pointer:
// it passes a neighbour once the pointer is past that neighbour's middle.
TEST_F(PaneDragTest, ThePlaceFollowsThePointerPastEachNeighboursMiddle) {
    // The panes are only reordered in this test, so these pointers and the frames read through
    // them stay usable in each step.
    kit::View* a = paneNamed(object(), 'A').view();
    kit::View* b = paneNamed(object(), 'B').view();
    kit::View* c = paneNamed(object(), 'C').view();
    auto* groupView = object().containingView();
    ZDPaneDrag drag(paneNamed(object(), 'A'));
    // The steps build on one another. After the second the panes stand as B, A, C, so C has to be
    // passed from there, and at 0.4 of its height its middle isn't reached. The last step points
    // near the top of B, the first pane by then, and A goes back over C and B at once.
    struct Step {
        kit::View* over;
        double fraction;  // of its height, from its top
        const char* order;
    } steps[] = {
        {b, 0.25, "ABC"},  // below A, but not past B's middle
        {b, 0.75, "BAC"},
        {c, 0.4, "BAC"},
        {c, 0.9, "BCA"},
        {b, 0.1, "ABC"},   // a jump up passes both
    };
    for (const auto& s : steps) {
        // Where the view is now: the point is taken before the step moves anything.
        const draw::Point p = inWindow(s.over, {100, s.over->frame().size.height * s.fraction});
        drag.dragMoved(window.get(), p);
        EXPECT_EQ(order(object()), s.order) << s.over->frame().origin.y << " " << s.fraction;
        // The line marks the top of the pane's place, drawn over the panes.
        EXPECT_DOUBLE_EQ(groupView->insertionLine(), a->frame().origin.y);
        ASSERT_TRUE(groupView->insertionMark());
        EXPECT_FALSE(groupView->insertionMark()->isHidden());
        // The last subview is drawn on top, so the mark must stay behind the panes in the list
        // even after they are reordered.
        EXPECT_EQ(groupView->subviews().back().get(), groupView->insertionMark());
    }
    // Off every window: no line.
    drag.dragMoved(nullptr, {});
    // The mark's view is kept and only hidden, so the drag can show it again.
    EXPECT_TRUE(groupView->insertionMark()->isHidden());
    // The mark sits among the panes' views, but the saved list is made from the three panes alone.
    EXPECT_EQ(object().configuration()["subInspectors"].size(), 3u) << "the mark is no pane";
}

TEST_F(PaneDragTest, APaneFromAnotherGroupShowsTheLineWhereItWouldGoIn) {
    ZDContainingInspector& type = *strip->groupWithIdentifier("Type");
    // Type isn't the selected tab, so its views are asked for here; the drag needs D's view.
    type.containingView();
    auto* groupView = object().containingView();
    kit::View* b = paneNamed(object(), 'B').view();
    ZDPaneDrag drag(paneNamed(type, 'D'));
    // Four points from the top is in B's upper half, so D would go in before B and the line lies
    // on B's top edge. In the second move the point is in the lower half, and the line changes to
    // B's bottom edge.
    drag.dragMoved(window.get(), inWindow(b, {100, 4}));
    EXPECT_DOUBLE_EQ(groupView->insertionLine(), b->frame().origin.y) << "above B";
    drag.dragMoved(window.get(), inWindow(b, {100, b->frame().size.height - 4}));
    EXPECT_DOUBLE_EQ(groupView->insertionLine(), b->frame().maxY()) << "below B";
    EXPECT_EQ(order(object()), "ABC") << "another group's panes stay where they are";
    // Over the tab buttons the line goes.
    ZIMatrix* tabs = view->buttonMatrix();
    // Over a button the drop would go to a tab and no longer to a place among these panes, so the
    // line is hidden although the pointer is still in the window.
    drag.dragMoved(window.get(), inWindow(tabs, {tabs->cellFrameAtRow(0, 0).origin.x + 10, 10}));
    EXPECT_TRUE(groupView->insertionMark()->isHidden());
}

}  // namespace

namespace {

// Beside the tab buttons: the buttons leave room for one more, ringed under
// the pointer during a drag; a drop there opens a new tab with the pane. The
// buttons keep their places when the drag starts.
TEST_F(PaneDragTest, ADropBesideTheTabButtonsMakesANewTab) {
    ZIMatrix* tabs = view->buttonMatrix();
    const double width = tabs->frame().size.width;
    const double buttonWidth = std::floor((width - ZDTabbedInspectorView::NewTabRoomWidth) / 3);
    EXPECT_DOUBLE_EQ(tabs->cellSize().width, buttonWidth) << "three tabs and the new tab's place";
    ZDPaneDrag drag(paneNamed(object(), 'B'));
    strip->setActiveDrag(true);
    EXPECT_DOUBLE_EQ(tabs->cellSize().width, buttonWidth) << "no button moves under the pointer";
    const draw::Point beside = inWindow(tabs, {width - 10, 10});
    drag.dragMoved(window.get(), beside);
    EXPECT_EQ(tabs->dropTargetColumn(), 3) << "the place of a new tab is ringed";
    drag.dragMoved(window.get(), inWindow(tabs, {tabs->cellFrameAtRow(0, 2).origin.x + 10, 10}));
    EXPECT_EQ(tabs->dropTargetColumn(), -1) << "the stencils tab takes no pane";
    strip->setActiveDrag(false);
    EXPECT_DOUBLE_EQ(tabs->cellSize().width, buttonWidth);

    // The whole drag: the new tab is the last, selected, with the pane.
    dragHeader(paneNamed(object(), 'B'), moveAndRelease(beside, window.get()));
    ASSERT_EQ(strip->tabIdentifiers().size(), 4u);
    const std::string made = strip->tabIdentifiers().back();
    EXPECT_EQ(strip->selectedTabIdentifiers(), std::vector<std::string>{made});
    EXPECT_EQ(order(*strip->groupWithIdentifier(made)), "B");
    EXPECT_EQ(strip->displayNameForTab(made), paneNamed(*strip->groupWithIdentifier(made), 'B').displayName())
        << "named after its pane";
    EXPECT_NE(strip->displayNameForTab(made), made);
    EXPECT_EQ(order(object()), "AC");
    const fnd::Value saved = strip->configuration();
    EXPECT_EQ(saved["tabs"][3]["subInspectors"][0]["identifier"].stringValue(), "com.zorvworks.ZorvDravel.B");
    EXPECT_EQ(tabs->numberOfColumns(), 4);
}

// A new tab made by a drop beside a floating window's buttons is stored as
// the selected tab: a strip made again from the stored layout shows it.
TEST_F(PaneDragTest, TheTabADropMakesIsStoredAsTheSelectedOne) {
    // Running as in the program: the registry stores what the strips report.
    ZDInspectorRegistry::inspectorRegistryForMainWindow()->controllerStartedRunning();
    ZDInspectorController* floating = floatingWith("E");
    ASSERT_NE(floating, nullptr);
    ZDTabbedInspectorView* tabView = floating->tabView();
    ZDContainingInspector& there = *floating->inspector()->groups().at(0);
    const draw::Point over = there.view()->convertPointToView({100, 10}, nullptr);
    ZIMatrix* buttons = tabView->buttonMatrix();
    const draw::Point beside = buttons->convertPointToView({buttons->frame().size.width - 4, 10}, nullptr);
    dragHeader(paneNamed(object(), 'A'), {mouse(kit::EventType::LeftMouseDragged, over, floating->window()),
                                          mouse(kit::EventType::LeftMouseDragged, beside, floating->window()),
                                          mouse(kit::EventType::LeftMouseUp, beside, floating->window())});
    ZDTabbedInspector& tabs = *floating->inspector();
    ASSERT_EQ(tabs.tabIdentifiers().size(), 2u) << "a new tab";
    const std::string made = tabs.tabIdentifiers().back();
    ASSERT_EQ(tabs.selectedTabIdentifiers(), std::vector<std::string>{made});
    app->runFor(0.1);

    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    const fnd::Value& stored = registry->workspace().floatingInspectorConfiguration();
    ASSERT_TRUE(stored.isArray());
    const fnd::Value* mine = nullptr;
    for (const auto& c : stored.arrayValue())
        if (c["identifier"] == fnd::Value(floating->inspectorIdentifier())) mine = &c;
    ASSERT_NE(mine, nullptr);
    std::string error;
    auto again = ZDTabbedInspector::makeWithDictionary(*mine, &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->tabIdentifiers(), tabs.tabIdentifiers());
    EXPECT_EQ(again->selectedTabIdentifiers(), std::vector<std::string>{made}) << "as it was left";
}

TEST_F(PaneDragTest, TheOnlyPaneOfATabMovedAwayTakesItsTabWithIt) {
    ZIMatrix* tabs = view->buttonMatrix();
    // This reference is good only until the loop turn below removes the emptied tab, so nothing
    // uses it after that.
    ZDContainingInspector& type = *strip->groupWithIdentifier("Type");
    strip->setSelectedTabIdentifiers({"Type"}, {});
    // D, Type's only pane, onto the Object button: Type goes when the session has ended.
    dragHeader(paneNamed(type, 'D'),
               moveAndRelease(inWindow(tabs, {tabs->cellFrameAtRow(0, 0).origin.x + 10, 10}), window.get()));
    EXPECT_EQ(order(object()), "ABCD");
    // The emptied tab is removed on a later turn of the loop, since the dragged pane's old group
    // is still in use while the session ends.
    fnd::RunLoop::main().processPending();
    EXPECT_EQ(strip->tabIdentifiers(), (std::vector<std::string>{"Object", StencilInspectorGroupIdentifier}));
    EXPECT_EQ(strip->selectedTabIdentifiers(), std::vector<std::string>{"Object"});
    // The last pane of Object into a new tab of its own strip: a new tab, and Object goes.
    for (char name : {'A', 'B', 'C'}) {
        // Each drop near the right end opens one more tab. Starting from Object and the stencils
        // tab, the three drops bring the count from 2 to 5, and D keeps Object from being removed.
        dragHeader(paneNamed(object(), name), moveAndRelease(inWindow(tabs, {tabs->frame().size.width - 4, 10}), window.get()));
        fnd::RunLoop::main().processPending();
    }
    // object() dereferences the group it looks up, so the tab's presence is checked before the
    // next line uses it.
    ASSERT_TRUE(strip->groupWithIdentifier("Object"));
    EXPECT_EQ(order(object()), "D");
    EXPECT_EQ(strip->tabIdentifiers().size(), 5u);
    dragHeader(paneNamed(object(), 'D'), moveAndRelease(inWindow(tabs, {tabs->frame().size.width - 4, 10}), window.get()));
    fnd::RunLoop::main().processPending();
    EXPECT_FALSE(strip->groupWithIdentifier("Object")) << "emptied, so removed";
    // The new tab for D makes six and the removal of Object brings the count back to five.
    EXPECT_EQ(strip->tabIdentifiers().size(), 5u);
    // The pane's new tab stays selected even though the tab it came from has been removed after
    // the drop.
    EXPECT_EQ(strip->selectedTabIdentifiers(), std::vector<std::string>{strip->tabIdentifiers().back()});
}

}  // namespace

namespace {

// The neighbour a dragged pane passes slides to its new place in 0.25 s
// while the pane's gap jumps at once.
TEST_F(PaneDragTest, ThePassedNeighbourSlidesIntoPlace) {
    kit::View* a = paneNamed(object(), 'A').view();
    kit::View* b = paneNamed(object(), 'B').view();
    // B starts right below A, so this is A's height and also the whole way B has to slide.
    const double bWasAt = b->frame().origin.y;
    ZDPaneDrag drag(paneNamed(object(), 'A'));
    // Three quarters down B is past its middle, so this one move swaps the two panes and starts
    // the slide.
    drag.dragMoved(window.get(), inWindow(b, {100, b->frame().size.height * 0.75}));
    ASSERT_EQ(order(object()), "BAC");
    EXPECT_TRUE(object().isSliding());
    // The order has already changed, but B's view is still at its old place until the first step
    // of the slide.
    EXPECT_DOUBLE_EQ(b->frame().origin.y, bWasAt) << "B starts where it was";
    EXPECT_DOUBLE_EQ(a->frame().origin.y, b->frame().size.height) << "the gap is in its new place at once";
    clock->advance(0.125);
    fnd::RunLoop::main().processPending();
    // Half of the 0.25 s has passed, so B has covered half the way to the top, with one point
    // allowed for rounding.
    EXPECT_NEAR(b->frame().origin.y, bWasAt / 2, 1);
    // Together with the first step this makes 0.255 s, just past the end, so the slide has to stop
    // exactly at 0 and not overshoot.
    clock->advance(0.13);
    fnd::RunLoop::main().processPending();
    EXPECT_FALSE(object().isSliding());
    EXPECT_DOUBLE_EQ(b->frame().origin.y, 0);
}

}  // namespace

#include <cstdio>
#include <cstdlib>

namespace {

std::string shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

// A real pointer on a real X server (xcb, run by key_window_settles_on_x.sh):
// the press, the drag and the release come from X through the window's own
// dispatch. Skipped elsewhere.
class PaneDragOnX : public PaneDragTest {
protected:
    void SetUp() override {
        PaneDragTest::SetUp();
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::string(platform) != "xcb" || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a real X server";
        if (shell("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        // Well inside the screen, title bar and all, so that no window manager moves it.
        window->setFrame({400, 120, 296, 560}, true);
        window->makeKeyAndOrderFront(nullptr);
        settle();
    }
    void settle(double seconds = 0.5) {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + seconds;
        while (loop.now() < until) app->runFor(0.05);
    }
    // A point of a view as xdotool takes it: screen pixels from the top left.
    std::string onScreen(kit::View* v, draw::Point p) {
        const draw::Point w = v->convertPointToView(p, nullptr);
        const draw::Rect f = window->frame();
        const double top = window->screen().frame().maxY();
        return std::to_string(int(std::lround(f.origin.x + w.x))) + " " +
               std::to_string(int(std::lround(top - (f.origin.y + w.y))));
    }
};

// In the sidebar's strip: the user aims at a tab button as it stands before
// the drag, near its right edge, and the pane joins that button's tab.
TEST_F(PaneDragOnX, APaneDroppedWhereTheUserSawATabButtonJoinsThatTab) {
    strip->setEmbedded(true);
    view->reloadTabs();
    // A window manager may still be placing the window: wait until its frame holds still.
    draw::Rect last = window->frame();
    for (int i = 0; i < 15; ++i) {
        settle(0.4);
        if (window->frame() == last) break;
        last = window->frame();
    }
    ZIMatrix* tabs = view->buttonMatrix();
    const draw::Rect type = tabs->cellFrameAtRow(0, 1);
    const std::string down = onScreen(paneNamed(object(), 'B').disclosableView(), dragArea(paneNamed(object(), 'B').disclosableView()));
    const std::string on = onScreen(tabs, {type.origin.x + type.size.width * 0.85, type.midY()});
    shell("xdotool mousemove --sync " + down);
    settle(0.3);
    shell("xdotool mousedown 1 sleep 0.3 mousemove_relative 0 -30 sleep 0.3 mousemove " + on + " sleep 0.3 mousemove " +
          on + " sleep 0.3 mouseup 1 >/dev/null 2>&1 &");
    // At most five seconds for the pointer's events.
    const double until = fnd::RunLoop::main().now() + 5;
    while (order(object()) == "ABC" && fnd::RunLoop::main().now() < until) app->runFor(0.05);
    settle(0.3);
    EXPECT_EQ(order(object()), "AC");
    EXPECT_EQ(order(*strip->groupWithIdentifier("Type")), "DB");
    EXPECT_EQ(strip->selectedTabIdentifiers(), std::vector<std::string>{"Type"});
}

// On a real X server: the only pane of a floating window dragged by the
// pointer onto a tab button of the sidebar's strip joins that tab, and the
// window it leaves empty closes.
TEST_F(PaneDragOnX, AFloatingWindowWhoseLastPaneIsDraggedAwayCloses) {
    strip->setEmbedded(true);
    view->reloadTabs();
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    const std::size_t before = registry->controllers().size();
    ASSERT_TRUE(ZDPaneDrag(paneNamed(object(), 'B')).tearOff({760, window->frame().maxY()}));
    ASSERT_EQ(registry->controllers().size(), before + 1);
    auto floating = registry->controllers().back();
    kit::Window* w = floating->window();
    // Both windows hold still (a window manager places them) before the pointer moves.
    draw::Rect last = w->frame(), lastStrip = window->frame();
    for (int i = 0; i < 15; ++i) {
        settle(0.4);
        if (w->frame() == last && window->frame() == lastStrip) break;
        last = w->frame();
        lastStrip = window->frame();
    }
    auto& pane = dynamic_cast<ZDDisclosableInspector&>(*floating->inspector()->groups().front()->inspectors().front());
    ZDDisclosableView* header = pane.disclosableView();
    const draw::Point inW = header->convertPointToView(dragArea(header), nullptr);
    const double top = w->screen().frame().maxY();
    const std::string down = std::to_string(std::lround(w->frame().origin.x + inW.x)) + " " +
                             std::to_string(std::lround(top - (w->frame().origin.y + inW.y)));
    ZIMatrix* tabs = view->buttonMatrix();
    const draw::Rect type = tabs->cellFrameAtRow(0, 1);
    const std::string on = onScreen(tabs, {type.midX(), type.midY()});
    shell("xdotool mousemove --sync " + down);
    settle(0.3);
    shell("xdotool mousedown 1 sleep 0.3 mousemove_relative 0 30 sleep 0.3 mousemove " + on + " sleep 0.3 mousemove " +
          on + " sleep 0.3 mouseup 1 >/dev/null 2>&1 &");
    const double until = fnd::RunLoop::main().now() + 5;
    while (registry->controllers().size() > before && fnd::RunLoop::main().now() < until) app->runFor(0.05);
    settle(0.3);
    EXPECT_EQ(order(*strip->groupWithIdentifier("Type")), "DB");
    EXPECT_EQ(registry->controllers().size(), before) << "the emptied window is closed";
    EXPECT_FALSE(w->isVisible());
}

// Let go over a document window on a real X server (a window of the
// program that takes no pane, as a maximised document window is): the pane
// tears off into a floating window where it was let go.
TEST_F(PaneDragOnX, APaneLetGoOverADocumentWindowTearsOffThere) {
    auto document = std::make_unique<kit::Window>(draw::Rect{720, 120, 480, 560});
    document->setContentView(std::make_unique<kit::View>(draw::Rect{0, 0, 480, 560}));
    document->orderFront();
    window->makeKeyAndOrderFront(nullptr);
    draw::Rect last = window->frame();
    for (int i = 0; i < 15; ++i) {
        settle(0.4);
        if (window->frame() == last) break;
        last = window->frame();
    }
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    const std::size_t before = registry->controllers().size();
    ZDDisclosableView* header = paneNamed(object(), 'B').disclosableView();
    const std::string down = onScreen(header, {header->bounds().size.width - 20, 16});
    // The middle of the document window, in xdotool's screen pixels.
    const draw::Rect d = document->frame();
    const double top = document->screen().frame().maxY();
    const long dropX = std::lround(d.midX()), dropY = std::lround(top - d.midY());
    const std::string on = std::to_string(dropX) + " " + std::to_string(dropY);
    shell("xdotool mousemove --sync " + down);
    settle(0.3);
    shell("xdotool mousedown 1 sleep 0.3 mousemove_relative 0 -30 sleep 0.3 mousemove " + on + " sleep 0.3 mousemove " +
          on + " sleep 0.3 mouseup 1 >/dev/null 2>&1 &");
    const double until = fnd::RunLoop::main().now() + 5;
    while (registry->controllers().size() == before && fnd::RunLoop::main().now() < until) app->runFor(0.05);
    settle(0.5);
    EXPECT_EQ(order(object()), "AC");
    ASSERT_EQ(registry->controllers().size(), before + 1);
    auto controller = registry->controllers().back();
    EXPECT_TRUE(controller->isVisible());
    ASSERT_EQ(controller->inspector()->groups().size(), 1u);
    ASSERT_EQ(controller->inspector()->groups()[0]->inspectors().size(), 1u);
    EXPECT_EQ(controller->inspector()->groups()[0]->inspectors()[0]->identifier(), "com.zorvworks.ZorvDravel.B");
    // Its top left where the pane was let go (a window manager may add its frame).
    const draw::Rect f = controller->window()->frame();
    EXPECT_NEAR(f.minX(), double(dropX), 40);
    EXPECT_NEAR(top - f.maxY(), double(dropY), 40);
    document.reset();
    app->runFor(0.1);
}

// The release of a pane drag goes where the program does not hear it: the
// pane's window was unmapped by another program, or a pop-up menu took the
// pointer (the release goes to the menu, Escape closes it). The drag ends
// once the button is up, let go where the pointer was last seen, and the
// program goes on.
TEST_F(PaneDragOnX, ADragWhoseReleaseGoesElsewhereEndsOnceTheButtonIsUp) {
    struct Case {
        const char* what;
        bool unmapped;   // the window unmapped before the release
        bool popUpMenu;  // a menu pops up during the drag
        const char* afterRelease;
    };
    const Case cases[] = {
        {"the window unmapped", true, false, ""},
        {"a pop-up menu takes the pointer", false, true, " sleep 0.5 key Escape"},
    };
    kit::Menu menu;
    menu.addItem("Nothing", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        draw::Rect last = window->frame();
        for (int i = 0; i < 15; ++i) {
            settle(0.4);
            if (window->frame() == last) break;
            last = window->frame();
        }
        const std::string id = std::to_string(kit::testing::currentNativeWindowId(*window));
        ASSERT_NE(id, "0");
        ZDDisclosableView* header = paneNamed(object(), 'B').disclosableView();
        const std::string down = onScreen(header, dragArea(header));
        // Watches the drag from inside it; after eight seconds it ends it, as
        // the user's next click would have had to.
        auto& loop = fnd::RunLoop::main();
        const double began = loop.now();
        double dragSince = -1;
        bool rescued = false, poppedUp = false;
        auto watch = loop.scheduleTimer(
            0.05, true,
            [&](fnd::Timer&) {
                if (!kit::InProgramDragSession::isActive()) return;
                if (dragSince < 0) dragSince = loop.now();
                if (c.popUpMenu && !poppedUp && loop.now() - dragSince > 0.3) {
                    poppedUp = true;
                    kit::Menu::popUpContextMenu(
                        menu, kit::Event::mouse(kit::EventType::RightMouseDown, {40, 300}, window.get()), nullptr);
                }
                if (loop.now() - began < 8 || rescued) return;
                rescued = true;
                app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {10, 10}, window.get()));
            },
            fnd::CommonModes);
        shell("xdotool mousemove --sync " + down);
        settle(0.3);
        shell(std::string("xdotool mousedown 1 sleep 0.3 mousemove_relative 0 -30 sleep 0.3 mousemove_relative 0 -10 ") +
              (c.unmapped ? "sleep 0.3 windowunmap " + id : std::string("sleep 1")) + " sleep 0.3 mouseup 1" +
              c.afterRelease + " >/dev/null 2>&1 &");
        while (loop.now() - began < 12 && (dragSince < 0 || kit::InProgramDragSession::isActive())) app->runFor(0.05);
        const double ended = loop.now() - began;
        // Back on the screen only now: the pointer over it would tell the program the button is up.
        if (c.unmapped) shell("xdotool windowmap " + id);
        settle(0.5);
        watch->invalidate();
        EXPECT_GE(dragSince, 0.0) << "the pane was dragged";
        EXPECT_EQ(poppedUp, c.popUpMenu);
        EXPECT_FALSE(rescued) << "the drag waited for a release that never came";
        EXPECT_LT(ended, 6.0);
        EXPECT_FALSE(kit::InProgramDragSession::isActive());
        // Let go where the pointer was last seen, over its own group: the pane stays there.
        std::string panes = order(object());
        std::sort(panes.begin(), panes.end());
        EXPECT_EQ(panes, "ABC");
    }
}

}  // namespace
