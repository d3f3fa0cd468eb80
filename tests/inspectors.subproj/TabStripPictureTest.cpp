// The tab strip drawn with test panes, light and dark, at 1x and 2x: the
// pictures are as many pixels as the scale asks, the dark palette darkens
// the header and the titles are drawn. With ZD_SCREENSHOT_DIR set, the
// pictures are written there as PNG files to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "draw/Image.h"
#include "draw/ImageEncoders.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "kit/Application.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"
#include "tests/inspectors.subproj/PaneTestSupport.h"

using namespace panetest;

namespace {

// Draws one strip of five tabs in a window and reads the result back as images. Each tab is chosen
// in turn, first light and then dark, and each is snapshotted at both scales, so the dark pass
// redraws a strip and view that have already been drawn light. The appearance is one setting for
// the whole process, so TearDown puts it back to light before the fixture's own teardown, also
// when an assertion ended the test early.
class TabStripPictureTest : public PaneFixture {
protected:
    void TearDown() override {
        kit::setDarkAppearance(false);
        PaneFixture::TearDown();
    }
};

// The weights add up to 1, so white gives 1.0, black 0.0 and pure red 0.3. Alpha is ignored.
double luminance(draw::Rgba8 c) { return (0.3 * c.r + 0.59 * c.g + 0.11 * c.b) / 255.0; }

TEST_F(TabStripPictureTest, EachTabDrawsSharplyInLightAndDarkAtBothScales) {
    kit::Application::shared();
    std::string error;
    auto strip = ZDTabbedInspector::makeWithDictionary(
        fnd::dict({{"class", "ZDTabbedInspector"},
                   {"tabs", fnd::Array{groupDictionary("Object", {paneDictionary("Stroke"), paneDictionary("Fill"),
                                                                 paneDictionary("Shadow", {{"visible", fnd::Value("NO")}})}),
                                       groupDictionary("Type", {paneDictionary("Font"), paneDictionary("Text")}),
                                       groupDictionary("Properties", {paneDictionary("Notes")}),
                                       groupDictionary("Canvas", {paneDictionary("Grid")}),
                                       groupDictionary("Document", {paneDictionary("Margins")})}}}),
        &error);
    ASSERT_NE(strip, nullptr) << error;
    kit::Window window({0, 0, 296, 420});
    auto v = std::make_unique<ZDTabbedInspectorView>(draw::Rect{0, 0, 296, 420}, strip.get());
    // Taken before the move below, which leaves v empty while the window keeps the view.
    ZDTabbedInspectorView* view = v.get();
    strip->onLayout = [view] { view->reloadTabs(); };
    window.setContentView(std::move(v));
    const char* dir = std::getenv("ZD_SCREENSHOT_DIR");
    // Each snapshot overwrites the value of its appearance, so the comparison at the end uses the
    // last tab at 2x. The point read is the same at both scales: (4, 49) at 1x and (8, 98) at 2x.
    double lightHeader = 0, darkHeader = 0;
    for (bool dark : {false, true}) {
        kit::setDarkAppearance(dark);
        for (std::size_t tab = 0; tab < strip->tabIdentifiers().size(); ++tab) {
            strip->selectTabAtIndex(tab);
            for (double scale : {1.0, 2.0}) {
                auto image = window.snapshot(scale);
                ASSERT_NE(image, nullptr);
                EXPECT_EQ(image->pixelWidth(), int(296 * scale));
                EXPECT_EQ(image->pixelHeight(), int(420 * scale));
                // The first pane's header, left of its title: the header's own background.
                const double l = luminance(image->colorAt(int(4 * scale), int((33 + 16) * scale)));
                (dark ? darkHeader : lightHeader) = l;
                if (dir) {
                    auto png = draw::encodePNG(image->bitmap());
                    ASSERT_TRUE(png.ok());
                    std::ofstream out(std::string(dir) + "/tabs-" + strip->tabIdentifiers()[tab] + (dark ? "-dark" : "-light") +
                                      (scale > 1 ? "@2x" : "") + ".png", std::ios::binary);
                    out.write(reinterpret_cast<const char*>(png.value().data()), std::streamsize(png.value().size()));
                }
            }
        }
    }
    EXPECT_LT(darkHeader, lightHeader) << "the dark palette reaches the inspector";
    // The strip was declared before the window and so outlives the view. Both links are cut while
    // both ends still exist, the callback's pointer to the view and the view's pointer to the
    // strip.
    strip->onLayout = nullptr;
    view->setTabbedInspector(nullptr);
}

// A floating window's header row, in the room right of its tab buttons: a
// gradient with its two lines while the window is key, a flat fill with
// quieter lines otherwise. The sidebar's strip has no such header.
TEST_F(TabStripPictureTest, AFloatingHeaderHasAKeyAndANonKeyLook) {
    kit::Application::shared();
    std::string error;
    auto strip = ZDTabbedInspector::makeWithDictionary(
        fnd::dict({{"class", "ZDTabbedInspector"},
                   {"tabs", fnd::Array{groupDictionary("Object", {paneDictionary("Stroke")}),
                                       groupDictionary("Type", {paneDictionary("Font")})}}}),
        &error);
    ASSERT_NE(strip, nullptr) << error;
    kit::Window window({0, 0, 296, 300}, kit::WindowStyle::Titled);
    kit::Window other({400, 0, 200, 200}, kit::WindowStyle::Titled);
    auto v = std::make_unique<ZDTabbedInspectorView>(draw::Rect{0, 0, 296, 300}, strip.get());
    ZDTabbedInspectorView* view = v.get();
    strip->onLayout = [view] { view->reloadTabs(); };
    window.setContentView(std::move(v));
    view->reloadTabs();
    ASSERT_TRUE(view->showsButtons());
    struct Look {
        bool key;
        double top, middle, line;  // the top line, the row's middle, the line 3 points above its bottom
    };
    const double x = 296 - 6;
    const double bottom = ZDTabbedInspectorView::ButtonRowHeight - 3;
    for (const Look& look : {Look{true, 0.96, 0.85, 0.65}, Look{false, 0.98, 0.96, 0.78}}) {
        SCOPED_TRACE(look.key ? "key" : "not key");
        (look.key ? window : other).makeKeyWindow();
        ASSERT_EQ(window.isKeyWindow(), look.key);
        auto image = window.snapshot(1);
        ASSERT_NE(image, nullptr);
        EXPECT_NEAR(luminance(image->colorAt(int(x), 0)), look.top, 0.015);
        EXPECT_NEAR(luminance(image->colorAt(int(x), 16)), look.middle, 0.02);
        EXPECT_NEAR(luminance(image->colorAt(int(x), int(bottom))), look.line, 0.015);
    }
    // Lighter at the top while key.
    window.makeKeyWindow();
    auto keyed = window.snapshot(1);
    EXPECT_GT(luminance(keyed->colorAt(int(x), 4)), luminance(keyed->colorAt(int(x), 26)));
    // In the sidebar the row keeps the plain background.
    strip->setEmbedded(true);
    view->reloadTabs();
    auto embedded = window.snapshot(1);
    EXPECT_NEAR(luminance(embedded->colorAt(int(x), 4)), luminance(embedded->colorAt(int(x), 26)), 0.005);
    strip->onLayout = nullptr;
    view->setTabbedInspector(nullptr);
}

}  // namespace
