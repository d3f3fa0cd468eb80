// Split views (layout with limits, collapse, divider drags), toolbars from a
// delegate with validation along the responder chain, popovers.

#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/NotificationCenter.h"
#include "kit/Popover.h"
#include "kit/SplitView.h"
#include "kit/Toolbar.h"
#include "kit/ViewController.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

struct Layout : kittest::KitTest {
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 601, 300));
        window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        window.reset();
        KitTest::TearDown();
    }
    void post(EventType t, Point p) { app->postEvent(Event::mouse(t, p, window.get())); }
    std::unique_ptr<Window> window;
};

std::shared_ptr<SplitViewItem> item(double width) {
    return SplitViewItem::splitViewItemWithViewController(
        std::make_shared<ViewController>(std::make_unique<View>(Rect(0, 0, width, 10))));
}

}  // namespace

TEST_F(Layout, SplitViewKeepsLimitsOnResizeAndDividerMoves) {
    SplitViewController svc;
    SplitView* sv = svc.splitView();
    sv->setFrame(Rect(0, 0, 601, 300));
    auto side = item(200), main = item(400);
    svc.addSplitViewItem(side);
    svc.addSplitViewItem(main);
    side->setMinimumThickness(150);
    side->setMaximumThickness(250);
    side->setHoldingPriority(LayoutPriority::DefaultLow + 1);  // the sidebar holds its width
    main->setMinimumThickness(100);
    int notifications = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(SplitViewDidResizeSubviewsNotification, sv,
                                                                      [&](auto&) { ++notifications; });
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(0), 200);
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(1), 400);
    // Growing: the main pane (lower priority) takes it all.
    sv->setFrameSize({801, 300});
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(0), 200);
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(1), 600);
    // Shrinking below the main pane's minimum: the sidebar gives the rest down to its minimum.
    sv->setFrameSize({301, 300});
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(1), 100);
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(0), 200);
    sv->setFrameSize({261, 300});
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(1), 100);
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(0), 160);
    EXPECT_DOUBLE_EQ(sv->paneAt(1)->frame().origin.x, 161);  // after the 1-point divider
    sv->setFrameSize({601, 300});

    struct Case {
        double proposed, expected;
    } cases[] = {{180, 180}, {100, 150}, {300, 250}, {-50, 150}, {590, 250}};
    for (auto c : cases) {
        sv->setPosition(c.proposed, 0);
        EXPECT_DOUBLE_EQ(sv->positionOfDividerAtIndex(0), c.expected) << c.proposed;
        EXPECT_DOUBLE_EQ(sv->thicknessOfPane(0) + sv->thicknessOfPane(1) + 1, 601);
    }
    EXPECT_GT(notifications, 5);
}

TEST_F(Layout, CollapseByDragAndByItemAndDelegateConstraints) {
    SplitViewController svc;
    SplitView* sv = svc.splitView();
    sv->setFrame(Rect(0, 0, 601, 300));
    auto side = item(200), main = item(400);
    svc.addSplitViewItem(side);
    svc.addSplitViewItem(main);
    side->setMinimumThickness(100);
    side->setCanCollapse(true);
    // Past half the minimum, the collapsible sidebar collapses; before, it stops at its minimum.
    sv->setPosition(60, 0);
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(0), 100);
    EXPECT_FALSE(side->isCollapsed());
    sv->setPosition(40, 0);
    EXPECT_TRUE(side->isCollapsed());
    EXPECT_TRUE(side->view()->isHidden());
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(1), 600);
    // Dragging out again expands it at least to its minimum.
    sv->setPosition(70, 0);
    EXPECT_FALSE(side->isCollapsed());
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(0), 100);
    // Collapsing and expanding the item keeps its width.
    sv->setPosition(220, 0);
    side->setCollapsed(true);
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(1), 600);
    side->setCollapsed(false);
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(0), 220);
    // A pane that cannot collapse stays at its minimum.
    main->setMinimumThickness(300);
    sv->setPosition(590, 0);
    EXPECT_DOUBLE_EQ(sv->thicknessOfPane(1), 300);
    EXPECT_FALSE(main->isCollapsed());

    // A delegate of the plain split view narrows the divider's range.
    struct Delegate : SplitViewDelegate {
        double splitViewConstrainMaxCoordinate(SplitView&, double proposed, long) override { return std::min(proposed, 250.0); }
    } d;
    SplitView plain(Rect(0, 0, 501, 100));
    plain.addPane(std::make_unique<View>(Rect(0, 0, 250, 10)));
    plain.addPane(std::make_unique<View>(Rect(0, 0, 250, 10)));
    plain.setDelegate(&d);
    plain.setPosition(400, 0);
    EXPECT_DOUBLE_EQ(plain.positionOfDividerAtIndex(0), 250);
}

TEST_F(Layout, DividerDragIsTrackedFromTheQueue) {
    auto svc = std::make_shared<SplitViewController>();
    auto side = item(200), main = item(400);
    svc->addSplitViewItem(side);
    svc->addSplitViewItem(main);
    auto* sv = static_cast<SplitView*>(window->contentView()->addSubview(svc->takeView()));
    sv->setFrame(Rect(0, 0, 601, 300));
    sv->setPosition(200, 0);
    EXPECT_EQ(sv->hitTest(Point(201, 150)), sv);  // within the grab width of the thin divider
    // The split view is flipped; window y is measured from the bottom.
    post(EventType::LeftMouseDown, {200.5, 150});
    post(EventType::LeftMouseDragged, {250.5, 150});
    post(EventType::LeftMouseUp, {300.5, 120});
    app->processEvents();
    EXPECT_DOUBLE_EQ(sv->positionOfDividerAtIndex(0), 300);
    EXPECT_DOUBLE_EQ(side->view()->frame().size.width, 300);
    svc->setView(window->contentView()->subviews().back()->removeFromSuperview());
}

namespace {

struct Delegate : ToolbarDelegate {
    std::vector<std::string> asked;
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override {
        return {"New", ToolbarFlexibleSpaceItemIdentifier, "Delete", "Unknown"};
    }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) override { return {"New", "Delete"}; }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool insert) override {
        asked.push_back(id + (insert ? "+" : ""));
        if (id == "Unknown") return nullptr;
        auto item = std::make_shared<ToolbarItem>(id);
        item->setLabel(id);
        item->setAction(id == "New" ? "addStencilFolder:" : "delete:");
        return item;
    }
};

// The first responder: answers delete: and validates it by a flag.
struct Editor : View, ToolbarItemValidation {
    bool canDelete = false;
    int deletes = 0;
    bool acceptsFirstResponder() const override { return true; }
    const ActionTable& actionTable() const override {
        static const ActionTable t = ActionTable::of<Editor>(View::actionTable(), {{"delete:", &Editor::del}});
        return t;
    }
    void del(Object*) { ++deletes; }
    bool validateToolbarItem(ToolbarItem& item) override { return item.action() != Selector("delete:") || canDelete; }
};

}  // namespace

TEST_F(Layout, ToolbarItemsFromDelegateAndValidationAlongTheChain) {
    Delegate d;
    auto tb = std::make_shared<Toolbar>("DocumentToolbar");
    tb->setDelegate(&d);
    ASSERT_EQ(tb->items().size(), 3u);  // the unknown identifier is skipped
    EXPECT_EQ(tb->items()[1]->itemIdentifier(), ToolbarFlexibleSpaceItemIdentifier);
    EXPECT_EQ(d.asked, (std::vector<std::string>{"New+", "Delete+", "Unknown+"}));

    auto* editor = window->contentView()->addSubview(std::make_unique<Editor>());
    ASSERT_TRUE(window->makeFirstResponder(editor));
    draw::Size contentBefore = window->contentRect().size;
    setWindowToolbar(*window, tb);
    EXPECT_EQ(windowToolbar(*window), tb.get());
    EXPECT_EQ(window->contentRect().size, contentBefore);  // the bar does not eat the content area

    tb->validateVisibleItems();
    ToolbarItem* del = tb->itemWithIdentifier("Delete");
    ToolbarItem* make = tb->itemWithIdentifier("New");
    EXPECT_FALSE(del->isEnabled());   // the editor says no
    EXPECT_FALSE(make->isEnabled());  // nobody answers addStencilFolder:
    EXPECT_FALSE(del->performAction());
    // The window update after a turn validates again.
    editor->canDelete = true;
    app->postEvent(Event::other(EventType::ApplicationDefined, 0, 0, 0, window.get()));
    app->processEvents();
    EXPECT_TRUE(del->isEnabled());
    EXPECT_TRUE(del->performAction());
    EXPECT_EQ(editor->deletes, 1);

    tb->removeItemAtIndex(0);
    EXPECT_EQ(tb->itemWithIdentifier("New"), nullptr);
    tb->insertItemWithItemIdentifier("New", 0);
    EXPECT_EQ(tb->items()[0]->itemIdentifier(), "New");
    make = tb->itemWithIdentifier("New");  // the removed item is gone; this is a new one
    tb->setDisplayMode(ToolbarDisplayMode::LabelOnly);
    EXPECT_EQ(tb->visibleItems().size(), 3u);
    // A narrow window sends the low-priority items to the overflow first.
    make->setVisibilityPriority(ToolbarItemVisibilityPriority::High);
    window->setFrame(Rect(100, 100, 70, 300));
    auto visible = tb->visibleItems();
    EXPECT_NE(std::find(visible.begin(), visible.end(), tb->itemWithIdentifier("New")), visible.end());
    EXPECT_EQ(std::find(visible.begin(), visible.end(), del), visible.end());
    setWindowToolbar(*window, nullptr);
    EXPECT_EQ(windowToolbar(*window), nullptr);
}

TEST_F(Layout, AToolbarItemFoundAmongTheVisibleOnesIsRemovedAsItself) {
    Delegate d;
    auto tb = std::make_shared<Toolbar>("DocumentToolbar");
    tb->setDelegate(&d);
    setWindowToolbar(*window, tb);
    tb->setDisplayMode(ToolbarDisplayMode::LabelOnly);
    // "New" goes to the overflow: the visible items' positions are not those of all the items.
    tb->itemWithIdentifier("New")->setVisibilityPriority(ToolbarItemVisibilityPriority::Low);
    window->setFrame(Rect(100, 100, 90, 300));
    const auto visible = tb->visibleItems();
    const auto shown = std::find(visible.begin(), visible.end(), tb->itemWithIdentifier("Delete"));
    ASSERT_NE(shown, visible.end());
    ASSERT_NE(tb->items()[static_cast<std::size_t>(shown - visible.begin())]->itemIdentifier(), "Delete");
    tb->removeItem(**shown);
    EXPECT_EQ(tb->itemWithIdentifier("Delete"), nullptr);
    EXPECT_NE(tb->itemWithIdentifier("New"), nullptr);
    EXPECT_EQ(tb->items().size(), 2u);
    // An item the toolbar does not hold changes nothing.
    ToolbarItem stranger("New");
    tb->removeItem(stranger);
    EXPECT_EQ(tb->items().size(), 2u);
    setWindowToolbar(*window, nullptr);
}

TEST_F(Layout, PopoverNotificationsAndTransientCloseOnOutsideClick) {
    auto* anchor = window->contentView()->addSubview(std::make_unique<View>(Rect(100, 100, 50, 20)));
    Window other(Rect(800, 100, 200, 200));
    other.orderFront();
    Popover pop;
    pop.setContentView(std::make_unique<View>(Rect(0, 0, 120, 80)));
    pop.setBehavior(PopoverBehavior::Transient);
    std::vector<std::string> log;
    auto& nc = fnd::NotificationCenter::defaultCenter();
    std::vector<fnd::ObserverToken> tokens;
    for (auto n : {PopoverWillShowNotification, PopoverDidShowNotification, PopoverWillCloseNotification,
                   PopoverDidCloseNotification})
        tokens.push_back(nc.addObserver(n, &pop, [&log, n](auto&) { log.push_back(n); }));

    pop.showRelativeToRect(anchor->bounds(), anchor, draw::RectEdge::MaxY);
    ASSERT_TRUE(pop.isShown());
    Rect a = window->convertRectToScreen(anchor->convertRectToView(anchor->bounds(), nullptr));
    Rect f = pop.popoverWindow()->frame();
    EXPECT_DOUBLE_EQ(f.midX(), a.midX());
    EXPECT_GT(f.minY(), a.maxY());
    EXPECT_EQ(pop.contentViewController()->view()->window(), pop.popoverWindow());

    // A click inside the popover keeps it.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, pop.popoverWindow()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, {10, 10}, pop.popoverWindow()));
    app->processEvents();
    EXPECT_TRUE(pop.isShown());
    // A click in another window closes it.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, &other));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, {10, 10}, &other));
    app->processEvents();
    EXPECT_FALSE(pop.isShown());
    EXPECT_EQ(log, (std::vector<std::string>{PopoverWillShowNotification, PopoverDidShowNotification,
                                             PopoverWillCloseNotification, PopoverDidCloseNotification}));
    EXPECT_EQ(pop.contentViewController()->view()->window(), nullptr);  // handed back

    // Semi-transient ignores clicks in other windows but not in its own window.
    pop.setBehavior(PopoverBehavior::Semitransient);
    pop.showRelativeToRect(anchor->bounds(), anchor, draw::RectEdge::MinY);
    EXPECT_LT(pop.popoverWindow()->frame().maxY(), a.minY());
    app->postEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, &other));
    app->processEvents();
    EXPECT_TRUE(pop.isShown());
    app->postEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, window.get()));
    app->processEvents();
    EXPECT_FALSE(pop.isShown());
}

TEST_F(Layout, ValidationThatChangesOnlyFlagsKeepsTheBarAndItsFields) {
    Delegate d;
    auto tb = std::make_shared<Toolbar>("DocumentToolbar");
    tb->setDelegate(&d);
    auto* editor = window->contentView()->addSubview(std::make_unique<Editor>());
    ASSERT_TRUE(window->makeFirstResponder(editor));
    setWindowToolbar(*window, tb);
    app->processEvents();
    const std::size_t built = tb->numberOfBridgeRebuilds();
    ASSERT_GT(built, 0u);
    ToolbarItem* del = tb->itemWithIdentifier("Delete");
    for (int i = 0; i < 4; ++i) {
        editor->canDelete = !editor->canDelete;
        tb->validateVisibleItems();
        del->setToolTip("Delete the selection");  // the same tip each time after the first
        tb->bridge();
    }
    EXPECT_EQ(tb->numberOfBridgeRebuilds(), built + 1);  // only the first tip changed the bar
    EXPECT_FALSE(del->isEnabled());
    setWindowToolbar(*window, nullptr);
}
