// Image references: live-link data saved with the image, and contents
// replaced exactly as given.

#include <gtest/gtest.h>

#include "DravelShapes/ImageReference.h"
#include "draw/Targets.h"

namespace {

draw::Image::Ptr solid(double w, double h) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.2, 0.3, 0.9, 1);
    return *(*draw::BitmapTarget::create({w, h}, options))->makeImage();
}

}  // namespace

TEST(ImageReferenceLinkData, IsWrittenWithTheImageAndReadBack) {
    auto ref = ImageReference::referenceWithImage(solid(3, 2));
    fnd::Value properties = fnd::dict({{"bundleId", "com.example.sketcher"}, {"data", fnd::Value("v1")}});
    ref->setLinkBackProperties(properties);
    auto back = ImageReference::fromPropertyList(ref->propertyListRepresentation(true));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->linkBackProperties(), properties);
    EXPECT_TRUE(back->isEqualToReference(*ref));
    // Images without live-link data write no entry for it.
    auto plain = ImageReference::referenceWithImage(solid(3, 2));
    EXPECT_FALSE(plain->propertyListRepresentation(true).find("LinkBack"));
    EXPECT_TRUE(ImageReference::fromPropertyList(plain->propertyListRepresentation(true))->linkBackProperties().isNull());
}

TEST(ImageReferenceLinkData, ContentsAreReplacedExactlyAndAnImageAloneGetsBytes) {
    auto ref = ImageReference::referenceWithImage(solid(3, 2));
    auto oldData = ref->originalData();
    auto oldImage = ref->image();
    // An image without bytes: PNG bytes are made so a save keeps it.
    ref->setOriginalData(std::shared_ptr<const fnd::Bytes>(), std::string(), solid(5, 4));
    ASSERT_TRUE(ref->originalData());
    EXPECT_EQ(ref->extension(), "png");
    auto decoded = ImageReference::referenceWithData(*ref->originalData(), "png");
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)->size(), (draw::Size{5, 4}));
    EXPECT_EQ(ref->storedSize(), (draw::Size{5, 4}));
    ref->setStoredSize({3, 2});
    EXPECT_EQ(ref->storedSize(), (draw::Size{3, 2}));
    EXPECT_EQ(ref->originalSize(), (draw::Size{5, 4}));

    // Undecodable bytes with no image are kept as they are.
    auto junk = std::make_shared<const fnd::Bytes>(fnd::Bytes{1, 2, 3});
    ref->setOriginalData(junk, "xyz", nullptr);
    EXPECT_EQ(ref->originalData(), junk);
    EXPECT_EQ(ref->extension(), "xyz");
    EXPECT_FALSE(ref->image());
    ref->setOriginalData(oldData, "png", oldImage);
    EXPECT_EQ(ref->originalData(), oldData);
    EXPECT_EQ(ref->image(), oldImage);
}
