// The canvas's colours and cursors from the application's resources: named
// colours for the sheet's surround and the rulers, the knob colour, and the
// guide and origin cursors with their hot spots.

#include <gtest/gtest.h>

#include "canvas/GraphicView.h"
#include "draw/Color.h"
#include "kit/Cursor.h"
#include "kit/ImageRegistry.h"

namespace {

TEST(CanvasResources, NamedColoursComeFromTheResourcesAndTheSystemTable) {
    struct Case {
        const char* name;
        double r, g, b, a;
    } cases[] = {{"documentBackground", 0.82, 0.82, 0.84, 1},
                 {"headerFooterBackground", 0.96, 0.96, 0.96, 1},
                 {"knobColor", 0, 0, 0, 0.5}};
    for (const Case& c : cases) {
        auto color = draw::Color::named(c.name);
        ASSERT_TRUE(color.has_value()) << c.name;
        EXPECT_EQ(color->name(), c.name);
        EXPECT_NEAR(color->red(), c.r, 1e-9) << c.name;
        EXPECT_NEAR(color->green(), c.g, 1e-9) << c.name;
        EXPECT_NEAR(color->blue(), c.b, 1e-9) << c.name;
        EXPECT_NEAR(color->alpha(), c.a, 1e-9) << c.name;
    }
    EXPECT_FALSE(draw::Color::named("noSuchColourAnywhere").has_value());
    EXPECT_EQ(draw::Color::knobColor(), *draw::Color::named("knobColor"));
}

TEST(CanvasResources, GuideAndOriginCursorsAreTheShippedImagesAtSevenSeven) {
    for (const kit::Cursor* c :
         {&GraphicView::horizontalGuideCursor(), &GraphicView::verticalGuideCursor(), &GraphicView::originDragCursor()}) {
        EXPECT_TRUE(c->isImageCursor()) << c->imageName();
        EXPECT_EQ(c->hotSpot(), (draw::Point{7, 7})) << c->imageName();
        EXPECT_TRUE(kit::ImageRegistry::shared().hasImageNamed(c->imageName())) << c->imageName();
    }
    EXPECT_EQ(GraphicView::originDragCursor().imageName(), "BiDirectional");
}

}  // namespace
