// Segmented controls of fixed and automatic segment widths, given frames
// narrower than, as wide as and wider than their segments: a click (as the
// window system delivers it, on the real event loop) at the middle of the
// button Qt draws for a segment chooses that segment, and the desktop's
// frame of the segment holds that point. In the tool bar the desktop's
// frames cover the drawn buttons too. An alarm bounds a run that stalls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/SegmentedControl.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

// Records the chosen segments in order of arrival. The sender is cast without a check, so only a
// SegmentedControl may have this as its target.
struct Clicks : Responder {
    std::vector<int> chosen;
    const ActionTable& actionTable() const override {
        static const ActionTable t =
            ActionTable::of<Clicks>(Responder::actionTable(), {{"segment:", &Clicks::segment}});
        return t;
    }
    void segment(Object* sender) { chosen.push_back(static_cast<SegmentedControl*>(sender)->selectedSegment()); }
};

struct Case {
    const char* name;
    double width;                 // the control's frame
    std::vector<double> segments; // 0: an equal share of what the fixed ones leave
};

// The widths set the frame against the sum of the segments: three of 28 fill 84 exactly, leave 66
// over in 150 and lack 24 in 60. The palette's segments add up to 152 of 166. With one fixed
// segment of 40 in 141, the two automatic ones share 101, or 50.5 each, so fractional edges are
// covered too.
const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"fixed, exact", 84, {28, 28, 28}},
        {"fixed, wider", 150, {28, 28, 28}},
        {"fixed, narrower", 60, {28, 28, 28}},
        {"a palette with gaps to spare", 166, {28, 28, 12, 28, 28, 28}},
        {"fixed, fractional", 100, {27.5, 27.5, 27.5}},
        {"automatic", 150, {0, 0, 0}},
        {"automatic, fractional shares", 101, {0, 0, 0, 0}},
        {"fixed and automatic", 141, {40, 0, 0}},
    };
    return c;
}

// Segments are labelled A, B, C and so on by index. The target is a plain pointer, so the caller
// keeps the Clicks object alive as long as the control can send to it.
std::unique_ptr<SegmentedControl> makeControl(const Case& c, Rect frame, Clicks* target) {
    auto s = std::make_unique<SegmentedControl>(frame, int(c.segments.size()));
    for (int i = 0; i < int(c.segments.size()); ++i) {
        s->setLabel(std::string(1, char('A' + i)), i);
        s->setWidth(c.segments[std::size_t(i)], i);
    }
    s->setTarget(target);
    s->setAction(Selector("segment:"));
    return s;
}

Point middle(const Rect& r) { return {r.midX(), r.midY()}; }

class SegmentPlacementRealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(60);
    }
    void TearDown() override {
        ::alarm(0);
        // The window goes before the kit environment is taken down, since a member would otherwise
        // be destroyed only after TearDown.
        window.reset();
        KitTest::TearDown();
    }
    std::unique_ptr<Window> window;
};

TEST_F(SegmentPlacementRealLoop, AClickOnADrawnSegmentChoosesItAndLiesInItsDesktopFrame) {
    if (app->hasTerminated()) GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    const auto& table = cases();
    // Each case has a row of 40 holding a control 28 high, so neighbours are 12 apart. With eight
    // cases the window is 340 high and the last control spans 290 to 318.
    window = std::make_unique<Window>(Rect(100, 100, 320, 40.0 * double(table.size()) + 20));
    // Sized once and never grown: the controls hold the addresses of these elements, which a
    // reallocation would change.
    std::vector<Clicks> targets(table.size());
    std::vector<SegmentedControl*> controls;
    for (std::size_t k = 0; k < table.size(); ++k) {
        const Rect frame(20, 10 + 40.0 * double(k), table[k].width, 28);
        controls.push_back(static_cast<SegmentedControl*>(
            window->contentView()->addSubview(makeControl(table[k], frame, &targets[k]))));
    }
    window->makeKeyAndOrderFront();

    struct Click {
        std::size_t control;
        int segment;
        Point onScreen;
    };
    // Filled by a step during the run, after the click steps have been made; those look their
    // entry up by index when their turn comes.
    std::vector<Click> clicks;
    std::vector<std::string> notInFrame;
    std::vector<testsupport::RealLoopSteps::Step> run;
    run.push_back([&] { kit::testing::activateFromWindowSystem(*window); });
    run.push_back(testsupport::RealLoopSteps::until([&] { return !window->viewsNeedDisplay(); }, "the window drawn"));
    // The points are read once the window shows: from what Qt draws.
    run.push_back([&] {
        for (std::size_t k = 0; k < controls.size(); ++k) {
            const std::vector<Rect> drawn = kit::testing::nativeSegmentRects(*controls[k]);
            EXPECT_EQ(drawn.size(), table[k].segments.size()) << table[k].name;
            int shown = 0;
            for (int i = 0; i < int(drawn.size()); ++i) {
                // An empty rectangle has no middle to click. Leaving it out lowers the count, so a
                // segment that is not drawn fails the check after the loop.
                if (drawn[std::size_t(i)].isEmpty()) continue;
                ++shown;
                clicks.push_back({k, i, middle(drawn[std::size_t(i)])});
            }
            EXPECT_EQ(shown, int(table[k].segments.size())) << table[k].name << ": every segment shows, in part at least";
        }
    });
    // Each click at its point: the steps are made now, the points read later.
    std::size_t most = 0;
    // Each segment gives at most one click, so the sum over the table, 28 here, is enough steps;
    // any left over return at once.
    for (const Case& c : table) most += c.segments.size();
    for (std::size_t n = 0; n < most; ++n) {
        // The index is captured by value because the loop is long over when the step runs;
        // everything else lives until the run ends.
        run.push_back([&, n] {
            if (n >= clicks.size()) return;
            const Click& click = clicks[n];
            const Rect content = kit::testing::nativeContentFrame(*window);
            // Drawn points are on the screen while the click wants window coordinates, so the
            // content's origin is taken off: with the content at x 100, a point at x 134 becomes
            // 34.
            const Point inWindow(click.onScreen.x - content.minX(), click.onScreen.y - content.minY());
            kit::testing::sendWindowSystemClick(*window, inWindow);
        });
        run.push_back([&, n] {
            if (n >= clicks.size()) return;
            const Click& click = clicks[n];
            const auto elements = controls[click.control]->accessibilityChildElements();
            // With too few elements the frame is an empty one, so the click is listed as outside
            // instead of reading past the end.
            const Rect frame = click.segment < int(elements.size())
                                   ? elements[std::size_t(click.segment)]->accessibilityFrame()
                                   : Rect();
            if (!draw::pointInRect(click.onScreen, frame))
                notInFrame.push_back(std::string(table[click.control].name) + " segment " +
                                     std::to_string(click.segment));
        });
    }
    EXPECT_TRUE(testsupport::runRealLoopSteps(app, run));
    ASSERT_TRUE(app->hasTerminated());

    for (std::size_t k = 0; k < table.size(); ++k) {
        // Clicks were gathered by control and then by segment, so three drawn segments must give
        // 0, 1, 2. A click that went to a neighbour, chose nothing or counted twice breaks the
        // match.
        std::vector<int> expected;
        for (const Click& c : clicks)
            if (c.control == k) expected.push_back(c.segment);
        EXPECT_EQ(targets[k].chosen, expected) << table[k].name << ": the segments chosen, one click on each drawn";
    }
    EXPECT_EQ(notInFrame, std::vector<std::string>()) << "clicked points outside the segment's desktop frame";
}

// ---- in the tool bar

struct BarItems : ToolbarDelegate {
    Clicks* target = nullptr;
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (std::size_t k = 0; k < cases().size(); ++k) out.push_back("Segments" + std::to_string(k));
        return out;
    }
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override { return ids(); }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) override { return ids(); }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        // The number after the eight letters of "Segments" is the index of the case: "Segments3"
        // gives 3, the narrow control's neighbour with the palette. Any change to the prefix in
        // ids() has to change this offset too.
        const Case& c = cases()[std::size_t(std::stoi(id.substr(8)))];
        auto item = std::make_shared<ToolbarItem>(id);
        item->setLabel(id);
        item->setView(makeControl(c, Rect(0, 0, c.width, 28), target));
        // Equal minimum and maximum sizes pin the control to the width of its case, whatever room
        // the bar has.
        item->setMinSize({c.width, 28});
        item->setMaxSize({c.width, 28});
        return item;
    }
};

using SegmentPlacementInTheBar = kittest::KitTest;

TEST_F(SegmentPlacementInTheBar, TheDesktopFrameOfASegmentHoldsTheMiddleOfItsDrawnButton) {
    Clicks clicks;
    BarItems items;
    items.target = &clicks;
    // The controls add up to 952, so a width of 1400 leaves 448 for the bar's own spacing.
    auto window = std::make_unique<Window>(Rect(100, 100, 1400, 300));
    window->makeKeyAndOrderFront();
    auto bar = std::make_shared<Toolbar>("Bar");
    bar->setDelegate(&items);
    setWindowToolbar(*window, bar);
    // Lets the bar lay out its items before any frame is read.
    app->processEvents();
    for (std::size_t k = 0; k < cases().size(); ++k) {
        const Case& c = cases()[k];
        auto* control = dynamic_cast<SegmentedControl*>(bar->itemWithIdentifier("Segments" + std::to_string(k))->view());
        ASSERT_TRUE(control && control->nativeWidget()) << c.name;
        const std::vector<Rect> drawn = kit::testing::nativeSegmentRects(*control);
        const auto elements = control->accessibilityChildElements();
        ASSERT_EQ(drawn.size(), c.segments.size()) << c.name;
        // Both counts are asserted because the loop below uses one index for the drawn buttons and
        // the elements.
        ASSERT_EQ(elements.size(), c.segments.size()) << c.name;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            if (drawn[i].isEmpty()) continue;
            EXPECT_TRUE(draw::pointInRect(middle(drawn[i]), elements[i]->accessibilityFrame()))
                << c.name << " segment " << i << ": drawn at " << drawn[i].minX() << ".." << drawn[i].maxX()
                << ", desktop frame " << elements[i]->accessibilityFrame().minX() << ".."
                << elements[i]->accessibilityFrame().maxX();
        }
    }
    // The window is destroyed first, while the tool bar, its delegate and the click target still
    // exist.
    window.reset();
}

}  // namespace
