// A menu item's image shows in Qt's menu, in the item's mark column.

#include <cstdint>
#include <memory>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Image.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"

using namespace kit;
namespace kt = kit::testing;

namespace {

// Measures what Qt's menu paints in each item's mark column, to check that an item's image appears
// there and how it gives way to the state mark. The tests put a solidSquare image on items, and
// menuItemMarkInk answers one rectangle for each item of the menu, empty where nothing is painted.
struct MenuItemImage : kittest::KitTest {};

std::shared_ptr<const draw::Image> solidSquare(int side) {
    std::vector<std::uint32_t> pixels(std::size_t(side * side), 0xffcc2020u);  // opaque red
    // Rows are packed at four bytes a pixel, so a side of 16 has a stride of 64. Failure gives
    // nullptr.
    auto image = draw::Image::fromBitmap(side, side, side * 4, reinterpret_cast<const std::uint8_t*>(pixels.data()));
    return image.ok() ? image.value() : nullptr;
}

TEST_F(MenuItemImage, ItemImageShowsInTheNativeMenuAndPlainItemsStayBlank) {
    Menu menu("Stencils");
    menu.addItem("New Stencil", {});
    MenuItem* link = menu.addItem("Link Folder…", {});
    auto image = solidSquare(16);
    ASSERT_TRUE(image);
    link->setImage(image);
    auto sub = std::make_shared<Menu>("More");
    sub->addItem("Nested", {})->setImage(image);
    menu.addItem("More", {})->setSubmenu(sub);

    auto ink = kt::menuItemMarkInk(menu);
    // The nested item is not counted, and its image must not show on the "More" item that opens
    // its submenu.
    ASSERT_EQ(ink.size(), 3u);
    EXPECT_TRUE(ink[0].isEmpty());
    ASSERT_FALSE(ink[1].isEmpty());
    EXPECT_GE(ink[1].size.width, 8);
    EXPECT_GE(ink[1].size.height, 8);
    EXPECT_TRUE(ink[2].isEmpty());
}

TEST_F(MenuItemImage, MixedStateDashTakesTheImagesPlaceAndTheImageComesBack) {
    Menu menu("Format");
    MenuItem* item = menu.addItem("Shadow", {});
    item->setImage(solidSquare(16));
    const auto withImage = kt::menuItemMarkInk(menu);
    ASSERT_FALSE(withImage[0].isEmpty());
    item->setState(ControlState::Mixed);
    const auto dash = kt::menuItemMarkInk(menu);
    ASSERT_FALSE(dash[0].isEmpty());
    // The image is 16 high, so a height of 3 at most proves that the dash replaced it.
    EXPECT_LE(dash[0].size.height, 3);
    item->setState(ControlState::Off);
    EXPECT_EQ(kt::menuItemMarkInk(menu)[0].size, withImage[0].size);
}

}  // namespace
