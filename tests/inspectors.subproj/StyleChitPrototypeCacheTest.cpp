// Chits draw the prototype they made before for the same style elements:
// the picture is the one a new prototype gives, and any change of what a
// prototype is made from (an element, the line type, the text's first
// attributes, the appearance) makes a new one.
#include "InspectorTestSupport.h"

#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "draw/Image.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"
#include "kit/SystemColors.h"

using namespace inspectortest;

namespace {

// Compares chit pictures pixel by pixel and counts the prototypes ZDStyleCell keeps, to show when
// a prototype is used again and when a new one is made. Each picture comes from a new cell, so
// anything two pictures share comes from the static cache. That cache, the appearance and the
// screen scale outlive a test, so the fixture or the test puts them back. The comparison here
// treats a missing image as different, even from another missing one, so callers that allow no
// picture check for that first.
bool samePixels(const draw::Image::Ptr& a, const draw::Image::Ptr& b) {
    if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) return false;
    for (int y = 0; y < a->pixelHeight(); ++y)
        for (int x = 0; x < a->pixelWidth(); ++x) {
            const auto p = a->colorAt(x, y), q = b->colorAt(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a) return false;
        }
    return true;
}

// The cell is gone when this returns; the image and the cached prototype remain.
draw::Image::Ptr chitImage(unsigned kinds, const std::shared_ptr<Graphic>& g) {
    ZDStyleCell c;
    c.setCellStyle(kinds, g);
    return c.image();
}

class StyleChitPrototypeCacheTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // Prototypes left by an earlier test would upset the counts.
        ZDStyleCell::clearPrototypeCache();
        // Fill, stroke, shadow and text are all set, so a change to any of them has something
        // visible to alter.
        shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 120, 80});
        shape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.2, 0.5, 0.9, 1)), nullptr);
        shape->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3), nullptr);
        shape->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
        shape->setTextContents("Label", nullptr);
        line = LineGraphic::lineWithPoints({{0, 0}, {80, 40}, {160, 0}});
        line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2)->styleWithHeadArrow(
                                 LineEnd::lineEndForType(1)),
                             nullptr);
    }
    void TearDown() override {
        // The appearance case leaves the dark appearance on, and it holds for the whole process.
        kit::setDarkAppearance(false);
        ZDStyleCell::clearPrototypeCache();
        RegistryTest::TearDown();
    }
    std::shared_ptr<ShapedGraphic> shape;
    std::shared_ptr<LineGraphic> line;
};

TEST_F(StyleChitPrototypeCacheTest, AChitOfSeenElementsLooksLikeOneMadeAfresh) {
    for (std::shared_ptr<Graphic> g : {std::shared_ptr<Graphic>(shape), std::shared_ptr<Graphic>(line)}) {
        for (unsigned k : ZDStyleWidgetController::kindsForGraphic(*g)) {
            SCOPED_TRACE(k);
            ZDStyleCell::clearPrototypeCache();
            auto fresh = chitImage(k, g);
            // The first drawing may add a prototype. The second must leave the count as it is.
            const std::size_t kept = ZDStyleCell::cachedPrototypeCount();
            auto again = chitImage(k, g);
            EXPECT_EQ(ZDStyleCell::cachedPrototypeCount(), kept) << "the prototype is drawn again";
            // A kind may have no picture at all, and then both calls must give none. If just one
            // gives none, samePixels() returns false and the check fails.
            if (fresh || again) {
                EXPECT_TRUE(samePixels(fresh, again));
            }
        }
    }
}

TEST_F(StyleChitPrototypeCacheTest, WhatAPrototypeIsMadeFromMakesANewOne) {
    struct Case {
        const char* what;
        std::shared_ptr<Graphic> graphic;
        unsigned kinds;
        std::function<void()> change;
    };
    // The changes add up, as the cases share the same shape and line. The appearance comes last
    // because it stays dark until the fixture ends.
    const Case cases[] = {
        {"fill colour", shape, ZDStyleKind::All,
         [&] { shape->setFillStyle(shape->fillStyle()->styleWithColor(draw::Color::redColor()), nullptr); }},
        {"stroke width", shape, ZDStyleKind::Stroke,
         [&] { shape->setStrokeStyle(shape->strokeStyle()->styleWithLineWidth(6), nullptr); }},
        {"shadow", shape, ZDStyleKind::Shadow,
         [&] { shape->setShadowStyle(shape->shadowStyle()->styleWithColor(draw::Color::redColor()), nullptr); }},
        {"text attributes", shape, ZDStyleKind::All,
         [&] {
             draw::TextAttributes a = shape->textArea()->contents().attributesAtIndex(0);
             a.foregroundColor = draw::Color::redColor();
             a.font = draw::Font::withFamily("Nimbus Roman", 12);
             shape->textArea()->setContents(draw::AttributedString("Label", a), nullptr);
         }},
        {"line type", line, ZDStyleKind::LineType, [&] { line->setLineType(2, nullptr); }},
        {"appearance", line, ZDStyleKind::Arrows, [&] { kit::setDarkAppearance(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto before = chitImage(c.kinds, c.graphic);
        // Read anew in each round, since the cache is emptied and refilled at the end of the one
        // before. In the first case it is 1, and 2 after the change.
        const std::size_t kept = ZDStyleCell::cachedPrototypeCount();
        c.change();
        auto after = chitImage(c.kinds, c.graphic);
        // Exactly one more: the change made a new prototype, and the old one was kept beside it.
        EXPECT_EQ(ZDStyleCell::cachedPrototypeCount(), kept + 1);
        EXPECT_FALSE(samePixels(before, after));
        // With the cache empty the next picture needs a new prototype, so it tells whether the one
        // drawn after the change was right and not merely different.
        ZDStyleCell::clearPrototypeCache();
        EXPECT_TRUE(samePixels(after, chitImage(c.kinds, c.graphic))) << "as a new prototype draws it";
    }
}

// The font chit answers its picture of the same text attributes again; a
// change of the font, its colour or the screens' scale draws a new one, as
// a chit drawn afresh shows it.
TEST_F(StyleChitPrototypeCacheTest, AFontChitIsDrawnAgainWhenWhatItShowsChanges) {
    // Edits a copy of the first character's attributes and sets the same word again, so the
    // letters are equal before and after.
    auto setFirst = [&](const std::function<void(draw::TextAttributes&)>& change) {
        draw::TextAttributes a = shape->textArea()->contents().attributesAtIndex(0);
        change(a);
        shape->textArea()->setContents(draw::AttributedString("Label", a), nullptr);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"font", [&] { setFirst([](draw::TextAttributes& a) { a.font = draw::Font::withFamily("Nimbus Roman", 20); }); }},
        {"colour", [&] { setFirst([](draw::TextAttributes& a) { a.foregroundColor = draw::Color::redColor(); }); }},
        {"screen scale", [&] { ZDStyleCell::setScreenScale(ZDStyleCell::screenScale() == 1 ? 2 : 1); }},
    };
    // The scale belongs to all cells and is put back at the end for later tests.
    const double scale = ZDStyleCell::screenScale();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto before = chitImage(ZDStyleKind::Font, shape);
        // samePixels() needs a real picture on both sides, so its absence stops the test here.
        ASSERT_TRUE(before);
        // A second cell gives the same picture while nothing has changed.
        EXPECT_TRUE(samePixels(before, chitImage(ZDStyleKind::Font, shape)));
        c.change();
        auto after = chitImage(ZDStyleKind::Font, shape);
        EXPECT_FALSE(samePixels(before, after));
        ZDStyleCell::clearPrototypeCache();
        EXPECT_TRUE(samePixels(after, chitImage(ZDStyleKind::Font, shape))) << "as a chit drawn afresh shows it";
    }
    ZDStyleCell::setScreenScale(scale);
}

TEST_F(StyleChitPrototypeCacheTest, OnlyTheRecentPrototypesAreKept) {
    // The widths run from 0.1 to 10 and are all different, so each pass asks for a prototype not
    // seen before. Of the 100 made, 52 must be gone at the end.
    for (int i = 1; i <= 100; ++i) {
        shape->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(i * 0.1), nullptr);
        chitImage(ZDStyleKind::Shape, shape);
    }
    EXPECT_EQ(ZDStyleCell::cachedPrototypeCount(), 48u);
}

}  // namespace
