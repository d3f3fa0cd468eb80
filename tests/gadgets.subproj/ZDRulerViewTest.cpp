// The canvas rulers: made for every canvas view once installed, measuring
// it, opening its menu, drawn in their own colours, never thickened by markers.

#include <cairo.h>

#include "support/CanvasHost.h"

#include "canvas/GraphicView.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "draw/Image.h"
#include "gadgets.subproj/ZDRulerView.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

using canvashost::CanvasHostTest;

std::shared_ptr<const draw::Image> square(int side) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto img = draw::Image::fromCairoSurface(s);
    cairo_surface_destroy(s);
    return img ? *img : nullptr;
}

class ZDRulerViewTest : public CanvasHostTest {
protected:
    void SetUp() override {
        // Installed before the canvas view is made, as at start-up.
        ZDRulerView::install();
        CanvasHostTest::SetUp();
        // The place the window keeps for its ruler inspector, then what
        // showing the rulers does to the canvas area.
        gv->setRulerAccessoryView(std::make_unique<kit::View>(draw::Rect{0, 0, 300, 30}));
        host.model.setRulersVisible(true);
        gv->setRulersVisible(true);
        scroll->setRulersVisible(true);
        sv = gv->enclosingScrollView();
        ASSERT_NE(sv, nullptr);
        h = dynamic_cast<ZDRulerView*>(sv->horizontalRulerView());
        v = dynamic_cast<ZDRulerView*>(sv->verticalRulerView());
        ASSERT_TRUE(h && v);
    }
    void TearDown() override {
        CanvasHostTest::TearDown();
        GraphicView::setRulerViewMaker(nullptr);
    }
    kit::ScrollView* sv = nullptr;
    ZDRulerView* h = nullptr;
    ZDRulerView* v = nullptr;
};

TEST_F(ZDRulerViewTest, BothRulersMeasureTheCanvasViewWithTheirThicknesses) {
    EXPECT_EQ(h->graphicView(), gv);
    EXPECT_EQ(v->graphicView(), gv);
    EXPECT_EQ(h->requiredThickness(), 16 + 2 + 30);
    EXPECT_EQ(v->requiredThickness(), 16);
    EXPECT_EQ(h->accessoryView(), gv->rulerAccessoryView());
    EXPECT_NE(h->accessoryView(), nullptr);
}

TEST_F(ZDRulerViewTest, TheContextMenuIsTheCanvasViewsRulerMenu) {
    kit::Event e;
    e.type = kit::EventType::RightMouseDown;
    for (ZDRulerView* r : {h, v}) {
        kit::Menu* menu = r->menuForEvent(e);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), "Ruler Menu");
        ASSERT_GE(menu->numberOfItems(), 4u);
        EXPECT_EQ(menu->itemAt(0)->title(), "Hide Rulers");
        EXPECT_EQ(menu->itemAt(0)->target(), gv);
        EXPECT_NE(menu->itemAt(3)->submenu(), nullptr);
    }
    // Opened again, it is filled afresh.
    const std::size_t n = h->menuForEvent(e)->numberOfItems();
    EXPECT_EQ(h->menuForEvent(e)->numberOfItems(), n);
}

TEST_F(ZDRulerViewTest, MarkersNeverMakeARulerThicker) {
    const double before = h->requiredThickness();
    const draw::Rect frame = h->frame();
    auto marker = std::make_shared<kit::RulerMarker>(h, 72, square(60), draw::Point(30, 0));
    h->setMarkers({marker});
    sv->tile();
    EXPECT_EQ(h->requiredThickness(), before);
    EXPECT_EQ(h->frame().size.height, frame.size.height);
    // The canvas view drops them when it updates its rulers.
    gv->updateRulers();
    EXPECT_TRUE(h->markers().empty());
}

// The ruler inspector sits in the horizontal ruler's accessory area: a
// click there (on its background too) never pulls out a guide; a click on
// the rule band does.
TEST_F(ZDRulerViewTest, AClickInTheAccessoryAreaNeverMakesAGuide) {
    ASSERT_EQ(gv->graphModel(), canvas);
    canvas->portfolio()->setShowGuides(false, nullptr);
    kit::View* accessory = h->accessoryView();
    ASSERT_NE(accessory, nullptr);
    auto click = [&](draw::Point inWindow) {
        for (auto type : {kit::EventType::LeftMouseDown, kit::EventType::LeftMouseUp})
            app->postEvent(kit::Event::mouse(type, inWindow, window(), 0, 1));
        app->processEvents();
    };
    const draw::Rect a = accessory->bounds();
    for (draw::Point p : {draw::Point{a.midX(), a.midY()}, draw::Point{a.minX() + 3, a.minY() + 3}, draw::Point{a.maxX() - 3, a.maxY() - 3}}) {
        click(accessory->convertPointToView(p, nullptr));
        EXPECT_TRUE(canvas->horizontalGuides().empty() && canvas->verticalGuides().empty()) << p.x << " " << p.y;
        EXPECT_FALSE(canvas->portfolio()->showGuides()) << p.x << " " << p.y;
    }
    // The rule band below it: a guide comes out (guides show).
    const draw::Rect b = h->bounds();
    click(h->convertPointToView({b.midX(), b.maxY() - 4}, nullptr));
    EXPECT_TRUE(canvas->portfolio()->showGuides());
}

TEST_F(ZDRulerViewTest, TheRuleIsDrawnInTheRulerColours) {
    draw::BitmapOptions options;
    options.flipped = true;
    options.background = draw::Color::blackColor();
    const draw::Rect b = v->bounds();
    auto target = draw::BitmapTarget::create(b.size, options);
    ASSERT_TRUE(target);
    v->drawRect(b, (*target)->context());
    double r, g, bl, a;
    ZDRulerView::rulerViewBackgroundColor().getRGBA(r, g, bl, a);
    // Away from the marks (the far left of the vertical ruler) the ruler is its background colour.
    const draw::Rgba8 p = (*target)->pixelAt(1, int(b.size.height / 2) + 3);
    EXPECT_NEAR(p.r, r * 255, 3);
    EXPECT_NEAR(p.g, g * 255, 3);
    EXPECT_NEAR(p.b, bl * 255, 3);
}

}  // namespace
