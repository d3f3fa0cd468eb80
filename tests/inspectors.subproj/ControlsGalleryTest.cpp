// The controls gallery: one window of every inspector control, with the
// switch between the light and the dark palette.
#include "InspectorTestSupport.h"

#include "inspectors.subproj/ZDControlsGallery.h"
#include "inspectors.subproj/controls/CanvasSelectionView.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "kit/SystemColors.h"

using namespace inspectortest;

namespace {

template <class T>
std::size_t countViews(const kit::View& v) {
    std::size_t n = dynamic_cast<const T*>(&v) ? 1 : 0;
    for (const auto& s : v.subviews()) n += countViews<T>(*s);
    return n;
}

TEST_F(RegistryTest, TheGalleryShowsTheControlsAndSwitchesTheAppearance) {
    ZDControlsGallery gallery;
    kit::Window& w = gallery.window();
    EXPECT_EQ(countViews<ZDStyleMatrix>(*w.contentView()), 3u) << "two rows of chits and the shelf";
    EXPECT_EQ(countViews<CanvasSelectionView>(*w.contentView()), 1u);
    gallery.showControlsGallery(nullptr);
    EXPECT_TRUE(w.isVisible());
    const bool before = kit::isDarkAppearance();
    gallery.toggleDarkAppearance(nullptr);
    EXPECT_NE(kit::isDarkAppearance(), before);
    gallery.toggleDarkAppearance(nullptr);
    EXPECT_EQ(kit::isDarkAppearance(), before);
    w.orderOut(nullptr);
}

}  // namespace
