// Buttons and segmented controls shown in a window's tool bar: kit tracks
// their presses only inside the window's content, so the bar's widget takes
// a click and hands it to the control (a segment by the button under the
// pointer); fixed segments keep the control as wide as they are.

#include "KitTestEnvironment.h"
#include "kit/Button.h"
#include "kit/QtInputTesting.h"
#include "kit/SegmentedControl.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

using namespace kit;

namespace {

struct Counter : Responder {
    std::vector<int> segments;
    int buttonClicks = 0;
    int growTo = 0;  // when set, a segment click rebuilds the control with this many segments
    const ActionTable& actionTable() const override {
        static const ActionTable t = ActionTable::of<Counter>(
            Responder::actionTable(), {{"segment:", &Counter::segment}, {"button:", &Counter::button}});
        return t;
    }
    void segment(Object* sender) {
        auto* control = static_cast<SegmentedControl*>(sender);
        segments.push_back(control->selectedSegment());
        if (growTo > 0) {
            control->setSegmentCount(growTo);
            for (int i = 0; i < growTo; ++i) control->setWidth(28, i);
        }
    }
    void button(Object*) { ++buttonClicks; }
};

struct Items : ToolbarDelegate {
    Counter* counter = nullptr;
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override { return {"Segments", "Button"}; }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) override { return {"Segments", "Button"}; }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ToolbarItem>(id);
        item->setLabel(id);
        if (id == "Segments") {
            auto s = std::make_unique<SegmentedControl>(draw::Rect{0, 0, 90, 28}, 3);
            s->setTrackingMode(SegmentSwitchTracking::Momentary);
            for (int i = 0; i < 3; ++i) s->setWidth(28, i);
            s->setTarget(counter);
            s->setAction(Selector("segment:"));
            item->setView(std::move(s));
        } else {
            auto b = std::make_unique<Button>(draw::Rect{0, 0, 32, 32}, "B");
            b->setTarget(counter);
            b->setAction(Selector("button:"));
            item->setView(std::move(b));
        }
        return item;
    }
};

using ToolbarControlClicks = kittest::KitTest;

// The bar's widget takes the pointer from the segments' buttons: resting on
// a segment shows that segment's own tool tip, and changes show at once.
TEST_F(ToolbarControlClicks, ASegmentInTheBarShowsItsOwnToolTip) {
    Counter counter;
    Items items;
    items.counter = &counter;
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 600, 300));
    window->makeKeyAndOrderFront();
    auto bar = std::make_shared<Toolbar>("Bar");
    bar->setDelegate(&items);
    setWindowToolbar(*window, bar);
    app->processEvents();
    auto* segments = dynamic_cast<SegmentedControl*>(bar->itemWithIdentifier("Segments")->view());
    ASSERT_TRUE(segments && segments->nativeWidget());
    const char* tips[] = {"First (1)", "Second (2)", ""};
    for (int i = 0; i < 3; ++i) segments->setToolTip(tips[i], i);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(qtinput::testing::toolTipOverNativeWidget(*segments, i), tips[i]) << i;
    segments->setToolTip("Second (j)", 1);
    EXPECT_EQ(qtinput::testing::toolTipOverNativeWidget(*segments, 1), "Second (j)");
}

TEST_F(ToolbarControlClicks, ASegmentAndAButtonInTheBarTakeTheirClicks) {
    Counter counter;
    Items items;
    items.counter = &counter;
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 600, 300));
    window->makeKeyAndOrderFront();
    auto bar = std::make_shared<Toolbar>("Bar");
    bar->setDelegate(&items);
    setWindowToolbar(*window, bar);
    app->processEvents();
    View* segments = bar->itemWithIdentifier("Segments")->view();
    View* button = bar->itemWithIdentifier("Button")->view();
    ASSERT_TRUE(segments && segments->nativeWidget() && button && button->nativeWidget());
    for (int i : {2, 0, 1}) ASSERT_TRUE(qtinput::testing::clickNativeWidget(*segments, i));
    EXPECT_EQ(counter.segments, (std::vector<int>{2, 0, 1}));
    ASSERT_TRUE(qtinput::testing::clickNativeWidget(*button));
    EXPECT_EQ(counter.buttonClicks, 1);
    // Three segments of 28 points: never squeezed below that.
    EXPECT_GE(qtinput::testing::nativeWidgetMinimumWidth(*segments), 84);
    // A disabled control takes nothing.
    static_cast<Control*>(button)->setEnabled(false);
    qtinput::testing::clickNativeWidget(*button);
    EXPECT_EQ(counter.buttonClicks, 1);
    window.reset();
}

}  // namespace

namespace {

TEST_F(ToolbarControlClicks, AClickThatRebuildsTheSegmentsTakesOneSegmentAndNothingElse) {
    // The tool palette changes its segments when a tool or the divider is
    // clicked: the bar must not go on looking at the buttons the click removed.
    Counter counter;
    counter.growTo = 1;
    Items items;
    items.counter = &counter;
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 600, 300));
    window->makeKeyAndOrderFront();
    auto bar = std::make_shared<Toolbar>("Bar");
    bar->setDelegate(&items);
    setWindowToolbar(*window, bar);
    app->processEvents();
    View* segments = bar->itemWithIdentifier("Segments")->view();
    ASSERT_TRUE(segments && segments->nativeWidget());
    ASSERT_TRUE(qtinput::testing::clickNativeWidget(*segments, 0));
    app->processEvents();
    EXPECT_EQ(counter.segments, (std::vector<int>{0}));
    EXPECT_EQ(static_cast<SegmentedControl*>(segments)->segmentCount(), 1);
    counter.growTo = 3;
    ASSERT_TRUE(qtinput::testing::clickNativeWidget(*segments, 0));
    app->processEvents();
    counter.growTo = 0;
    ASSERT_TRUE(qtinput::testing::clickNativeWidget(*segments, 2));
    EXPECT_EQ(counter.segments, (std::vector<int>{0, 0, 2}));
    window.reset();
}

}  // namespace

namespace {

// A view in the bar has no kit window; popovers anchor to where the bar
// shows it, in the content view's coordinates: above the content, at the
// item's width.
TEST_F(ToolbarControlClicks, AnItemsRectangleInTheContentViewAnchorsAPopover) {
    Counter counter;
    Items items;
    items.counter = &counter;
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 600, 300));
    window->makeKeyAndOrderFront();
    auto bar = std::make_shared<Toolbar>("Bar");
    bar->setDelegate(&items);
    setWindowToolbar(*window, bar);
    app->processEvents();
    ToolbarItem* item = bar->itemWithIdentifier("Button");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->view()->window(), nullptr);
    std::optional<draw::Rect> at = bar->rectOfItemInContentView(*item);
    ASSERT_TRUE(at);
    View* content = window->contentView();
    const double h = content->bounds().size.height;
    EXPECT_GE(at->size.width, 32);
    EXPECT_GT(at->origin.x, 0);  // after the segments
    if (content->isFlipped()) { EXPECT_LE(at->maxY(), 0.5); }
    else EXPECT_GE(at->minY(), h - 0.5);  // in the bar, above the content
    // Nothing for an item the bar does not show.
    ToolbarItem stray("Stray");
    EXPECT_FALSE(bar->rectOfItemInContentView(stray));
    window.reset();
}

}  // namespace
