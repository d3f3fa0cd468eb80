// The document window's toolbar: every item it may show has an image that
// draws something, above its label.

#include <set>

#include "ControlTestSupport.h"
#include "draw/Image.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Button.h"
#include "kit/ImageRegistry.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

using namespace controltest;

namespace {

class ToolbarImagesTest : public ControlTest {};

// Pixels with any coverage.
int paintedPixels(const draw::Image& img) {
    int n = 0;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x) n += img.colorAt(x, y).a > 0;
    return n;
}

TEST_F(ToolbarImagesTest, EveryDefaultAndAllowedItemHasAnImageThatDrawsSomething) {
    DravelWindowController* wc = open(1);
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->displayMode(), kit::ToolbarDisplayMode::IconAndLabel);

    std::set<std::string> ids;
    for (auto& id : wc->toolbarDefaultItemIdentifiers(*toolbar)) ids.insert(id);
    for (auto& id : wc->toolbarAllowedItemIdentifiers(*toolbar)) ids.insert(id);
    ASSERT_GE(ids.size(), 11u);
    std::set<std::string> imageNames;
    for (const std::string& id : ids) {
        if (id == kit::ToolbarFlexibleSpaceItemIdentifier || id == kit::ToolbarSpaceItemIdentifier ||
            id == kit::ToolbarSeparatorItemIdentifier)
            continue;
        SCOPED_TRACE(id);
        auto item = wc->toolbarItemForItemIdentifier(*toolbar, id, false);
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->label().empty());
        auto image = item->image();
        ASSERT_TRUE(image);
        ASSERT_GT(image->pixelWidth(), 0);
        const int painted = paintedPixels(*image);
        EXPECT_GT(painted, 20);                                             // not fully transparent
        EXPECT_LT(painted, image->pixelWidth() * image->pixelHeight());   // a figure, not a block
        // Drawn again, not scaled, on a 2x screen.
        ASSERT_FALSE(item->imageName().empty());
        imageNames.insert(item->imageName());
        auto twice = kit::ImageRegistry::shared().render(item->imageName(), {32, 32}, 2);
        ASSERT_TRUE(twice);
        EXPECT_EQ(twice->pixelWidth(), 64);
        EXPECT_GT(paintedPixels(*twice), painted);
    }
    // Each command has its own picture.
    EXPECT_EQ(imageNames.size(), ids.size());

    // The items on the bar have them too, and the buttons show theirs; the
    // tool button shows the current tool's style, none for the selection tool.
    for (const auto& item : toolbar->items()) {
        if (item->isStandardItem()) continue;
        SCOPED_TRACE(item->itemIdentifier());
        EXPECT_TRUE(item->image());
        if (auto* button = dynamic_cast<kit::Button*>(item->view())) {
            const bool styled = item->itemIdentifier() != "Tool" || wc->modeController()->currentTool()->isInspectable();
            EXPECT_EQ(button->image() != nullptr, styled);
        }
    }
}

// The faces the canvas view gives its changing buttons are pictures of
// the application.
TEST_F(ToolbarImagesTest, EveryFaceOfTheChangingButtonsHasAPicture) {
    open(1);
    for (const char* name : {"Group", "Ungroup", "Locked", "Unlocked", "SnapToGrid", "DontSnapToGrid", "SmartGuidesOn",
                             "SmartGuidesOff"}) {
        SCOPED_TRACE(name);
        auto image = kit::ImageRegistry::shared().render(name, {32, 32}, 1);
        ASSERT_TRUE(image);
        EXPECT_GT(paintedPixels(*image), 20);
        EXPECT_LT(paintedPixels(*image), image->pixelWidth() * image->pixelHeight());
    }
}

TEST_F(ToolbarImagesTest, ThemeIconsNameCommandsTheThemeKnows) {
    // Without a theme (a bare machine) the items still draw our images.
    kit::ImageRegistry::shared().setIconTheme("");
    DravelWindowController* wc = open(1);
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    ASSERT_NE(toolbar, nullptr);
    kit::ToolbarItem* item = toolbar->itemWithIdentifier("NewCanvas");
    ASSERT_NE(item, nullptr);
    auto own = kit::ImageRegistry::shared().imageNamed(item->imageName());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->themeIconName(), "document-new");
    ASSERT_TRUE(item->image());
    EXPECT_GT(paintedPixels(*item->image()), 20);
}

}  // namespace
