// The image fill's placement values set by moving and resizing the image by
// hand: the fractional offset (y up), the (x, y) scale pair, the image
// transform, and how they are written and read back beside older files.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/PropertyListContext.h"
#include "draw/Targets.h"
#include "foundation/PropertyList.h"

namespace {

std::shared_ptr<ImageReference> image60x40() {
    auto t = draw::BitmapTarget::create({60, 40});
    EXPECT_TRUE(t);
    return ImageReference::referenceWithImage(*(*t)->makeImage());
}

// Writes a fill and reads it back through the XML codec, as a file does.
std::shared_ptr<const ImageFill> roundTrip(const ImageFill& fill) {
    PropertyListExportContext out;
    fnd::Value plist = fill.propertyListRepresentation(&out);
    auto xml = fnd::writeXMLPropertyList(plist);
    EXPECT_TRUE(xml.ok());
    auto parsed = fnd::readPropertyList(*xml);
    EXPECT_TRUE(parsed.ok());
    PropertyListImportContext in;
    for (const auto& ref : out.imageReferences()) in.setImageReference(ref, out.identifierForImageReference(ref));
    return ImageFill::fromPropertyList(*parsed, &in);
}

const draw::Rect kBounds{100, 100, 100, 80};

}  // namespace

TEST(ImageFillPlacement, FractionalOffsetPlacesTheCentreOverItsTravel) {
    auto natural = std::make_shared<ImageFill>(image60x40(), ImageFill::Natural);
    struct Case {
        draw::Point offset;
        draw::Rect rect;
    } cases[] = {
        {{0, 0}, {120, 120, 60, 40}},    // centred
        {{1, 0}, {200, 120, 60, 40}},    // the image's left edge on the bounds' right edge
        {{-1, 0}, {40, 120, 60, 40}},    // its right edge on the bounds' left edge
        {{0, 1}, {120, 60, 60, 40}},     // y up: its bottom edge on the bounds' top edge
        {{0, -0.5}, {120, 150, 60, 40}},
        {{3, -7}, {200, 180, 60, 40}},   // clamped to -1..1
    };
    for (const auto& c : cases) {
        auto f = natural->fillWithFractionalOffset(c.offset);
        EXPECT_TRUE(f->hasFractionalOffset());
        EXPECT_TRUE(draw::nearlyEqual(f->imageRectInBounds(kBounds), c.rect, 1e-9))
            << c.offset.x << "," << c.offset.y;
    }
    // Tiled: the centre travels until the image's edge meets the bounds' same edge.
    auto tiled = natural->fillWithImageSizing(ImageFill::Tile)->fillWithFractionalOffset({1, 1});
    EXPECT_TRUE(draw::nearlyEqual(tiled->imageRectInBounds(kBounds), (draw::Rect{140, 100, 60, 40}), 1e-9));
    // A point offset afterwards replaces the fraction.
    auto back = natural->fillWithFractionalOffset({1, 1})->fillWithImageOffset({5, 0});
    EXPECT_FALSE(back->hasFractionalOffset());
    EXPECT_TRUE(draw::nearlyEqual(back->imageRectInBounds(kBounds), (draw::Rect{125, 120, 60, 40}), 1e-9));
    // A non-finite fraction is nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(natural->fillWithFractionalOffset({nan, 0.5})->fractionalOffset(), (draw::Point{0, 0.5}));
}

TEST(ImageFillPlacement, ScalePairSizesTheImageAndItsTransformMapsTheNaturalRect) {
    auto f = std::make_shared<ImageFill>(image60x40(), ImageFill::Natural)->fillWithComputedScale(2, 0.5);
    EXPECT_EQ(f->computedScalePair(), (draw::Size{2, 0.5}));
    EXPECT_DOUBLE_EQ(f->computedScale(), 2);
    const draw::Rect r = f->imageRectInBounds(kBounds);
    EXPECT_TRUE(draw::nearlyEqual(r, (draw::Rect{90, 130, 120, 20}), 1e-9));
    const draw::AffineTransform t = f->imageTransformInBounds(kBounds);
    EXPECT_EQ(t.transformPoint({0, 0}), r.origin);
    EXPECT_EQ(t.transformPoint({60, 40}), (draw::Point{r.maxX(), r.maxY()}));
    // The single scale sets both; a bad value in either is 1.
    EXPECT_EQ(f->fillWithComputedScale(3)->computedScalePair(), (draw::Size{3, 3}));
    EXPECT_EQ(f->fillWithComputedScale(-1, std::nan(""))->computedScalePair(), (draw::Size{1, 1}));
}

TEST(ImageFillPlacement, NewValuesRoundTripAndOlderFillsReadAsBefore) {
    auto moved = std::make_shared<ImageFill>(image60x40(), ImageFill::Natural)
                     ->fillWithComputedScale(1.5, 0.75)
                     ->fillWithFractionalOffset({0.25, -0.5});
    auto back = roundTrip(*moved);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqualToImageFill(*moved));
    EXPECT_EQ(back->computedScalePair(), (draw::Size{1.5, 0.75}));
    EXPECT_EQ(back->fractionalOffset(), (draw::Point{0.25, -0.5}));

    // A fill written before: a point offset and one scale, no new keys.
    auto older = std::make_shared<ImageFill>(image60x40(), ImageFill::Natural)
                     ->fillWithComputedScale(2)
                     ->fillWithImageOffset({7, -3});
    PropertyListExportContext out;
    const fnd::Value plist = older->propertyListRepresentation(&out);
    EXPECT_FALSE(plist.contains("ScaleY"));
    EXPECT_FALSE(plist.contains("FractionalOffset"));
    auto read = roundTrip(*older);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->hasFractionalOffset());
    EXPECT_EQ(read->imageOffset(), (draw::Point{7, -3}));
    EXPECT_EQ(read->computedScalePair(), (draw::Size{2, 2}));
    EXPECT_EQ(read->imageRectInBounds(kBounds), older->imageRectInBounds(kBounds));
}

TEST(ImageFillPlacement, DamagedNewValuesReadClampedOrAsNothing) {
    auto fill = std::make_shared<ImageFill>(image60x40(), ImageFill::Natural);
    PropertyListExportContext out;
    fnd::Value plist = fill->propertyListRepresentation(&out);
    plist.set("FractionalOffset", fnd::array({5.0, -2.0}));
    plist.set("ScaleY", -4.0);
    PropertyListImportContext in;
    for (const auto& ref : out.imageReferences()) in.setImageReference(ref, out.identifierForImageReference(ref));
    auto read = ImageFill::fromPropertyList(plist, &in);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fractionalOffset(), (draw::Point{1, -1}));
    EXPECT_EQ(read->computedScalePair(), (draw::Size{1, 1}));
}
