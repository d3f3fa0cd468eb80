// The pattern colour picker and its hue and saturation wheels: rows made and
// recognised, colours that cannot be converted, swapping, the panel's echo;
// the wheel's picking, its disc at 1x and 2x and its soft rim.
#include <cairo.h>

#include <cmath>

#include "InspectorTestSupport.h"
#include "DravelShapes/StyleElements.h"
#include "inspectors.subproj/controls/ZDColorPickerWheelView.h"
#include "inspectors.subproj/controls/ZDPatternColorPicker.h"
#include "kit/Event.h"
#include "draw/Context.h"
#include "kit/Slider.h"
#include "kit/TestHooks.h"

using namespace inspectortest;

namespace {

using Picker = ZDPatternColorPicker;

draw::Color rgb(double r, double g, double b, double a = 1) { return draw::Color::calibratedRGB(r, g, b, a); }

TEST_F(RegistryTest, EveryRowIsRecognisedWithItsColours) {
    const std::pair<draw::Color, draw::Color> pairs[] = {
        {rgb(1, 0, 0), rgb(0, 0, 1)}, {rgb(0, 0, 0), rgb(1, 1, 1)}, {rgb(0.2, 0.6, 0.4, 0.5), rgb(1, 1, 0)}};
    for (const auto& [fg, bg] : pairs)
        for (long i = 1; i <= 23; ++i) {
            auto made = Picker::patternColorAtIndex(i, fg, bg);
            ASSERT_TRUE(made && made->isPattern()) << i;
            std::optional<draw::Color> f, b;
            EXPECT_EQ(Picker::indexOfPattern(*made, &f, &b), i);
            ASSERT_TRUE(f && b);
            EXPECT_TRUE(f->isSimilarTo(fg, 2.0 / 255)) << "row " << i;
            EXPECT_TRUE(b->isSimilarTo(bg, 2.0 / 255)) << "row " << i;
        }
}

TEST_F(RegistryTest, RowZeroIsThePlainForegroundAndOthersAreNotInThePalette) {
    const draw::Color red = rgb(1, 0, 0);
    EXPECT_EQ(*Picker::patternColorAtIndex(0, red, rgb(0, 0, 1)), red);
    EXPECT_FALSE(Picker::patternColorAtIndex(-1, red, red));
    EXPECT_FALSE(Picker::patternColorAtIndex(24, red, red));
    std::optional<draw::Color> f, b;
    EXPECT_EQ(Picker::indexOfPattern(red, &f, &b), 0);
    EXPECT_EQ(*f, red);
    EXPECT_FALSE(b);

    // A two-colour pattern of no row: not in the palette, its colours still found.
    std::vector<std::uint32_t> px(64, 0xFFFF0000u);
    px[9] = px[30] = px[63] = 0xFF00FF00u;
    auto odd = draw::Color::patternWithImage(
        draw::Image::fromBitmap(8, 8, 32, reinterpret_cast<const std::uint8_t*>(px.data())).value());
    EXPECT_EQ(Picker::indexOfPattern(odd, &f, &b), Picker::NotInPalette);
    EXPECT_TRUE(f->isSimilarTo(rgb(0, 1, 0)));
    EXPECT_TRUE(b->isSimilarTo(rgb(1, 0, 0)));
    // One colour only: row 0 with that colour.
    std::vector<std::uint32_t> plain(64, 0xFF0000FFu);
    auto flat = draw::Color::patternWithImage(
        draw::Image::fromBitmap(8, 8, 32, reinterpret_cast<const std::uint8_t*>(plain.data())).value());
    EXPECT_EQ(Picker::indexOfPattern(flat, &f, &b), 0);
    EXPECT_TRUE(f->isSimilarTo(rgb(0, 0, 1)));
}

TEST_F(RegistryTest, TheTemplatesAreDistinctTwoColourTilesWithABackgroundCorner) {
    for (long i = 1; i <= 23; ++i) {
        auto t = Picker::templateImage(i);
        ASSERT_TRUE(t);
        EXPECT_NE(t->colorAt(0, 0).a, 0) << "row " << i;
        for (long j = 1; j < i; ++j) EXPECT_FALSE(Picker::isPatternSimilarToPattern(*t, *Picker::templateImage(j))) << i << " " << j;
    }
}

TEST_F(RegistryTest, ColoursThatCannotBeConvertedDrawWhiteAndBlack) {
    const draw::Color pattern = *Picker::patternColorAtIndex(4, rgb(1, 0, 0), rgb(0, 0, 1));
    const auto made = Picker::patternColorAtIndex(4, pattern, pattern);
    ASSERT_TRUE(made);
    const auto t = Picker::templateImage(4);
    for (int x = 0; x < 8; ++x) {
        const draw::Rgba8 p = made->patternImage()->colorAt(x, 0);
        if (t->colorAt(x, 0).a == 0) { EXPECT_EQ(p, (draw::Rgba8{255, 255, 255, 255})); }
        else
            EXPECT_EQ(p, (draw::Rgba8{0, 0, 0, 255}));
    }
}

TEST_F(RegistryTest, ThePageSendsRowsAndFollowsThePanelWithoutEcho) {
    Picker picker;
    std::vector<draw::Color> sent;
    picker.setColorSink([&](const draw::Color& c) {
        sent.push_back(c);
        picker.setColor(c);  // the panel hands it back: ignored
    });
    ASSERT_NE(picker.provideNewView(true), nullptr);
    EXPECT_EQ(picker.selectedPatternIndex(), 0);
    EXPECT_TRUE(picker.foregroundColor().isSimilarTo(draw::Color::whiteColor()));
    picker.selectRow(7);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Picker::indexOfPattern(sent.back(), nullptr, nullptr), 7);
    EXPECT_EQ(picker.selectedPatternIndex(), 7);

    // The panel shows a pattern of row 12: the row and its colours come back.
    picker.setColor(*Picker::patternColorAtIndex(12, rgb(1, 0, 0), rgb(0, 1, 0)));
    EXPECT_EQ(picker.selectedPatternIndex(), 12);
    EXPECT_EQ(picker.patternTableView()->selectedRow(), 12);
    EXPECT_TRUE(picker.foregroundColor().isSimilarTo(rgb(1, 0, 0), 2.0 / 255));
    EXPECT_TRUE(picker.backgroundColor().isSimilarTo(rgb(0, 1, 0), 2.0 / 255));
    // A plain colour: row 0, the background kept.
    picker.setColor(rgb(0, 0, 1));
    EXPECT_EQ(picker.selectedPatternIndex(), 0);
    EXPECT_TRUE(picker.backgroundColor().isSimilarTo(rgb(0, 1, 0), 2.0 / 255));

    // Swapping twice restores the colours and the rows' colours.
    picker.setColor(*Picker::patternColorAtIndex(12, rgb(1, 0, 0), rgb(0, 1, 0)));
    const auto before = picker.resultingPatternColorAtIndex(12);
    picker.swapColorsButtonAction(nullptr);
    EXPECT_TRUE(picker.foregroundColor().isSimilarTo(rgb(0, 1, 0), 2.0 / 255));
    picker.swapColorsButtonAction(nullptr);
    EXPECT_TRUE(picker.foregroundColor().isSimilarTo(rgb(1, 0, 0), 2.0 / 255));
    const auto after = picker.resultingPatternColorAtIndex(12);
    EXPECT_TRUE(Picker::isPatternSimilarToPattern(*before->patternImage(), *after->patternImage()));

    // A pattern of no row clears the selection.
    std::vector<std::uint32_t> px(64, 0xFFFF0000u);
    px[9] = 0xFF00FF00u;
    picker.setColor(draw::Color::patternWithImage(
        draw::Image::fromBitmap(8, 8, 32, reinterpret_cast<const std::uint8_t*>(px.data())).value()));
    EXPECT_EQ(picker.selectedPatternIndex(), Picker::NotInPalette);
    EXPECT_EQ(picker.patternTableView()->selectedRow(), -1);
}

TEST_F(RegistryTest, APaletteColourIsSavedWithItsRow) {
    const fnd::Value plist = colorPropertyList(*Picker::patternColorAtIndex(5, rgb(1, 0, 0), rgb(0, 0, 1)));
    EXPECT_EQ(plist["row"], fnd::Value(5LL));
    const draw::Color read = colorFromPropertyList(plist);
    EXPECT_EQ(Picker::indexOfPattern(read, nullptr, nullptr), 5);
}

// ---- the wheel

struct Recorder : ZDColorPickerWheelViewTarget {
    std::vector<std::pair<double, double>> seen;
    void takeColorFromColorPickerWheelView(ZDColorPickerWheelView& w) override {
        seen.emplace_back(w.hue(), w.saturation());
    }
};

TEST_F(RegistryTest, TheWheelPicksHueAndSaturationAndIgnoresTheMouseUp) {
    kit::Window window({100, 100, 200, 200});
    auto* wheel = window.contentView()->addSubview(std::make_unique<ZDColorPickerWheelView>(draw::Rect{0, 0, 104, 104}));
    Recorder rec;
    wheel->setControllingPicker(&rec);
    // Centre 52, 52; radius 50.
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {102, 52}, &window));      // east, on the rim
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {52, 200}, &window));      // north, outside
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {2, 52}, &window));             // west: not applied
    wheel->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {52, 52}, &window));
    ASSERT_EQ(rec.seen.size(), 3u);
    EXPECT_DOUBLE_EQ(rec.seen[0].first, 0);
    EXPECT_DOUBLE_EQ(rec.seen[0].second, 0);
    EXPECT_DOUBLE_EQ(rec.seen[1].first, 0);
    EXPECT_DOUBLE_EQ(rec.seen[1].second, 1);
    EXPECT_DOUBLE_EQ(rec.seen[2].first, 0.25);
    EXPECT_DOUBLE_EQ(rec.seen[2].second, 1) << "outside the disc";
    EXPECT_DOUBLE_EQ(wheel->hue(), 0.25);
    EXPECT_TRUE(wheel->color().isSimilarTo(draw::Color::calibratedHSB(0.25, 1, 1)));
}

TEST_F(RegistryTest, TheDiscIsMadeAgainOnlyForBrightnessAndSize) {
    ZDColorPickerWheelView wheel({0, 0, 64, 64});
    EXPECT_TRUE(wheel.needsNewImage());
    wheel.setBrightness(0.5);
    EXPECT_TRUE(wheel.needsNewImage());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 80);
    cairo_t* cr = cairo_create(surface);
    auto ctx = std::make_unique<draw::Context>(cr);
    wheel.drawRect(wheel.bounds(), *ctx);
    EXPECT_EQ(wheel.discBuilds(), 1);
    wheel.setBrightness(0.50005);
    EXPECT_FALSE(wheel.needsNewImage());
    wheel.setHueSaturation(0.3, 0.4);
    wheel.drawRect(wheel.bounds(), *ctx);
    EXPECT_EQ(wheel.discBuilds(), 1) << "hue and saturation reuse the disc";
    wheel.setFrame({0, 0, 80, 80});
    wheel.drawRect(wheel.bounds(), *ctx);
    EXPECT_EQ(wheel.discBuilds(), 2);
    ctx.reset();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST_F(RegistryTest, TheDiscHasTwiceThePixelsAt2xAndASoftRim) {
    auto one = ZDColorPickerWheelView::makeDiscImage(64, 64, 1, 1);
    auto two = ZDColorPickerWheelView::makeDiscImage(64, 64, 2, 1);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->pixelWidth(), 60);
    EXPECT_EQ(two->pixelWidth(), 124);
    EXPECT_DOUBLE_EQ(two->size().width, 60) << "the same size in points";
    EXPECT_DOUBLE_EQ(two->size().height, 60) << "both ways";
    const int n = two->pixelWidth(), r = n / 2;
    EXPECT_EQ(two->colorAt(r, r).a, 255) << "centre";
    EXPECT_EQ(two->colorAt(0, 0).a, 0) << "outside the rim";
    // Partly transparent pixels are those within one pixel of the rim, and there are some.
    int partial = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = two->colorAt(x, y).a;
            const double d = std::hypot(x - r, r - y);
            if (a > 0 && a < 255) {
                ++partial;
                EXPECT_GT(d, r - 1.0) << x << "," << y;
            }
            if (d > r) {
                EXPECT_EQ(a, 0) << x << "," << y;
            }
        }
    EXPECT_GT(partial, 0);
    // East is red, north (up) is between yellow and green at a quarter turn.
    const draw::Rgba8 east = two->colorAt(n - 3, r);
    EXPECT_GT(east.r, 240);
    EXPECT_LT(east.g, 20);
}

}  // namespace

namespace {

// A page standing for the crayon picker the platform's panel has: the pencils preference masks it.
struct CrayonStandIn : kit::ColorPickerPage {
    int currentMode() const override { return 5; }
    std::string buttonToolTip() const override { return "Crayons"; }
    unsigned pickerMaskBit() const override { return ZDPatternColorPickerPage::CrayonMaskBit; }
    std::unique_ptr<kit::View> makeView() override { return std::make_unique<kit::View>(draw::Rect{0, 0, 100, 40}); }
};

struct ColourTarget : kit::Responder {
    std::vector<draw::Color> received;
    void changeColor(kit::Object* sender) {
        if (auto* panel = dynamic_cast<kit::ColorPanel*>(sender)) received.push_back(panel->color());
    }
    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable t =
            kit::ActionTable::of<ColourTarget>(kit::Responder::actionTable(), {{"changeColor:", &ColourTarget::changeColor}});
        return t;
    }
};

TEST_F(RegistryTest, ThePatternPageIsAColourPanelPageAndThePencilsPreferenceMasksTheCrayons) {
    kit::ColorPanel& panel = kit::ColorPanel::shared();
    kit::ColorPanel::addPickerPage(std::make_shared<CrayonStandIn>());
    auto modes = [&] {
        std::vector<int> m;
        for (auto* p : panel.offeredPickerPages()) m.push_back(p->currentMode());
        return m;
    };
    ZDPatternColorPickerPage::install(true);  // the registry installed it already; once only
    EXPECT_EQ(modes(), (std::vector<int>{127, 5}));
    ZDPatternColorPickerPage::install(false);
    EXPECT_EQ(modes(), std::vector<int>{127});

    // On the pattern page the panel's opacity is hidden; a picked row reaches the target as a pattern.
    panel.setShowsAlpha(true);
    ASSERT_TRUE(panel.setCurrentMode(127));
    EXPECT_EQ(panel.currentMode(), 127);
    EXPECT_TRUE(panel.opacitySlider().isHidden());
    ColourTarget target;
    panel.setTarget(&target);
    auto* page = static_cast<ZDPatternColorPickerPage*>(panel.offeredPickerPages()[0]);
    // The panel's black became the foreground; the background is the page's first black: make them differ.
    page->picker().setForegroundColor(rgb(1, 0.5, 0));
    page->picker().selectRow(9);
    ASSERT_EQ(target.received.size(), 1u);
    EXPECT_TRUE(target.received[0].isPattern());
    EXPECT_EQ(Picker::indexOfPattern(target.received[0], nullptr, nullptr), 9);
    // A pattern the panel is given selects its row on the page.
    panel.setColor(*Picker::patternColorAtIndex(3, rgb(0, 0, 0), rgb(1, 1, 1)));
    EXPECT_EQ(page->picker().selectedPatternIndex(), 3);
    panel.setPage(kit::ColorPanel::Page::Swatches);
    EXPECT_EQ(panel.currentMode(), -1);
    EXPECT_FALSE(panel.opacitySlider().isHidden());
    panel.setTarget(nullptr);
    ZDPatternColorPickerPage::install(true);
}

// The page makes the panel taller; the panel stays inside the screen's work
// area, moved up first and, where the area is too short, made shorter by
// the page, which keeps its smallest size and every control shown.
TEST_F(RegistryTest, ThePatternPageKeepsTheColourPanelInsideTheScreen) {
    kit::ColorPanel& panel = kit::ColorPanel::shared();
    panel.resetForTesting();
    struct Case {
        draw::Rect visible;
        bool roomForAll;
    };
    double fullHeight = 0;
    for (const Case& c : std::vector<Case>{{{0, 0, 1280, 1000}, true},
                                           {{0, 40, 1280, 640}, false},
                                           {{0, 0, 1024, 600}, false},
                                           {{0, 20, 1024, 560}, false},
                                           {{0, 0, 1280, 1000}, true}}) {
        kit::testing::setScreensForTesting({c.visible});
        panel.setPage(kit::ColorPanel::Page::Swatches);
        panel.setFrame({560, c.visible.maxY() - 100 - 460, 300, 460});  // its top 100 below the area's top
        panel.orderFront();
        ASSERT_TRUE(panel.setCurrentMode(127));
        const draw::Rect f = panel.frame();
        SCOPED_TRACE(c.visible.size.height);
        if (c.roomForAll && fullHeight == 0) fullHeight = f.size.height;
        if (!c.roomForAll) { EXPECT_LT(f.size.height, fullHeight); }
        if (c.roomForAll) {
            EXPECT_DOUBLE_EQ(f.size.height, fullHeight);  // the page is whole again
        }
        EXPECT_GE(f.minY(), c.visible.minY());
        EXPECT_LE(f.maxY(), c.visible.maxY());
        // Every part of the panel lies inside its window.
        const kit::View* content = panel.contentView();
        ASSERT_NE(content, nullptr);
        EXPECT_DOUBLE_EQ(content->frame().size.height, f.size.height);
        for (const auto& v : content->subviews()) {
            if (v->isHidden()) continue;
            EXPECT_GE(v->frame().minY(), -1e-6);
            EXPECT_LE(v->frame().maxY(), f.size.height + 1e-6);
        }
        panel.orderOut(nullptr);
    }
    kit::testing::setScreensForTesting({});
    panel.resetForTesting();
}

// Made shorter from outside, as when the panel is framed on a short screen
// at its first showing and kit keeps it on the work area: the panel lays
// its parts out again, none cut off at the top or pushed below the bottom.
TEST_F(RegistryTest, ThePatternPageFitsAColourPanelMadeShorterFromOutside) {
    kit::ColorPanel& panel = kit::ColorPanel::shared();
    panel.resetForTesting();
    kit::testing::setScreensForTesting({{0, 0, 1280, 1000}});
    ASSERT_TRUE(panel.setCurrentMode(127));
    panel.setFrame({560, 200, 300, panel.frame().size.height});
    panel.orderFront();
    for (double height : {600.0, 560.0, 530.0}) {
        SCOPED_TRACE(height);
        kit::testing::setScreensForTesting({{0, 0, 1024, height}});
        panel.setFrame(panel.frame());  // kit keeps a framed window on its work area
        const draw::Rect f = panel.frame();
        EXPECT_LE(f.size.height, height);
        EXPECT_GE(f.minY(), 0);
        const kit::View* content = panel.contentView();
        ASSERT_NE(content, nullptr);
        EXPECT_DOUBLE_EQ(content->frame().size.height, f.size.height);
        for (const auto& v : content->subviews()) {
            if (v->isHidden()) continue;
            EXPECT_GE(v->frame().minY(), -1e-6);
            EXPECT_LE(v->frame().maxY(), f.size.height + 1e-6);
        }
    }
    panel.orderOut(nullptr);
    kit::testing::setScreensForTesting({});
    panel.resetForTesting();
}

// A frame kept from a taller page (the saved frame of the Pattern page, on
// the next launch's Swatches page) gives way to the parts' own height: no
// empty band above the wheel.
TEST_F(RegistryTest, AColourPanelGivenATallerFrameThanItsPageNeedsTakesItsPartsHeight) {
    kit::ColorPanel& panel = kit::ColorPanel::shared();
    panel.resetForTesting();
    kit::testing::setScreensForTesting({{0, 0, 1280, 1000}});
    panel.setPage(kit::ColorPanel::Page::Swatches);
    panel.orderFront();
    const draw::Rect natural = panel.frame();
    panel.setFrame({natural.origin.x, natural.origin.y - 120, natural.size.width, natural.size.height + 120});
    EXPECT_DOUBLE_EQ(panel.frame().size.height, natural.size.height);
    const kit::View* content = panel.contentView();
    ASSERT_NE(content, nullptr);
    EXPECT_DOUBLE_EQ(content->frame().size.height, natural.size.height);
    panel.orderOut(nullptr);
    kit::testing::setScreensForTesting({});
    panel.resetForTesting();
}

}  // namespace
