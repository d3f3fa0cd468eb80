// The controls gallery: one window of every inspector control, with the
// switch between the light and the dark palette.
#include "InspectorTestSupport.h"

#include <functional>

#include "inspectors.subproj/ZDControlsGallery.h"
#include "inspectors.subproj/framework/ZDIColorSwatchButton.h"
#include "inspectors.subproj/controls/ZDColorPopUpButton.h"
#include "inspectors.subproj/controls/CanvasSelectionView.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "inspectors.subproj/controls/ZDStyleShelf.h"
#include "kit/SystemColors.h"

using namespace inspectortest;

namespace {

// Counts the view itself and its whole subtree. The dynamic_cast also matches subclasses, which is
// why the shelf's matrix is counted among the three ZDStyleMatrix views.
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
    EXPECT_EQ(countViews<ZDIColorSwatchButton>(*w.contentView()), 12u) << "a row of large and a row of small swatches";
    EXPECT_EQ(countViews<ZDColorPopUpButton>(*w.contentView()), 2u) << "a plain and a text colour pop-up";
    // Every chit of the sample shape has a picture with something in it.
    std::function<void(const kit::View&)> visit = [&](const kit::View& v) {
        // The shelf's matrix is a ZDStyleMatrix too, so it is ruled out by its own type. The count
        // of eight is checked first because the loop reads columns 0 to 7 of row 0.
        if (auto* m = dynamic_cast<const ZDStyleMatrix*>(&v); m && m->chitCount() == 8 && !dynamic_cast<const ZDStyleShelfMatrix*>(m))
            for (int i = 0; i < 8; ++i) {
                auto img = m->chitAtRow(0, i)->image();
                // A null picture must stop here, since the loops below use it. The assertion
                // returns from this call of the lambda alone; the remaining views are still
                // visited.
                ASSERT_TRUE(img) << "chit " << i;
                int opaque = 0;
                for (int y = 0; y < img->pixelHeight(); ++y)
                    for (int x = 0; x < img->pixelWidth(); ++x) opaque += img->colorAt(x, y).a > 20;
                EXPECT_GT(opaque, 10) << "chit " << i << " kinds " << m->chitAtRow(0, i)->cellStyle();
            }
        for (const auto& s : v.subviews()) visit(*s);
    };
    visit(*w.contentView());
    gallery.showControlsGallery(nullptr);
    EXPECT_TRUE(w.isVisible());
    // The appearance belongs to the process, not to the gallery: the test compares with the value
    // it found, and the second toggle puts that back for the tests that follow.
    const bool before = kit::isDarkAppearance();
    gallery.toggleDarkAppearance(nullptr);
    EXPECT_NE(kit::isDarkAppearance(), before);
    gallery.toggleDarkAppearance(nullptr);
    EXPECT_EQ(kit::isDarkAppearance(), before);
    w.orderOut(nullptr);
}

}  // namespace
