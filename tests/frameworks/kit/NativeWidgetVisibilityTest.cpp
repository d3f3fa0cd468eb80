// Controls' Qt widgets follow their views: a widget shows only while its view
// is in a shown window, not hidden (nor any ancestor), in the selected tab,
// in an open split-view pane and not scrolled out of its clip view. Read
// from the real Qt widgets on the offscreen platform.

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "KitTestEnvironment.h"
#include "kit/Button.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/ScrollView.h"
#include "kit/SplitView.h"
#include "kit/TabView.h"
#include "kit/TextField.h"
#include "kit/Window.h"

using namespace kit;
namespace kt = kit::testing;
using draw::Point;
using draw::Rect;

namespace {

// Compares views with the real Qt widgets behind them, as nativeWidgetState reports them. Each
// test shows a window with makeWindow, checks a control with expectShown, takes it out of sight in
// some way, and checks again after bringing it back. The first check matters as much as the later
// ones: it proves that the widget was visible before the change that should hide it.
struct NativeWidgets : kittest::KitTest {
    std::unique_ptr<Window> makeWindow(double x = 100) {
        auto w = std::make_unique<Window>(Rect(x, 100, 500, 400));
        w->makeKeyAndOrderFront();
        return w;
    }
    // The view's frame as its widget should have it (Qt's top-left coordinates of the content).
    static Rect expectedGeometry(const View& v) {
        // Views measure y upwards from the bottom and Qt downwards from the top, so the widget's
        // top is the content height minus the view's maxY. A button at y = 20 and 28 high in a
        // content view 400 high has its top at 400 - 48 = 352.
        Rect r = v.convertRectToView(v.bounds(), nullptr);
        double h = v.window()->contentView()->frame().size.height;
        // Widget geometry is in whole pixels, so each value is rounded before the comparison.
        return Rect(std::lround(r.origin.x), std::lround(h - r.maxY()), std::lround(r.size.width),
                    std::lround(r.size.height));
    }
    static void expectShown(const View& v, const std::string& when) {
        auto s = kt::nativeWidgetState(v);
        // A failed assertion leaves only this helper, not the test that called it; the text in
        // when tells which step failed.
        ASSERT_TRUE(s.exists) << when;
        EXPECT_TRUE(s.inWindow) << when;
        EXPECT_TRUE(s.visible) << when;
        EXPECT_EQ(s.geometry, expectedGeometry(v)) << when;
    }
    static void expectHidden(const View& v, const std::string& when) {
        auto s = kt::nativeWidgetState(v);
        // Hidden means that the widget still exists but is not visible. A view without a widget
        // fails here rather than passing as hidden.
        ASSERT_TRUE(s.exists) << when;
        EXPECT_FALSE(s.visible) << when;
        EXPECT_FALSE(s.visibleToWindow) << when;
    }
};

}  // namespace

TEST_F(NativeWidgets, TabSwitchHidesTheOldPagesWidgetsAndShowsThemWhenItComesBack) {
    auto window = makeWindow();
    auto* tabs = window->contentView()->addSubview(std::make_unique<TabView>(Rect(10, 10, 480, 380)));
    // Each call builds a separate page with the label as subview 0 and the check box as subview 1,
    // the order that the lookups below rely on.
    auto page = [] {
        auto v = std::make_unique<View>(Rect(0, 0, 470, 340));
        v->addSubview(TextField::labelWithString({20, 280, 120, 20}, "Line width:"));
        v->addSubview(Button::checkbox({20, 240, 140, 20}, "Show shadow"));
        return v;
    };
    auto first = std::make_unique<TabViewItem>("first");
    first->setView(page());
    auto second = std::make_unique<TabViewItem>("second");
    second->setView(page());
    TabViewItem* a = tabs->addTabViewItem(std::move(first));
    TabViewItem* b = tabs->addTabViewItem(std::move(second));
    View* aLabel = a->view()->subviews()[0].get();
    View* aCheck = a->view()->subviews()[1].get();
    View* bLabel = b->view()->subviews()[0].get();
    View* bCheck = b->view()->subviews()[1].get();

    expectShown(*aLabel, "first page selected");
    expectShown(*aCheck, "first page selected");
    // Checks visibility alone, because expectHidden would also demand that the page not yet shown
    // already has its widget.
    EXPECT_FALSE(kt::nativeWidgetState(*bLabel).visible);

    ASSERT_TRUE(tabs->selectTabViewItem(b));
    expectHidden(*aLabel, "after the switch");
    expectHidden(*aCheck, "after the switch");
    EXPECT_FALSE(kt::nativeWidgetState(*aCheck).inWindow);  // out of the window's widget, not just hidden
    expectShown(*bLabel, "second page selected");
    expectShown(*bCheck, "second page selected");

    ASSERT_TRUE(tabs->selectTabViewItem(a));
    expectShown(*aLabel, "back on the first page");
    expectShown(*aCheck, "back on the first page");
    // Switching back must hide the second page again, so both directions are covered.
    expectHidden(*bCheck, "back on the first page");
}

// Each case hides the widget one way and brings it back the same way.
TEST_F(NativeWidgets, WidgetHidesWithItsViewAndShowsWhenItComesBack) {
    struct Setup {
        std::unique_ptr<Window> window;
        SplitView* split = nullptr;
        View* pane = nullptr;       // the split view's first pane
        View* group = nullptr;      // inside the pane: holds the box
        View* box = nullptr;        // inside the group: holds the button
        Button* button = nullptr;
        // Owns a view between its removal and its return, so that button and box still point at
        // live objects. It is used only by the two cases that remove a view.
        std::unique_ptr<View> taken;
    };
    struct Case {
        const char* name;
        // Both functions work on the same Setup, which is built afresh for each case, so no case
        // sees changes left by another.
        std::function<void(Setup&)> hide, show;
    };
    const Case cases[] = {
        {"removed from its superview, then added again",
         [](Setup& s) { s.taken = s.button->removeFromSuperview(); },
         [](Setup& s) { s.box->addSubview(std::move(s.taken)); }},
        {"its superview removed, then added again",
         [](Setup& s) { s.taken = s.box->removeFromSuperview(); },
         [](Setup& s) { s.box = s.group->addSubview(std::move(s.taken)); }},
        {"hidden itself", [](Setup& s) { s.button->setHidden(true); }, [](Setup& s) { s.button->setHidden(false); }},
        {"hidden ancestor", [](Setup& s) { s.group->setHidden(true); }, [](Setup& s) { s.group->setHidden(false); }},
        {"collapsed split-view pane",
         [](Setup& s) {
             // The pane is made collapsible before it is collapsed; the show step undoes only the
             // collapse.
             s.split->setCanCollapse(s.pane, true);
             s.split->setCollapsed(s.pane, true);
         },
         [](Setup& s) { s.split->setCollapsed(s.pane, false); }},
        {"hidden split-view pane", [](Setup& s) { s.pane->setHidden(true); },
         [](Setup& s) { s.pane->setHidden(false); }},
        {"split-view pane pushed to no width", [](Setup& s) { s.split->setPosition(0, 0); },
         [](Setup& s) { s.split->setPosition(240, 0); }},
    };
    for (const Case& c : cases) {
        Setup s;
        s.window = makeWindow();
        s.split = s.window->contentView()->addSubview(std::make_unique<SplitView>(Rect(0, 0, 500, 400)));
        // The panes are 240 and 259 wide, which leaves 1 of the 500 between them. The last case
        // restores this layout with setPosition(240, 0).
        s.pane = s.split->addPane(std::make_unique<View>(Rect(0, 0, 240, 400)));
        s.split->addPane(std::make_unique<View>(Rect(0, 0, 259, 400)));
        s.group = s.pane->addSubview(std::make_unique<View>(Rect(10, 10, 220, 300)));
        s.box = s.group->addSubview(std::make_unique<View>(Rect(10, 10, 200, 200)));
        // The button sits three levels below the split view, in box, group and pane, so that
        // hiding or removing any of these must reach it through its ancestors.
        s.button = s.box->addSubview(Button::checkbox({10, 10, 150, 22}, "Snap to grid"));
        expectShown(*s.button, std::string(c.name) + ": before");
        c.hide(s);
        expectHidden(*s.button, std::string(c.name) + ": hidden");
        c.show(s);
        expectShown(*s.button, std::string(c.name) + ": back");
    }
}

TEST_F(NativeWidgets, ClosedWindowShowsNoWidgetAndReopenedWindowShowsItAgain) {
    auto window = makeWindow();
    auto* field = window->contentView()->addSubview(std::make_unique<TextField>(Rect(20, 20, 160, 22), "Name"));
    expectShown(*field, "open");
    window->close();
    // Closing does not destroy the window or its views, so field stays valid and the same window
    // can be ordered front again.
    auto s = kt::nativeWidgetState(*field);
    EXPECT_FALSE(s.visible);
    window->makeKeyAndOrderFront();
    expectShown(*field, "reopened");
}

TEST_F(NativeWidgets, WidgetScrolledOutOfItsClipViewHidesAndShowsOnlyItsVisiblePart) {
    auto window = makeWindow();
    auto* scroll = window->contentView()->addSubview(std::make_unique<ScrollView>(Rect(0, 0, 300, 200)));
    auto doc = std::make_unique<View>(Rect(0, 0, 300, 1000));
    // The pointer stays good after doc is moved into the scroll view, since only the ownership
    // changes hands.
    auto* field = doc->addSubview(std::make_unique<TextField>(Rect(20, 100, 160, 22), "Text"));
    scroll->setDocumentView(std::move(doc));
    ClipView* clip = scroll->contentView();
    // The clip is 200 high, so at the origin it shows the document from y = 0 to 200, and the
    // field at 100 to 122 lies wholly inside.
    clip->scrollToPoint(Point(0, 0));
    expectShown(*field, "in view");
    EXPECT_EQ(kt::nativeWidgetState(*field).shownPart, Rect(0, 0, 160, 22));

    clip->scrollToPoint(Point(0, 400));  // the field lies below the visible part
    expectHidden(*field, "scrolled out");

    clip->scrollToPoint(Point(0, 111));  // the clip's bottom edge cuts the field in half
    // The field spans y 100 to 122 and the visible part now starts at 111, which leaves 122 - 111
    // = 11 of its 22 rows. expectShown is not used here, as shownPart is what matters.
    auto s = kt::nativeWidgetState(*field);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.shownPart, Rect(0, 0, 160, 11));  // the top half, in the widget's y-down coordinates

    clip->scrollToPoint(Point(0, 0));
    expectShown(*field, "scrolled back");
    EXPECT_EQ(kt::nativeWidgetState(*field).shownPart, Rect(0, 0, 160, 22));
}

TEST_F(NativeWidgets, WidgetOutlivesTheWindowItLeftAndShowsInTheNextOne) {
    auto first = makeWindow();
    auto* button = first->contentView()->addSubview(std::make_unique<Button>(Rect(20, 20, 100, 28), "OK"));
    expectShown(*button, "first window");
    // Ownership passes to taken before the first window is destroyed; without that, button would
    // go down with the window.
    std::unique_ptr<View> taken = button->removeFromSuperview();
    first.reset();  // its widgets go with it; the button's must not
    auto second = makeWindow(300);
    second->contentView()->addSubview(std::move(taken));
    expectShown(*button, "second window");
}

// A change of one view places the widgets under it again, not the window's
// every widget: after each change every widget of the window is where its
// view is and shows as its view does (those outside the changed view, placed
// before, stay right too), in a window whose widgets are held in tree order.
TEST_F(NativeWidgets, AfterAChangeOfOneViewEveryWidgetOfTheWindowIsWhereItsViewIs) {
    auto window = makeWindow();
    View* content = window->contentView();
    auto* outer = content->addSubview(std::make_unique<View>(Rect(10, 10, 300, 300)));
    auto* inner = outer->addSubview(std::make_unique<View>(Rect(20, 20, 200, 200)));
    auto* beside = content->addSubview(std::make_unique<View>(Rect(320, 10, 160, 300)));
    std::vector<View*> fields;
    auto field = [&](View* in, Rect r) {
        fields.push_back(in->addSubview(std::make_unique<TextField>(r, "x")));
        return fields.back();
    };
    field(inner, Rect(10, 10, 80, 20));
    field(inner, Rect(10, 150, 80, 20));
    auto* onOuter = field(outer, Rect(5, 260, 120, 20));
    field(beside, Rect(10, 10, 100, 20));
    const std::function<void()> changes[] = {
        [&] { outer->setFrameOrigin(Point(30, 40)); },
        [&] { inner->setFrameSize(draw::Size(150, 120)); },
        [&] { inner->setBoundsOrigin(Point(0, 60)); },  // scrolled: the upper field out of the box
        [&] { inner->setHidden(true); },
        [&] { inner->setHidden(false); },
        [&] { onOuter->setFrame(Rect(150, 5, 60, 20)); },
        [&] { field(inner, Rect(40, 40, 60, 20)); },  // one more, into a placed view
        [&] { beside->setFrameOrigin(Point(330, 60)); },
        [&] { outer->setBoundsOrigin(Point(-10, 0)); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const std::string when = "change " + std::to_string(i) + ", field " + std::to_string(f);
            const auto state = kt::nativeWidgetState(*fields[f]);
            ASSERT_TRUE(state.exists) << when;
            EXPECT_TRUE(state.inWindow) << when;
            EXPECT_EQ(state.geometry, expectedGeometry(*fields[f])) << when;
            const Rect vis = fields[f]->visibleRect();
            EXPECT_EQ(state.visible, !fields[f]->isHiddenOrHasHiddenAncestor() && !vis.isEmpty()) << when;
        }
    }
}
