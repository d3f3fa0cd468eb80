// Every Option-click (Alt-click) gesture has a menu item that does the same,
// for window managers that take Alt+click: the pane header's Show Only This
// Pane, Expand All Panes and Collapse All Panes, the layer row's solo items,
// the align buttons' other-reference item and the row's Expand All Below.
// One table: each row builds the same document window twice, runs the
// gesture in one and the menu item in the other, and compares the models.
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "DravelShapes/Group.h"
#include "foundation/Bundle.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/framework/ZDInspectorViews.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/object/ZDIAlign.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarCellViews.h"

using namespace controltest;

namespace {

using kit::EventModifierFlags::Option;
using kit::EventModifierFlags::Shift;

// Drives kit views with synthetic mouse events and menu actions, and turns the state left behind
// into short strings that can be compared. The build step opens a document in the inherited doc
// member and returns a Fixture of pointers into its window; the other helpers take that Fixture
// and act on it or read from it. Each table row passes through prepare, snapshot, action and
// snapshot, and settling between them lets queued work and drawing finish before anything is read
// or clicked. Because doc is shared, one window is closed before the next is built, and only
// strings are carried across.
class OptionGestureItemsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The shipped inspector lists, with their panes, as the application has them.
        fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
        registerInspectorPanes();
        ZDInspectorRegistry::inspectorRegistryForMainWindow()->controllerStartedRunning();
    }
    void TearDown() override {
        ControlTest::TearDown();
        // Cleared after the base class has torn down, so that the windows go away while the path
        // is still set. The path is set through a static call and would otherwise stay in force
        // for later tests in the same process.
        fnd::Bundle::setMainBundlePath("");
    }
    // The window of every row: one canvas of three layers; the first holds
    // three boxes (selected, in this order) and a group.
    struct Fixture {
        // The raw pointers in this struct own nothing and are good only while the document they
        // came from is open. The boxes and the group are held by shared pointers.
        DravelWindowController* wc = nullptr;
        ZDModel* canvas = nullptr;
        std::vector<std::shared_ptr<Graphic>> boxes;
        std::shared_ptr<Group> group;
        ZDContainingInspector* panes = nullptr;  // the group holding the alignment pane
        // Stays null when no tab's group contains a ZDIAlign; panes is then null too.
        ZDIAlign* align = nullptr;
    };

    // Adds layers at index 1, so the layer at index 0 remains the first one; a canvas that starts
    // with one layer gets two more. The order of the rest matters: contents and selection first,
    // then the inspector tab, then the outline, whose rows need the finished contents.
    Fixture build() {
        Fixture f;
        f.wc = open(1);
        f.canvas = doc->canvas(0);
        while (f.canvas->combinedLayers().size() < 3) f.canvas->addLayerAtCombinedIndex(1, nullptr);
        // The left edges are 60, 0 and 200. As no two are equal, aligning them to any one of these
        // edges has to move the other two boxes, so the frames string changes whichever reference
        // is used.
        for (const draw::Rect& r : {draw::Rect{60, 50, 20, 20}, draw::Rect{0, 0, 30, 10}, draw::Rect{200, 120, 10, 40}}) {
            auto box = addBox(f.canvas, 0, 0);
            box->setBounds(r, nullptr);
            f.boxes.push_back(box);
        }
        // Gives the outline an expandable item below a layer, so that expanding everything below
        // the canvas can be told from expanding the canvas alone. It is not selected, so it takes
        // no part in the alignment.
        f.group = Group::groupWithGraphics({ShapedGraphic::graphicWithShapeName("Rectangle", {0, 300, 10, 10}),
                                            ShapedGraphic::graphicWithShapeName("Circle", {20, 300, 10, 10})});
        f.canvas->addGraphic(f.group, nullptr);
        for (auto& b : f.boxes) f.wc->viewModel()->currentSelection()->selectGraphic(b);
        f.wc->showWindow(nullptr);
        f.wc->window()->makeKeyAndOrderFront(nullptr);
        ZDTabbedInspector* tabbed = f.wc->inspectorViewController()->loadedTabbedInspector();
        // An EXPECT rather than an ASSERT, because the fatal form cannot be used in a function
        // that returns a value. The guard below lets the build go on, and the missing alignment
        // pane is then caught by the test body.
        EXPECT_NE(tabbed, nullptr);
        if (tabbed) {
            for (const std::string& id : tabbed->tabIdentifiers()) {
                ZDContainingInspector* g = tabbed->groupWithIdentifier(id);
                if (!g) continue;

                for (const auto& p : g->inspectors())
                    if (auto* a = dynamic_cast<ZDIAlign*>(p.get())) {
                        f.align = a;
                        f.panes = g;
                        // Brings the tab with the alignment pane to the front, since the clicks
                        // are hit-tested in the window and need its views there.
                        tabbed->setSelectedTabIdentifiers({id}, {});
                    }
            }
        }
        f.wc->updateInspectorSidebar();
        settle(f);
        ZDCanvasOutlineView* o = outline(f);
        o->reloadData();
        // Expanded from the top down, so that the group has a row, and then the group is closed.
        // In the expansion string the first two digits start as 1 and the last as 0.
        o->expandItem(f.canvas);
        o->expandItem(f.canvas->combinedLayers().front().get());
        o->collapseItem(f.group.get());
        settle(f);
        return f;
    }
    ZDCanvasOutlineView* outline(const Fixture& f) { return f.wc->canvasController()->canvasOutlineView(); }
    // Animations end, queued work runs, the window is drawn.
    void settle(const Fixture& f) {
        // Work run in one turn can queue more for the next, so the clock, the run loop and the
        // drawing take turns. Four turns move the test clock on by 1.2 seconds.
        for (int i = 0; i < 4; ++i) {
            clock->advance(0.3);
            fnd::RunLoop::main().processPending();
            display();
        }
        f.wc->window()->display();
        outline(f)->tile();
    }
    // Keeps the group's own order and leaves out inspectors that cannot be disclosed. Both the
    // pattern in setPanes and the digits of paneStates follow this order. Without a group the list
    // is empty.
    std::vector<ZDDisclosableInspector*> paneList(const Fixture& f) {
        std::vector<ZDDisclosableInspector*> out;
        if (f.panes)
            for (const auto& p : f.panes->inspectors())
                if (auto* d = dynamic_cast<ZDDisclosableInspector*>(p.get())) out.push_back(d);
        return out;
    }
    // Sets the group's panes open as the pattern says (1 open, 0 closed);
    // the alignment pane stays open, so its buttons can be clicked.
    void setPanes(const Fixture& f, const std::string& pattern) {
        auto panes = paneList(f);
        for (std::size_t i = 0; i < panes.size(); ++i) {
            // The pattern repeats over the panes, so "1" opens them all and "0" closes all but the
            // alignment pane. With three panes and the alignment pane second, "0" gives 010. The
            // pattern must not be empty, as its length is the divisor.
            const bool open = panes[i] == f.align || pattern[i % pattern.size()] == '1';
            // The call flips the state, so a pane that is already as wanted has to be left alone.
            if (panes[i]->isExpanded() != open) panes[i]->toggleExpand(0);
        }
        settle(f);
    }
    // Takes the first match in pane order, so two windows prepared alike give the corresponding
    // pane. The result is null when no other pane is in the wanted state, and the callers check
    // for that.
    ZDDisclosableInspector* paneOtherThanAlignment(const Fixture& f, bool open) {
        for (ZDDisclosableInspector* p : paneList(f))
            if (p != f.align && p->isExpanded() == open) return p;
        return nullptr;
    }

    // A press and release at the middle of r in v, the release queued first
    // so that a view tracking the press finds it.
    void click(const Fixture& f, kit::View* v, const draw::Rect& r, unsigned flags) {
        v->scrollRectToVisible(r);
        // Converted after the scrolling, because scrolling changes where the rectangle lies in the
        // window.
        const draw::Point p = v->convertPointToView({r.midX(), r.midY()}, nullptr);
        // The press lands on v itself (nothing covers it).
        kit::View* content = f.wc->window()->contentView();
        kit::View* hit = content->hitTest(p);
        EXPECT_TRUE(hit == v || (hit && hit->isDescendantOf(v))) << "the press reaches the view";
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, f.wc->window(), flags));
        f.wc->window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, f.wc->window(), flags));
        // A view that does not track the press leaves the queued release behind. Dropping it keeps
        // it from reaching a later step as a stray event.
        app->discardEventsMatchingMask(kit::EventMasks::Any);
    }
    // Runs the item of the menu with that title; false when there is none
    // or it is disabled.
    static bool choose(kit::Menu* menu, const std::string& title,
                       const std::function<bool(kit::MenuItem&)>& validate = {}) {
        // A view that offers no menu counts as one without the item, so the row fails on its
        // expectation instead of crashing.
        if (!menu) return false;
        for (std::size_t i = 0; i < menu->numberOfItems(); ++i) {
            kit::MenuItem* item = menu->itemAt(i);
            if (item->title() != title) continue;
            // The callback is asked before the action runs, and a refusal ends the search. Without
            // a callback the title alone decides.
            if (validate && !validate(*item)) return false;
            menu->performActionForItemAt(i);
            return true;
        }
        return false;
    }

    // What the rows compare.
    std::string paneStates(const Fixture& f) {
        std::string s;
        for (ZDDisclosableInspector* p : paneList(f)) s += p->isExpanded() ? '1' : '0';
        return s;
    }
    std::string layerStates(const Fixture& f) {
        // Three characters and a space for each layer, in combined order. Layers all visible, with
        // printing "011" and none locked, read "V-- VP- VP- ".
        std::string s;
        for (auto& l : f.canvas->combinedLayers())
            s += std::string(l->isVisible() ? "V" : "-") + (l->isPrintable() ? "P" : "-") + (l->isLocked() ? "L" : "-") + " ";
        return s;
    }
    std::string frames(const Fixture& f) {
        // Origins are enough here, since aligning moves the boxes and does not resize them.
        std::ostringstream s;
        for (auto& b : f.boxes) {
            const draw::Rect r = b->geometricBounds();
            s << r.origin.x << "," << r.origin.y << " ";
        }
        return s.str();
    }
    std::string expansion(const Fixture& f) {
        // One digit for the canvas, one for each layer in combined order, and the last for the
        // group.
        ZDCanvasOutlineView* o = outline(f);
        std::string s;
        s += o->isItemExpanded(f.canvas) ? '1' : '0';
        for (auto& l : f.canvas->combinedLayers()) s += o->isItemExpanded(l.get()) ? '1' : '0';
        s += o->isItemExpanded(f.group.get()) ? '1' : '0';
        return s;
    }
};

TEST_F(OptionGestureItemsTest, EachMenuItemDoesWhatItsGestureDoesOnTheSameWindow) {
    // Every row reduces its outcome to a string, so one loop can compare panes, layers, positions
    // and outline rows. The gesture returns nothing, which allows fatal assertions inside it; the
    // menu step reports through its result instead.
    struct Case {
        const char* item;
        std::function<void(Fixture&)> prepare;
        std::function<void(Fixture&)> gesture;
        std::function<bool(Fixture&)> menu;  // false: no such enabled item
        std::function<std::string(Fixture&)> model;
    };
    // The rectangle is in the view's own coordinates, with its middle at (40, 14). The click and
    // the context menu both use it, so they address the same spot of the same header.
    auto header = [](ZDDisclosableInspector* p) {
        ZDDisclosableView* v = p->disclosableView();
        // In the header's disclosure area, right of the triangle.
        return std::pair<kit::View*, draw::Rect>{v, {30, 4, 20, 20}};
    };
    auto headerMenu = [&](Fixture& f, ZDDisclosableInspector* p, const std::string& title) {
        if (!p) return false;
        auto [v, r] = header(p);
        const draw::Point at = v->convertPointToView({r.midX(), r.midY()}, nullptr);
        return choose(v->menuForEvent(kit::Event::mouse(kit::EventType::RightMouseDown, at, f.wc->window())), title);
    };
    auto headerClick = [&](Fixture& f, ZDDisclosableInspector* p, unsigned flags) {
        // A fatal assertion leaves only this lambda. The row then carries on and also fails where
        // the gesture should have changed the model.
        ASSERT_NE(p, nullptr);
        auto [v, r] = header(p);
        click(f, v, r, flags);
        settle(f);
    };
    // Layer rows: the toggles of the first layer, with the other layers set so.
    auto layersAs = [&](Fixture& f, const std::string& visible, const std::string& printing, const std::string& locked) {
        // Character i of each string belongs to layer i, so the strings need at least as many
        // characters as there are layers, three in these rows.
        auto& layers = f.canvas->combinedLayers();
        for (std::size_t i = 0; i < layers.size(); ++i) {
            layers[i]->setIsVisible(visible[i] == '1', nullptr);
            layers[i]->setIsPrintable(printing[i] == '1', nullptr);
            layers[i]->setIsLocked(locked[i] == '1', nullptr);
        }
        settle(f);
    };
    auto toggleClick = [&](Fixture& f, ZDListObjectCellView::Toggle t) {
        ZDCanvasOutlineView* o = outline(f);
        ZDLayer* first = f.canvas->combinedLayers().front().get();
        // The row is looked up at the time of the click, because earlier expanding and collapsing
        // shifts row numbers. A cell of another kind casts to null and stops the click.
        auto* cell = dynamic_cast<ZDListObjectCellView*>(o->viewAtColumn(0, o->rowForItem(first), true));
        ASSERT_NE(cell, nullptr);
        click(f, cell, cell->toggleRect(t), Option);
        settle(f);
    };
    auto layerMenu = [&](Fixture& f, const std::string& title) {
        ZDCanvasOutlineView* o = outline(f);
        ZDCanvasController* cc = f.wc->canvasController();
        auto menu = cc->menuForRows({o->rowForItem(f.canvas->combinedLayers().front().get())});
        // The menu is held in a local until its action has run, and the canvas controller decides
        // whether the item is enabled.
        const bool ran = choose(menu.get(), title, [&](kit::MenuItem& i) { return cc->validateMenuItem(i); });
        settle(f);
        return ran;
    };
    // The align buttons: the left-edge one.
    auto alignButton = [](Fixture& f) { return f.align ? f.align->alignColumnLeftButton : nullptr; };
    // The outline's rows: the canvas's, whose children are the layers.
    auto triangleClick = [&](Fixture& f, kit::OutlineItem item) {
        ZDCanvasOutlineView* o = outline(f);
        const long row = o->rowForItem(item);
        // A negative row means that the item has no row in the outline, for instance below a
        // collapsed parent, and so there is no triangle to click.
        ASSERT_GE(row, 0);
        click(f, o, o->disclosureRectOfRow(row), Option);
        settle(f);
    };
    auto belowMenu = [&](Fixture& f, kit::OutlineItem item) {
        ZDCanvasOutlineView* o = outline(f);
        const long row = o->rowForItem(item);
        auto menu = f.wc->canvasController()->menuForRows({row}, row);
        const bool ran = choose(menu.get(), "Expand All Below");
        settle(f);
        return ran;
    };

    // Each start has to differ from the result, or the row proves nothing. The same click on the
    // first layer's visibility toggle serves two rows: from "111" it is compared with Show Only
    // This Layer, from "100" with Show All Layers. The Shift-click on a pane header likewise
    // serves both collapsing and expanding, depending on whether the panes start open or closed.
    const Case cases[] = {
        {"Show Only This Pane", [&](Fixture& f) { setPanes(f, "1"); },
         [&](Fixture& f) { headerClick(f, paneOtherThanAlignment(f, true), Option); },
         [&](Fixture& f) { return headerMenu(f, paneOtherThanAlignment(f, true), "Show Only This Pane"); },
         [&](Fixture& f) { return paneStates(f); }},
        {"Collapse All Panes", [&](Fixture& f) { setPanes(f, "1"); },
         [&](Fixture& f) { headerClick(f, paneOtherThanAlignment(f, true), Shift); },
         [&](Fixture& f) { return headerMenu(f, paneOtherThanAlignment(f, true), "Collapse All Panes"); },
         [&](Fixture& f) { return paneStates(f); }},
        {"Expand All Panes", [&](Fixture& f) { setPanes(f, "0"); },
         [&](Fixture& f) { headerClick(f, paneOtherThanAlignment(f, false), Shift); },
         [&](Fixture& f) { return headerMenu(f, paneOtherThanAlignment(f, false), "Expand All Panes"); },
         [&](Fixture& f) { return paneStates(f); }},
        {"Show Only This Layer", [&](Fixture& f) { layersAs(f, "111", "111", "000"); },
         [&](Fixture& f) { toggleClick(f, ZDListObjectCellView::Visible); },
         [&](Fixture& f) { return layerMenu(f, "Show Only This Layer"); }, [&](Fixture& f) { return layerStates(f); }},
        {"Show All Layers", [&](Fixture& f) { layersAs(f, "100", "111", "000"); },
         [&](Fixture& f) { toggleClick(f, ZDListObjectCellView::Visible); },
         [&](Fixture& f) { return layerMenu(f, "Show All Layers"); }, [&](Fixture& f) { return layerStates(f); }},
        {"Print Only This Layer", [&](Fixture& f) { layersAs(f, "111", "011", "000"); },
         [&](Fixture& f) { toggleClick(f, ZDListObjectCellView::Printing); },
         [&](Fixture& f) { return layerMenu(f, "Print Only This Layer"); }, [&](Fixture& f) { return layerStates(f); }},
        {"Unlock Only This Layer", [&](Fixture& f) { layersAs(f, "111", "111", "101"); },
         [&](Fixture& f) { toggleClick(f, ZDListObjectCellView::Locked); },
         [&](Fixture& f) { return layerMenu(f, "Unlock Only This Layer"); }, [&](Fixture& f) { return layerStates(f); }},
        {"Unlock All Layers", [&](Fixture& f) { layersAs(f, "111", "111", "111"); },
         [&](Fixture& f) { toggleClick(f, ZDListObjectCellView::Locked); },
         [&](Fixture& f) { return layerMenu(f, "Unlock All Layers"); }, [&](Fixture& f) { return layerStates(f); }},
        {"Align to Farthest Object", [&](Fixture& f) { setPanes(f, "1"); },
         [&](Fixture& f) {
             kit::Button* b = alignButton(f);
             ASSERT_NE(b, nullptr);
             // The button can be reached only because setPanes keeps the alignment pane open
             // whatever the pattern.
             click(f, b, b->bounds(), Option);
             settle(f);
         },
         [&](Fixture& f) {
             kit::Button* b = alignButton(f);
             if (!b) return false;
             const draw::Point at = b->convertPointToView({b->bounds().midX(), b->bounds().midY()}, nullptr);
             const bool ran = choose(b->menuForEvent(kit::Event::mouse(kit::EventType::RightMouseDown, at, f.wc->window())),
                                     "Align to Farthest Object",
                                     [&](kit::MenuItem& i) { return f.align->validateMenuItem(i); });
             settle(f);
             return ran;
         },
         [&](Fixture& f) { return frames(f); }},
        {"Expand All Below", [&](Fixture& f) { outline(f)->collapseItem(f.canvas); settle(f); },
         [&](Fixture& f) { triangleClick(f, f.canvas); }, [&](Fixture& f) { return belowMenu(f, f.canvas); },
         [&](Fixture& f) { return expansion(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Fixture byGesture = build();
        // Fatal in the test body itself, so a missing pane ends the whole table and not just this
        // row.
        ASSERT_NE(byGesture.align, nullptr) << "the alignment pane is in the inspector sidebar";
        c.prepare(byGesture);
        const std::string before = c.model(byGesture);
        c.gesture(byGesture);
        const std::string afterGesture = c.model(byGesture);
        // From here on the raw pointers in byGesture must not be used, though the variable lives
        // until the end of the turn. Only the two strings are needed below.
        doc->close();
        doc.reset();

        Fixture byMenu = build();
        c.prepare(byMenu);
        // Equal results mean something only from equal starts, so a difference in building or
        // preparing is reported here and not mistaken for a difference between gesture and item.
        EXPECT_EQ(c.model(byMenu), before) << "the same start";
        EXPECT_TRUE(c.menu(byMenu)) << "the item is there and enabled";
        EXPECT_EQ(c.model(byMenu), afterGesture);
        // Without this check a row would pass when the gesture and the item both did nothing.
        EXPECT_NE(afterGesture, before) << "the gesture changed the model";
        doc->close();
        doc.reset();
    }
}

}  // namespace
