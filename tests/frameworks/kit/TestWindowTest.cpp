// The whole test window headless: menu bar, toolbar, a split view with a
// sidebar and a scroll view holding a 100,000 x 100,000 point document view
// at zoom 64; it draws, the divider moves, and the window closes cleanly.

#include <cairo.h>

#include "KitTestEnvironment.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/SplitView.h"
#include "kit/Toolbar.h"
#include "kit/ViewController.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

// Builds a complete window out of menu, toolbar, split view and zoomed scroll view, then checks it
// by pixel colour and pane width. The two views paint flat colours, blue for the sidebar and white
// with one red square for the canvas, so a single sampled pixel tells which view is there and
// where the document is scrolled. The toolbar delegate supplies one item whose action is answered
// and one whose action is not. Ownership moves during the test: the split view goes from its
// controller to the window and back before the window is destroyed.
struct Canvas : View {
    using View::View;
    // Fills just the dirty rectangle, not the whole 100,000-point square. At zoom 64 the 2-point
    // red square covers 128 pixels a side.
    void drawRect(const Rect& dirty, draw::Context& ctx) override {
        cairo_t* cr = ctx.cairo();
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, dirty.origin.x, dirty.origin.y, dirty.size.width, dirty.size.height);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 50000, 50000, 2, 2);
        cairo_fill(cr);
    }
};

struct Sidebar : View {
    using View::View;
    void drawRect(const Rect& dirty, draw::Context& ctx) override {
        cairo_t* cr = ctx.cairo();
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, dirty.origin.x, dirty.origin.y, dirty.size.width, dirty.size.height);
        cairo_fill(cr);
    }
};

struct Items : ToolbarDelegate {
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override {
        return {"Zoom", ToolbarFlexibleSpaceItemIdentifier, "Sidebar"};
    }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ToolbarItem>(id);
        item->setLabel(id);
        // The split view controller answers toggleSidebar:, while zoomIn: has no taker in this
        // test; the enabled check relies on that difference.
        item->setAction(id == "Sidebar" ? "toggleSidebar:" : "zoomIn:");
        return item;
    }
};

using TestWindow = kittest::KitTest;

}  // namespace

TEST_F(TestWindow, SplitViewToolbarMenuAndHugeCanvasDrawAndClose) {
    auto bar = std::make_shared<Menu>("Main");
    auto view = std::make_shared<Menu>("View");
    view->addItem("Toggle Sidebar", "toggleSidebar:", "s");
    bar->addItem("View", {})->setSubmenu(view);
    app->setMainMenu(bar);

    // Narrower than the 800-point test screen, borders included: it keeps its size.
    auto window = std::make_unique<Window>(Rect(20, 20, 760, 560));
    window->setTitle("Test window");
    auto split = std::make_shared<SplitViewController>();
    split->splitView()->setFrame(Rect(0, 0, 760, 560));
    auto side = SplitViewItem::splitViewItemWithViewController(
        std::make_shared<ViewController>(std::make_unique<Sidebar>(Rect(0, 0, 200, 560))));
    // 559 is the 760-point width less the 200-point sidebar and a 1-point divider, which is why
    // the canvas starts at x = 201.
    auto scroll = std::make_unique<ScrollView>(Rect(0, 0, 559, 560));
    // Kept because the unique_ptr is moved into the view controller on the next statement.
    ScrollView* sv = scroll.get();
    auto main = SplitViewItem::splitViewItemWithViewController(std::make_shared<ViewController>(std::move(scroll)));
    split->addSplitViewItem(side);
    split->addSplitViewItem(main);
    side->setCanCollapse(true);
    side->setMinimumThickness(120);
    side->setHoldingPriority(LayoutPriority::DefaultLow + 1);
    sv->setDocumentView(std::make_unique<Canvas>(Rect(0, 0, 100000, 100000)));
    // The limit is raised first, so that 64 is within it when the zoom is set.
    sv->setMaxMagnification(64);
    sv->setMagnification(64);
    // 100 pixels are 100 / 64 = 1.5625 points. With the corner at 49998.4375, the red square spans
    // pixels 100 to 228 both ways, so offset 150 is red and offset 50 is white.
    sv->contentView()->scrollToPoint(Point(50000 - 100.0 / 64, 50000 - 100.0 / 64));

    auto* sp = static_cast<SplitView*>(window->contentView()->addSubview(split->takeView()));
    sp->setFrame(window->contentView()->bounds());

    Items items;
    auto toolbar = std::make_shared<Toolbar>("TestWindowToolbar");
    toolbar->setDelegate(&items);
    window->makeKeyAndOrderFront();
    setWindowToolbar(*window, toolbar);
    app->processEvents();
    EXPECT_EQ(window->contentRect().size, draw::Size(760, 560));
    EXPECT_DOUBLE_EQ(sp->thicknessOfPane(0), 200);

    auto image = window->snapshot();
    ASSERT_TRUE(image);
    auto px = image->bitmap();
    ASSERT_TRUE(px.isValid());
    // Captures px by reference, so after px is assigned again it reads the newer snapshot. Height
    // 300 becomes image row 560 - 300 = 260.
    auto at = [&](double wx, double wy) { return px.colorAt(int(wx), int(560 - wy)); };
    EXPECT_EQ(at(100, 300), (draw::Rgba8{0, 0, 255, 255}));  // the sidebar
    // Document point (50000, 50000) lies 100 pixels right of and above the
    // scroll view's bottom-left corner (x = 201).
    EXPECT_EQ(at(201 + 150, 150), (draw::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(at(201 + 50, 50), (draw::Rgba8{255, 255, 255, 255}));

    // Nobody answers zoomIn:, so the toolbar's Zoom item is off.
    toolbar->validateVisibleItems();
    EXPECT_FALSE(toolbar->itemWithIdentifier("Zoom")->isEnabled());
    sp->setPosition(260, 0);
    EXPECT_DOUBLE_EQ(sp->thicknessOfPane(0), 260);
    // The Sidebar item sends toggleSidebar: to the split view controller.
    ToolbarItem* toggle = toolbar->itemWithIdentifier("Sidebar");
    toggle->setTarget(split.get());
    EXPECT_TRUE(toggle->performAction());
    EXPECT_TRUE(side->isCollapsed());
    app->processEvents();
    image = window->snapshot();
    px = image->bitmap();
    EXPECT_EQ(at(100, 300), (draw::Rgba8{255, 255, 255, 255}));  // the canvas fills the window now

    setWindowToolbar(*window, nullptr);
    window->close();
    // Hands the view back to its controller before the window goes; this counts on the split view
    // being the content view's last subview.
    split->setView(window->contentView()->subviews().back()->removeFromSuperview());
    window.reset();
    // The menu was set on the application, not on the window, so destroying the window does not
    // take it away.
    app->setMainMenu(nullptr);
    app->processEvents();
}
