// An image item of a window's tool bar (no view of its own) answers where
// the bar shows it too, so a popover can hang below it.
#include "KitTestEnvironment.h"
#include "kit/Toolbar.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;

namespace {

struct ImageItems : ToolbarDelegate {
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override { return {"One", "Two"}; }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) override { return {"One", "Two"}; }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ToolbarItem>(id);
        item->setLabel(id);
        item->setImageName("ToolbarShowStencils");
        return item;
    }
};

class ToolbarImageItemRect : public kittest::KitTest {};

TEST_F(ToolbarImageItemRect, AnImageItemsRectangleLiesInTheBarInItsOrder) {
    ImageItems items;
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 600, 300));
    window->makeKeyAndOrderFront();
    auto bar = std::make_shared<Toolbar>("ImageBar");
    bar->setDelegate(&items);
    setWindowToolbar(*window, bar);
    app->processEvents();
    ToolbarItem* one = bar->itemWithIdentifier("One");
    ToolbarItem* two = bar->itemWithIdentifier("Two");
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->view(), nullptr);
    auto a = bar->rectOfItemInContentView(*one), b = bar->rectOfItemInContentView(*two);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_GT(a->size.width, 0);
    EXPECT_LT(a->origin.x, b->origin.x);  // in the bar's order
    View* content = window->contentView();
    if (content->isFlipped()) { EXPECT_LE(a->maxY(), 0.5); }
    else EXPECT_GE(a->minY(), content->bounds().size.height - 0.5);  // above the content
    ToolbarItem stray("Stray");
    EXPECT_FALSE(bar->rectOfItemInContentView(stray));
    window.reset();
}

}  // namespace
